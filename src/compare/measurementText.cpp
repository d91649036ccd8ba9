/*
 * Turns difference figures and colours into the Russian text shown to the user, with a decimal
 * comma. The short line, the live line and the multi-line statistics all format bounded figures
 * through one helper, so a nearly perfect result never reads as a perfect one. Infinite PSNR and
 * undefined SSIM are replaced by symbols before any number formatting. The functions keep no state
 * and can be called in any order.
 */
#include "compare/measurementText.h"

#include "compare/differenceFigures.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

namespace {

// QString::number writes a point whatever the system locale, so replacing it gives a comma
// everywhere.
QString Decimal(double value, int decimals) {
    return QString::number(value, 'f', decimals).replace(QLatin1Char('.'), QLatin1Char(','));
}

// `value` (from 0 to `whole`) with `decimals`, or with more (up to four) when fewer would show it
// as 0 or as `whole` while it is neither; beyond that, "<0,0001" or ">" the nearest shown.
QString Bounded(double value, double whole, int decimals) {
    if (value == 0.0)
        return QStringLiteral("0");
    if (value == whole)
        return Decimal(whole, 0);
    // With `whole` 1 and three decimals, 0.9996 rounds to 1000 of 1000 and is refused, then four
    // places give 9996 and "0,9996" is shown.
    for (int places = decimals; places <= 4; ++places) {
        const double scale = std::pow(10.0, places);
        const double shown = std::round(value * scale);
        if (shown != 0.0 && shown != std::round(whole * scale))
            return Decimal(value, places);
    }
    // Here four places still round to 0 or to `whole`, and the half tells which: 0.99996 of 1
    // becomes ">0,9999".
    return value < whole / 2 ? QStringLiteral("<0,0001")
                             : QStringLiteral(">") + Decimal(whole - 1e-4, 4);
}

} // namespace

QString ColourText(QRgb colour) {
    return QStringLiteral("R=%1 G=%2 B=%3")
        .arg(qRed(colour))
        .arg(qGreen(colour))
        .arg(qBlue(colour));
}

QString DeltaEText(double deltaE) {
    return QStringLiteral("ΔE=") + Decimal(deltaE, 1);
}

QString FiguresText(const DifferenceFigures& figures) {
    if (figures.empty())
        return QStringLiteral("нет данных");
    const double psnr = figures.psnr();
    const QString psnrText = std::isinf(psnr) ? QStringLiteral("∞") : Decimal(psnr, 1);
    const double ssim = figures.ssim();
    // NaN has to be caught first: it equals neither bound in Bounded and would be printed as a
    // number.
    const QString ssimText = std::isnan(ssim) ? QStringLiteral("—") : Bounded(ssim, 1.0, 3);
    return QStringLiteral("средняя |Δ| %1, наибольшая %2, PSNR %3 дБ, SSIM %4")
        .arg(Bounded(figures.meanAbsolute(), 255.0, 1))
        .arg(figures.maxAbsolute)
        .arg(psnrText, ssimText);
}

QString ThresholdShareText(const DifferenceFigures& figures) {
    const QString share = figures.empty()
                              ? QStringLiteral("—")
                              : Bounded(100.0 * figures.shareAboveThreshold(), 100.0, 2);
    return QStringLiteral("пикселей с |Δ| больше %1: %2 %").arg(figures.threshold).arg(share);
}

QString LiveFiguresLine(const QString& part, const DifferenceFigures& figures, double share) {
    QString line = part + QStringLiteral(": ") + FiguresText(figures);
    // Starting from no decimals, a share of 0.997 would round to 100, so it is shown as "99,7".
    if (share < 1.0 && !figures.empty())
        line += QStringLiteral(" (по выборке %1 % пикселей)").arg(Bounded(100.0 * share, 100.0, 0));
    return line;
}

QString StatisticsText(const DifferenceFigures& figures, qint64 pictureOnePixels,
                       bool levelsMatched) {
    const QLocale russian(QLocale::Russian);
    QStringList lines;
    lines << QStringLiteral("Разность снимков по всему перекрытию");
    // Returns before any mean, PSNR or share is asked of figures that hold no pixels.
    if (figures.empty()) {
        lines << QStringLiteral("Снимок 2 не перекрывает снимок 1: сравнивать нечего.");
        return lines.join(QLatin1Char('\n'));
    }
    // The test keeps a picture 1 without pixels from dividing by zero.
    const double covered =
        pictureOnePixels > 0 ? 100.0 * double(figures.pixels) / double(pictureOnePixels) : 0.0;
    lines << QStringLiteral("Сравнено пикселей: %1 (%2 % снимка 1)")
                 .arg(russian.toString(figures.pixels), Bounded(covered, 100.0, 1));
    if (levelsMatched)
        lines << QStringLiteral("Яркость снимка 2 выровнена по снимку 1.");
    const double psnr = figures.psnr();
    const double ssim = figures.ssim();
    // The last entry reuses the status line's wording and swaps its first letter for a capital, so
    // that text must keep starting with the same letter.
    lines << QStringLiteral("Средняя |Δ|: %1").arg(Bounded(figures.meanAbsolute(), 255.0, 2))
          << QStringLiteral("Наибольшая |Δ|: %1").arg(figures.maxAbsolute)
          << QStringLiteral("PSNR: %1 дБ")
                 .arg(std::isinf(psnr) ? QStringLiteral("∞") : Decimal(psnr, 2))
          << QStringLiteral("SSIM (яркость, окна 8 × 8): %1")
                 .arg(std::isnan(ssim) ? QStringLiteral("—") : Bounded(ssim, 1.0, 4))
          << ThresholdShareText(figures).replace(0, 1, QStringLiteral("П"));
    return lines.join(QLatin1Char('\n'));
}
