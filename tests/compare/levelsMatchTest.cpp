/*
 * Checks that the gain and offset of each channel that bring picture 2's levels back to picture
 * 1's can be recovered from the pixels. Pairs are made with known gains g and offsets o, their
 * rows are gathered in a histogram, and its fit must come out near gain 1/g and offset -o/g. The
 * match is then applied to picture 2 to see how much difference remains. The last test gets its
 * fit through the task instead, by direct call and in the background, with picture 2 supplied band
 * by band.
 */
#include "compare/levelsMatch.h"
#include "compare/levelsFitTask.h"
#include "compare/levelsHistogram.h"

#include "align/photoLikeScene.h"

#include <QImage>
#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using Levels = std::array<double, 3>;

int Channel(QRgb c, int channel) {
    return channel == 0 ? qRed(c) : channel == 1 ? qGreen(c) : qBlue(c);
}

// Picture 2: picture 1 with each channel's levels times `gains` plus `offsets`, rounded and
// clipped as a camera would, and `change` painted over with a colour of its own.
QImage Relevelled(const QImage& one, const Levels& gains, const Levels& offsets,
                  const QRect& change = {}) {
    QImage two = one.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < two.height(); ++y) {
        // scanLine() detaches the image, so `one` keeps its pixels even if the conversion only
        // shared them.
        auto* row = reinterpret_cast<QRgb*>(two.scanLine(y));
        for (int x = 0; x < two.width(); ++x) {
            // All three levels are worked out before the pixel is overwritten. Gain 0.8 with
            // offset 10 turns 100 into 90; gain 1.2 with offset -10 turns 255 into 296, which is
            // clipped to 255.
            int v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = std::clamp(int(std::lround(gains[c] * Channel(row[x], c) + offsets[c])), 0,
                                  255);
            // The change takes red from blue and green from red, so no gain and offset per channel
            // can undo it. The default empty rectangle contains no pixel.
            row[x] = change.contains(x, y) ? qRgb(250 - v[2] / 2, 30 + v[0] / 3, 200)
                                           : qRgb(v[0], v[1], v[2]);
        }
    }
    return two;
}

// Both pictures need 32-bit pixels and the same size, and `two` needs a real alpha channel. A step
// above 1 skips rows here and is passed on to addRow for the pixels within a row.
LevelsMatch Fit(const QImage& one, const QImage& two, int step = 1) {
    LevelsHistogram histogram;
    for (int y = 0; y < one.height(); y += step)
        histogram.addRow(reinterpret_cast<const QRgb*>(one.constScanLine(y)),
                         reinterpret_cast<const QRgb*>(two.constScanLine(y)), one.width(), step);
    return histogram.fit();
}

// The largest |Δ| left after matching, over the pixels outside `change` that picture 2 did not
// clip (their levels are lost), and the mean |Δ| inside `change`.
struct Left {
    int largestOutside{0};
    double meanInside{0};
};

// Each channel is judged by itself, so a pixel clipped in red still counts in green and blue, and
// the mean inside the change is taken over three values a pixel.
Left LeftAfter(const LevelsMatch& match, const QImage& one, const QImage& two,
               const QRect& change = {}) {
    Left left;
    double inside = 0;
    qint64 insidePixels = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            const QRgb p = one.pixel(x, y), q = two.pixel(x, y), matched = match.apply(q);
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(Channel(p, c) - Channel(matched, c));
                if (change.contains(x, y)) {
                    inside += d;
                    ++insidePixels;
                } else if (Channel(q, c) > 0 && Channel(q, c) < 255) {
                    left.largestOutside = std::max(left.largestOutside, d);
                }
            }
        }
    }
    // Without a changed part nothing was counted, and the mean stays 0 instead of dividing by
    // zero.
    left.meanInside = insidePixels ? inside / insidePixels : 0;
    return left;
}

struct RelevelCase {
    const char* name;
    Levels gains;
    Levels offsets;
    // The changed part, in hundredths of the picture's width and height.
    QRect changePercent;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const RelevelCase& c, std::ostream* os) {
    *os << c.name;
}

class LevelsMatchRelevelled : public ::testing::TestWithParam<RelevelCase> {};

TEST_P(LevelsMatchRelevelled, LeavesOnlyTheRealChangeBright) {
    const RelevelCase& c = GetParam();
    const QImage one =
        PhotoLikeScene({160, 120}, 21).render({160, 120}).convertToFormat(QImage::Format_RGB32);
    // The percentages are cut to whole pixels: {10, 20, 40, 50} becomes 64 x 60 at (16, 24), a
    // fifth of the 19200 pixels, and {0, 0, 58, 58} becomes 92 x 69, about a third.
    const QRect change(c.changePercent.x() * 160 / 100, c.changePercent.y() * 120 / 100,
                       c.changePercent.width() * 160 / 100, c.changePercent.height() * 120 / 100);
    const QImage two = Relevelled(one, c.gains, c.offsets, change);
    const LevelsMatch match = Fit(one, two);
    for (int channel = 0; channel < 3; ++channel) {
        SCOPED_TRACE(channel);
        // The match is the inverse of the relevelling: gain 0.8 with offset 20 comes back as 1.25
        // and -25. The offset gets more room because a gain off by 0.01 moves it by a whole level
        // at level 100.
        EXPECT_NEAR(match.gain(channel), 1.0 / c.gains[channel], 0.01);
        EXPECT_NEAR(match.offset(channel), -c.offsets[channel] / c.gains[channel], 1.5);
    }
    const Left left = LeftAfter(match, one, two, change);
    EXPECT_LE(left.largestOutside, 1);
    if (!change.isEmpty()) {
        EXPECT_GT(left.meanInside, 40);
    }
}

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Pairs, LevelsMatchRelevelled,
    ::testing::Values(
        RelevelCase{"darker", {0.8, 0.8, 0.8}, {10, 10, 10}, {}},
        RelevelCase{"brighterWarmer", {1.15, 1.05, 0.9}, {-20, 4, 12}, {}},
        RelevelCase{"darkerWithAChangedFifth", {0.8, 0.85, 0.75}, {20, -5, 30}, {10, 20, 40, 50}},
        RelevelCase{"brighterWithAChangedThird", {1.2, 1.2, 1.25}, {-10, -6, -15}, {0, 0, 58, 58}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LevelsMatch, IdenticalPairsAndSubsampledFitsLeaveTheLevelsAlone) {
    const QImage one =
        PhotoLikeScene({96, 64}, 8).render({96, 64}).convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(Fit(one, one.convertToFormat(QImage::Format_ARGB32)).isIdentity());
    // With step 3 the fit sees only part of the pixels, yet the remaining difference is measured
    // over all of them.
    const QImage two = Relevelled(one, {0.9, 0.9, 0.9}, {12, 12, 12});
    EXPECT_LE(LeftAfter(Fit(one, two, 3), one, two).largestOutside, 1);
}

TEST(LevelsMatch, UncoveredPixelsPlayNoPart) {
    const QImage one =
        PhotoLikeScene({96, 64}, 8).render({96, 64}).convertToFormat(QImage::Format_RGB32);
    QImage two = Relevelled(one, {0.9, 0.9, 0.9}, {12, 12, 12});
    // Garbage where picture 2 does not reach.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 40; ++x)
            two.setPixel(x, y, qRgba(255 - x, 3 * y, 17, 0));
    const LevelsMatch match = Fit(one, two);
    EXPECT_NEAR(match.gain(0), 1 / 0.9, 0.01);
    LevelsHistogram none;
    // The first 40 pixels of row 0 all have alpha 0, so the histogram stays empty and its fit must
    // fall back to leaving the levels alone.
    none.addRow(reinterpret_cast<const QRgb*>(one.constScanLine(0)),
                reinterpret_cast<const QRgb*>(two.constScanLine(0)), 40);
    EXPECT_EQ(none.pixels(), 0);
    EXPECT_TRUE(none.fit().isIdentity());
}

TEST(LevelsMatch, AFlatChannelGetsItsOffsetOnly) {
    // Picture 2's blue is one level everywhere: no gain can be told, the mean is matched.
    QImage one(64, 64, QImage::Format_RGB32);
    QImage two(64, 64, QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            one.setPixel(x, y, qRgb(3 * x + 10, 2 * y + 20, 100 + (x + y) % 3));
            // Red is picture 1's plus 10 and stays below 255, so it fits exactly. Blue is 90
            // everywhere against 100 to 102 in picture 1.
            two.setPixel(x, y, qRgb(3 * x + 20, 2 * y + 20, 90));
        }
    }
    const LevelsMatch match = Fit(one, two);
    EXPECT_NEAR(match.gain(0), 1.0, 1e-9);
    EXPECT_NEAR(match.offset(0), -10.0, 1e-9);
    EXPECT_EQ(match.gain(2), 1.0);
    // Picture 1's blue averages just under 101, because 64 is not a multiple of 3, and 101 - 90
    // gives 11.
    EXPECT_NEAR(match.offset(2), 11.0, 0.05);
}

TEST(LevelsMatch, TablesRoundAndClip) {
    const LevelsMatch match({2.0, 1.0, 0.5}, {-10.0, 0.0, 0.25});
    EXPECT_FALSE(match.isIdentity());
    // Red is 2 x 5 - 10 = 0 and blue 0.5 x 3 + 0.25 = 1.75, rounded to 2. On the next line red
    // reaches 390 and is clipped to 255. Alpha passes through unchanged.
    EXPECT_EQ(match.apply(qRgba(5, 77, 3, 128)), qRgba(0, 77, 2, 128));
    EXPECT_EQ(match.apply(qRgba(200, 255, 255, 0)), qRgba(255, 255, 128, 0));
    EXPECT_TRUE(LevelsMatch().isIdentity());
    QRgb row[2] = {qRgb(6, 1, 1), qRgb(100, 2, 9)};
    // The row is matched in place: 2 x 100 - 10 = 190 and 0.5 x 9 + 0.25 = 4.75, rounded to 5.
    match.apply(row, 2);
    EXPECT_EQ(row[0], qRgb(2, 1, 1));
    EXPECT_EQ(row[1], qRgb(190, 2, 5));
}

TEST(LevelsFitTask, FitsTheOverlapOfAPairThatLiesApart) {
    // Picture 2 is picture 1 darker, and lies 30 pixels to its right: only picture 1's pixels
    // from x = 30 on have a match, and everything else of picture 2 is noise.
    const QImage one =
        PhotoLikeScene({200, 120}, 12).render({200, 120}).convertToFormat(QImage::Format_RGB32);
    const QImage darker = Relevelled(one, {0.8, 0.8, 0.8}, {6, 6, 6});
    // Holds its picture by value, so the pool's threads can use it after the test's scope. Bands
    // are in picture 1's coordinates, hence the band's corner is added.
    const ResampledBand resample = [darker](const QRect& band) {
        QImage two(band.size(), QImage::Format_ARGB32);
        for (int y = 0; y < band.height(); ++y)
            for (int x = 0; x < band.width(); ++x) {
                const int sx = band.left() + x - 30, sy = band.top() + y;
                // Adding 30 again undoes the shift, so from x = 30 on the pixel is the darker copy
                // of picture 1's pixel at the same place. Further left alpha is 0, and the fit
                // must ignore the noise there.
                two.setPixel(x, y, sx >= 0 ? darker.pixel(sx + 30, sy) : qRgba(x, 0, 0, 0));
            }
        return two;
    };
    const auto fitted = LevelsFitTask::Fit(one, resample, one.rect());
    ASSERT_TRUE(fitted);
    EXPECT_NEAR(fitted->gain(1), 1 / 0.8, 0.01);
    EXPECT_NEAR(fitted->offset(1), -6 / 0.8, 1.0);

    LevelsFitTask task;
    QSignalSpy spy(&task, &LevelsFitTask::fitted);
    task.start(one, resample, one.rect());
    ASSERT_TRUE(spy.wait(60000));
    // The background run must equal the direct fit exactly, with no tolerance.
    EXPECT_TRUE(spy.at(0).at(0).value<LevelsMatch>() == *fitted);

    // The spy still holds the first run's signal, which would hide whether the cancelled run
    // stayed silent.
    spy.clear();
    task.start(one, resample, one.rect());
    task.cancel();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 0);
}

} // namespace
