#include "viewer/frameOutline.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

void PaintFrameOutline(QPainter& painter, const QWidget& widget, const QColor& light,
                       const QColor& dark) {
    const qreal ratio = widget.devicePixelRatioF();
    // Where the widget starts in the window's device pixels, and so the first whole device
    // pixel inside it.
    const QPointF origin = QPointF(widget.mapTo(widget.window(), QPoint(0, 0))) * ratio;
    const qreal left = std::ceil(origin.x() - 1e-6) - origin.x();
    const qreal top = std::ceil(origin.y() - 1e-6) - origin.y();
    const int width = int(std::floor(widget.width() * ratio - left + 1e-6));
    const int height = int(std::floor(widget.height() * ratio - top + 1e-6));
    const int line = std::max(1, int(std::floor(ratio + 1e-6)));
    if (width < 2 * line || height < 2 * line)
        return;

    painter.save();
    painter.scale(1.0 / ratio, 1.0 / ratio);
    painter.translate(left, top);
    // A ring `line` thick whose outer edge is the rectangle from `at`, `size` device pixels.
    const auto ring = [&painter, line](QPoint at, QSize size, const QColor& colour) {
        painter.fillRect(QRect(at.x(), at.y(), size.width(), line), colour);
        painter.fillRect(QRect(at.x(), at.y() + size.height() - line, size.width(), line), colour);
        painter.fillRect(QRect(at.x(), at.y(), line, size.height()), colour);
        painter.fillRect(QRect(at.x() + size.width() - line, at.y(), line, size.height()), colour);
    };
    const QSize ringSize(width - line, height - line);
    ring(QPoint(line, line), ringSize, light);
    ring(QPoint(0, 0), ringSize, dark);
    painter.restore();
}
