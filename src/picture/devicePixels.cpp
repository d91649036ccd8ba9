#include "picture/devicePixels.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTransform>

#include <cmath>

double UseDevicePixels(QPainter& painter, QPointF logicalOrigin) {
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // deviceTransform() maps logical coordinates to the device's pixels, the widget's offset in
    // the window's backing store included.
    const QPointF exact = painter.deviceTransform().map(logicalOrigin);
    const QPointF snapped(std::round(exact.x()), std::round(exact.y()));
    const QPointF shift = (snapped - exact) / ratio;
    painter.setWorldTransform(QTransform(1.0 / ratio, 0.0, 0.0, 1.0 / ratio,
                                         logicalOrigin.x() + shift.x(),
                                         logicalOrigin.y() + shift.y()));
    return ratio;
}
