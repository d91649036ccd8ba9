/*
 * Sets a window's busy cursor from a single-shot timer.
 */
#include "widgets/busyCursor.h"

#include "picture/pictureCache.h"

#include <QWidget>

DelayedBusyCursor::DelayedBusyCursor(QWidget* window)
    : QObject(window)
    , m_window(window) {
    m_delay.setSingleShot(true);
    m_delay.setInterval(kBusyCursorDelayMs);
    connect(&m_delay, &QTimer::timeout, this, [this] { m_window->setCursor(Qt::BusyCursor); });
}

void DelayedBusyCursor::start() {
    m_delay.start();
}

void DelayedBusyCursor::stop() {
    // The timer goes first, or a short wait would still set the cursor after its end.
    m_delay.stop();
    m_window->unsetCursor();
}
