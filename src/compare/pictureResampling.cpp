#include "compare/pictureResampling.h"

#include "align/pairRegistration.h"
#include "compare/pixelBlend.h"
#include "picture/picturePyramid.h"

#include <algorithm>
#include <cmath>

namespace {

// Sample positions are rounded to 1/256 of a pixel: finer than the blend can tell, and a
// position a rounding error off a pixel centre (a registration derived from zoomed pane places)
// still reads that pixel exactly.
constexpr double Subpixels = 256.0;

// Behind this, the projection's w is taken as the horizon: nothing maps there.
constexpr double SmallestW = 1e-12;

template <bool Projective>
void WarpRows(const QImage& source, const QTransform& t, const QRect& area, QImage& target) {
    // Qt keeps the unused byte of RGB32 at 0xFF, but a decoder writing rows straight into the
    // picture need not: covered pixels of an opaque picture are made opaque here.
    const quint32 opaque = source.hasAlphaChannel() ? 0u : 0xFF000000u;
    const int width = source.width();
    const int height = source.height();
    const auto* pixels = reinterpret_cast<const quint32*>(source.constBits());
    const qsizetype stride = source.bytesPerLine() / 4;
    for (int row = 0; row < area.height(); ++row) {
        auto* out = reinterpret_cast<quint32*>(target.scanLine(row));
        const double x0 = area.left() + 0.5;
        const double y = area.top() + row + 0.5;
        const double u0 = t.m11() * x0 + t.m21() * y + t.m31();
        const double v0 = t.m12() * x0 + t.m22() * y + t.m32();
        const double w0 = Projective ? t.m13() * x0 + t.m23() * y + t.m33() : 1.0;
        for (int column = 0; column < area.width(); ++column) {
            double sx = u0 + column * t.m11();
            double sy = v0 + column * t.m12();
            if (Projective) {
                const double w = w0 + column * t.m13();
                if (!(w > SmallestW)) {
                    out[column] = 0;
                    continue;
                }
                sx /= w;
                sy /= w;
            }
            if (!(sx >= 0.0 && sx < width && sy >= 0.0 && sy < height)) {
                out[column] = 0;
                continue;
            }
            // Counted from pixel centres, in 1/256, shifted by a whole pixel: the value is
            // positive, so truncating it rounds it down (std::floor is a library call on the
            // processors the package is built for).
            const int gx = int((sx - 0.5) * Subpixels + 256.5);
            const int gy = int((sy - 0.5) * Subpixels + 256.5);
            const int ix = (gx >> 8) - 1;
            const int iy = (gy >> 8) - 1;
            const quint32 wx = quint32(gx & 255);
            const quint32 wy = quint32(gy & 255);
#ifdef __SSE2__
            if (ix >= 0 && ix + 1 < width && iy >= 0 && iy + 1 < height) {
                const quint32* upper = pixels + iy * stride;
                out[column] = BilinearNeighbours(upper, upper + stride, ix, wx, wy) | opaque;
                continue;
            }
#endif
            // At the edges the outermost pixels stand in for their missing neighbours.
            const quint32* upper = pixels + std::max(iy, 0) * stride;
            const quint32* lower = pixels + std::min(iy + 1, height - 1) * stride;
            out[column] =
                BilinearPixel(upper, lower, std::max(ix, 0), std::min(ix + 1, width - 1), wx, wy) |
                opaque;
        }
    }
}

QImage SourceFormatOf(const QImage& picture) {
    if (picture.format() == QImage::Format_RGB32 ||
        picture.format() == QImage::Format_ARGB32_Premultiplied)
        return picture;
    return picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
}

} // namespace

QImage WarpPicture(const QImage& source, const QTransform& targetToSource, const QRect& area) {
    if (area.isEmpty())
        return {};
    QImage target(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (target.isNull())
        return {};
    if (source.isNull()) {
        target.fill(0);
        return target;
    }
    const QImage pixels = SourceFormatOf(source);
    if (targetToSource.type() == QTransform::TxProject)
        WarpRows<true>(pixels, targetToSource, area, target);
    else
        WarpRows<false>(pixels, targetToSource, area, target);
    return target;
}

QImage ResampleIntoPictureOne(const QImage& picture2, const PairRegistration& registration,
                              const QRect& area) {
    QImage warped = WarpPicture(picture2, registration.oneToTwo(), area);
    if (warped.isNull())
        return warped;
    if (!picture2.hasAlphaChannel()) {
        // Opaque or all zero: the same bytes read as straight alpha.
        warped.reinterpretAsFormat(QImage::Format_ARGB32);
        return warped;
    }
    return warped.convertToFormat(QImage::Format_ARGB32);
}

QImage ResampleLevelIntoPictureOne(const PicturePyramid& picture2,
                                   const PairRegistration& registration, int level,
                                   const QRect& levelArea, int finer) {
    if (level > 0 && finer > 0 && !levelArea.isEmpty()) {
        // Each pixel the mean of the four of the level below that it covers, as the pyramid
        // itself makes its levels: the same rounding, so an identity stays exact.
        const QRect below(levelArea.topLeft() * 2, levelArea.size() * 2);
        return PicturePyramid::HalfSize(
            ResampleLevelIntoPictureOne(picture2, registration, level - 1, below, finer - 1));
    }
    const double size1 = std::ldexp(1.0, level);
    // Picture 2's pixels under one pixel of the level, where the area is.
    const QPointF centre = QRectF(levelArea).center() * size1;
    const double footprint = registration.localScale(centre) * size1;
    if (footprint >= 2.0)
        picture2.wantReductions();
    int level2 = 0;
    while (level2 + 1 < picture2.levelCount() &&
           std::ldexp(1.0, level2 + 1) <= footprint * (1.0 + 1e-9))
        ++level2;
    const double size2 = std::ldexp(1.0, level2);
    const QTransform levelToTwo = QTransform::fromScale(size1, size1) * registration.oneToTwo() *
                                  QTransform::fromScale(1.0 / size2, 1.0 / size2);
    return WarpPicture(picture2.level(level2), levelToTwo, levelArea);
}
