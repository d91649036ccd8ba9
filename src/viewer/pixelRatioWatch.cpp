/*
 * Compares the widget's device pixel ratio with the last one seen and runs the callback when they
 * differ. The widget's own events, filtered here, and the signals of its window and screen all
 * lead to the same check, so one change reported by several of them runs the callback once.
 */
#include "viewer/pixelRatioWatch.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

PixelRatioWatch::PixelRatioWatch(QWidget* widget, std::function<void()> changed)
    : QObject(widget)
    , m_widget(widget)
    , m_changed(std::move(changed))
    , m_ratio(widget->devicePixelRatioF()) {
    widget->installEventFilter(this);
}

void PixelRatioWatch::check() {
    const qreal ratio = m_widget->devicePixelRatioF();
    if (ratio == m_ratio)
        return;
    // Stored before the call, so a check made from within the callback finds nothing new.
    m_ratio = ratio;
    m_changed();
}

// The window's screen, and that screen's scale, are followed once the window exists.
void PixelRatioWatch::followWindow() {
    // The handle is null until the native window exists, so each Show tries again until the
    // connection is made.
    QWindow* window = m_widget->window()->windowHandle();
    if (!window || m_screenChange)
        return;
    const auto followScreen = [this](QScreen* screen) {
        // Leaves the previous screen, so a change there no longer leads to a check.
        disconnect(m_dpiChange);
        if (screen)
            m_dpiChange = connect(screen, &QScreen::physicalDotsPerInchChanged, this,
                                  &PixelRatioWatch::check, Qt::QueuedConnection);
        check();
    };
    m_screenChange = connect(window, &QWindow::screenChanged, this, followScreen);
    followScreen(window->screen());
}

bool PixelRatioWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_widget) {
        switch (event->type()) {
        case QEvent::Show:
            followWindow();
            check();
            break;
        case QEvent::Paint:
        case QEvent::ScreenChangeInternal:
            check();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
