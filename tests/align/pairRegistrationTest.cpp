/*
 * Checks how a point of one picture is mapped to the other and back, and the scale and turn read
 * off that mapping at a point. A registration is built either from one matched pair of points with
 * a factor or from a ready transform, and the expected numbers are worked out by hand or from a
 * small measured step. Shifting returns a new registration and leaves the first as it was, which
 * the last test relies on.
 */
#include "align/pairRegistration.h"

#include <QtMath>

#include <gtest/gtest.h>

namespace {

void ExpectNear(QPointF actual, QPointF expected) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
}

TEST(PairRegistration, ByHandTheFramesPointsMatchAndOnePixelIsTheFactor) {
    const PairRegistration r = PairRegistration::manual({100, 50}, {400, 300}, 0.5);
    ExpectNear(r.map({100, 50}), {400, 300});
    // (110, 30) lies (+10, -20) from the matched point; times 0.5 that is (+5, -10), so it lands
    // on (405, 290).
    ExpectNear(r.map({110, 30}), {405, 290});
    ExpectNear(r.mapBack({405, 290}), {110, 30});
    EXPECT_EQ(r.source(), PairRegistration::Source::Manual);
    EXPECT_EQ(r.kind(), PairRegistration::Kind::Similarity);
    // No accuracy is known for a match made by hand, which is told as NaN; an equality check could
    // not see it, as NaN differs even from itself.
    EXPECT_TRUE(std::isnan(r.accuracy()));
    EXPECT_EQ(PairRegistration::manual({0, 0}, {3, 4}, 1.0).kind(), PairRegistration::Kind::Shift);
}

TEST(PairRegistration, LocalScaleAndTurnOfASimilarityAreTheSameEverywhere) {
    const double turn = qDegreesToRadians(2.0), scale = 0.8;
    // QTransform multiplies row vectors, x' = m11 * x + m21 * y + dx, so the negative sine belongs
    // in m21, the third argument.
    const QTransform similarity(scale * std::cos(turn), scale * std::sin(turn),
                                -scale * std::sin(turn), scale * std::cos(turn), 30, -20);
    const PairRegistration r = PairRegistration::automatic(
        similarity, PairRegistration::Kind::Similarity, {10, 10}, 0.3, 500);
    for (const QPointF p : {QPointF(0, 0), QPointF(5000, 3000), QPointF(-100, 700)}) {
        EXPECT_NEAR(r.localScale(p), scale, 1e-12);
        EXPECT_NEAR(r.localRotationDegrees(p), 2.0, 1e-9);
    }
    // Picture 1's x axis turns towards its y axis: down on the screen.
    EXPECT_GT(r.map({100, 0}).y(), r.map({0, 0}).y());
}

TEST(PairRegistration, LocalScaleOfAPerspectiveFollowsTheArea) {
    // x' = x / w, y' = y / w with w = 1 + x / 1000: shrinks towards the right.
    QTransform perspective(1, 0, 0.001, 0, 1, 0, 0, 0, 1);
    const PairRegistration r =
        PairRegistration::automatic(perspective, PairRegistration::Kind::Perspective, {}, 0.5, 99);
    EXPECT_NEAR(r.localScale({0, 0}), 1.0, 1e-12);
    // At x = 1000, w = 2: dx'/dx = 1/w^2 = 1/4, dy'/dy = 1/w = 1/2: area ratio 1/8.
    EXPECT_NEAR(r.localScale({1000, 0}), std::sqrt(1.0 / 8), 1e-12);
    // A small step measured directly agrees.
    const QPointF p(400, 300), h(1e-4, 0), v(0, 1e-4);
    // The error of so short a one-sided step is far below the 1e-6 allowed.
    const QPointF dx = (r.map(p + h) - r.map(p)) / 1e-4, dy = (r.map(p + v) - r.map(p)) / 1e-4;
    EXPECT_NEAR(r.localScale(p), std::sqrt(std::abs(dx.x() * dy.y() - dy.x() * dx.y())), 1e-6);
}

TEST(PairRegistration, MovingOnePictureAloneShiftsTheMatchAndSaysSo) {
    const PairRegistration r = PairRegistration::manual({100, 50}, {400, 300}, 2.0);
    const PairRegistration two = r.shiftedInTwo({-7, 3});
    ExpectNear(two.map({100, 50}), {393, 303});
    EXPECT_TRUE(two.changedByHand());
    EXPECT_FALSE(r.changedByHand());
    const PairRegistration one = r.shiftedInOne({5, -5});
    // Moving picture 1 by (5, -5) makes a point p match what p + (5, -5) matched before: (95, 55)
    // takes the place of (100, 50). In the next line (100, 50) stands for (105, 45), which the
    // factor 2 takes to (410, 290).
    ExpectNear(one.map({95, 55}), {400, 300});
    ExpectNear(one.map({100, 50}), {410, 290});
}

} // namespace
