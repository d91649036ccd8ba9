/*
 * Checks how a picture is halved, how repeated halving yields a list of smaller levels, and what
 * is drawn from them at different zooms. Pictures are built in memory, so the expected pixels are
 * worked out by hand or recomputed with plain arithmetic. Reductions are built from the picture
 * first and then handed to the pyramid before it renders; without them it still draws, but reports
 * below zoom 1 that it wants them.
 */
#include "picture/picturePyramid.h"

#include <gtest/gtest.h>

namespace {

QImage Filled(QSize size, const std::function<QRgb(int, int)>& colour) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, colour(x, y));
    return image;
}

TEST(PicturePyramidTest, HalfAveragesEachChannelOfTwoByTwoAndRounds) {
    // Channels chosen so that a carry between them or a truncation would show.
    const QImage picture = Filled({5, 3}, [](int x, int y) {
        // Indexed by row, then column: columns 0 and 1 make the first output pixel, columns 2 and
        // 3 the second.
        static const QRgb colours[2][4] = {
            {qRgb(255, 0, 1), qRgb(255, 255, 2), qRgb(10, 20, 30), qRgb(0, 0, 0)},
            {qRgb(255, 0, 1), qRgb(254, 255, 2), qRgb(11, 21, 31), qRgb(1, 1, 1)}};
        // The filler 99 lies in column 4 and row 2; taking either into a mean would shift the
        // results expected below.
        return x < 4 && y < 2 ? colours[y][x] : qRgb(99, 99, 99);
    });
    const QImage half = PicturePyramid::HalfSize(picture);
    // The odd last column and row are left out.
    ASSERT_EQ(half.size(), QSize(2, 1));
    EXPECT_EQ(half.format(), QImage::Format_RGB32);
    // (255 + 255 + 255 + 254 + 2) / 4 = 255; (0 + 255 + 0 + 255 + 2) / 4 = 128; (1+2+1+2+2)/4=2
    EXPECT_EQ(half.pixel(0, 0), qRgb(255, 128, 2));
    // (10 + 0 + 11 + 1 + 2) / 4 = 6, (20 + 21 + 1 + 2) / 4 = 11, (30 + 31 + 1 + 2) / 4 = 16
    EXPECT_EQ(half.pixel(1, 0), qRgb(6, 11, 16));
    // A side of one pixel stays one pixel.
    const QImage column = Filled({1, 2}, [](int, int y) { return qRgb(y * 100, 0, 0); });
    // One column has no right neighbour, yet its two rows are still averaged: 0 and 100 give 50.
    const QImage columnHalf = PicturePyramid::HalfSize(column);
    ASSERT_EQ(columnHalf.size(), QSize(1, 1));
    EXPECT_EQ(columnHalf.pixel(0, 0), qRgb(50, 0, 0));
}

// Every width from one pixel pair up to a few blocks of eight and their tails, with noise in all
// four channels: each output pixel must be the rounded mean of its 2 x 2, channel by channel.
TEST(PicturePyramidTest, HalfOfEveryWidthIsTheRoundedMeanOfEachTwoByTwo) {
    // The fixed seed gives the same pixels on each run, so a failure can be reproduced. It must
    // not be zero, which would stay zero through the shifts.
    quint32 noise = 88172645u;
    auto next = [&noise] {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        return noise;
    };
    for (const QImage::Format format :
         {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        for (int width = 2; width <= 41; ++width) {
            QImage picture(width, 5, format);
            // Whole words are written rather than colours set, so the top byte is noise too, and
            // premultiplied pixels may hold colours above their alpha.
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < width; ++x)
                    reinterpret_cast<quint32*>(picture.scanLine(y))[x] = next();
            const QImage half = PicturePyramid::HalfSize(picture);
            ASSERT_EQ(half.size(), QSize(width / 2, 2));
            for (int y = 0; y < half.height(); ++y) {
                for (int x = 0; x < half.width(); ++x) {
                    const auto at = [&](int px, int py) {
                        return reinterpret_cast<const quint32*>(picture.constScanLine(py))[px];
                    };
                    quint32 expected = 0;
                    for (int shift = 0; shift < 32; shift += 8) {
                        // The shift binds tighter than the mask, so this takes one byte from each
                        // pixel. Four bytes sum to 1020 at most, and (1020 + 2) / 4 = 255 still
                        // fits, so nothing spills into the next channel.
                        const quint32 sum = (at(2 * x, 2 * y) >> shift & 0xff) +
                                            (at(2 * x + 1, 2 * y) >> shift & 0xff) +
                                            (at(2 * x, 2 * y + 1) >> shift & 0xff) +
                                            (at(2 * x + 1, 2 * y + 1) >> shift & 0xff);
                        expected |= ((sum + 2) / 4) << shift;
                    }
                    ASSERT_EQ(reinterpret_cast<const quint32*>(half.constScanLine(y))[x], expected)
                        << "width " << width << ", pixel " << x << "," << y << ", format "
                        << format;
                }
            }
        }
    }
}

TEST(PicturePyramidTest, LevelsHalveDownToTheSmallestZoomAndCostAThirdAtMost) {
    const QImage picture = Filled({1000, 601}, [](int x, int y) { return qRgb(x, y, x ^ y); });
    const std::vector<QImage> levels = PicturePyramid::BuildReductions(picture);
    ASSERT_EQ(int(levels.size()), PicturePyramid::MaxLevels - 1);
    const QSize expected[] = {{500, 300}, {250, 150}, {125, 75}, {62, 37}, {31, 18}};
    for (std::size_t i = 0; i < levels.size(); ++i)
        EXPECT_EQ(levels[i].size(), expected[i]) << "level " << i + 1;
    PicturePyramid pyramid(picture);
    pyramid.setReductions(levels);
    // A level has at most a quarter of the pixels of the one before, and 1/4 + 1/16 + ... stays
    // below 1/3. At four bytes a pixel the levels take 798908 bytes; three times that is 2396724,
    // against the picture's 2404000.
    EXPECT_LE(pyramid.reductionBytes() * 3, picture.sizeInBytes());
}

TEST(PicturePyramidTest, StoppedBuildGivesNothingAndStopsAtItsNextBand) {
    // 1000 x 601: level 1 is 300 rows, five bands of 64.
    const QImage picture = Filled({1000, 601}, [](int x, int y) { return qRgb(x, y, x ^ y); });
    const std::vector<QImage> whole = PicturePyramid::BuildReductions(picture);
    struct Case {
        int answersBeforeStop; // -1: never stops
        std::size_t levels;
    };
    // With one question a band, 3 stops inside level 1 and 7 inside level 2; even then the
    // finished level 1 is not handed out.
    for (const Case c : {Case{0, 0}, Case{3, 0}, Case{7, 0}, Case{-1, whole.size()}}) {
        int asked = 0;
        const std::vector<QImage> levels = PicturePyramid::BuildReductions(picture, [&asked, c] {
            // The count goes up only when a stop is planned. With 3, the first three questions get
            // false and the fourth true, leaving `asked` at 4.
            return c.answersBeforeStop >= 0 && asked++ >= c.answersBeforeStop;
        });
        ASSERT_EQ(levels.size(), c.levels) << c.answersBeforeStop;
        for (std::size_t i = 0; i < levels.size(); ++i)
            EXPECT_EQ(levels[i], whole[i]) << "level " << i + 1;
        // The answer to stop is the last question: no band is written after it.
        if (c.answersBeforeStop >= 0) {
            EXPECT_EQ(asked, c.answersBeforeStop + 1);
        }
    }
}

TEST(PicturePyramidTest, DrawingBelowOneWithoutReductionsSaysTheyAreWanted) {
    const QImage picture = Filled({64, 64}, [](int x, int y) { return qRgb(x, y, 0); });
    struct Case {
        double zoom;
        bool withReductions;
        bool wanted;
    };
    for (const Case c : {Case{0.5, false, true}, Case{0.99, false, true}, Case{1.0, false, false},
                         Case{3.0, false, false}, Case{0.25, true, false}}) {
        PicturePyramid pyramid(picture);
        if (c.withReductions)
            pyramid.setReductions(PicturePyramid::BuildReductions(picture));
        int wanted = 0;
        pyramid.setWhenReductionsWanted([&wanted] { ++wanted; });
        // Drawn from the picture meanwhile.
        EXPECT_FALSE(pyramid.render(c.zoom, QRect(0, 0, 8, 8)).isNull());
        EXPECT_EQ(wanted, c.wanted ? 1 : 0) << c.zoom;
    }
}

TEST(PicturePyramidTest, AlphaStaysPremultiplied) {
    QImage picture(4, 2, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared first. Colour and alpha then average
    // alike: 200 gives (200 + 2) / 4 = 50, 100 gives 25 and 40 gives 10.
    picture.fill(qRgba(0, 0, 0, 0));
    picture.setPixel(0, 0, qRgba(200, 100, 40, 200));
    const QImage half = PicturePyramid::HalfSize(picture);
    EXPECT_EQ(half.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(half.pixel(0, 0), qRgba(50, 25, 10, 50));
}

TEST(PicturePyramidTest, EnlargedPixelsAreSharpSquares) {
    const QImage picture = Filled({4, 4}, [](int x, int y) { return qRgb(x * 60, y * 60, 0); });
    PicturePyramid pyramid(picture);
    // Zoomed 4 x: the part from (6, 2) shows picture pixel (1, 0) over 2 x 2 device pixels.
    const QImage part = pyramid.render(4.0, QRect(6, 2, 4, 8));
    ASSERT_EQ(part.size(), QSize(4, 8));
    // Device columns 6 and 7 fall in picture column 1, 8 and 9 in column 2. The part starts inside
    // a square, so an origin snapped to a whole picture pixel would fail.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(part.pixel(x, y), picture.pixel((6 + x) / 4, (2 + y) / 4)) << x << "," << y;
}

TEST(PicturePyramidTest, ReducedViewsComeFromTheLevelAndShowNoAliasing) {
    // One-pixel stripes: sampled every fourth pixel they would be all black or all white;
    // averaged they are grey.
    const QImage stripes =
        Filled({400, 400}, [](int x, int) { return x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0); });
    PicturePyramid pyramid(stripes);
    pyramid.setReductions(PicturePyramid::BuildReductions(stripes));
    // The zoom 1/3 lies between two levels, the others match one. At 1/32 the picture is about 12
    // pixels wide, so the part from 1 to 8 still lies inside it. The stripes average to (0 + 255 +
    // 0 + 255 + 2) / 4 = 128, and further halving keeps that.
    for (double zoom : {0.5, 0.25, 1.0 / 3, 1.0 / 32}) {
        const QImage part = pyramid.render(zoom, QRect(1, 1, 8, 8));
        ASSERT_EQ(part.size(), QSize(8, 8));
        for (int x = 0; x < 8; ++x)
            EXPECT_NEAR(qRed(part.pixel(x, 4)), 128, 2) << zoom << " at " << x;
    }
}

} // namespace
