/*
 * Holds the figures of a picture pair (mean and largest difference, PSNR, SSIM and the pixels
 * above a threshold) against a slow, plain reference. Scene and Resampled make the pair, Measure
 * works out what is expected, and a row-by-row accumulator, added stripes and a whole measurement
 * must each agree with it. Picture 2 reaches a DifferenceMeasurement through a function that
 * returns the band asked for, in picture 1's coordinates, and its alpha tells which pixels count.
 * Further tests cover figures worked out by hand, the cutting of the area, cancelling, a band of
 * the wrong size and the overlap of two pictures.
 */
#include "compare/differenceAccumulator.h"
#include "compare/differenceMeasurement.h"

#include "align/photoLikeScene.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Adding 16384, half of 32768, before the shift rounds to nearest. The weights add up to 32769,
// one over 32768, yet white stays in range: (255 * 32769 + 16384) >> 15 = 255.
int Luma(QRgb c) {
    // The luma the figures are defined on: Rec. 601 weights in 15-bit fixed point, rounded.
    return (9798 * qRed(c) + 19235 * qGreen(c) + 3736 * qBlue(c) + 16384) >> 15;
}

// What Measure expects. The mean and PSNR are taken over channels, three to a pixel, whereas
// `above` counts a pixel once however many of its channels differ. `ssim` stays not a number
// unless at least one window is wholly covered.
struct Reference {
    qint64 pixels{0};
    double meanAbsolute{0};
    int maxAbsolute{0};
    double psnr{0};
    double ssim{std::nan("")};
    qint64 windows{0};
    qint64 above{0};
};

// The figures the plain way: every covered pixel, every 8 x 8 window at every position, the
// SSIM of each window from its means, variances and covariance.
Reference Measure(const QImage& one, const QImage& two, int threshold) {
    Reference r;
    double sumAbsolute = 0, sumSquares = 0;
    // Only full opacity counts as covered; a partly transparent pixel is left out like an empty
    // one. Both pictures must have the same size, as one pair of coordinates reads both.
    auto covered = [&](int x, int y) {
        return qAlpha(two.pixel(x, y)) == 255;
    };
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            if (!covered(x, y))
                continue;
            const QRgb p = one.pixel(x, y), q = two.pixel(x, y);
            int largest = 0;
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                sumAbsolute += std::abs(d);
                sumSquares += double(d) * d;
                largest = std::max(largest, std::abs(d));
            }
            r.maxAbsolute = std::max(r.maxAbsolute, largest);
            // Strictly above: channel differences of 6, 0 and 0 count at threshold 5 but not at 6.
            r.above += largest > threshold;
            ++r.pixels;
        }
    }
    // Without this case a pair with nothing covered would have a square sum of 0 and pass for
    // identical, with an infinite PSNR.
    if (r.pixels == 0) {
        r.meanAbsolute = r.psnr = std::nan("");
    } else {
        r.meanAbsolute = sumAbsolute / (3.0 * r.pixels);
        r.psnr = sumSquares == 0 ? INFINITY
                                 : 10 * std::log10(255.0 * 255.0 / (sumSquares / (3.0 * r.pixels)));
    }

    // 6.5025 and 58.5225. They keep the quotient defined for flat windows: two black ones give c1
    // * c2 / (c1 * c2) = 1 instead of 0 / 0.
    const double c1 = std::pow(0.01 * 255, 2), c2 = std::pow(0.03 * 255, 2);
    double ssimSum = 0;
    // A picture of w x h has (w - 7) * (h - 7) window positions. One narrower or lower than 8 has
    // none, and the loops do not run.
    for (int top = 0; top + 8 <= one.height(); ++top) {
        for (int left = 0; left + 8 <= one.width(); ++left) {
            std::vector<double> a, b;
            bool whole = true;
            for (int y = top; y < top + 8 && whole; ++y) {
                for (int x = left; x < left + 8; ++x) {
                    whole = whole && covered(x, y);
                    a.push_back(Luma(one.pixel(x, y)));
                    b.push_back(Luma(two.pixel(x, y)));
                }
            }
            // One uncovered pixel drops the whole window. The lists may then hold fewer than 64
            // values, so the sums below must not be reached.
            if (!whole)
                continue;
            double ma = 0, mb = 0;
            for (int i = 0; i < 64; ++i) {
                ma += a[i] / 64;
                mb += b[i] / 64;
            }
            double va = 0, vb = 0, cov = 0;
            for (int i = 0; i < 64; ++i) {
                // Divided by 64, not 63: the variance of the window itself, not an estimate from a
                // sample. The covariance has to use the same divisor, or identical windows would
                // not come to 1.
                va += (a[i] - ma) * (a[i] - ma) / 64;
                vb += (b[i] - mb) * (b[i] - mb) / 64;
                cov += (a[i] - ma) * (b[i] - mb) / 64;
            }
            ssimSum +=
                (2 * ma * mb + c1) * (2 * cov + c2) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
            ++r.windows;
        }
    }
    if (r.windows)
        r.ssim = ssimSum / r.windows;
    return r;
}

// 32 bits a pixel, because the rows are later handed to the accumulator as QRgb.
QImage Scene(QSize size, unsigned seed) {
    return PhotoLikeScene(size, seed).render(size).convertToFormat(QImage::Format_RGB32);
}

// Picture 2 as resampled into picture 1: `one` with Gaussian noise of `sigma` levels, `change`
// painted over in another colour, and nothing covered left of the line x + y = `uncovered`.
QImage Resampled(const QImage& one, double sigma, QRect change, int uncovered, unsigned seed) {
    QImage two = one.convertToFormat(QImage::Format_ARGB32);
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    auto level = [&](int v) {
        return std::clamp(int(std::lround(v + noise(random))), 0, 255);
    };
    for (int y = 0; y < two.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(two.scanLine(y));
        for (int x = 0; x < two.width(); ++x) {
            QRgb c = row[x];
            // With sigma 0 the colours stay exactly those of `one`, which the identical case needs
            // for its infinite PSNR.
            if (sigma > 0)
                c = qRgb(level(qRed(c)), level(qGreen(c)), level(qBlue(c)));
            if (change.contains(x, y))
                c = qRgb(255 - qRed(c), qGreen(c) / 2, 40);
            // Only alpha goes to 0 and the colour stays, so nothing but alpha marks the pixel as
            // uncovered. With `uncovered` at 25 the top row loses x = 0 to 24, the next row one
            // fewer, 325 pixels in all.
            row[x] = x + y < uncovered ? qRgba(qRed(c), qGreen(c), qBlue(c), 0) : c;
        }
    }
    return two;
}

struct FigureCase {
    const char* name;
    QSize size;
    double sigma;
    QRect change;
    int uncovered;
    int threshold;
};

void PrintTo(const FigureCase& c, std::ostream* os) {
    *os << c.name;
}

class DifferenceFiguresAgainstReference : public ::testing::TestWithParam<FigureCase> {};

// Equal within `tolerance`, or both the same infinity, or both not a number.
void ExpectSame(double got, double want, double tolerance) {
    // Neither special value can go through EXPECT_NEAR: NaN equals nothing, itself included, and
    // infinity minus infinity is NaN.
    if (std::isnan(want))
        EXPECT_TRUE(std::isnan(got)) << got;
    else if (std::isinf(want))
        EXPECT_EQ(got, want);
    else
        EXPECT_NEAR(got, want, tolerance);
}

// Counts and the largest difference are whole numbers and must agree exactly; the tolerances on
// the others only leave room for rounding.
void ExpectMatches(const DifferenceFigures& got, const Reference& want) {
    EXPECT_EQ(got.pixels, want.pixels);
    ExpectSame(got.meanAbsolute(), want.meanAbsolute, 1e-12);
    EXPECT_EQ(got.maxAbsolute, want.maxAbsolute);
    ExpectSame(got.psnr(), want.psnr, 1e-9);
    EXPECT_EQ(got.ssimWindows, want.windows);
    ExpectSame(got.ssim(), want.ssim, 1e-12);
    EXPECT_EQ(got.aboveThreshold, want.above);
}

// Row by row in one go, and in stripes of every height from a row to the whole, measured
// apart and added: the windows that straddle two stripes are each counted once.
TEST_P(DifferenceFiguresAgainstReference, WholeAndInStripes) {
    const FigureCase& c = GetParam();
    const QImage one = Scene(c.size, 5);
    const QImage two = Resampled(one, c.sigma, c.change, c.uncovered, 9);
    const Reference want = Measure(one, two, c.threshold);

    DifferenceAccumulator whole(one.width(), c.threshold);
    for (int y = 0; y < one.height(); ++y)
        whole.addRow(reinterpret_cast<const QRgb*>(one.constScanLine(y)),
                     reinterpret_cast<const QRgb*>(two.constScanLine(y)));
    ExpectMatches(whole.figures(), want);

    // The function holds its own QImage of picture 2 and cuts out the band asked for.
    const DifferenceMeasurement measurement(
        one, [two](const QRect& band) { return two.copy(band); }, one.rect(), c.threshold);
    for (const int count : {1, 3, 7, one.height()}) {
        SCOPED_TRACE(count);
        // Starts with no pixels and no windows, so adding every stripe to it must give the figures
        // of the whole.
        DifferenceFigures added;
        for (const QRect& stripe : measurement.stripes(count))
            added.add(*measurement.measureStripe(stripe));
        ExpectMatches(added, want);
    }
    ExpectMatches(*measurement.measure(), want);
}

// The last two cases reach the undefined figures: 7 pixels of width leave no room for a window, so
// SSIM alone is NaN, and in a 12 x 12 picture x + y never reaches 100, so nothing is covered and
// the mean and PSNR are NaN too.
INSTANTIATE_TEST_SUITE_P(
    Pairs, DifferenceFiguresAgainstReference,
    ::testing::Values(FigureCase{"identical", {41, 75}, 0, {}, 0, 0},
                      FigureCase{"noisy", {40, 70}, 3.0, {}, 0, 4},
                      FigureCase{
                          "changedAndPartlyCovered", {53, 67}, 2.0, {30, 20, 12, 25}, 25, 10},
                      FigureCase{"narrowerThanAWindow", {7, 40}, 2.0, {2, 2, 3, 3}, 0, 1},
                      FigureCase{"nothingCovered", {12, 12}, 0, {}, 100, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DifferenceFigures, IdenticalPairsAreInfinitelyCloseAndPerfectlySimilar) {
    const QImage one = Scene({64, 48}, 3);
    const DifferenceMeasurement measurement(
        one,
        [one](const QRect& band) { return one.copy(band).convertToFormat(QImage::Format_ARGB32); },
        one.rect(), 0);
    const DifferenceFigures f = *measurement.measure();
    EXPECT_EQ(f.pixels, 64 * 48);
    EXPECT_EQ(f.meanAbsolute(), 0.0);
    EXPECT_EQ(f.maxAbsolute, 0);
    EXPECT_EQ(f.psnr(), INFINITY);
    EXPECT_EQ(f.ssim(), 1.0);
    // An 8 x 8 window has 64 - 7 = 57 positions across and 48 - 7 = 41 down.
    EXPECT_EQ(f.ssimWindows, 57 * 41);
    EXPECT_EQ(f.shareAboveThreshold(), 0.0);
}

TEST(DifferenceFigures, AKnownShiftOfOneChannelGivesItsFigures) {
    // Red raised by 6 everywhere: |Δ| 6, 0, 0, so the mean is 2, the MSE 12.
    QImage one(30, 20, QImage::Format_RGB32);
    // Red runs from 100 to 129, so raising it by 6 never overflows the channel.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            one.setPixel(x, y, qRgb(100 + x, 50 + y, 7 * x % 200));
    QImage two = one.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            two.setPixel(x, y,
                         qRgba(qRed(two.pixel(x, y)) + 6, qGreen(two.pixel(x, y)),
                               qBlue(two.pixel(x, y)), 255));
    // The same difference of 6 on both sides of the limit: every pixel is above 5, none is above
    // 6.
    for (const auto& [threshold, share] : {std::pair{5, 1.0}, std::pair{6, 0.0}}) {
        const DifferenceMeasurement measurement(
            one, [two](const QRect& band) { return two.copy(band); }, one.rect(), threshold);
        const DifferenceFigures f = *measurement.measure();
        EXPECT_DOUBLE_EQ(f.meanAbsolute(), 2.0);
        EXPECT_EQ(f.maxAbsolute, 6);
        EXPECT_NEAR(f.psnr(), 10 * std::log10(65025.0 / 12.0), 1e-12);
        EXPECT_EQ(f.shareAboveThreshold(), share);
        // Six levels of red raise the luma by about 1.8, so the window means differ and SSIM has
        // to fall short of 1.
        EXPECT_LT(f.ssim(), 1.0);
    }
}

TEST(DifferenceMeasurement, AnAreaPartlyOutsidePicture1IsCutToIt) {
    const QImage one = Scene({20, 20}, 4);
    std::vector<QRect> asked;
    const DifferenceMeasurement measurement(
        one,
        [&asked, one](const QRect& band) {
            asked.push_back(band);
            return one.copy(band).convertToFormat(QImage::Format_ARGB32);
        },
        QRect(-5, 10, 100, 100), 0);
    // Columns -5 to -1 and whatever lies beyond row or column 19 are cut off, which leaves 20 x 10
    // = 200 pixels. The bands asked for must keep to picture 1 as well.
    EXPECT_EQ(measurement.area(), QRect(0, 10, 20, 10));
    EXPECT_EQ(measurement.measureStripe(measurement.area())->pixels, 200);
    for (const QRect& band : asked)
        EXPECT_TRUE(one.rect().contains(band));
}

TEST(DifferenceMeasurement, StopsBetweenBandsOnceCancelled) {
    const QImage one = Scene({16, 200}, 4);
    std::atomic<bool> cancelled{false};
    int bands = 0;
    const DifferenceMeasurement measurement(
        one,
        [&](const QRect& band) {
            // Cancelling from inside the second band fixes the moment: that band is still
            // delivered, but a third must not be asked for. The picture has to be high enough to
            // need more than two bands. The result is then empty, not figures of the part measured
            // so far.
            if (++bands == 2)
                cancelled = true;
            return one.copy(band).convertToFormat(QImage::Format_ARGB32);
        },
        one.rect(), 0);
    EXPECT_FALSE(measurement.measureStripe(one.rect(), &cancelled));
    EXPECT_EQ(bands, 2);
}

TEST(DifferenceMeasurement, ABandOfTheWrongSizeGivesNoFigures) {
    const QImage one = Scene({16, 16}, 4);
    const DifferenceMeasurement measurement(
        one, [](const QRect&) { return QImage(3, 3, QImage::Format_ARGB32); }, one.rect(), 0);
    EXPECT_FALSE(measurement.measure());
}

} // namespace

namespace {

TEST(OverlapInPictureOne, BoundsPictureTwosOutlineMappedBack) {
    const QSize one(400, 300), two(200, 100);
    QTransform turned;
    turned.rotate(90);
    // The expected rectangles reach one pixel beyond the mapped outline, then are cut to picture
    // 1: the shift covers x 50 to 250, giving 49 and a width of 202. For the horizon, column u of
    // picture 2 maps back to x = (u + 1) / (1 - 0.01 * u), which runs to infinity at u = 100,
    // inside its width of 200, so no outline can bound it. Negating all entries leaves a
    // projective map unchanged but makes its divisor negative throughout, which must not be taken
    // for a crossed horizon.
    const struct {
        const char* name;
        QTransform oneToTwo;
        QRect overlap;
    } cases[] = {
        // Picture 2 shows picture 1 from (50, 20) on: it covers 200 x 100 pixels there.
        {"shift", QTransform::fromTranslate(-50, -20), QRect(49, 19, 202, 102)},
        // Picture 2 at half the scale: its 200 x 100 pixels are 400 x 200 of picture 1.
        {"scale", QTransform::fromScale(0.5, 0.5), QRect(0, 0, 400, 201)},
        {"outside", QTransform::fromTranslate(1000, 0), QRect()},
        // (x, y) -> (-y, x): picture 2 lies above picture 1, touching its top row for 100
        // pixels.
        {"turned", turned, QRect(0, 0, 101, 1)},
        // A perspective whose horizon crosses picture 2: the whole of picture 1.
        {"horizon", QTransform(1, 0, 0.01, 0, 1, 0, -1, 0, 1), QRect(0, 0, 400, 300)},
        // The same map with every entry negated.
        {"negated", QTransform(-1, 0, 0, 0, -1, 0, 50, 20, -1), QRect(49, 19, 202, 102)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OverlapInPictureOne(one, two, c.oneToTwo), c.overlap) << c.name;
}

} // namespace
