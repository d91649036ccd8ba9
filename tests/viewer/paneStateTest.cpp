#include "viewer/paneState.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

inline void PrintTo(const QPoint& point, std::ostream* os) {
    *os << '(' << point.x() << ", " << point.y() << ')';
}
inline void PrintTo(const QSize& size, std::ostream* os) {
    *os << size.width() << 'x' << size.height();
}
inline void PrintTo(const QRect& rect, std::ostream* os) {
    *os << rect.width() << 'x' << rect.height() << " at (" << rect.x() << ", " << rect.y() << ')';
}
inline void PrintTo(const QPointF& point, std::ostream* os) {
    *os << '(' << point.x() << ", " << point.y() << ')';
}

namespace {

// One pointer move of a drag, the pointer now at `inPanel`, as the viewer makes it with the
// speed factors; false when no drag is in progress.
bool DragTo(DragState& drag, QPoint inPanel, bool follow, PaneState& dragged, PaneState& follower) {
    if (!drag.on)
        return false;
    MoveBySpeedFactors(drag.moveTo(inPanel, dragged.pixelRatio), follow, dragged, follower);
    return true;
}

struct RoundingCase {
    double value;
    int expected;
};

class NearestPixelTest : public ::testing::TestWithParam<RoundingCase> {};

TEST_P(NearestPixelTest, HalvesGoToTheEvenNeighbour) {
    EXPECT_EQ(NearestPixel(GetParam().value), GetParam().expected) << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(
    Values, NearestPixelTest,
    ::testing::Values(RoundingCase{2.5, 2}, RoundingCase{3.5, 4}, RoundingCase{-0.5, 0},
                      RoundingCase{-1.5, -2}, RoundingCase{-2.5, -2}, RoundingCase{11.5, 12},
                      RoundingCase{99.5, 100}, RoundingCase{2.4999, 2}, RoundingCase{-2.6, -3},
                      RoundingCase{142.99999, 143}, RoundingCase{1e300, PaneCoordinateLimit},
                      RoundingCase{-1e300, -PaneCoordinateLimit},
                      RoundingCase{std::numeric_limits<double>::quiet_NaN(), 0}));

struct CentringCase {
    QSize pane;
    QSize frame;
    QPoint expected;
};

class CentredFrameTest : public ::testing::TestWithParam<CentringCase> {};

TEST_P(CentredFrameTest, HalvesAreTakenSeparately) {
    PaneState state;
    state.frame.setSize(GetParam().frame);
    state.paneSize = GetParam().pane;
    state.centreFrame();
    EXPECT_EQ(state.frame.topLeft(), GetParam().expected);
    EXPECT_EQ(state.frame.size(), GetParam().frame);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CentredFrameTest,
    ::testing::Values(
        // 158 - 50 and 190 - 50: the half of 101 is 50, so the top is 140, not 139.
        CentringCase{{317, 380}, {100, 101}, {108, 140}},
        // Half of the difference would give 107 and 50.
        CentringCase{{316, 200}, {101, 99}, {108, 51}},
        // A frame larger than its pane reaches beyond both edges.
        CentringCase{{316, 379}, {500, 100}, {-92, 139}},
        CentringCase{{11, 11}, {100, 100}, {-45, -45}}));

// A pane of the given size with a 600 x 400 picture at home.
PaneState PaneAtHome(QSize paneSize, double pixelRatio = 1.0) {
    PaneState state;
    state.paneSize = paneSize;
    state.pixelRatio = pixelRatio;
    state.setPictureSize({600, 400});
    state.moveHome();
    state.fitOverlay();
    return state;
}

TEST(ReadoutTest, AtHomeItIsHalfThePaneAndItsText) {
    const PaneState state = PaneAtHome({317, 381});
    EXPECT_EQ(state.readout(), QPoint(158, 190));
    EXPECT_EQ(ReadoutText(state.readout()), QStringLiteral("X=158   Y=190"));
    EXPECT_EQ(ReadoutText({-5, -1200}), QStringLiteral("X=-5   Y=-1200"));
}

TEST(ReadoutTest, FollowsThePaneSizeAndThePicturePlace) {
    PaneState state = PaneAtHome({317, 381});
    // Maximised: the centre moves, and so does the point under it.
    state.paneSize = {1001, 700};
    EXPECT_EQ(state.readout(), QPoint(500, 350));
    // A picture at -300, -200, say after loading a new file there.
    state.origin = {-300, -200};
    EXPECT_EQ(state.readout(), QPoint(500 + 302, 350 + 202));
}

TEST(PaneStateTest, LoadKeepsThePlaceAndHomeMovesOnlyThePicture) {
    PaneState state = PaneAtHome({300, 300});
    state.origin = {-300, -200};
    state.setPictureSize({50, 40});
    state.fitOverlay();
    state.setPictureSize({640, 480});
    EXPECT_EQ(state.pictureBounds(), QRect(-300, -200, 640, 480));
    EXPECT_EQ(state.overlay, QRect(-300, -200, 50, 40));
    state.moveHome();
    EXPECT_EQ(state.pictureBounds(), QRect(2, 2, 640, 480));
    state.fitOverlay();
    EXPECT_EQ(state.overlay, state.pictureBounds());
}

// A dragged pane and its follower, both of the given size with the picture at home, and a
// drag begun at the panel's origin.
struct TwoPanes {
    explicit TwoPanes(QSize paneSize, double pixelRatio = 1.0)
        : dragged(PaneAtHome(paneSize, pixelRatio))
        , follower(PaneAtHome(paneSize, pixelRatio)) {
        drag.start({0, 0}, {0, 0});
    }

    // The pointer moved to `inPanel`.
    bool moveTo(QPoint inPanel, bool follow = true) {
        return DragTo(drag, inPanel, follow, dragged, follower);
    }

    DragState drag;
    PaneState dragged;
    PaneState follower;
};

class DragMoveTest : public ::testing::Test {
protected:
    DragMoveTest() { drag.start({50, 50}, {100, 100}); }

    // One pointer move by `step` from the last place.
    bool move(QPoint step, bool follow = true) {
        return DragTo(drag, drag.last + step, follow, dragged, follower);
    }

    DragState drag;
    PaneState dragged = PaneAtHome({317, 381});
    PaneState follower = PaneAtHome({317, 381});
};

TEST_F(DragMoveTest, WithoutADragNothingMoves) {
    drag.on = false;
    EXPECT_FALSE(move({10, -4}));
    EXPECT_EQ(dragged.origin, QPointF(2, 2));
    EXPECT_EQ(follower.origin, QPointF(2, 2));
}

TEST_F(DragMoveTest, DraggedPaneMovesWithThePointerAndItsReadoutAgainstIt) {
    ASSERT_TRUE(move({10, -4}, false));
    EXPECT_EQ(dragged.pictureBounds(), QRect(12, -2, 600, 400));
    EXPECT_EQ(dragged.readout(), QPoint(148, 194));
    EXPECT_EQ(follower.origin, QPointF(2, 2));
    EXPECT_EQ(follower.readout(), QPoint(158, 190));
}

TEST_F(DragMoveTest, FollowerMovesByItsOwnFactor) {
    dragged.speedFactor = 3.0; // not used: the dragged pane moves with the pointer
    follower.speedFactor = 1.5;
    ASSERT_TRUE(move({10, -4}));
    EXPECT_EQ(dragged.pictureBounds().topLeft(), QPoint(12, -2));
    EXPECT_EQ(follower.pictureBounds(), QRect(17, -4, 600, 400));
    EXPECT_EQ(follower.readout(), QPoint(143, 196));
}

TEST_F(DragMoveTest, HalfAPixelGoesToTheEvenNeighbourOnScreenAndInTheReadout) {
    // Picture 2 at left 11 with its readout at 100: the pane's centre is at 109.
    follower.paneSize = {218, 381};
    follower.origin = {11, 2};
    ASSERT_EQ(follower.readout().x(), 100);
    follower.speedFactor = 0.5;
    ASSERT_TRUE(move({1, 0}));
    EXPECT_EQ(follower.origin.x(), 11.5);
    EXPECT_EQ(follower.pictureBounds().left(), 12); // 11.5
    EXPECT_EQ(follower.readout().x(), 100);         // 99.5
    // The exact place goes on from 11.5: the next step reaches 12 exactly.
    ASSERT_TRUE(move({1, 0}));
    EXPECT_EQ(follower.pictureBounds().left(), 12);
    EXPECT_EQ(follower.readout().x(), 99);
}

struct SlowDragCase {
    double factor;
    int moves;
    int expected; // round(moves x factor)
};

class SlowDragTest : public ::testing::TestWithParam<SlowDragCase> {};

// However the pointer's movement is cut into events, the follower moves by the whole movement
// times its factor, and its readout with it.
TEST_P(SlowDragTest, OnePixelMovesAddUpExactly) {
    const SlowDragCase& c = GetParam();
    TwoPanes slow({400, 300});
    slow.follower.speedFactor = c.factor;
    const QPoint readout = slow.follower.readout();
    for (int i = 1; i <= c.moves; ++i)
        ASSERT_TRUE(slow.moveTo({i, 0}));
    EXPECT_EQ(slow.follower.pictureBounds().left() - 2, c.expected);
    EXPECT_EQ(readout.x() - slow.follower.readout().x(), c.expected);

    // The same movement in one event lands on the same pixel.
    TwoPanes fast({400, 300});
    fast.follower.speedFactor = c.factor;
    ASSERT_TRUE(fast.moveTo({c.moves, 0}));
    EXPECT_EQ(fast.follower.pictureBounds(), slow.follower.pictureBounds());
    EXPECT_EQ(fast.follower.readout(), slow.follower.readout());
}

INSTANTIATE_TEST_SUITE_P(Factors, SlowDragTest,
                         ::testing::Values(SlowDragCase{0.4, 200, 80}, SlowDragCase{0.4, 1, 0},
                                           SlowDragCase{0.4, 3, 1}, SlowDragCase{0.5, 200, 100},
                                           SlowDragCase{0.5, 3, 2}, SlowDragCase{0.714, 200, 143},
                                           SlowDragCase{0.714, 7, 5}, SlowDragCase{1.5, 200, 300},
                                           SlowDragCase{1.5, 1, 2}));

TEST_F(DragMoveTest, HugeFactorsSaturateInsteadOfOverflowing) {
    follower.speedFactor = 1e300;
    ASSERT_TRUE(move({1, -1}));
    EXPECT_EQ(follower.deviceRect().topLeft(), QPoint(PaneCoordinateLimit, -PaneCoordinateLimit));
    // Dragging on from the limit stays there.
    dragged.origin = {double(PaneCoordinateLimit), 0};
    ASSERT_TRUE(move({9, 0}));
    EXPECT_EQ(dragged.deviceRect().left(), PaneCoordinateLimit);
    EXPECT_EQ(follower.deviceRect().left(), PaneCoordinateLimit);
}

struct LadderCase {
    double from;
    double up;
    double down;
};

class ZoomLadderTest : public ::testing::TestWithParam<LadderCase> {};

TEST_P(ZoomLadderTest, StepsToTheNeighbours) {
    EXPECT_DOUBLE_EQ(ZoomLadder::StepUp(GetParam().from), GetParam().up);
    EXPECT_DOUBLE_EQ(ZoomLadder::StepDown(GetParam().from), GetParam().down);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ZoomLadderTest,
    ::testing::Values(LadderCase{1.0, 1.5, 2.0 / 3}, LadderCase{2.0 / 3, 1.0, 0.5},
                      LadderCase{0.5, 2.0 / 3, 0.25}, LadderCase{4.0, 6.0, 3.0},
                      LadderCase{1.0 / 32, 1.0 / 16, 1.0 / 32}, LadderCase{16.0, 16.0, 8.0},
                      // A fitted zoom between steps goes to the steps around it.
                      LadderCase{0.3, 0.5, 0.25}, LadderCase{1.0 + 1e-12, 1.5, 2.0 / 3}));

TEST(ZoomTextTest, PercentOfTheZoom) {
    EXPECT_EQ(ZoomText(1.0), QStringLiteral("100%"));
    EXPECT_EQ(ZoomText(2.0 / 3), QStringLiteral("67%"));
    EXPECT_EQ(ZoomText(16.0), QStringLiteral("1600%"));
    EXPECT_EQ(ZoomText(1.0 / 32), QStringLiteral("3,1%"));
}

// What has to hold after any step: the readout is the picture point under the centre, in
// picture pixels, and the drawn place is the nearest device pixel of the exact one.
void ExpectConsistent(const PaneState& state, const char* after) {
    const QPointF centre = state.centre();
    const QPointF underCentre = (centre - state.origin) / state.zoom;
    EXPECT_EQ(state.readout(),
              QPoint(NearestPixel(underCentre.x() + 2), NearestPixel(underCentre.y() + 2)))
        << after;
    EXPECT_EQ(state.deviceRect().topLeft(),
              QPoint(NearestPixel(state.origin.x()), NearestPixel(state.origin.y())))
        << after;
    EXPECT_TRUE(state.pictureBounds().contains(
        QRectF(QPointF(state.deviceRect().topLeft()) / state.pixelRatio,
               QSizeF(state.deviceRect().size()) / state.pixelRatio)
            .toAlignedRect()))
        << after;
}

TEST(PaneStateTest, ZoomKeepsThePointUnderTheCentre) {
    PaneState state = PaneAtHome({317, 381});
    state.origin = {-37.25, 12.5};
    const QPointF before = state.exactReadout();
    for (double zoom : {2.0 / 3, 0.5, 1.0 / 32, 16.0, 1.5, 1.0}) {
        state.zoomTo(zoom);
        EXPECT_DOUBLE_EQ(state.zoom, zoom);
        EXPECT_NEAR(state.exactReadout().x(), before.x(), 1e-9) << zoom;
        EXPECT_NEAR(state.exactReadout().y(), before.y(), 1e-9) << zoom;
    }
    // Beyond the ends the ends stay.
    state.zoomTo(100.0);
    EXPECT_EQ(state.zoom, ZoomLadder::Largest);
    state.zoomTo(0.0);
    EXPECT_EQ(state.zoom, ZoomLadder::Smallest);
}

TEST(PaneStateTest, ReadoutIsInPicturePixelsAtAnyZoom) {
    PaneState state = PaneAtHome({317, 381});
    state.zoomTo(0.25);
    // 158 - 2 screen pixels from the picture's corner at home are 156 picture pixels; the
    // zoom keeps them under the centre.
    EXPECT_EQ(state.readout(), QPoint(158, 190));
    state.dragBy({10, 0}); // 10 screen pixels are 40 picture pixels at 25 %
    EXPECT_EQ(state.readout(), QPoint(118, 190));
    state.moveHome();
    EXPECT_EQ(state.origin, QPointF(2, 2));
    // (158 - 2) / 0.25 + 2 and (190 - 2) / 0.25 + 2
    EXPECT_EQ(state.readout(), QPoint(626, 754));
}

TEST(PaneStateTest, FitShowsTheWholePictureCentred) {
    PaneState state = PaneAtHome({304, 404});
    state.fitToPane();
    // Interior 300 x 400; the 600 x 400 picture fits at 1/2 and is 300 x 200.
    EXPECT_DOUBLE_EQ(state.zoom, 0.5);
    EXPECT_EQ(state.deviceRect(), QRect(2, 102, 300, 200));
    // The picture's centre is under the pane's.
    EXPECT_EQ(state.readout(), QPoint(302, 202));
}

struct ZoomedFollowCase {
    double draggedZoom;
    double followerZoom;
    double factor;
    double expectedScreenMove; // of the follower, for a 12-pixel move of the dragged pane
};

class ZoomedFollowTest : public ::testing::TestWithParam<ZoomedFollowCase> {};

// The follower moves by factor of its own pixels per pixel of the other, at any pair of zooms:
// two details under both centres stay under both centres.
TEST_P(ZoomedFollowTest, AlignmentHoldsAtAnyPairOfZooms) {
    const ZoomedFollowCase& c = GetParam();
    TwoPanes panes({400, 300});
    PaneState& dragged = panes.dragged;
    PaneState& follower = panes.follower;
    dragged.zoomTo(c.draggedZoom);
    follower.zoomTo(c.followerZoom);
    follower.speedFactor = c.factor;
    const QPointF dragged0 = dragged.exactReadout();
    const QPointF follower0 = follower.exactReadout();
    const QPointF origin0 = follower.origin;
    ASSERT_TRUE(panes.moveTo({12, 0}));
    EXPECT_DOUBLE_EQ(follower.origin.x() - origin0.x(), c.expectedScreenMove);
    const double draggedPixels = dragged0.x() - dragged.exactReadout().x();
    const double followerPixels = follower0.x() - follower.exactReadout().x();
    EXPECT_NEAR(followerPixels, draggedPixels * c.factor, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Zooms, ZoomedFollowTest,
                         ::testing::Values(ZoomedFollowCase{1.0, 1.0, 1.5, 18.0},
                                           ZoomedFollowCase{0.25, 0.25, 1.0, 12.0},
                                           ZoomedFollowCase{0.25, 1.0, 1.0, 48.0},
                                           ZoomedFollowCase{2.0, 0.5, 2.0, 6.0},
                                           ZoomedFollowCase{1.0, 0.5, 2.0, 12.0}));

// A long mix of every step that changes a pane: afterwards the readout still tells the
// picture point under the centre, and the place is still what is drawn.
TEST(PaneStateTest, ReadoutAndPlaceStayConsistentThroughAnyMix) {
    for (double ratio : {1.0, 1.5, 2.0}) {
        DragState drag;
        drag.start({0, 0}, {0, 0});
        PaneState one = PaneAtHome({317, 381}, ratio);
        PaneState two = PaneAtHome({290, 381}, ratio);
        two.speedFactor = 0.714;
        QPoint pointer;
        for (int step = 0; step < 300; ++step) {
            switch (step % 10) {
            case 0:
                one.paneSize += QSize(7, -3); // resize, splitter
                two.paneSize -= QSize(7, 0);
                break;
            case 3:
                one.zoomTo(ZoomLadder::StepDown(one.zoom));
                break;
            case 5:
                two.zoomTo(ZoomLadder::StepUp(two.zoom));
                break;
            case 7:
                one.setPictureSize({640 + step, 480}); // a new file, keeping its place
                break;
            case 9:
                if (step % 30 == 9)
                    two.moveHome();
                break;
            default:
                pointer += QPoint(1, step % 3 - 1);
                DragTo(drag, pointer, step % 2 == 0, one, two);
            }
            ExpectConsistent(one, "pane 1");
            ExpectConsistent(two, "pane 2");
        }
    }
}

TEST(PaneStateTest, HomeAndMovesAreInDevicePixelsOnScaledScreens) {
    // 1.5: home is 3 device pixels in; a 1-pixel move of the pointer is 1.5 device pixels.
    TwoPanes panes({300, 200}, 1.5);
    PaneState& dragged = panes.dragged;
    EXPECT_EQ(dragged.deviceRect(), QRect(3, 3, 600, 400));
    // The readout is in picture pixels: 225 - 3 of them lie left of the centre, plus 2.
    EXPECT_EQ(dragged.readout(), QPoint(224, 149));
    ASSERT_TRUE(panes.moveTo({1, 0}, false));
    EXPECT_EQ(dragged.origin.x(), 4.5);
    EXPECT_EQ(dragged.deviceRect().left(), 4);
    EXPECT_EQ(dragged.pictureBounds().left(), 2); // covers device pixel 4
    ASSERT_TRUE(panes.moveTo({2, 0}, false));
    EXPECT_EQ(dragged.deviceRect().left(), 6);
    // Device pixels 6 to 605 and 3 to 402: logical 4 to 403 and 2 to 268.
    EXPECT_EQ(dragged.pictureBounds(), QRect(4, 2, 400, 267));
}

} // namespace

namespace {

TEST(PaneStateTest, APointPutUnderTheCentreIsWhatTheReadoutShows) {
    PaneState state;
    state.setPictureSize({800, 600});
    state.paneSize = QSize(316, 201);
    state.zoom = 0.5;
    state.putUnderCentre(QPointF(400.4, 99.6));
    EXPECT_NEAR(state.pointUnderCentre().x(), 400.4, 1e-9);
    EXPECT_NEAR(state.pointUnderCentre().y(), 99.6, 1e-9);
    EXPECT_EQ(state.readout(), QPoint(402, 102));
}

} // namespace
