#pragma once

#include <QPointF>
#include <QString>

class PairRegistration;

// The status line's account of a registration made or changed by hand, with the scale and turn
// where frame 1 is (under perspective they change across the picture):
// "Выравнивание вручную: точки под рамками, масштаб 1,000" for the registration by hand,
// "Выравнивание изменено вручную: ..." once a picture was moved alone, and for an automatic one
// moved by hand "Выравнивание изменено вручную: масштаб 0,8002, поворот 1,0° по часовой
// стрелке". An automatic registration as found is told by the aligner's own summary.
QString RegistrationStatus(const PairRegistration& registration, QPointF underFrame1,
                           bool changedByHand);

// "поворот 1,0° по часовой стрелке", "поворот 0,5° против часовой стрелки", "поворот 0,0°":
// a turn of picture 2 against picture 1, clockwise on the screen when positive.
QString TurnText(double degrees);
