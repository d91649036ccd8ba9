#pragma once

#include <QAction>
#include <QObject>

#include <functional>

// Runs `handler` as the receiver of an event of its own, sent at once. An error that the handler
// throws then ends in Application::notify right above it and reaches the error report there.
//
// Event handlers of the program call their commands this way instead of throwing straight out
// of a widget's input or menu handling: the widget libraries are built without exception
// support, so an error unwinding through their frames would skip the clean-up there (leaking
// event copies and guards, or leaving a menu or an item view half-way through a click).
void CallThroughNotify(const std::function<void()>& handler);

// Each time `action` is triggered, `window`'s `handler` runs through CallThroughNotify: a menu
// command's error reaches the error report without unwinding through the menu code.
template <typename Window>
void BindCommand(QAction* action, Window* window, void (Window::*handler)()) {
    QObject::connect(action, &QAction::triggered, window, [window, handler] {
        CallThroughNotify([window, handler] { (window->*handler)(); });
    });
}
