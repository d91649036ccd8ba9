#pragma once

#include "viewer/comparisonMapping.h"

#include <QWidget>

class PicturePyramid;

// A pane's comparison layer: the other pane's picture mapped into this pane's view (flip), or
// the difference of the two pictures there, drawn over the panel's interior, above the
// picture and below the overlay and the frame. It takes no mouse input, so drags go on as
// ever. Only the exposed part of the interior is computed.
class ComparisonView : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Flip, Difference };

    explicit ComparisonView(QWidget* parent = nullptr);

    // The pictures: this pane's own and the one mapped into it. Both belong to their panes'
    // picture controls, which outlive this layer.
    void setPictures(const PicturePyramid* own, const PicturePyramid* other);
    void setMode(Mode mode, int gain);
    // Where the own picture is drawn (device pixels of the panel, at ownZoom) and how the other
    // one maps; repaints.
    void setPlacement(const QRect& ownDevice, double ownZoom, const ComparisonMapping& mapping);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const PicturePyramid* m_own{nullptr};
    const PicturePyramid* m_other{nullptr};
    Mode m_mode{Mode::Flip};
    int m_gain{4};
    QRect m_ownDevice;
    double m_ownZoom{1.0};
    double m_otherZoom{1.0};
    QPointF m_otherOrigin;
};
