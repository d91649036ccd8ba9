/*
 * Shows an image either pixel for pixel or stretched to the control's size. The setters store
 * state and then ask for a repaint, announce boundsChanged(), or both; width, height and automatic
 * size all pass through setBounds. paintEvent draws only the exposed part. A stretched picture
 * that is being reduced goes through m_scaled, a scaled copy reused from one paint to the next.
 */
#include "widgets/pictureControl.h"

#include "picture/devicePixels.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

PictureControl::PictureControl(QWidget* parent)
    : QWidget(parent) {}

void PictureControl::setPicture(const QImage& picture) {
    m_picture = picture;
    m_scaled = {};
    applyAutoSize();
    update();
}

void PictureControl::clearPicture() {
    m_picture = QImage();
    m_scaled = {};
    update();
}

void PictureControl::setAutoSize(bool on) {
    if (m_autoSize == on)
        return;
    m_autoSize = on;
    applyAutoSize();
}

void PictureControl::setStretch(bool on) {
    if (m_stretch == on)
        return;
    m_stretch = on;
    update();
}

void PictureControl::setAlign(Align align) {
    if (m_align == align)
        return;
    // Only stored and announced here; placing the control by it is left to whoever receives the
    // signal.
    m_align = align;
    emit boundsChanged();
}

void PictureControl::setBounds(const QRect& bounds) {
    setGeometry(bounds);
    emit boundsChanged();
}

void PictureControl::setWidth(int width) {
    setBounds(QRect(pos(), QSize(width, height())));
}

void PictureControl::setHeight(int height) {
    setBounds(QRect(pos(), QSize(width(), height)));
}

void PictureControl::setVisible(bool visible) {
    // Compares with the control's own hidden flag, not with isVisible(), which is also false while
    // a parent is hidden.
    const bool changed = isHidden() == visible;
    QWidget::setVisible(visible);
    if (changed)
        emit boundsChanged();
}

void PictureControl::applyAutoSize() {
    // An empty picture leaves the size alone, so letting go of pixels never moves anything.
    if (m_autoSize && m_align == Align::None && !m_picture.isNull())
        setBounds(QRect(pos(), NaturalSize()));
}

QSize PictureControl::NaturalSize() const {
    const double ratio = devicePixelRatioF();
    // Rounded up so that the last pixels fit: 1001 pixels at a ratio of 2 need 501 units, not 500.
    return {int(std::ceil(m_picture.width() / ratio)), int(std::ceil(m_picture.height() / ratio))};
}

void PictureControl::paintEvent(QPaintEvent* event) {
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    const QRect exposed = event->rect() & rect();
    if (m_stretch) {
        drawStretched(painter, exposed);
        return;
    }
    // One picture pixel on one pixel of the screen at any scale factor; only the exposed part
    // is copied, however big the picture is.
    const double ratio = UseDevicePixels(painter);
    // Grown to whole pixels: at a ratio of 1.5, units 10 to 15 cover pixels 15 to 22.5 and become
    // 15 to 23.
    const QRect source =
        QRectF(QPointF(exposed.topLeft()) * ratio, QSizeF(exposed.size()) * ratio).toAlignedRect() &
        m_picture.rect();
    if (!source.isEmpty())
        painter.drawImage(source.topLeft(), m_picture, source);
}

void PictureControl::drawStretched(QPainter& painter, const QRect& exposed) {
    if (width() <= 0 || height() <= 0 || exposed.isEmpty())
        return;
    // Picture pixels per unit of the control: 2000 across a width of 500 give 4.
    const double scaleX = double(m_picture.width()) / width();
    const double scaleY = double(m_picture.height()) / height();
    // Both directions must enlarge or keep the size; a picture reduced in just one of them takes
    // the path below.
    if (scaleX <= 1.0 && scaleY <= 1.0) {
        // Enlarging: bilinear filtering of the exposed target is both quick and good.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF source(exposed.x() * scaleX, exposed.y() * scaleY, exposed.width() * scaleX,
                            exposed.height() * scaleY);
        painter.drawImage(QRectF(exposed), m_picture, source);
        return;
    }

    // Reducing: area-averaged scaling of the visible part, kept until something changes.
    const QRect visible = visibleRegion().boundingRect() & rect();
    // The copy serves only the same pixels at the same control size, and only if it covers the
    // whole exposed area.
    if (m_scaled.pictureKey != m_picture.cacheKey() || m_scaled.controlSize != size() ||
        !m_scaled.visible.contains(exposed)) {
        const QRect wanted = visible.united(exposed);
        const QRect source = QRectF(wanted.x() * scaleX, wanted.y() * scaleY,
                                    wanted.width() * scaleX, wanted.height() * scaleY)
                                 .toAlignedRect() &
                             m_picture.rect();
        // Where the copy starts in the control. Rounding may have moved the source: at scale 2.5,
        // x 33 gives 82.5, the source starts at 82, and 82 / 2.5 rounds back to 33.
        const QPoint origin(int(std::lround(source.x() / scaleX)),
                            int(std::lround(source.y() / scaleY)));
        // At least one pixel each way, as a very thin source could round to nothing.
        const QSize target(std::max(1, int(std::lround(source.width() / scaleX))),
                           std::max(1, int(std::lround(source.height() / scaleY))));
        const QImage part = source == m_picture.rect() ? m_picture : m_picture.copy(source);
        m_scaled = {m_picture.cacheKey(), size(), wanted, origin,
                    part.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)};
    }
    // Control coordinates become the copy's own: x 40 with the origin at 33 reads from column 7.
    painter.drawImage(exposed.topLeft(), m_scaled.image, exposed.translated(-m_scaled.origin));
}
