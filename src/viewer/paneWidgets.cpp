#include "viewer/paneWidgets.h"

#include "compare/zoomedRendering.h"
#include "picture/devicePixels.h"
#include "viewer/frameOutline.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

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
    connect(&m_build, &QFutureWatcherBase::finished, this, [this] {
        const qint64 key = m_buildKey;
        m_buildKey = 0;
        if (m_build.isCanceled() || m_build.future().resultCount() == 0)
            return;
        // Taken, not copied: the watcher would otherwise hold the levels until the next build.
        setReductions(key, m_build.future().takeResult());
    });
}

PictureView::~PictureView() {
    stopBuilding();
}

void PictureView::setPicture(QImage picture) {
    // The raster engine blits these formats directly; any other would be converted on every
    // paint, so it is converted once here.
    if (!picture.isNull() && picture.format() != QImage::Format_RGB32 &&
        picture.format() != QImage::Format_ARGB32_Premultiplied)
        picture = picture.hasAlphaChannel()
                      ? picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                      : picture.convertToFormat(QImage::Format_RGB32);
    stopBuilding();
    m_pyramid = PicturePyramid(std::move(picture));
    // Whoever draws the picture reduced (this control, or the comparison layer of the other
    // pane) asks through the pyramid.
    m_pyramid.setWhenReductionsWanted([this] { wantReductions(); });
    m_drawn = {};
    update();
}

void PictureView::wantReductions() {
    if (m_pyramid.isNull() || m_pyramid.hasReductions())
        return;
    const qint64 key = m_pyramid.picture().cacheKey();
    if (m_buildKey == key)
        return;
    stopBuilding();
    m_buildKey = key;
    m_build.setFuture(PicturePyramid::BuildReductionsInBackground(m_pyramid.picture()));
}

void PictureView::stopBuilding() {
    if (m_buildKey == 0)
        return;
    m_buildKey = 0;
    // A band of rows at most: the build asks between bands.
    m_build.cancel();
    m_build.waitForFinished();
    m_build.setFuture({});
}

void PictureView::setReductions(qint64 key, std::vector<QImage> reductions) {
    if (m_pyramid.isNull() || m_pyramid.picture().cacheKey() != key)
        return;
    m_pyramid.setReductions(std::move(reductions));
    if (m_zoom < 1.0)
        update();
    emit reductionsArrived();
}

void PictureView::releasePicture() {
    stopBuilding();
    m_pyramid = PicturePyramid();
    m_drawn = {};
    update();
}

void PictureView::setPlacement(const QRect& bounds, const QRect& device, double zoom) {
    // The device place may change within the same logical bounds.
    const bool changed = zoom != m_zoom || device != m_device;
    m_device = device;
    m_zoom = zoom;
    if (zoom < 1.0)
        wantReductions();
    if (geometry() != bounds)
        setGeometry(bounds);
    if (changed)
        update();
}

void PictureView::paintEvent(QPaintEvent* event) {
    if (m_pyramid.isNull() || m_device.isEmpty())
        return;
    QPainter painter(this);
    // Painter coordinates become the panel's device pixels.
    const double ratio = UseDevicePixels(painter, -QPointF(pos()));
    const QWidget* panel = parentWidget();
    const QRect interior = panel ? panel->contentsRect() : rect().translated(pos());
    auto toDevice = [ratio](const QRectF& logical) {
        return QRectF(logical.topLeft() * ratio, logical.size() * ratio).toAlignedRect();
    };
    const QRect exposed = toDevice(event->region().boundingRect().translated(pos()));
    const QRect target = m_device & toDevice(interior) & exposed;
    if (target.isEmpty())
        return;
    if (m_zoom == 1.0) {
        painter.drawImage(target.topLeft(), m_pyramid.picture(),
                          target.translated(-m_device.topLeft()));
        return;
    }

    const QRect part = target.translated(-m_device.topLeft());
    const qint64 key = m_pyramid.picture().cacheKey();
    const bool same = m_drawn.pictureKey == key && m_drawn.zoom == m_zoom &&
                      m_drawn.reduced == m_pyramid.hasReductions();
    if (!same || !m_drawn.part.contains(part)) {
        // While the picture only moves, draw a margin around the exposed part too, so that
        // the next steps of a drag find it drawn already.
        QRect wanted = part;
        if (same) {
            const int margin = std::max(target.width(), target.height()) / 2;
            wanted = part.adjusted(-margin, -margin, margin, margin) &
                     QRect(QPoint(0, 0), m_device.size());
        }
        m_drawn = {key, m_pyramid.hasReductions(), m_zoom, wanted,
                   ZoomedRendering::RenderPyramid(m_pyramid, m_zoom, wanted)};
    }
    painter.drawImage(target.topLeft(), m_drawn.image, part.translated(-m_drawn.part.topLeft()));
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
    QPainter painter(this);
    painter.setClipRect(PanelInterior(this));
    PaintFrameOutline(painter, *this, palette().color(QPalette::Light),
                      palette().color(QPalette::Dark));
}

PanePanel::PanePanel(QWidget* parent)
    : QFrame(parent) {
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    // An opaque panel spares the group box around it from repainting its shaded interior
    // beneath the picture at every step of a drag.
    setAutoFillBackground(true);
}

void PanePanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    emit resized();
}
