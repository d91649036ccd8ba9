/*
 * Turns left-button drags on the strip into positions for the line; it does not move itself, so
 * the receiver of dragged() has to call placeAt.
 */
#include "viewer/wipeHandle.h"

#include <QMouseEvent>

WipeHandle::WipeHandle(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("WipeHandle"));
    setCursor(Qt::SplitHCursor);
    setToolTip(QStringLiteral("Перетащите линию шторки"));
    hide();
}

void WipeHandle::placeAt(int x, int height) {
    setGeometry(x - Reach, 0, 2 * Reach + 1, height);
}

void WipeHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // The pane's pop-up menu and the like stay the panel's.
        event->ignore();
        return;
    }
    m_dragging = true;
    // The line lies Reach pixels into the strip: a press at 9 gives 3, taken off each later move.
    m_grabOffset = event->position().toPoint().x() - Reach;
    event->accept();
}

void WipeHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging)
        return;
    emit dragged(mapToParent(event->position().toPoint()).x() - m_grabOffset);
}

void WipeHandle::mouseReleaseEvent(QMouseEvent*) {
    m_dragging = false;
}
