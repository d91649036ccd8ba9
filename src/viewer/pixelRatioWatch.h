#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Tells when the device pixel ratio of a widget is no longer the one it was last seen with: the
// window went to a screen of another scale, or the screen's scale changed (a Wayland output set
// from 1.5 to 1, say). Qt 6.4 sends widgets no event of their own for the second case, so the
// ratio is also checked before each paint of the widget: whatever else is missed, nothing is ever
// drawn with a stale ratio.
class PixelRatioWatch : public QObject {
public:
    PixelRatioWatch(QWidget* widget, std::function<void()> changed);

    // Calls `changed` when the ratio differs from the one last seen.
    void check();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followWindow();

    QWidget* m_widget;
    std::function<void()> m_changed;
    qreal m_ratio;
    QMetaObject::Connection m_screenChange;
    QMetaObject::Connection m_dpiChange;
};
