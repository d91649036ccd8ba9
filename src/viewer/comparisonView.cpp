#include "viewer/comparisonView.h"

#include "compare/zoomedRendering.h"
#include "picture/devicePixels.h"
#include "picture/picturePyramid.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

// Longer than the pause between two steps of a drag, short enough to pass unnoticed.
constexpr int SettledAfterMs = 150;

} // namespace

ComparisonView::ComparisonView(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    m_settled.setSingleShot(true);
    m_settled.setInterval(SettledAfterMs);
    connect(&m_settled, &QTimer::timeout, this, [this] {
        m_quick = false;
        update();
    });
}

void ComparisonView::setPictures(const PicturePyramid* one, const PicturePyramid* two) {
    m_one = one;
    m_renderer.setPictures(one, two);
    update();
}

void ComparisonView::setMode(Mode mode, int gain) {
    m_renderer.setMode(mode, gain);
    update();
}

void ComparisonView::setPlacement(QPoint pictureOneCorner, double zoom,
                                  const PairRegistration& registration) {
    m_corner = pictureOneCorner;
    m_zoom = zoom;
    if (registration.oneToTwo() != m_lastRegistration) {
        m_lastRegistration = registration.oneToTwo();
        if (zoom < 1.0) {
            m_quick = true;
            m_settled.start();
        }
    }
    m_renderer.setRegistration(registration);
    update();
}

QRect ComparisonView::pictureOneDevice() const {
    if (!m_one || m_one->isNull())
        return {};
    return {m_corner, ZoomedRendering::ZoomedSize(m_one->picture().size(), m_zoom)};
}

void ComparisonView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Painter coordinates become the panel's device pixels, as for the picture.
    const double ratio = UseDevicePixels(painter, -QPointF(pos()));
    auto toDevice = [ratio](const QRectF& logical) {
        return QRectF(logical.topLeft() * ratio, logical.size() * ratio).toAlignedRect();
    };
    const QRect target =
        toDevice(event->region().boundingRect().translated(pos())) & toDevice(geometry());
    if (target.isEmpty())
        return;
    painter.fillRect(target, palette().color(QPalette::Window));
    const QRect zoomed = target.translated(-m_corner);
    const ComparisonRenderer::Drawn& drawn = m_renderer.render(
        m_zoom, zoomed,
        m_quick ? ComparisonRenderer::Quality::Quick : ComparisonRenderer::Quality::Fine);
    if (drawn.image.isNull())
        return;
    painter.drawImage(target.topLeft(), drawn.image, zoomed.translated(-drawn.area.topLeft()));
}
