#include "widgets/navySplitter.h"

#include "widgets/classicLook.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

class NavyHandle : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), ClassicLook::Navy);
    }
};

} // namespace

NavySplitter::NavySplitter(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent) {
    setHandleWidth(3);
    setChildrenCollapsible(false);
}

QSplitterHandle* NavySplitter::createHandle() {
    return new NavyHandle(orientation(), this);
}
