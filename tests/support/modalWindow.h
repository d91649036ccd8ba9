#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs `act`, which shows a modal window and waits for it, and hands the modal window to
// `inside` once it is up (the first one that `wanted` accepts, when given); `inside` must close
// it. True when such a window was seen.
inline bool WhileModal(const std::function<void()>& act,
                       const std::function<void(QWidget*)>& inside,
                       const std::function<bool(QWidget*)>& wanted = {}) {
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (seen || !modal || (wanted && !wanted(modal)))
            return;
        seen = true;
        inside(modal);
    });
    poll.start();
    act();
    poll.stop();
    return seen;
}
