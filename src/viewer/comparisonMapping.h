#pragma once

#include "viewer/paneState.h"

#include <QPointF>
#include <QRectF>

// How pane 1's view maps onto picture 2 once the user has aligned the pair: picture 2's point
// p2 = r2 + (p1 - r1) x s, where r1 and r2 are the picture points under the two pane centres
// and s the factor that relates the pictures (picture 2's pixels per pixel of picture 1).
//
// Seen from pane 1, that is picture 2 drawn at its own zoom and place in pane 1's device
// pixels, which is how flip, blink and difference draw it.
class ComparisonMapping {
public:
    ComparisonMapping(const PaneState& pane1, const PaneState& pane2, double scale);

    // Picture 2's point for picture 1's point p1.
    QPointF pictureTwoPoint(QPointF p1) const;
    // Picture 2's point shown at pane 1's device pixel position (pixel centres at + 0.5).
    QPointF pictureTwoPointAt(QPointF paneDevice) const;
    // Picture 2 in pane 1: device pixels of pane 1 per pixel of picture 2, and where picture
    // 2's corner lands in pane 1's device pixels (exact).
    double zoom() const { return m_zoom; }
    QPointF origin() const { return m_origin; }
    // The area picture 2 covers in pane 1's device pixels.
    QRectF covered() const;

private:
    QPointF m_r1;
    QPointF m_r2;
    double m_scale;
    QPointF m_centre1;
    double m_zoom1;
    double m_zoom;
    QPointF m_origin;
    QSize m_size2;
};
