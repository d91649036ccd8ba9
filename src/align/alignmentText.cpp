#include "align/alignmentText.h"

#include "align/pairAligner.h"

#include <cmath>

QString SignificantText(double value, int digits) {
    if (!(value > 0) || !std::isfinite(value))
        return QString::number(value);
    // Decimals from the value as rounded, so 9.9996 becomes "10,00" rather than "10,000".
    int decimals = std::max(0, digits - 1 - int(std::floor(std::log10(value))));
    const QString first = QString::number(value, 'f', decimals);
    const double rounded = first.toDouble();
    const int roundedDecimals = std::max(0, digits - 1 - int(std::floor(std::log10(rounded))));
    const QString text =
        roundedDecimals == decimals ? first : QString::number(value, 'f', roundedDecimals);
    return QString(text).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString AlignmentSummary(const PairAlignment& alignment) {
    // "-0,0" would read as a turn where there is none.
    const double turn =
        std::abs(alignment.rotationDegrees) < 0.05 ? 0.0 : alignment.rotationDegrees;
    QString text =
        QStringLiteral("Выровнено: масштаб %1, поворот %2°")
            .arg(SignificantText(alignment.scale, 4),
                 QString::number(turn, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')));
    if (std::abs(alignment.rotationDegrees) > 1.0)
        text += QStringLiteral(" (панели изображения не поворачивают)");
    return text + QStringLiteral(", совпадений %1").arg(alignment.matches);
}
