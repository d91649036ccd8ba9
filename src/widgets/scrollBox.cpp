/*
 * Lays picture controls out on a content widget that slides behind a clipping viewport. relayout()
 * derives the range, decides which bars show and sizes everything; added, changed or destroyed
 * controls, resizes and style changes all lead to it. The scroll bars themselves hold the
 * positions: setters and wheel turns set their values, and valueChanged runs placeContent(), which
 * moves the content.
 */
#include "widgets/scrollBox.h"

#include "widgets/pictureControl.h"

#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

ScrollBox::ScrollBox(QWidget* parent)
    : QFrame(parent)
    , m_viewport(new QWidget(this))
    , m_content(new QWidget(m_viewport))
    , m_horz(new QScrollBar(Qt::Horizontal, this))
    , m_vert(new QScrollBar(Qt::Vertical, this))
    , m_corner(new QWidget(this)) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_viewport->setObjectName(QStringLiteral("qt_scrollbox_viewport"));
    m_horz->setTracking(true);
    m_vert->setTracking(true);
    m_horz->hide();
    m_vert->hide();
    m_corner->setAutoFillBackground(true);
    m_corner->hide();
    connect(m_horz, &QScrollBar::valueChanged, this, &ScrollBox::placeContent);
    connect(m_vert, &QScrollBar::valueChanged, this, &ScrollBox::placeContent);
    relayout();
}

void ScrollBox::addControl(PictureControl* control) {
    // setParent() moves a widget to (0, 0), so the bounds are read first and put back after it.
    // From then on they count from the content's corner, and m_content owns the control.
    const QRect bounds = control->geometry();
    control->setParent(m_content);
    control->setGeometry(bounds);
    m_controls << control;
    connect(control, &PictureControl::boundsChanged, this, &ScrollBox::relayout);
    // Queued, so the relayout runs from the event loop once the destructor is over; the QPointer
    // is null by then and gets dropped from m_controls.
    connect(control, &QObject::destroyed, this, &ScrollBox::relayout, Qt::QueuedConnection);
    relayout();
}

int ScrollBox::horzPosition() const {
    return m_horz->value();
}
int ScrollBox::vertPosition() const {
    return m_vert->value();
}
void ScrollBox::setHorzPosition(int position) {
    m_horz->setValue(position);
}
void ScrollBox::setVertPosition(int position) {
    m_vert->setValue(position);
}
QSize ScrollBox::range() const {
    return m_range;
}
QSize ScrollBox::clientSize() const {
    return m_viewport->size();
}

void ScrollBox::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    relayout();
}

void ScrollBox::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        relayout();
}

void ScrollBox::wheelEvent(QWheelEvent* event) {
    // Vertical wheel turns scroll vertically, or sideways with Shift or when only the horizontal
    // bar is there; a tilting wheel or a touchpad scrolls sideways directly.
    QPoint delta = event->pixelDelta();
    if (delta.isNull()) {
        const QPoint angle = event->angleDelta(); // 120 per notch
        // Three single steps per notch: with a step of 20, an angle of 120 gives 120 * 20 * 3 /
        // 120 = 60 pixels.
        delta = QPoint(angle.x() * m_horz->singleStep() * 3 / 120,
                       angle.y() * m_vert->singleStep() * 3 / 120);
    }
    int dx = -delta.x();
    int dy = -delta.y();
    if (dx == 0 && ((event->modifiers() & Qt::ShiftModifier) || !m_vert->isVisible()))
        std::swap(dx, dy);
    m_horz->setValue(m_horz->value() + dx);
    m_vert->setValue(m_vert->value() + dy);
    // Accepted even at the end of a range, so that a parent does not scroll instead.
    event->accept();
}

void ScrollBox::relayout() {
    // Resizing controls further down may announce new bounds, which would start a second layout
    // inside this one.
    if (m_relayingOut)
        return;
    m_relayingOut = true;
    m_controls.removeAll(nullptr);

    QSize range(0, 0);
    // isHidden() asks for the control's own state; isVisible() would also be false while an
    // ancestor is hidden. Controls of 300x200 at (10, 10) and 100x50 at (250, 0) give a range of
    // 350x210.
    for (PictureControl* control : std::as_const(m_controls))
        if (!control->isHidden() && control->align() == PictureControl::Align::None)
            range = range.expandedTo(
                QSize(control->x() + control->width(), control->y() + control->height()));
    m_range = range;

    const QRect inside = contentsRect();
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    bool needHorz = range.width() > inside.width();
    bool needVert = range.height() > inside.height();
    // One bar takes room from the other direction and may call for the second. With 200x100
    // inside, an extent of 16 and a range of 190x120, the vertical bar leaves a width of 184, so
    // both show and the client is 184x84.
    if (needHorz && !needVert)
        needVert = range.height() > inside.height() - extent;
    if (needVert && !needHorz)
        needHorz = range.width() > inside.width() - extent;
    const int clientWidth = std::max(0, inside.width() - (needVert ? extent : 0));
    const int clientHeight = std::max(0, inside.height() - (needHorz ? extent : 0));

    m_viewport->setGeometry(inside.x(), inside.y(), clientWidth, clientHeight);
    m_horz->setGeometry(inside.x(), inside.y() + clientHeight, clientWidth, extent);
    m_vert->setGeometry(inside.x() + clientWidth, inside.y(), extent, clientHeight);
    m_corner->setGeometry(inside.x() + clientWidth, inside.y() + clientHeight, extent, extent);
    m_horz->setVisible(needHorz);
    m_vert->setVisible(needVert);
    m_corner->setVisible(needHorz && needVert);

    // setRange() limits the positions, so a shrinking range pulls them back with it.
    m_horz->setRange(0, std::max(0, range.width() - clientWidth));
    m_horz->setPageStep(std::max(1, clientWidth));
    m_horz->setSingleStep(std::max(1, clientWidth / 20));
    m_vert->setRange(0, std::max(0, range.height() - clientHeight));
    m_vert->setPageStep(std::max(1, clientHeight));
    m_vert->setSingleStep(std::max(1, clientHeight / 20));

    // Sized last, as the client area depends on the bars. These controls are left out of the
    // range, so filling the area cannot change the bars again.
    for (PictureControl* control : std::as_const(m_controls))
        if (control->align() == PictureControl::Align::Client)
            control->setGeometry(0, 0, clientWidth, clientHeight);

    m_relayingOut = false;
    // Needed even when no position moved: valueChanged is silent then, yet the range or client
    // size may differ.
    placeContent();
}

void ScrollBox::placeContent() {
    const QSize client = m_viewport->size();
    m_content->setGeometry(-m_horz->value(), -m_vert->value(),
                           std::max(m_range.width(), client.width()),
                           std::max(m_range.height(), client.height()));
}
