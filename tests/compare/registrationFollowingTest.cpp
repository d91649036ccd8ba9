// The other pane following a pane through the registration.
#include "compare/registrationFollowing.h"

#include "support/viewpointTurn.h"

#include <gtest/gtest.h>

namespace {

PairRegistration Found(const QTransform& oneToTwo) {
    return PairRegistration::automatic(oneToTwo, PairRegistration::Kind::Perspective, {}, 0.0, 0);
}

// A 24 MP picture 2 seen turned by a degree and at 0.8, and one seen from 20 degrees aside.
const QTransform Turned = QTransform().translate(300, -200).rotate(1.0).scale(0.8, 0.8);
const QTransform Aside = ViewpointTurn({6000, 4000}, 20, 0);

TEST(RegistrationFollowing, PaneTwoShowsTheMatchAtTheLocalScale) {
    for (const QTransform& truth : {Turned, Aside}) {
        const PairRegistration registration = Found(truth);
        const RegistrationFollowing following(registration);
        for (const QPointF under : {QPointF(10, 10), QPointF(3000, 2000), QPointF(5990, 3990)}) {
            const RegistrationFollowing::View two = following.paneTwoFor({under, 0.5}, 1.0, true);
            EXPECT_NEAR((two.underFrame - truth.map(under)).manhattanLength(), 0.0, 1e-9);
            EXPECT_NEAR(two.zoom * registration.localScale(under), 0.5, 0.5 * 1e-12);
            // Without matching the zoom, pane 2 keeps its own.
            EXPECT_EQ(following.paneTwoFor({under, 0.5}, 1.0, false).zoom, 1.0);
            // And back: pane 1 for pane 2's view is where it started.
            const RegistrationFollowing::View one = following.paneOneFor(two, 7.0, true);
            EXPECT_NEAR((one.underFrame - under).manhattanLength(), 0.0, 1e-6);
            EXPECT_NEAR(one.zoom, 0.5, 1e-9);
        }
    }
}

TEST(RegistrationFollowing, ChangesOfZoomTooSmallToSeeAreLeftOut) {
    const PairRegistration registration = Found(Aside);
    const RegistrationFollowing following(registration);
    const QPointF under(3000, 2000);
    const double matched = following.paneTwoFor({under, 1.0}, 1.0, true).zoom;
    // A step that changes the local scale by a tenth of the tolerance keeps the zoom ...
    const RegistrationFollowing::View near =
        following.paneTwoFor({under + QPointF(1, 0), 1.0}, matched, true);
    EXPECT_EQ(near.zoom, matched);
    // ... while the point under the frame is still the exact match.
    EXPECT_NEAR((near.underFrame - Aside.map(under + QPointF(1, 0))).manhattanLength(), 0, 1e-9);
    // Far off, the zoom follows.
    EXPECT_NE(following.paneTwoFor({QPointF(100, 2000), 1.0}, matched, true).zoom, matched);
}

} // namespace
