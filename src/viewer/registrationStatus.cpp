/*
 * Builds the status line's text from a registration: a lead chosen by the flag, then the scale,
 * then the turn as TurnText words it. Both figures are taken at the same point, the one passed in.
 */
#include "viewer/registrationStatus.h"

#include "align/alignmentText.h"
#include "align/pairRegistration.h"

#include <cmath>

QString TurnText(double degrees) {
    // "-0,0" would read as a turn where there is none.
    const double shown = std::abs(degrees) < 0.05 ? 0.0 : degrees;
    // The direction goes into the words, so the number is printed without its sign: -0.52 gives
    // "0,5°" and "против часовой стрелки".
    QString text = QStringLiteral("поворот %1°")
                       .arg(QString::number(std::abs(shown), 'f', 1)
                                .replace(QLatin1Char('.'), QLatin1Char(',')));
    if (shown > 0)
        text += QStringLiteral(" по часовой стрелке");
    else if (shown < 0)
        text += QStringLiteral(" против часовой стрелки");
    return text;
}

QString RegistrationStatus(const PairRegistration& registration, QPointF underFrame1,
                           bool changedByHand) {
    const QString lead = changedByHand ? QStringLiteral("Выравнивание изменено вручную: ")
                                       : QStringLiteral("Выравнивание вручную: ");
    const QString scale = SignificantText(registration.localScale(underFrame1), 4);
    // A registration by hand ends here, with its scale but no turn and no mention of perspective.
    if (registration.source() == PairRegistration::Source::Manual)
        return lead + QStringLiteral("точки под рамками, масштаб ") + scale;
    // Worded as the aligner words what it found.
    const QString perspective = registration.kind() == PairRegistration::Kind::Perspective
                                    ? QStringLiteral("перспектива, ")
                                    : QString();
    return lead + perspective + QStringLiteral("масштаб ") + scale + QStringLiteral(", ") +
           TurnText(registration.localRotationDegrees(underFrame1));
}
