// The difference views of picture 1's pane drawn through the comparison's renderer: heat map,
// threshold and levels matching take each picture-1 pixel's difference, then zoom like a picture.
#include "compare/comparisonRenderer.h"
#include "compare/levelsHistogram.h"
#include "compare/luma.h"
#include "picture/picturePyramid.h"
#include "support/randomTexture.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Picture 1 twenty levels darker at 90 % contrast, as another exposure would show it, with a
// patch that really changed.
const QRect Patch(20, 10, 12, 9);

// Needs 32-bit pixels, as rows are read as QRgb. The deep copy leaves picture 1 as it was.
QImage Relevelled(const QImage& one) {
    QImage two = one.copy();
    for (int y = 0; y < two.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(two.scanLine(y));
        for (int x = 0; x < two.width(); ++x) {
            auto level = [](int v) {
                return int(std::lround(0.9 * v + 5));
            };
            // Outside the patch 0 becomes 5 and 100 becomes 95, and no level reaches 0 or 255, so
            // nothing is clipped and a fit can undo it. Inside, red is inverted and green and blue
            // are constants, which no gain and offset per channel can turn back into picture 1.
            line[x] = Patch.contains(x, y) ? qRgb(255 - qRed(line[x]), 0, 128)
                                           : qRgb(level(qRed(line[x])), level(qGreen(line[x])),
                                                  level(qBlue(line[x])));
        }
    }
    return two;
}

// The channel that differs most decides and alpha is ignored: (10, 20, 30) against (14, 20, 25)
// gives 5.
int LargestDifference(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// The order of the members matters: picture 2 is made from picture 1, the pyramids from both, and
// the renderer, which is handed the pyramids' addresses, comes last and so is destroyed first.
struct Fixture {
    QImage picture1 = RandomTexture({64, 40}, 3);
    QImage picture2 = Relevelled(picture1);
    PicturePyramid one{picture1};
    PicturePyramid two{picture2};
    ComparisonRenderer renderer;

    Fixture() {
        renderer.setPictures(&one, &two);
        // The default transform is the identity, so pixel (x, y) is compared with pixel (x, y) of
        // picture 2.
        renderer.setRegistration(
            PairRegistration::automatic({}, PairRegistration::Kind::Shift, {}, 0.0, 0));
        // The 4 is the gain, which the expected colours below have to share.
        renderer.setMode(ComparisonRenderer::Mode::Difference, 4);
    }
    // Picture 1's pixel (x, y) as drawn at `zoom` (a whole number).
    QRgb drawn(int zoom, int x, int y) {
        const QRect whole(0, 0, 64 * zoom, 40 * zoom);
        const ComparisonRenderer::Drawn& d = renderer.render(zoom, whole);
        // Reads the middle of the pixel's zoomed block: at zoom 3, x = 5 covers columns 15 to 17
        // and column 16 is read. The drawn image starts at the corner of d.area, so that corner is
        // subtracted.
        return d.image.pixel(x * zoom + zoom / 2 - d.area.left(),
                             y * zoom + zoom / 2 - d.area.top());
    }
};

TEST(DifferenceStyles, EachPixelOfPictureOneIsPaintedFromItsOwnDifferenceAtEveryZoom) {
    Fixture f;
    const HeatScale heat(4);
    for (const int zoom : {1, 3}) {
        f.renderer.setDifferenceStyle(DifferencePainter::Style::HeatMap, 30);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(f.drawn(zoom, x, y), heat.colour(LargestDifference(
                                                   f.picture1.pixel(x, y), f.picture2.pixel(x, y))))
                    << x << "," << y << " at " << zoom;
        f.renderer.setDifferenceStyle(DifferencePainter::Style::AboveThreshold, 30);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 64; ++x) {
                const QRgb p = f.picture1.pixel(x, y);
                const int grey = Luma601(p);
                // The threshold view ignores the gain: a difference of 31 is red, while 30 still
                // shows picture 1's grey.
                ASSERT_EQ(f.drawn(zoom, x, y), LargestDifference(p, f.picture2.pixel(x, y)) > 30
                                                   ? qRgb(255, 0, 0)
                                                   : qRgb(grey, grey, grey))
                    << x << "," << y << " at " << zoom;
            }
    }
}

TEST(DifferenceStyles, MatchedLevelsLeaveOnlyTheRealChange) {
    Fixture f;
    LevelsHistogram histogram;
    // The histogram reads picture 2 as ARGB32, where opaque alpha marks a covered pixel.
    const QImage two = f.picture2.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 40; ++y)
        histogram.addRow(reinterpret_cast<const QRgb*>(f.picture1.constScanLine(y)),
                         reinterpret_cast<const QRgb*>(two.constScanLine(y)), 64);
    // With gain 1 a drawn channel is the difference itself, so the limits below are in plain
    // levels.
    f.renderer.setMode(ComparisonRenderer::Mode::Difference, 1);
    f.renderer.setDifferenceStyle(DifferencePainter::Style::Amplified, 0, histogram.fit());
    int largestOutside = 0;
    double inside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x) {
            const QRgb d = f.drawn(1, x, y);
            const int most = std::max({qRed(d), qGreen(d), qBlue(d)});
            if (Patch.contains(x, y))
                inside += most;
            else if (qRed(f.picture2.pixel(x, y)) > 0)
                largestOutside = std::max(largestOutside, most);
        }
    // One level may remain because levels are rounded twice, once when picture 2 is made and again
    // when it is matched back.
    EXPECT_LE(largestOutside, 1);
    EXPECT_GT(inside / (Patch.width() * Patch.height()), 60);
}

// Each step changes one thing on the same renderer and reads the same pixel, so an image kept from
// the step before would show up as the wrong colour.
TEST(DifferenceStyles, AChangeOfStyleThresholdOrLevelsIsDrawnAgain) {
    Fixture f;
    f.renderer.setDifferenceStyle(DifferencePainter::Style::AboveThreshold, 30);
    // Pixel (0, 0) lies outside the patch, where levels move by at most 21, so it is grey at
    // threshold 30. That lets the last grey be compared with this one.
    const QRgb before = f.drawn(1, 0, 0);
    const int difference = LargestDifference(f.picture1.pixel(0, 0), f.picture2.pixel(0, 0));
    f.renderer.setDifferenceStyle(DifferencePainter::Style::AboveThreshold, difference - 1);
    EXPECT_EQ(f.drawn(1, 0, 0), qRgb(255, 0, 0));
    f.renderer.setDifferenceStyle(DifferencePainter::Style::AboveThreshold, difference);
    EXPECT_NE(f.drawn(1, 0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(f.drawn(1, 0, 0), before);
    // An offset of -300 clips every level of picture 2 to 0, so the difference is picture 1's own
    // level. The fixture's gain of 4 then draws 50 as 200 and 70 as 255.
    f.renderer.setDifferenceStyle(DifferencePainter::Style::Amplified, difference,
                                  LevelsMatch({1, 1, 1}, {-300, -300, -300}));
    const QRgb p = f.picture1.pixel(0, 0);
    EXPECT_EQ(f.drawn(1, 0, 0), qRgb(std::min(255, 4 * qRed(p)), std::min(255, 4 * qGreen(p)),
                                     std::min(255, 4 * qBlue(p))));
}

TEST(DifferenceStyles, WherePictureTwoDoesNotReachTheThresholdViewShowsPictureOneDimmed) {
    Fixture f;
    // Picture 2 lies 10 pixels right of picture 1: its left 10 columns show nothing.
    f.renderer.setRegistration(PairRegistration::automatic(
        QTransform::fromTranslate(-10, 0), PairRegistration::Kind::Shift, {}, 0.0, 0));
    // No difference can exceed 300, so red is ruled out, and the halved grey can only come from
    // picture 2 not reaching column 3.
    f.renderer.setDifferenceStyle(DifferencePainter::Style::AboveThreshold, 300);
    const int grey = Luma601(f.picture1.pixel(3, 5));
    EXPECT_EQ(f.drawn(1, 3, 5), qRgb(grey / 2, grey / 2, grey / 2));
    f.renderer.setDifferenceStyle(DifferencePainter::Style::HeatMap, 300);
    // The heat map has no colour for an uncovered pixel and leaves it fully transparent.
    EXPECT_EQ(f.drawn(1, 3, 5), 0u);
}

} // namespace
