/*
 * Turns a left-button drag of the bar into a fixed width or height for the control it sizes. The
 * press records the pointer, that control's size and the room beyond the bar; each move works from
 * those values and not from the previous move, so clamped steps do not add up.
 */
#include "widgets/splitter.h"

#include <QMouseEvent>

#include <algorithm>

Splitter::Splitter(Resizes resizes, QWidget* sized, QWidget* parent)
    : QWidget(parent)
    , m_resizes(resizes)
    , m_sized(sized) {
    setCursor(resizes == Resizes::Width ? Qt::SplitHCursor : Qt::SplitVCursor);
    setAutoFillBackground(true);
}

int Splitter::along(const QPoint& point) const {
    return m_resizes == Resizes::Width ? point.x() : point.y();
}

int Splitter::sizeOfSized() const {
    return m_resizes == Resizes::Width ? m_sized->width() : m_sized->height();
}

int Splitter::roomBeyond() const {
    const QWidget* parent = parentWidget();
    if (!parent)
        return 0;
    const QRect inside = parent->contentsRect();
    const int beyond = m_resizes == Resizes::Width ? inside.right() - geometry().right()
                                                   : inside.bottom() - geometry().bottom();
    return beyond - m_minimum;
}

void Splitter::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_sized)
        return;
    m_dragging = true;
    // Global coordinates, since the bar itself moves as the control is resized.
    m_pressAt = along(event->globalPosition().toPoint());
    m_startSize = sizeOfSized();
    m_startRoom = roomBeyond();
}

void Splitter::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging || !m_sized)
        return;
    const int wanted = m_startSize + along(event->globalPosition().toPoint()) - m_pressAt;
    // A start size of 200, a pointer moved on by 60 and a room of 40 give min(260, 240) = 240. The
    // minimum is applied last, so it wins over the room.
    const int size = std::max(m_minimum, std::min(wanted, m_startSize + std::max(0, m_startRoom)));
    if (m_resizes == Resizes::Width)
        m_sized->setFixedWidth(size);
    else
        m_sized->setFixedHeight(size);
}

void Splitter::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}
