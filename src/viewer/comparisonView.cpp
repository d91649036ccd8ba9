/*
 * Paints the comparison layer of a pane. The setters hand pictures, mode and registration to the
 * renderer and ask for a repaint; paintEvent then requests the exposed part and places it in the
 * panel's device pixels. Coordinates come in three kinds: the widget's logical pixels, the panel's
 * device pixels, and picture 1's zoomed grid, which starts at m_corner. Changes of the
 * registration at a reduced zoom switch painting to quick quality until a timer switches it back.
 */
#include "viewer/comparisonView.h"

#include "compare/zoomedRendering.h"
#include "picture/devicePixels.h"
#include "picture/picturePyramid.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Longer than the pause between two steps of a drag, short enough to pass unnoticed.
constexpr int SettledAfterMs = 150;

} // namespace

ComparisonView::ComparisonView(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The view covers its whole rectangle, so nothing beneath it is painted for each frame;
    // with the wipe, picture 1 beneath shows left of the line.
    setAttribute(Qt::WA_OpaquePaintEvent);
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

void ComparisonView::setDifferenceStyle(DifferencePainter::Style style, int threshold,
                                        const LevelsMatch& levels) {
    m_renderer.setDifferenceStyle(style, threshold, levels);
    update();
}

void ComparisonView::setWipe(std::optional<double> fraction) {
    // Clamped before the comparison, so that values beyond the same edge count as unchanged.
    if (fraction)
        fraction = std::clamp(*fraction, 0.0, 1.0);
    if (fraction == m_wipe)
        return;
    m_wipe = fraction;
    // With a wipe, paintEvent leaves the part left of the line untouched. Were the attribute still
    // set, Qt would not paint picture 1 beneath it.
    setAttribute(Qt::WA_OpaquePaintEvent, !m_wipe);
    update();
}

int ComparisonView::wipeLineX() const {
    return int(std::lround(m_wipe.value_or(0.0) * width()));
}

// The device-pixel counterpart of wipeLineX: a layer starting at 3 and 300 wide puts the line for
// 0.5 at 3 + 150 = 153.
int ComparisonView::wipeLineDevice(const QRect& layerDevice) const {
    return layerDevice.left() + int(std::lround(m_wipe.value_or(0.0) * layerDevice.width()));
}

void ComparisonView::paintWipeLine(QPainter& painter, const QRect& layerDevice,
                                   double ratio) const {
    const double x = wipeLineDevice(layerDevice);
    const double half = std::max(1.0, std::round(ratio));
    // A light line in a dark edge: it shows on any picture.
    painter.fillRect(QRectF(x - 2 * half, layerDevice.top(), 4 * half, layerDevice.height()),
                     QColor(0, 0, 0, 160));
    painter.fillRect(QRectF(x - half, layerDevice.top(), 2 * half, layerDevice.height()),
                     Qt::white);
    // The grip: a disc with an arrow to each side.
    const QPointF centre(x, layerDevice.center().y());
    const double radius = 9 * ratio;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, 160), ratio));
    painter.setBrush(Qt::white);
    painter.drawEllipse(centre, radius, radius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 128));
    const double tip = 6.5 * ratio, back = 2 * ratio, wing = 3.5 * ratio;
    // The sign mirrors the same triangle, with its tip outwards and its base nearer the centre.
    for (const double side : {-1.0, 1.0}) {
        const QPointF arrow[] = {centre + QPointF(side * tip, 0),
                                 centre + QPointF(side * back, -wing),
                                 centre + QPointF(side * back, wing)};
        painter.drawPolygon(arrow, 3);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
}

void ComparisonView::setPlacement(QPoint pictureOneCorner, double zoom,
                                  const PairRegistration& registration) {
    m_corner = pictureOneCorner;
    m_zoom = zoom;
    // Moving or zooming the view with the registration unchanged does not count as a change and
    // starts no quick drawing. Each further change restarts the timer, so the fine view waits for
    // a pause.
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

// Empty without a picture. Otherwise it depends on the last setPlacement, so that has to come
// before this is asked.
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
        // Rounded outwards, so that a device pixel only partly exposed is painted too.
        return QRectF(logical.topLeft() * ratio, logical.size() * ratio).toAlignedRect();
    };
    const QRect target =
        toDevice(event->region().boundingRect().translated(pos())) & toDevice(geometry());
    if (target.isEmpty())
        return;
    const QRect layerDevice = toDevice(geometry());
    // With the wipe, picture 1 beneath shows left of the line.
    const QRect shown = m_wipe
                            ? target & QRect(QPoint(wipeLineDevice(layerDevice), layerDevice.top()),
                                             layerDevice.bottomRight())
                            : target;
    if (!shown.isEmpty()) {
        // The rendered image need not fill the exposed part, while an opaque widget must paint all
        // of it.
        painter.fillRect(shown, palette().color(QPalette::Window));
        // With the corner at 30, panel column 100 is column 70 of the zoomed grid. If the
        // renderer's area starts at 64, the image is read from its column 6.
        const QRect zoomed = shown.translated(-m_corner);
        const ComparisonRenderer::Drawn& drawn = m_renderer.render(
            m_zoom, zoomed,
            m_quick ? ComparisonRenderer::Quality::Quick : ComparisonRenderer::Quality::Fine);
        if (!drawn.image.isNull())
            painter.drawImage(shown.topLeft(), drawn.image,
                              zoomed.translated(-drawn.area.topLeft()));
    }
    // Painted last, over picture 2, and even when nothing of it is shown, since half of the line
    // lies left of the boundary.
    if (m_wipe)
        paintWipeLine(painter, layerDevice, ratio);
}
