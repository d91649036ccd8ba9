#include "compare/differencePainter.h"
#include "compare/heatScale.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

int Luma(QRgb c) {
    return (9798 * qRed(c) + 19235 * qGreen(c) + 3736 * qBlue(c) + 16384) >> 15;
}

// One row: the same colour, a small difference, a large one, a pixel just at the threshold
// (|Δ| 10), and a pixel picture 2 does not cover.
const QRgb One[] = {qRgb(90, 90, 90), qRgb(100, 50, 30), qRgb(200, 100, 0), qRgb(60, 60, 60),
                    qRgb(120, 40, 200)};
const QRgb Two[] = {qRgb(90, 90, 90), qRgb(110, 50, 27), qRgb(100, 50, 0), qRgb(50, 65, 61),
                    qRgba(0, 0, 0, 0)};
constexpr int Width = 5;

std::vector<QRgb> Paint(const DifferencePainter& painter) {
    std::vector<QRgb> out(Width);
    painter.paintRow(One, Two, out.data(), Width);
    return out;
}

QRgb Grey(int v) {
    return qRgb(v, v, v);
}

TEST(DifferencePainter, EachStylePaintsEveryKindOfPixel) {
    const auto heat = [](int difference) {
        return HeatScale(4).colour(difference);
    };
    const struct {
        DifferencePainter::Style style;
        std::vector<QRgb> painted;
    } cases[] = {
        {DifferencePainter::Style::Amplified,
         {qRgb(0, 0, 0), qRgb(40, 0, 12), qRgb(255, 200, 0), qRgb(40, 20, 4), 0}},
        {DifferencePainter::Style::HeatMap, {heat(0), heat(10), heat(100), heat(10), 0}},
        {DifferencePainter::Style::AboveThreshold,
         {Grey(90), Grey(Luma(One[1])), qRgb(255, 0, 0), Grey(60), Grey(Luma(One[4]) / 2)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.style));
        EXPECT_EQ(Paint(DifferencePainter(c.style, 4, 10)), c.painted);
    }
    // The threshold is "above": |Δ| 10 stays grey against 10 and turns red against 9.
    EXPECT_EQ(Paint(DifferencePainter(DifferencePainter::Style::AboveThreshold, 1, 9))[1],
              qRgb(255, 0, 0));
}

// A row longer than the runs the heat map is painted in, with pixels picture 2 does not cover
// scattered over it, painted into a copy of picture 2's row as a view is: each pixel the colour of
// its own largest |Δ|.
TEST(DifferencePainter, HeatMapOfALongRowPaintedInPlace) {
    constexpr int Long = 1500;
    std::vector<QRgb> one(Long), two(Long);
    quint32 seed = 12345;
    const auto next = [&seed] {
        return seed = seed * 1103515245u + 12345u;
    };
    for (int x = 0; x < Long; ++x) {
        one[size_t(x)] = qRgb(int(next() >> 24), int(next() >> 24), int(next() >> 24));
        two[size_t(x)] = x % 7 == 3 ? qRgba(1, 2, 3, 0)
                                    : qRgb(int(next() >> 24), int(next() >> 24), int(next() >> 24));
    }
    for (const int gain : {1, 4, 16}) {
        SCOPED_TRACE(gain);
        std::vector<QRgb> painted = two;
        DifferencePainter(DifferencePainter::Style::HeatMap, gain, 0)
            .paintRow(one.data(), painted.data(), painted.data(), Long);
        for (int x = 0; x < Long; ++x) {
            const QRgb p = one[size_t(x)], q = two[size_t(x)];
            const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q))});
            ASSERT_EQ(painted[size_t(x)], qAlpha(q) == 255 ? HeatScale(gain).colour(most) : 0u)
                << "at " << x;
        }
    }
}

TEST(DifferencePainter, MatchesPictureTwosLevelsFirst) {
    // Picture 2 twenty levels brighter: matched back, only the real change is left.
    const QRgb one[] = {qRgb(10, 100, 200), qRgb(50, 50, 50)};
    const QRgb two[] = {qRgb(30, 120, 220), qRgb(170, 70, 70)};
    const LevelsMatch darker({1, 1, 1}, {-20, -20, -20});
    QRgb out[2];
    DifferencePainter(DifferencePainter::Style::Amplified, 1, 0, darker).paintRow(one, two, out, 2);
    EXPECT_EQ(out[0], qRgb(0, 0, 0));
    EXPECT_EQ(out[1], qRgb(100, 0, 0));
}

TEST(DifferencePainter, PaintsWholePicturesOfAnyRgbFormat) {
    QImage one(3, 2, QImage::Format_RGB888);
    one.fill(QColor(10, 20, 30));
    QImage two(3, 2, QImage::Format_RGB32);
    two.fill(QColor(14, 20, 30));
    const QImage painted =
        DifferencePainter(DifferencePainter::Style::Amplified, 16, 0).paint(one, two);
    ASSERT_EQ(painted.size(), QSize(3, 2));
    EXPECT_EQ(painted.pixel(2, 1), qRgb(64, 0, 0));
    EXPECT_TRUE(DifferencePainter(DifferencePainter::Style::Amplified, 1, 0)
                    .paint(one, QImage(2, 2, QImage::Format_RGB32))
                    .isNull());
}

TEST(HeatScale, RunsFromBlackToLightAndSaturatesAtFullScale) {
    const auto& colours = HeatScale::Colours();
    EXPECT_LT(Luma(colours.front()), 10);
    EXPECT_GT(Luma(colours.back()), 200);
    for (std::size_t i = 1; i < colours.size(); ++i)
        EXPECT_GE(Luma(colours[i]), Luma(colours[i - 1])) << i;

    const struct {
        int gain;
        int fullScale;
        std::vector<int> ticks;
    } cases[] = {
        {1, 255, {0, 64, 128, 191, 255}},
        {4, 64, {0, 16, 32, 48, 64}},
        {16, 16, {0, 4, 8, 12, 16}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gain);
        const HeatScale scale(c.gain);
        EXPECT_EQ(scale.fullScale(), c.fullScale);
        std::vector<int> ticks;
        for (const HeatScale::Tick& tick : scale.ticks()) {
            ticks.push_back(tick.difference);
            // A tick sits where its colour is on the bar.
            EXPECT_EQ(scale.colour(tick.difference),
                      colours[std::size_t(std::lround(tick.position * 255))]);
        }
        EXPECT_EQ(ticks, c.ticks);
        EXPECT_EQ(scale.colour(c.fullScale), colours.back());
        EXPECT_EQ(scale.colour(255), colours.back());
        EXPECT_EQ(scale.colour(0), colours.front());
    }
}

} // namespace
