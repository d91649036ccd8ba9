#include "compare/pictureResampling.h"

#include "align/pairRegistration.h"
#include "compare/pixelBlend.h"
#include "compare/rowBands.h"
#include "picture/picturePyramid.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Sample positions run in fixed point, 2^32 to the pixel: exact for whole and half pixels, and
// a row of any width adds up to far less than the 1/256 of a pixel they are rounded to.
constexpr double FixedOne = 4294967296.0;
constexpr int SubpixelShift = 24; // 2^32 / 2^24 = 256 steps to the pixel

// Behind this, the projection's w is taken as the horizon: nothing maps there.
constexpr double SmallestW = 1e-12;

// Along a row, a projective map is followed exactly at four evenly spaced points of spans at most
// this long and along the cubic through them in between, so that the division is made a few
// times a span rather than once a pixel. Where the map bends more than a cubic follows (near the
// horizon), the spans are shorter, down to a pixel.
constexpr int ProjectiveSpan = 256;
// The most the cubic may stray from the map, in pixels of the source: half the 1/256 of a pixel
// positions are rounded to, so that a position is at most one step of 1/256 off.
constexpr double MostBend = 1.0 / 512;

struct Source {
    const quint32* pixels;
    qsizetype stride;
    int width;
    int height;
    // Qt keeps the unused byte of RGB32 at 0xFF, but a decoder writing rows straight into the
    // picture need not: covered pixels of an opaque picture are made opaque here.
    quint32 opaque;
    // From a pixel read for one row of the target to the pixel of the source's row that the
    // next row of the target reads first, in pixels: fetched ahead into the cache, because
    // the hardware only foresees rows read straight along, and a turned or slanted row reads
    // many short pieces of rows.
    qsizetype nextRow{0};
};

// Rounded to 1/256 of a pixel: a position a rounding error off a pixel centre (a registration
// derived from zoomed pane places) still reads that pixel exactly.
constexpr qint64 SubpixelRound = qint64(1) << (SubpixelShift - 1);

// The pixel at the fixed-point position (gx, gy), counted from pixel centres, which lies where
// the pixel and its right and lower neighbours are all in the source.
Q_ALWAYS_INLINE quint32 SampleInside(const Source& source, qint64 gx, qint64 gy) {
    const qint64 qx = (gx + SubpixelRound) >> SubpixelShift;
    const qint64 qy = (gy + SubpixelRound) >> SubpixelShift;
    const int ix = int(qx >> 8);
    const quint32* upper = source.pixels + qsizetype(qy >> 8) * source.stride;
    __builtin_prefetch(reinterpret_cast<const void*>(quintptr(upper + ix) + source.nextRow * 4));
    const quint32 wx = quint32(qx & 255);
    const quint32 wy = quint32(qy & 255);
#ifdef __SSE2__
    const quint32 blended = BilinearNeighbours(upper, upper + source.stride, ix, wx, wy);
#else
    const quint32 blended = BilinearPixel(upper, upper + source.stride, ix, ix + 1, wx, wy);
#endif
    return blended | source.opaque;
}

// One pixel at the fixed-point position (gx, gy), counted from pixel centres; 0 outside.
Q_ALWAYS_INLINE quint32 Sample(const Source& source, qint64 gx, qint64 gy) {
    // Covered while the position, counted from the pixel edges, lies inside the picture.
    constexpr qint64 Half = qint64(1) << 31;
    if (quint64(gx + Half) >= quint64(source.width) << 32 ||
        quint64(gy + Half) >= quint64(source.height) << 32)
        return 0;
    const qint64 qx = (gx + SubpixelRound) >> SubpixelShift;
    const qint64 qy = (gy + SubpixelRound) >> SubpixelShift;
    const int ix = int(qx >> 8);
    const int iy = int(qy >> 8);
    if (ix >= 0 && ix + 1 < source.width && iy >= 0 && iy + 1 < source.height)
        return SampleInside(source, gx, gy);
    // At the edges the outermost pixels stand in for their missing neighbours.
    const quint32* upper = source.pixels + std::max(iy, 0) * source.stride;
    const quint32* lower = source.pixels + std::min(iy + 1, source.height - 1) * source.stride;
    return BilinearPixel(upper, lower, std::max(ix, 0), std::min(ix + 1, source.width - 1),
                         quint32(qx & 255), quint32(qy & 255)) |
           source.opaque;
}

// Source positions of a run of pixels in fixed point: the first, its step to the next pixel, the
// change of that step from pixel to pixel and the change of that change (none along an affine
// map).
struct Walk {
    qint64 x;
    qint64 y;
    qint64 stepX;
    qint64 stepY;
    qint64 bendX{0};
    qint64 bendY{0};
    qint64 jerkX{0};
    qint64 jerkY{0};
};

// Where `steps` steps of the walk bring it, exactly as stepping one at a time would.
Walk Advanced(const Walk& walk, qint64 steps) {
    const qint64 pairs = steps * (steps - 1) / 2;
    const qint64 triples = pairs * (steps - 2) / 3;
    return {walk.x + steps * walk.stepX + pairs * walk.bendX + triples * walk.jerkX,
            walk.y + steps * walk.stepY + pairs * walk.bendY + triples * walk.jerkY,
            walk.stepX + steps * walk.bendX + pairs * walk.jerkX,
            walk.stepY + steps * walk.bendY + pairs * walk.jerkY,
            walk.bendX + steps * walk.jerkX,
            walk.bendY + steps * walk.jerkY,
            walk.jerkX,
            walk.jerkY};
}

// Each pixel of the run read by `read` at its position.
template <bool Bends, typename Read> void Follow(Walk walk, int count, quint32* out, Read read) {
    for (int i = 0; i < count; ++i) {
        out[i] = read(walk.x, walk.y);
        walk.x += walk.stepX;
        walk.y += walk.stepY;
        if constexpr (Bends) {
            walk.stepX += walk.bendX;
            walk.stepY += walk.bendY;
            walk.bendX += walk.jerkX;
            walk.bendY += walk.jerkY;
        }
    }
}

// One row of the target under the map: its pixel `column` reads the source at
// (ux + m11 column, uy + m12 column) / (uw + m13 column), counted from the source's edges.
struct MapRow {
    MapRow(const QTransform& map, const QRect& area, int row)
        : t(map) {
        const double left = area.left() + 0.5;
        const double y = area.top() + row + 0.5;
        ux = t.m11() * left + t.m21() * y + t.m31();
        uy = t.m12() * left + t.m22() * y + t.m32();
        uw = t.m13() * left + t.m23() * y + t.m33();
        // p = u / w with u and w linear along the row: p' = (u' w - u w') / w^2, where
        // u' w - u w' is the same all along the row, so the fourth derivative of p is
        // 24 (u' w - u w') w'^3 / w^5.
        bend =
            std::max(std::abs(ux * t.m13() - t.m11() * uw), std::abs(uy * t.m13() - t.m12() * uw)) *
            std::abs(t.m13() * t.m13() * t.m13());
    }
    double w(double column) const { return uw + t.m13() * column; }
    QPointF at(double column) const {
        const double wx = w(column);
        if (!(wx > SmallestW))
            return {qQNaN(), qQNaN()};
        return QPointF(ux + t.m11() * column, uy + t.m12() * column) / wx;
    }

    const QTransform& t;
    double ux;
    double uy;
    double uw;
    double bend;
};

// The columns of a target row that may read the source at all (the others stay empty) and,
// among them, those whose pixels and their right and lower neighbours are all in the source, read
// without looking out for its edges: most of a view.
struct RowReach {
    int coveredFirst{0};
    int coveredEnd{0};
    int insideFirst{0};
    int insideEnd{0};
};

// Along a row, a coordinate of the map is (a + b column) / (aw + bw column) with the denominator
// positive, so the columns where it lies between two bounds are found from two linear
// inequalities, and where both coordinates do, the columns read, from four.
RowReach ReachOf(const MapRow& row, int width, const Source& source) {
    const double ax = row.ux, bx = row.t.m11();
    const double ay = row.uy, by = row.t.m12();
    const double aw = row.uw, bw = row.t.m13();
    for (double coefficient : {ax, bx, ay, by, aw, bw})
        if (!std::isfinite(coefficient))
            return {};
    // Positions are rounded and followed along cubics to far less than this, in pixels.
    constexpr double Spare = 1.0 / 16;
    auto columnsBetween = [&](double margin) -> std::pair<int, int> {
        double from = 0.0;
        double to = width - 1.0;
        // Where c0 + c1 column >= 0.
        auto narrow = [&](double c0, double c1) {
            if (c1 > 0.0)
                from = std::max(from, -c0 / c1);
            else if (c1 < 0.0)
                to = std::min(to, -c0 / c1);
            else if (!(c0 >= 0.0))
                to = -1.0;
        };
        narrow(aw - SmallestW, bw);
        // Edge coordinates: the source runs from 0 to its size.
        auto between = [&](double a, double b, double least, double most) {
            narrow(a - least * aw, b - least * bw);
            narrow(most * aw - a, most * bw - b);
        };
        between(ax, bx, margin, source.width - margin);
        between(ay, by, margin, source.height - margin);
        if (!(from <= to))
            return {0, 0};
        return {int(std::ceil(from)), int(std::floor(to)) + 1};
    };
    const auto [coveredFirst, coveredEnd] = columnsBetween(-Spare);
    // A pixel's right and lower neighbours are read too: its centre at least half a pixel in.
    auto [insideFirst, insideEnd] = columnsBetween(0.5 + Spare);
    insideFirst = std::clamp(insideFirst, coveredFirst, coveredEnd);
    insideEnd = std::clamp(insideEnd, insideFirst, coveredEnd);
    return {coveredFirst, coveredEnd, insideFirst, insideEnd};
}

// Whether SampleInside may read at the walk's position.
inline bool ReadsInside(const Source& source, const Walk& walk) {
    const qint64 rounding = qint64(1) << SubpixelShift;
    const qint64 lastX = qint64(source.width - 1) * qint64(FixedOne) - rounding;
    const qint64 lastY = qint64(source.height - 1) * qint64(FixedOne) - rounding;
    return walk.x >= 0 && walk.x < lastX && walk.y >= 0 && walk.y < lastY;
}

// Pixels `first` to `first + count - 1` of a row, the walk at the first of them.
template <bool Bends>
void FollowRow(const Source& source, const RowReach& reach, Walk walk, int first, int count,
               quint32* out) {
    const int end = first + count;
    int insideFirst = std::clamp(reach.insideFirst, first, end);
    int insideEnd = std::clamp(reach.insideEnd, insideFirst, end);
    auto atEdges = [&](qint64 gx, qint64 gy) {
        return Sample(source, gx, gy);
    };
    Follow<Bends>(walk, insideFirst - first, out + first, atEdges);
    walk = Advanced(walk, insideFirst - first);
    // The columns come from the map, the positions from the walk: they must agree at the ends
    // before the edges go unchecked in between.
    if (insideEnd > insideFirst &&
        !(ReadsInside(source, walk) &&
          ReadsInside(source, Advanced(walk, insideEnd - insideFirst - 1))))
        insideEnd = insideFirst;
    {
        // A copy, which the stores to `out` cannot be taken to change: kept in registers.
        const Source inside = source;
        Follow<Bends>(walk, insideEnd - insideFirst, out + insideFirst,
                      [&](qint64 gx, qint64 gy) { return SampleInside(inside, gx, gy); });
    }
    walk = Advanced(walk, insideEnd - insideFirst);
    Follow<Bends>(walk, end - insideEnd, out + insideEnd, atEdges);
}

// A position in fixed point, counted from pixel centres; far outside when not finite.
inline qint64 Fixed(double edgeCoordinate) {
    const double value = (edgeCoordinate - 0.5) * FixedOne;
    // Far outside any picture, and far enough from the ends of qint64 that a row of steps
    // added to it cannot overflow.
    constexpr double Far = 1.0e18;
    return std::isfinite(value) ? qint64(std::clamp(value, -Far, Far)) : qint64(Far);
}

// A step of a few pixels, in fixed point, rounded half away from zero as llround would, without
// its call.
inline qint64 FixedStep(double pixels) {
    const double value = pixels * FixedOne;
    return qint64(value < 0.0 ? value - 0.5 : value + 0.5);
}

// A row's source positions p(t) = from + b t + c t^2 + d t^3 at its pixels t = 0, 1, ...
// count - 1 from `first` on, followed by third differences in fixed point.
void CubicRun(const Source& source, const RowReach& reach, QPointF from, QPointF b, QPointF c,
              QPointF d, int first, int count, quint32* out) {
    const QPointF step = b + c + d;
    const QPointF bend = 2.0 * c + 6.0 * d;
    const QPointF jerk = 6.0 * d;
    const Walk walk{Fixed(from.x()),     Fixed(from.y()),     FixedStep(step.x()),
                    FixedStep(step.y()), FixedStep(bend.x()), FixedStep(bend.y()),
                    FixedStep(jerk.x()), FixedStep(jerk.y())};
    FollowRow<true>(source, reach, walk, first, count, out);
}

// Pixels `first` to `first + count - 1` of a row under a projective map, all of them covered
// columns of the row, whose source positions at the two ends are given: along the cubic through
// the ends and two points between where it cannot stray from the map by more than allowed, else
// in halves, down to single pixels.
void ProjectiveRun(const Source& source, const MapRow& row, const RowReach& reach, int first,
                   int count, QPointF from, QPointF to, quint32* out) {
    auto one = [&](QPointF p) {
        return std::isfinite(p.x()) && std::isfinite(p.y())
                   ? Sample(source, Fixed(p.x()), Fixed(p.y()))
                   : 0u;
    };
    if (count <= 2) {
        out[first] = one(from);
        if (count == 2)
            out[first + 1] = one(to);
        return;
    }
    if (!std::isfinite(from.x()) || !std::isfinite(to.x())) {
        // At the horizon: each pixel on its own.
        for (int column = first; column < first + count; ++column)
            out[column] = one(row.at(column));
        return;
    }
    const double h = (count - 1) / 3.0;
    // A cubic through four points evenly spaced strays from p by at most max|p''''| / 24 times
    // the largest |t (t - h) (t - 2h) (t - 3h)|, h^4; w is positive all along, least at an end.
    const double least = std::min(row.w(first), row.w(first + count - 1));
    const double stray = row.bend * (h * h) * (h * h) / (least * least * least * least * least);
    if (stray <= MostBend) {
        // Newton's forward differences at the spacing h, turned into powers of t. Covered columns
        // read within the source, so the positions and their steps are a few pixels at most.
        const QPointF p1 = row.at(first + h);
        const QPointF p2 = row.at(first + 2.0 * h);
        const QPointF d1 = p1 - from;
        const QPointF d2 = p2 - 2.0 * p1 + from;
        const QPointF d3 = to - 3.0 * p2 + 3.0 * p1 - from;
        const QPointF d = d3 / (6.0 * h * h * h);
        const QPointF c = (d2 - d3) / (2.0 * h * h);
        const QPointF b = (d1 - d2 / 2.0 + d3 / 3.0) / h;
        CubicRun(source, reach, from, b, c, d, first, count, out);
        return;
    }
    const int split = count / 2;
    ProjectiveRun(source, row, reach, first, split, from, row.at(first + split - 1), out);
    ProjectiveRun(source, row, reach, first + split, count - split, row.at(first + split), to, out);
}

// Where the next row of the target reads, from where `row` reads, at the middle of the row: the
// source's row below the pair a pixel is blended from, or above it when the map runs upwards.
qsizetype NextRowOffset(const QTransform& t, const QRect& area, int row, qsizetype stride) {
    const double x = area.left() + area.width() / 2.0;
    const double y = area.top() + row + 0.5;
    const QPointF step = t.map(QPointF(x, y + 1.0)) - t.map(QPointF(x, y));
    if (!std::isfinite(step.x()) || !std::isfinite(step.y()) || std::abs(step.x()) > 64.0 ||
        std::abs(step.y()) > 64.0)
        return 0;
    const qsizetype rows =
        step.y() >= 0.0 ? qsizetype(std::lround(step.y())) + 1 : qsizetype(std::lround(step.y()));
    return rows * stride + qsizetype(std::lround(step.x()));
}

// Rows `firstRow` to `endRow` - 1 of the target, whose pixels start at `bits`.
void WarpRows(const Source& whole, const QTransform& t, const QRect& area, int firstRow, int endRow,
              uchar* bits, qsizetype bytesPerLine) {
    const bool projective = t.type() == QTransform::TxProject;
    const int width = area.width();
    Source source = whole;
    for (int row = firstRow; row < endRow; ++row) {
        source.nextRow = NextRowOffset(t, area, row, source.stride);
        auto* out = reinterpret_cast<quint32*>(bits + row * bytesPerLine);
        const MapRow map(t, area, row);
        const RowReach reach = ReachOf(map, width, source);
        std::fill(out, out + reach.coveredFirst, 0u);
        std::fill(out + reach.coveredEnd, out + width, 0u);
        if (!projective && std::abs(t.m11()) < 1e4 && std::abs(t.m12()) < 1e4) {
            // Exact steps: the increments of an affine map are its matrix entries.
            const QPointF start = map.at(reach.coveredFirst);
            const Walk walk{Fixed(start.x()), Fixed(start.y()),
                            qint64(std::llround(t.m11() * FixedOne)),
                            qint64(std::llround(t.m12() * FixedOne))};
            FollowRow<false>(source, reach, walk, reach.coveredFirst,
                             reach.coveredEnd - reach.coveredFirst, out);
            continue;
        }
        for (int first = reach.coveredFirst; first < reach.coveredEnd; first += ProjectiveSpan) {
            const int count = std::min(ProjectiveSpan, reach.coveredEnd - first);
            ProjectiveRun(source, map, reach, first, count, map.at(first),
                          map.at(first + count - 1), out);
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

QImage WarpPicture(const QImage& source, const QTransform& targetToSource, const QRect& area,
                   WarpThreads threads) {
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
    const Source from{reinterpret_cast<const quint32*>(pixels.constBits()),
                      pixels.bytesPerLine() / 4, pixels.width(), pixels.height(),
                      pixels.hasAlphaChannel() ? 0u : 0xFF000000u};
    uchar* const bits = target.bits();
    const qsizetype bytesPerLine = target.bytesPerLine();
    if (threads == WarpThreads::One) {
        WarpRows(from, targetToSource, area, 0, area.height(), bits, bytesPerLine);
    } else {
        InRowBands(area.height(), area.width(), [&](int firstRow, int endRow) {
            WarpRows(from, targetToSource, area, firstRow, endRow, bits, bytesPerLine);
        });
    }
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
    return WarpPicture(picture2.level(level2), levelToTwo, levelArea, WarpThreads::EveryCore);
}
