/*
 * Draws a rectangle of a zoomed picture from one level of its pyramid. The constructor picks the
 * level and the scale that remains; axis then works out, for columns and rows separately, which
 * two level pixels a device pixel reads and how they are weighted. levelPixels and render both go
 * through axis, so the area a caller is told to supply is the area that is read. RenderPyramid
 * does the whole sequence for a picture with its pyramid at hand.
 */
#include "compare/zoomedRendering.h"

#include "compare/pixelBlend.h"
#include "picture/picturePyramid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ZoomedRendering::ZoomedRendering(double zoom, int levels)
    : m_zoom(zoom)
    , m_scale(zoom) {
    // The level whose scale is the smallest still at least the zoom; what remains is a
    // reduction by less than two.
    while (m_level + 1 < levels && m_scale <= 0.5) {
        // Zoom 0.3 ends at level 1 with scale 0.6, and 0.5 ends there with exactly 1.0, the plain
        // copy. With one level only, 0.3 stays 0.3.
        ++m_level;
        m_scale *= 2.0;
    }
}

QSize ZoomedRendering::ZoomedSize(QSize pictureSize, double zoom) {
    // Halves go to the even number in the default rounding mode: 5 pixels at 0.5 give 2.
    auto side = [zoom](int length) {
        return std::max(1, int(std::nearbyint(length * zoom)));
    };
    if (pictureSize.isEmpty())
        return {0, 0};
    return {side(pictureSize.width()), side(pictureSize.height())};
}

// Works from the absolute device coordinate `first + i`, which is what makes pieces drawn
// separately join without a seam.
ZoomedRendering::Axis ZoomedRendering::axis(int first, int count, int levelExtent,
                                            int zoomedExtent) const {
    Axis axis;
    axis.low.resize(size_t(count));
    axis.high.resize(size_t(count));
    axis.weight.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        const int device = first + i;
        const double centre = device + 0.5;
        int low = 0;
        quint32 weight = 0;
        if (m_scale == 1.0) {
            low = device;
        } else if (m_scale > 1.0) {
            // At scale 3, device pixels 0 to 2 read level pixel 0, and 3 to 5 read pixel 1.
            low = int(std::floor(centre / m_scale));
        } else {
            // In 1/256 of a level pixel, counted from pixel centres.
            const double position = centre / m_scale - 0.5;
            // At scale 0.6, device pixel 2 lies at 2.5 / 0.6 - 0.5 = 3.667, or 939 steps: pixel 3
            // with weight 939 - 768 = 171 towards pixel 4. Rounding down keeps the weight within 0
            // to 255 for negative positions too.
            const double steps = std::floor(position * 256.0 + 0.5);
            low = int(std::floor(steps / 256.0));
            weight = quint32(steps - low * 256.0);
        }
        int high = weight ? low + 1 : low;
        // Outside the zoomed picture the positions stay unclamped, so they may be negative or
        // beyond the level.
        if (device >= 0 && device < zoomedExtent) {
            low = std::clamp(low, 0, levelExtent - 1);
            high = std::clamp(high, 0, levelExtent - 1);
        }
        axis.low[size_t(i)] = low;
        axis.high[size_t(i)] = high;
        // Clamping can bring both pixels together at an edge; a zero weight then spares the blend.
        axis.weight[size_t(i)] = low == high ? 0 : weight;
    }
    return axis;
}

QRect ZoomedRendering::levelPixels(const QRect& zoomed, QSize levelSize, QSize zoomedSize) const {
    if (zoomed.isEmpty())
        return {};
    const Axis x = axis(zoomed.left(), zoomed.width(), levelSize.width(), zoomedSize.width());
    const Axis y = axis(zoomed.top(), zoomed.height(), levelSize.height(), zoomedSize.height());
    // Positions grow with the device pixels, but the clamping inside the picture does not keep
    // that order across its edges: take the extremes.
    const auto [left, right] = std::minmax_element(x.low.begin(), x.low.end());
    const auto [top, bottom] = std::minmax_element(y.low.begin(), y.low.end());
    const int rightmost = std::max(*right, *std::max_element(x.high.begin(), x.high.end()));
    const int lowest = std::max(*bottom, *std::max_element(y.high.begin(), y.high.end()));
    // This constructor takes both corners as included, so no 1 is added.
    return QRect(QPoint(*left, *top), QPoint(rightmost, lowest));
}

QImage ZoomedRendering::render(const QImage& part, QPoint partOrigin, QSize levelSize,
                               QSize zoomedSize, const QRect& zoomed) const {
    if (zoomed.isEmpty() || part.isNull())
        return {};
    QImage out(zoomed.size(), part.format());
    if (out.isNull())
        return {};
    Axis x = axis(zoomed.left(), zoomed.width(), levelSize.width(), zoomedSize.width());
    Axis y = axis(zoomed.top(), zoomed.height(), levelSize.height(), zoomedSize.height());
    // Columns are made relative to `part` once here; rows are shifted where their scan line is
    // fetched.
    for (int& column : x.low)
        column -= partOrigin.x();
    for (int& column : x.high)
        column -= partOrigin.x();
    const int width = zoomed.width();
    // At 100 % and at a level's own size, runs of neighbouring pixels are copied whole.
    const bool consecutive = x.high == x.low && x.low.back() - x.low.front() == width - 1 &&
                             std::adjacent_find(x.low.begin(), x.low.end(), [](int a, int b) {
                                 return b != a + 1;
                             }) == x.low.end();
    // False above 100 % as well, where a row is a plain lookup of repeated pixels.
    const bool blended =
        std::any_of(x.weight.begin(), x.weight.end(), [](quint32 w) { return w != 0; });
    for (int row = 0; row < zoomed.height(); ++row) {
        // Pixels are handled as 32-bit units, so `part` must have a format of four bytes per
        // pixel.
        const auto* upper = reinterpret_cast<const quint32*>(
            part.constScanLine(y.low[size_t(row)] - partOrigin.y()));
        auto* target = reinterpret_cast<quint32*>(out.scanLine(row));
        const quint32 wy = y.weight[size_t(row)];
        if (consecutive && wy == 0) {
            std::memcpy(target, upper + x.low.front(), size_t(width) * 4);
            continue;
        }
        if (!blended && wy == 0) {
            for (int column = 0; column < width; ++column)
                target[column] = upper[x.low[size_t(column)]];
            continue;
        }
        const auto* lower = reinterpret_cast<const quint32*>(
            part.constScanLine(y.high[size_t(row)] - partOrigin.y()));
        // Blends along the row first, then between the two rows; with `wy` at 0 the lower row is
        // not read.
        for (int column = 0; column < width; ++column) {
            const int low = x.low[size_t(column)], high = x.high[size_t(column)];
            const quint32 wx = x.weight[size_t(column)];
            const quint32 top = BlendPixels(upper[low], upper[high], wx);
            target[column] =
                wy ? BlendPixels(top, BlendPixels(lower[low], lower[high], wx), wy) : top;
        }
    }
    return out;
}

QImage ZoomedRendering::RenderPyramid(const PicturePyramid& pyramid, double zoom,
                                      const QRect& zoomed) {
    if (pyramid.isNull())
        return {};
    // Asked for before the levels are counted below; the drawing goes by the count at that moment.
    if (zoom < 1.0)
        pyramid.wantReductions();
    const ZoomedRendering rendering(zoom, pyramid.levelCount());
    const QImage& level = pyramid.level(rendering.level());
    const QSize zoomedSize = ZoomedSize(pyramid.picture().size(), zoom);
    // A rectangle wholly outside the picture becomes empty here, and render answers it with a null
    // image.
    const QRect inside = zoomed & QRect(QPoint(0, 0), zoomedSize);
    return rendering.render(level, {0, 0}, level.size(), zoomedSize, inside);
}
