#include "viewer/paneWidgets.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

// The part of the parent panel inside its border, in the child's coordinates.
QRect PanelInterior(const QWidget* child) {
    const QWidget* panel = child->parentWidget();
    if (!panel)
        return child->rect();
    return panel->contentsRect().translated(-child->pos());
}

} // namespace

PictureView::PictureView(QWidget* parent)
    : QWidget(parent) {
    resize(0, 0);
}

void PictureView::setPicture(QImage picture) {
    // The raster engine blits these formats directly; any other would be converted on every
    // paint, so it is converted once here.
    if (!picture.isNull() && picture.format() != QImage::Format_RGB32 &&
        picture.format() != QImage::Format_ARGB32_Premultiplied)
        picture = picture.hasAlphaChannel()
                      ? picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                      : picture.convertToFormat(QImage::Format_RGB32);
    m_picture = std::move(picture);
    resize(m_picture.size());
    update();
}

void PictureView::releasePicture() {
    m_picture = QImage();
    update();
}

void PictureView::paintEvent(QPaintEvent* event) {
    if (m_picture.isNull())
        return;
    const QRect visible = m_picture.rect() & PanelInterior(this);
    QPainter painter(this);
    for (const QRect& exposed : event->region()) {
        const QRect part = exposed & visible;
        if (!part.isEmpty())
            painter.drawImage(part.topLeft(), m_picture, part);
    }
}

PaneOverlay::PaneOverlay(QWidget* parent)
    : QLabel(parent) {
    setAutoFillBackground(false);
}

FrameRect::FrameRect(QWidget* parent)
    : QWidget(parent) {
    resize(100, 100);
}

void FrameRect::paintEvent(QPaintEvent*) {
    const int right = width() - 1;
    const int bottom = height() - 1;
    QPainter painter(this);
    painter.setClipRect(PanelInterior(this));
    // A 1-pixel outline through the corner pixels a and b, both included.
    auto outline = [&painter](QPoint a, QPoint b, const QColor& colour) {
        painter.setPen(QPen(colour, 0));
        painter.drawLine(a.x(), a.y(), b.x(), a.y());
        painter.drawLine(b.x(), a.y(), b.x(), b.y());
        painter.drawLine(b.x(), b.y(), a.x(), b.y());
        painter.drawLine(a.x(), b.y(), a.x(), a.y());
    };
    outline({1, 1}, {right, bottom}, palette().color(QPalette::Light));
    outline({0, 0}, {right - 1, bottom - 1}, palette().color(QPalette::Dark));
}

PanePanel::PanePanel(QWidget* parent)
    : QFrame(parent) {
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
}

void PanePanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    emit resized();
}
