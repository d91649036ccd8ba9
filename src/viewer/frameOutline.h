#pragma once

#include <QColor>

class QPainter;
class QWidget;

// The frame rectangle's two-line outline along the edges of `widget`: a dark line outside, a
// light one just inside it, each as thick as a logical pixel in whole device pixels (at least
// one). Drawn on the device's own pixel grid: at a fractional scale such as 1.5 the logical
// pixels 0 and 1 of a widget that starts between device pixels would fall on the same device
// pixel, and the light line would hide the dark one over a white picture.
void PaintFrameOutline(QPainter& painter, const QWidget& widget, const QColor& light,
                       const QColor& dark);
