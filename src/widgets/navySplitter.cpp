#include "widgets/navySplitter.h"

#include "widgets/classicLook.h"

#include <QMouseEvent>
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

    // A bar this thin gets a grab area a pixel wider on each side, and Qt measures the drag from
    // the edge of that area rather than from the bar: the bar would lag a pixel behind the mouse
    // from the first move on. The press is handed on as if it were that much further in.
    void mousePressEvent(QMouseEvent* event) override {
        const QMargins margins = contentsMargins();
        const QPointF lead = orientation() == Qt::Horizontal ? QPointF(margins.left(), 0)
                                                             : QPointF(0, margins.top());
        QMouseEvent press(event->type(), event->position() - lead, event->scenePosition() - lead,
                          event->globalPosition() - lead, event->button(), event->buttons(),
                          event->modifiers(), event->pointingDevice());
        QSplitterHandle::mousePressEvent(&press);
        event->setAccepted(press.isAccepted());
    }

    // The two neighbours share their space equally: panes side by side compared at one width.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return QSplitterHandle::mouseDoubleClickEvent(event);
        QSplitter* owner = splitter();
        const int index = owner->indexOf(this);
        if (index < 1 || index >= owner->count())
            return;
        const QList<int> sizes = owner->sizes();
        const int shared = sizes[index - 1] + sizes[index];
        const QRect before = owner->widget(index - 1)->geometry();
        const int start = orientation() == Qt::Horizontal ? before.left() : before.top();
        moveSplitter(start + shared / 2);
        event->accept();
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
