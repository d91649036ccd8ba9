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

namespace {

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
                      RoundingCase{1e300, PaneCoordinateLimit},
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
    state.centreFrame(GetParam().pane);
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

TEST(ReadoutTest, HalfThePaneAndItsText) {
    PaneState state;
    state.resetReadout({317, 381});
    EXPECT_EQ(state.readout, QPoint(158, 190));
    EXPECT_EQ(ReadoutText(state.readout), QStringLiteral("X=158   Y=190"));
    EXPECT_EQ(ReadoutText({-5, -1200}), QStringLiteral("X=-5   Y=-1200"));
}

TEST(PaneStateTest, LoadKeepsThePlaceAndHomeMovesOnlyThePicture) {
    PaneState state;
    state.picture = {-300, -200, 50, 40};
    state.fitOverlay();
    state.setPictureSize({640, 480});
    EXPECT_EQ(state.picture, QRect(-300, -200, 640, 480));
    EXPECT_EQ(state.overlay, QRect(-300, -200, 50, 40));
    state.moveHome();
    EXPECT_EQ(state.picture, QRect(2, 2, 640, 480));
    state.fitOverlay();
    EXPECT_EQ(state.overlay, state.picture);
}

class DragMoveTest : public ::testing::Test {
protected:
    DragMoveTest() {
        for (PaneState* pane : {&dragged, &follower}) {
            pane->picture = {2, 2, 600, 400};
            pane->fitOverlay();
            pane->readout = {158, 190};
        }
        drag.start({50, 50});
    }

    DragState drag;
    PaneState dragged;
    PaneState follower;
};

TEST_F(DragMoveTest, WithoutADragNothingMoves) {
    drag.on = false;
    EXPECT_FALSE(DragMove(drag, {60, 46}, true, dragged, follower));
    EXPECT_EQ(dragged.picture.topLeft(), QPoint(2, 2));
    EXPECT_EQ(follower.picture.topLeft(), QPoint(2, 2));
}

TEST_F(DragMoveTest, DraggedPaneMovesWithThePointerAndItsReadoutAgainstIt) {
    ASSERT_TRUE(DragMove(drag, {60, 46}, false, dragged, follower));
    EXPECT_EQ(dragged.picture, QRect(12, -2, 600, 400));
    EXPECT_EQ(dragged.overlay, dragged.picture);
    EXPECT_EQ(dragged.readout, QPoint(148, 194));
    EXPECT_EQ(follower.picture.topLeft(), QPoint(2, 2));
    EXPECT_EQ(follower.readout, QPoint(158, 190));
}

TEST_F(DragMoveTest, FollowerMovesByItsOwnFactor) {
    dragged.speedFactor = 3.0; // not used: the dragged pane moves with the pointer
    follower.speedFactor = 1.5;
    ASSERT_TRUE(DragMove(drag, {60, 46}, true, dragged, follower));
    EXPECT_EQ(dragged.picture.topLeft(), QPoint(12, -2));
    EXPECT_EQ(follower.picture, QRect(17, -4, 600, 400));
    EXPECT_EQ(follower.overlay, follower.picture);
    EXPECT_EQ(follower.readout, QPoint(143, 196));
}

TEST_F(DragMoveTest, FollowerPositionAndReadoutRoundOnTheirOwn) {
    follower.speedFactor = 0.5;
    follower.picture.moveTopLeft({11, 2});
    follower.readout = {100, 50};
    ASSERT_TRUE(DragMove(drag, {51, 51}, true, dragged, follower));
    // 11.5 goes to 12 and 99.5 to 100; 2.5 to 2 and 49.5 to 50.
    EXPECT_EQ(follower.picture.topLeft(), QPoint(12, 2));
    EXPECT_EQ(follower.readout, QPoint(100, 50));
    // Nothing pulls them back together: a second step drifts on.
    ASSERT_TRUE(DragMove(drag, {51, 51}, true, dragged, follower));
    EXPECT_EQ(follower.picture.topLeft(), QPoint(12, 2));
    EXPECT_EQ(follower.readout, QPoint(100, 50));
    ASSERT_TRUE(DragMove(drag, {53, 50}, true, dragged, follower));
    EXPECT_EQ(follower.picture.topLeft(), QPoint(14, 2));
    EXPECT_EQ(follower.readout, QPoint(98, 50));
}

TEST_F(DragMoveTest, HugeFactorsSaturateInsteadOfOverflowing) {
    follower.speedFactor = 1e300;
    ASSERT_TRUE(DragMove(drag, {51, 49}, true, dragged, follower));
    EXPECT_EQ(follower.picture.topLeft(), QPoint(PaneCoordinateLimit, -PaneCoordinateLimit));
    EXPECT_EQ(follower.readout, QPoint(-PaneCoordinateLimit, PaneCoordinateLimit));
    // Dragging on from the limit stays there.
    dragged.picture.moveTopLeft({PaneCoordinateLimit, 0});
    ASSERT_TRUE(DragMove(drag, {60, 50}, true, dragged, follower));
    EXPECT_EQ(dragged.picture.left(), PaneCoordinateLimit);
    EXPECT_EQ(follower.picture.left(), PaneCoordinateLimit);
}

} // namespace
