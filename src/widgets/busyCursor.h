#pragma once

#include <QObject>
#include <QTimer>

class QWidget;

// The busy cursor over a window while it waits for work on another thread: shown only once the
// wait has lasted kBusyCursorDelayMs, so a quick one shows nothing, and taken away when it ends.
class DelayedBusyCursor : public QObject {
public:
    explicit DelayedBusyCursor(QWidget* window);

    // A wait begins.
    void start();
    // It ended: the window's own cursor again.
    void stop();

private:
    QWidget* m_window;
    QTimer m_delay;
};
