/*
 * Lets the base class paint its bevels, then draws one line of text over them, centred in the area
 * that the bevels' margins leave free.
 */
#include "widgets/captionPanel.h"

#include <QPainter>

CaptionPanel::CaptionPanel(QWidget* parent)
    : BevelPanel(parent) {}

void CaptionPanel::setCaption(const QString& caption) {
    if (caption == m_caption)
        return;
    m_caption = caption;
    update();
}

void CaptionPanel::paintEvent(QPaintEvent* event) {
    BevelPanel::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), Qt::AlignCenter | Qt::TextSingleLine, m_caption);
}
