/*
 * Wraps the handler in an event built on the stack and sends it to a throwaway receiver, so the
 * call passes through QCoreApplication::sendEvent and has finished when CallThroughNotify returns.
 */
#include "util/callThroughNotify.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace {

QEvent::Type CallEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

class CallEvent final : public QEvent {
public:
    explicit CallEvent(const std::function<void()>& handler)
        : QEvent(CallEventType())
        , handler(handler) {}

    // A reference, not a copy: it holds because sendEvent delivers before returning, while the
    // caller's handler is still alive; a queued event would outlive it.
    const std::function<void()>& handler;
};

class CallReceiver final : public QObject {
protected:
    bool event(QEvent* event) override {
        if (event->type() != CallEventType())
            return QObject::event(event);
        static_cast<CallEvent*>(event)->handler();
        return true;
    }
};

} // namespace

void CallThroughNotify(const std::function<void()>& handler) {
    if (!QCoreApplication::instance()) {
        handler(); // no event delivery without an application object
        return;
    }
    CallReceiver receiver;
    CallEvent event(handler);
    QCoreApplication::sendEvent(&receiver, &event);
}
