/*
 * Draws up to two nested one-pixel frames in the palette's light and dark colours. setBevels turns
 * the number of bevels in use into contents margins, and paintEvent draws just as many, so the two
 * stay in step.
 */
#include "widgets/bevelPanel.h"

#include <QPainter>

namespace {

void DrawBevel(QPainter& painter, const QRect& rect, BevelPanel::Bevel bevel, const QColor& light,
               const QColor& shadow) {
    // The lower and right lines are drawn last and so own the corners both pairs share.
    const QColor& topLeft = bevel == BevelPanel::Bevel::Raised ? light : shadow;
    const QColor& bottomRight = bevel == BevelPanel::Bevel::Raised ? shadow : light;
    painter.setPen(topLeft);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
}

} // namespace

BevelPanel::BevelPanel(QWidget* parent)
    : QWidget(parent) {
    setBevels(m_outer, m_inner);
}

void BevelPanel::setBevels(Bevel outer, Bevel inner) {
    m_outer = outer;
    m_inner = inner;
    const int width = (outer != Bevel::None) + (inner != Bevel::None);
    setContentsMargins(width, width, width, width);
    update();
}

void BevelPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor light = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);
    QRect rect = this->rect();
    for (Bevel bevel : {m_outer, m_inner}) {
        if (bevel == Bevel::None)
            continue;
        DrawBevel(painter, rect, bevel, light, shadow);
        // Only a drawn bevel moves the next one inwards; with no outer bevel the inner one lies on
        // the edge.
        rect.adjust(1, 1, -1, -1);
    }
}
