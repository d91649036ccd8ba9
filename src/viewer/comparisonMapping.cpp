/*
 * Works out once, from the state of both panes, how points of picture 1 or of pane 1 carry over to
 * picture 2. It keeps values, not the panes, so a later move or zoom needs a new object.
 */
#include "viewer/comparisonMapping.h"

namespace {

// The picture point under a pane's centre: its readout without the home offset.
QPointF UnderCentre(const PaneState& pane) {
    return (pane.centre() - pane.origin) / pane.zoom;
}

} // namespace

// m_origin is computed from m_centre1, m_r2 and m_zoom, so they must stay declared before it.
ComparisonMapping::ComparisonMapping(const PaneState& pane1, const PaneState& pane2, double scale)
    : m_r1(UnderCentre(pane1))
    , m_r2(UnderCentre(pane2))
    , m_scale(scale)
    , m_centre1(pane1.centre())
    , m_zoom1(pane1.zoom)
    , m_zoom(pane1.zoom / scale)
    , m_origin(m_centre1 - m_r2 * m_zoom)
    , m_size2(pane2.pictureSize) {}

QPointF ComparisonMapping::pictureTwoPoint(QPointF p1) const {
    return m_r2 + (p1 - m_r1) * m_scale;
}

QPointF ComparisonMapping::pictureTwoPointAt(QPointF paneDevice) const {
    // With scale 2 and zoom 4, a point 8 device pixels right of the centre lies 8 * 2 / 4 = 4
    // pixels right of m_r2.
    return m_r2 + (paneDevice - m_centre1) * (m_scale / m_zoom1);
}

QRectF ComparisonMapping::covered() const {
    return {m_origin, QSizeF(m_size2) * m_zoom};
}
