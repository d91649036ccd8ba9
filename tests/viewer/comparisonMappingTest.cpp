/*
 * Checks the mapping from picture 1 to picture 2 when both are compared inside pane 1. Each pane's
 * origin and zoom fix the picture point under its centre, r1 and r2, and these two points
 * correspond. The expected result is p2 = r2 + (p1 - r1) * scale. The table cases check it from
 * picture points, from pane pixels and back to the screen, and a separate test checks the area
 * picture 2 covers.
 */
#include "viewer/comparisonMapping.h"

#include <gtest/gtest.h>

#include <ostream>

// Stays at global scope beside QPointF, where GoogleTest's argument-dependent lookup finds it;
// inside the unnamed namespace it would be missed.
inline void PrintTo(const QPointF& point, std::ostream* os) {
    *os << '(' << point.x() << ", " << point.y() << ')';
}

namespace {

PaneState Pane(QSize paneSize, QPointF origin, double zoom) {
    PaneState pane;
    pane.paneSize = paneSize;
    pane.setPictureSize({800, 600});
    pane.origin = origin;
    // Set directly, since zoomTo would also move the origin to hold the point under the centre.
    pane.zoom = zoom;
    return pane;
}

struct MappingCase {
    const char* name;
    QPointF origin1;
    double zoom1;
    QPointF origin2;
    double zoom2;
    // Picture 2 pixels per picture 1 pixel: in "scale2", 2 pixels from r1 = 198 become 4 from r2 =
    // 198, giving 202.
    double scale;
    QPointF p1;
    QPointF expectedP2;
};

void PrintTo(const MappingCase& mappingCase, std::ostream* os) {
    *os << mappingCase.name;
}

class ComparisonMappingTest : public ::testing::TestWithParam<MappingCase> {};

// Both panes 400 x 300: centres at 200, 150.
TEST_P(ComparisonMappingTest, MapsPictureOnePointsAndPaneOnePixels) {
    const MappingCase& c = GetParam();
    const PaneState one = Pane({400, 300}, c.origin1, c.zoom1);
    const PaneState two = Pane({400, 300}, c.origin2, c.zoom2);
    const ComparisonMapping mapping(one, two, c.scale);
    const QPointF p2 = mapping.pictureTwoPoint(c.p1);
    EXPECT_NEAR(p2.x(), c.expectedP2.x(), 1e-9);
    EXPECT_NEAR(p2.y(), c.expectedP2.y(), 1e-9);

    // The same point through pane 1's pixels, and through picture 2 drawn in pane 1.
    const QPointF device = c.origin1 + c.p1 * c.zoom1;
    const QPointF viaPane = mapping.pictureTwoPointAt(device);
    EXPECT_NEAR(viaPane.x(), c.expectedP2.x(), 1e-9);
    EXPECT_NEAR(viaPane.y(), c.expectedP2.y(), 1e-9);
    const QPointF drawnAt = mapping.origin() + c.expectedP2 * mapping.zoom();
    EXPECT_NEAR(drawnAt.x(), device.x(), 1e-9);
    EXPECT_NEAR(drawnAt.y(), device.y(), 1e-9);
    // Picture 2 is drawn smaller as scale grows, so matching details get equal size: 1.5 / 2 =
    // 0.75 in "zoomsAndScale".
    EXPECT_DOUBLE_EQ(mapping.zoom(), c.zoom1 / c.scale);
}

// The lambda turns each name into part of the test's name, so names must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComparisonMappingTest,
    ::testing::Values(
        // Both at home: the point under one centre is under the other.
        MappingCase{"same", {2, 2}, 1.0, {2, 2}, 1.0, 1.0, {198, 148}, {198, 148}},
        // Picture 2 dragged 30 right, 10 up: r2 = (168, 158), r1 = (198, 148).
        MappingCase{"offset", {2, 2}, 1.0, {32, -8}, 1.0, 1.0, {10, 20}, {-20, 30}},
        MappingCase{"scale2", {2, 2}, 1.0, {2, 2}, 1.0, 2.0, {200, 150}, {202, 152}},
        MappingCase{"scaleHalf", {-100, 50}, 1.0, {2, 2}, 1.0, 0.5, {300, 100}, {198, 148}},
        // Pane 1 at 25 %: r1 = (200 - 2) / 0.25 = 792, (150 - 2) / 0.25 = 592.
        MappingCase{"zoom1", {2, 2}, 0.25, {2, 2}, 1.0, 1.0, {792, 592}, {198, 148}},
        // Pane 2 at 200 %: r2 = (200 - 2) / 2 = 99, 74.
        MappingCase{"zoom2", {2, 2}, 1.0, {2, 2}, 2.0, 1.0, {208, 158}, {109, 84}},
        MappingCase{"zoomsAndScale",
                    {-50, 10},
                    1.5,
                    {40, 40},
                    0.5,
                    2.0,
                    {100, 100},
                    {320 + (100 - 500.0 / 3) * 2, 220 + (100 - 140.0 / 1.5) * 2}}),
    [](const auto& info) { return std::string(info.param.name); });

// The mapped zoom is 1 / 2, so the 800 x 600 picture covers 400 x 300.
TEST(ComparisonMappingCoverTest, PictureTwoCoversItsSizeAtTheMappedZoom) {
    const PaneState one = Pane({400, 300}, {2, 2}, 1.0);
    const PaneState two = Pane({400, 300}, {52, 2}, 1.0);
    const ComparisonMapping mapping(one, two, 2.0);
    // r2 = (148, 148); picture 2's corner lands at 200 - 148 / 2, 150 - 148 / 2.
    EXPECT_EQ(mapping.covered(), QRectF(126, 76, 400, 300));
}

} // namespace
