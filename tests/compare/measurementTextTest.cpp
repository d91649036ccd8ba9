/*
 * Pins the exact Russian texts that colours, colour distances and difference figures are turned
 * into, with decimal commas, rounding and the wording for special cases. The figures are built
 * from raw sums, so the means, PSNR and SSIM in the texts are derived on the way. The rule running
 * through the cases is that rounding must not make a pair that differs look identical, nor a
 * sample look empty.
 */
#include "compare/measurementText.h"
#include "compare/differenceFigures.h"

#include "support/printers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(MeasurementText, ColourAndDeltaE) {
    EXPECT_EQ(ColourText(qRgb(137, 136, 131)), QStringLiteral("R=137 G=136 B=131"));
    // Alpha is left out of the text, even for a fully transparent colour.
    EXPECT_EQ(ColourText(qRgba(0, 255, 9, 0)), QStringLiteral("R=0 G=255 B=9"));
    const struct {
        double deltaE;
        const char* text;
    } cases[] = {
        {2.4, "ΔE=2,4"},  {2.449, "ΔE=2,4"},   {2.46, "ΔE=2,5"},   {0.0, "ΔE=0,0"},
        {0.04, "ΔE=0,0"}, {100.0, "ΔE=100,0"}, {57.25, "ΔE=57,3"},
    };
    // A half is rounded up, 57.25 to 57,3, and rounding happens in one step: 2.449 gives 2,4 and
    // does not climb through 2,45 to 2,5.
    for (const auto& c : cases)
        EXPECT_EQ(DeltaEText(c.deltaE), QString::fromUtf8(c.text)) << c.deltaE;
}

// Figures made of sums as the accumulator leaves them: `pixels` pixels, with these sums over
// their three channels.
DifferenceFigures Figures(qint64 pixels, quint64 sumAbsolute, quint64 sumSquares, int max,
                          double ssimSum, qint64 windows) {
    // The threshold fields keep their defaults and are set by the tests that need them. Means
    // divide by three channels a pixel: 9600 over 1000 pixels is 3.2. SSIM is the sum over the
    // windows, 96.2 / 100 = 0.962.
    DifferenceFigures figures;
    figures.pixels = pixels;
    figures.sumAbsolute = sumAbsolute;
    figures.sumSquares = sumSquares;
    figures.maxAbsolute = max;
    figures.ssimSum = ssimSum;
    figures.ssimWindows = windows;
    return figures;
}

TEST(MeasurementText, FiguresAreNeverRoundedIntoIdentical) {
    const struct {
        DifferenceFigures figures;
        const char* text;
    } cases[] = {
        // Identical pixels: the only case that shows 0, ∞ and 1.
        {Figures(100, 0, 0, 0, 81, 81), "средняя |Δ| 0, наибольшая 0, PSNR ∞ дБ, SSIM 1"},
        // One level in one channel of one pixel of 100: mean 1/300, MSE 1/300.
        {Figures(100, 1, 1, 1, 80.99, 81),
         "средняя |Δ| 0,003, наибольшая 1, PSNR 72,9 дБ, SSIM 0,9999"},
        // Mean 3.2, MSE 16: PSNR = 10 log10(65025 / 16) = 36.09.
        {Figures(1000, 9600, 48000, 87, 96.2, 100),
         "средняя |Δ| 3,2, наибольшая 87, PSNR 36,1 дБ, SSIM 0,962"},
        // SSIM a hair below 1 and no window at all.
        {Figures(10, 30, 30, 1, 0.999999, 1),
         "средняя |Δ| 1,0, наибольшая 1, PSNR 48,1 дБ, SSIM >0,9999"},
        {Figures(10, 30, 30, 1, 0, 0), "средняя |Δ| 1,0, наибольшая 1, PSNR 48,1 дБ, SSIM —"},
        {Figures(0, 0, 0, 0, 0, 0), "нет данных"},
    };
    // The near misses matter most: a mean of 1/300 gets a third decimal and shows 0,003, and an
    // SSIM of 0.999999 would round to 1, so it is shown as >0,9999. With no window only the SSIM
    // becomes a dash; with no pixel the whole text is replaced.
    for (const auto& c : cases)
        EXPECT_EQ(FiguresText(c.figures), QString::fromUtf8(c.text));
}

TEST(MeasurementText, ThresholdShare) {
    DifferenceFigures figures = Figures(4000, 0, 0, 0, 0, 0);
    figures.threshold = 16;
    const struct {
        qint64 above;
        const char* share;
    } cases[] = {{0, "0"}, {94, "2,35"}, {1, "0,03"}, {4000, "100"}, {3998, "99,95"}};
    // Exactly none and exactly all are shown without decimals. In between there are two: 1 of 4000
    // is 0.025 %, shown as 0,03, and 3998 is 99,95, not 100.
    for (const auto& c : cases) {
        figures.aboveThreshold = c.above;
        EXPECT_EQ(ThresholdShareText(figures),
                  QStringLiteral("пикселей с |Δ| больше 16: %1 %").arg(QString::fromUtf8(c.share)));
    }
    // Without pixels there is no share to divide out, so a dash takes its place.
    figures.pixels = 0;
    EXPECT_EQ(ThresholdShareText(figures), QStringLiteral("пикселей с |Δ| больше 16: — %"));
}

TEST(MeasurementText, LiveLinesSayWhenOnlyASampleWasMeasured) {
    const DifferenceFigures figures = Figures(1000, 9600, 48000, 87, 96.2, 100);
    const QString measured =
        QStringLiteral("средняя |Δ| 3,2, наибольшая 87, PSNR 36,1 дБ, SSIM 0,962");
    // A share of 1.0 means every pixel was measured, so no note about a sample follows.
    EXPECT_EQ(LiveFiguresLine(QStringLiteral("Видимая часть"), figures, 1.0),
              QStringLiteral("Видимая часть: ") + measured);
    EXPECT_EQ(LiveFiguresLine(QStringLiteral("В рамке 1"), figures, 0.1234),
              QStringLiteral("В рамке 1: ") + measured +
                  QStringLiteral(" (по выборке 12 % пикселей)"));
    // A sample too small for a whole percent is not called none.
    EXPECT_EQ(LiveFiguresLine(QStringLiteral("В рамке 1"), figures, 0.004),
              QStringLiteral("В рамке 1: ") + measured +
                  QStringLiteral(" (по выборке 0,4 % пикселей)"));
    // With nothing measured the note about the sample is dropped too, although the share is 0.5.
    EXPECT_EQ(LiveFiguresLine(QStringLiteral("В рамке 1"), Figures(0, 0, 0, 0, 0, 0), 0.5),
              QStringLiteral("В рамке 1: нет данных"));
}

TEST(MeasurementText, StatisticsBoxListsEveryFigure) {
    // Every channel differs by 1 on average with a mean square of 4, so PSNR is 10 log10(65025 /
    // 4) = 42.11.
    DifferenceFigures figures = Figures(23456789, 3 * 23456789, 3 * 23456789 * 4, 87, 0.5, 1);
    figures.threshold = 16;
    figures.aboveThreshold = 234568;
    // Thousands are separated by no-break spaces, so a line break cannot split the number.
    const QString grouped = QStringLiteral("23") + QChar(0x00a0) + QStringLiteral("456") +
                            QChar(0x00a0) + QStringLiteral("789");
    // 23456789 of picture 1's 24000000 pixels is 97.7 %, and 234568 pixels above the threshold are
    // 1.00 % of those compared. The last argument adds the line about matched brightness.
    EXPECT_EQ(StatisticsText(figures, 24000000, true),
              QStringLiteral("Разность снимков по всему перекрытию\n"
                             "Сравнено пикселей: %1 (97,7 % снимка 1)\n"
                             "Яркость снимка 2 выровнена по снимку 1.\n"
                             "Средняя |Δ|: 1,00\n"
                             "Наибольшая |Δ|: 87\n"
                             "PSNR: 42,11 дБ\n"
                             "SSIM (яркость, окна 8 × 8): 0,5000\n"
                             "Пикселей с |Δ| больше 16: 1,00 %")
                  .arg(grouped));
    // With no overlap a single sentence replaces the whole list.
    EXPECT_EQ(StatisticsText(Figures(0, 0, 0, 0, 0, 0), 100, false),
              QStringLiteral("Разность снимков по всему перекрытию\n"
                             "Снимок 2 не перекрывает снимок 1: сравнивать нечего."));
}

} // namespace
