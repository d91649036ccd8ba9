#include "viewer/comparisonView.h"

#include "picture/devicePixels.h"
#include "picture/picturePyramid.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The device pixels whose centres lie inside `area`.
QRect PixelsCentredIn(const QRectF& area) {
    const int left = int(std::ceil(area.left() - 0.5));
    const int top = int(std::ceil(area.top() - 0.5));
    const int right = int(std::floor(area.right() - 0.5));
    const int bottom = int(std::floor(area.bottom() - 0.5));
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// |a - b| x gain per colour channel, saturated, into `a`.
void Difference(QImage& a, const QImage& b, int gain) {
    for (int y = 0; y < a.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(a.scanLine(y));
        const auto* in = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            auto channel = [gain](int p, int q) {
                return std::min(255, std::abs(p - q) * gain);
            };
            out[x] =
                qRgb(channel(qRed(out[x]), qRed(in[x])), channel(qGreen(out[x]), qGreen(in[x])),
                     channel(qBlue(out[x]), qBlue(in[x])));
        }
    }
}

} // namespace

ComparisonView::ComparisonView(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void ComparisonView::setPictures(const PicturePyramid* own, const PicturePyramid* other) {
    m_own = own;
    m_other = other;
    update();
}

void ComparisonView::setMode(Mode mode, int gain) {
    m_mode = mode;
    m_gain = gain;
    update();
}

void ComparisonView::setPlacement(const QRect& ownDevice, double ownZoom,
                                  const ComparisonMapping& mapping) {
    m_ownDevice = ownDevice;
    m_ownZoom = ownZoom;
    m_otherZoom = mapping.zoom();
    m_otherOrigin = mapping.origin();
    update();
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
    if (!m_other || m_other->isNull() || m_otherZoom <= 0.0)
        return;

    const QRectF covered(m_otherOrigin, QSizeF(m_other->picture().size()) * m_otherZoom);
    QRect area = target & PixelsCentredIn(covered);
    if (m_mode == Mode::Difference) {
        if (!m_own || m_own->isNull())
            return;
        area &= m_ownDevice;
    }
    if (area.isEmpty())
        return;

    // Picture 2's zoomed coordinates of a device pixel X are X - origin: a whole part and the
    // fraction that the resampling takes.
    const QPoint whole(int(std::floor(m_otherOrigin.x())), int(std::floor(m_otherOrigin.y())));
    const QPointF fraction = m_otherOrigin - QPointF(whole);
    QImage mapped = m_other->render(m_otherZoom, area.translated(-whole),
                                    PicturePyramid::Enlarge::Smooth, -fraction);
    if (m_mode == Mode::Difference) {
        QImage own = m_own->render(m_ownZoom, area.translated(-m_ownDevice.topLeft()));
        if (own.isNull() || mapped.isNull())
            return;
        Difference(own, mapped, m_gain);
        mapped = std::move(own);
    }
    painter.drawImage(area.topLeft(), mapped);
}
