#pragma once

#include "compare/heatScale.h"

#include <QPixmap>
#include <QWidget>

// The heat map's legend, drawn over a corner of the pane that shows the heat map: the colour
// bar from no difference to full scale, with the |Δ| of its marks. It takes no mouse input.
class HeatLegend : public QWidget {
    Q_OBJECT
public:
    explicit HeatLegend(QWidget* parent = nullptr);

    void setScale(const HeatScale& scale);
    const HeatScale& scale() const { return m_scale; }
    // The text under each mark, left to right: the last one says that larger |Δ| look the same.
    QStringList markTexts() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void drawLegend(QPainter& painter) const;

    HeatScale m_scale{4};
    // The legend as last drawn, at the widget's size and device pixel ratio.
    QPixmap m_drawn;
};
