#pragma once

#include <QPointF>

class QPainter;

// Switches a fresh painter to the device's own pixels, so that a picture drawn 1:1 puts each of
// its pixels on one pixel of the screen whatever the scale factor. The painter's (0, 0) becomes
// the device pixel nearest to `logicalOrigin` (given in the painter's logical coordinates): a
// widget whose logical place falls between device pixels still draws on whole ones. Returns the
// device pixel ratio.
double UseDevicePixels(QPainter& painter, QPointF logicalOrigin = {});
