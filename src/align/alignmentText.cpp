/*
 * Words the outcome of an alignment as Russian text for the user: a summary of a registration, or
 * the reason for a refusal. Numbers are formatted with a point and then given a decimal comma. The
 * summary rounds its figures before choosing words, so the wording agrees with the digits shown.
 */
#include "align/alignmentText.h"

#include "align/alignmentRefusal.h"
#include "align/pairRegistration.h"

#include <cmath>

// Gives `digits` significant digits but never drops integer ones: with 4 digits, 0.98764 becomes
// "0,9876" and 12345.6 becomes "12346".
QString SignificantText(double value, int digits) {
    // Written as a negation so that NaN is caught too, along with zero and negatives, for which
    // log10 gives no usable exponent.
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

namespace {

QString OneDecimal(double value) {
    return QString::number(value, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

QString AlignmentSummary(const PairRegistration& registration) {
    const QPointF at = registration.measuredAt();
    const double accuracy = registration.accuracy();
    // An infinite accuracy also counts as approximate; its figure is then left out below.
    const bool approximate = accuracy > kApproximateAbove;
    QString text =
        approximate ? QStringLiteral("Выровнено приблизительно: ") : QStringLiteral("Выровнено: ");
    if (registration.kind() == PairRegistration::Kind::Perspective)
        text += QStringLiteral("перспектива, ");
    // Rounded as shown, so that "0,0°" never gets a direction and "-0,0°" never appears.
    const double turn = std::round(registration.localRotationDegrees(at) * 10) / 10;
    text += QStringLiteral("масштаб %1, поворот %2°")
                .arg(SignificantText(registration.localScale(at), 4), OneDecimal(std::abs(turn)));
    // The sign is told in words, as the number is absolute: -1.26 rounds to -1.3 and reads "1,3°
    // против часовой стрелки".
    if (turn > 0)
        text += QStringLiteral(" по часовой стрелке");
    else if (turn < 0)
        text += QStringLiteral(" против часовой стрелки");
    text += QStringLiteral(", совпадений %1").arg(registration.matches());
    // Raised to at least 0.1, so an accuracy of 0.03 reads "0,1" and not "0,0".
    if (std::isfinite(accuracy))
        text += QStringLiteral(", точность %1 пикс.").arg(OneDecimal(std::max(accuracy, 0.1)));
    return text;
}

QString RefusalText(const AlignmentRefusal& refusal) {
    const QString failed = QStringLiteral("Не удалось выровнять изображения");
    switch (refusal.reason) {
    case AlignmentRefusal::Reason::FlatPicture:
        return failed + QStringLiteral(": изображение %1 однородное, на нём нет деталей")
                            .arg(refusal.picture);
    case AlignmentRefusal::Reason::FewCommonPoints:
        return failed + QStringLiteral(": слишком мало общих точек (%1 из %2 нужных)")
                            .arg(refusal.found)
                            .arg(refusal.needed);
    case AlignmentRefusal::Reason::NoMatch:
        return failed + QStringLiteral(": на них разные сюжеты, общих деталей не найдено");
    // Falls through to the bare sentence, with no reason added.
    case AlignmentRefusal::Reason::Cancelled:
        break;
    }
    return failed;
}
