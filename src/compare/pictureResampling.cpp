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
// An affine row is read in pieces this long, so that only those at an edge of the source need to
// look out for it.
constexpr int AffineSpan = 256;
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

// The coordinate x + i s + C(i, 2) b + C(i, 3) j that a walk reaches after i steps.
inline double WalkedTo(double x, double s, double b, double j, double i) {
    return x + i * s + i * (i - 1.0) / 2.0 * (b + (i - 2.0) / 3.0 * j);
}

// The least and the most of the coordinate over i = 0 .. count - 1: at an end or where its
// derivative s + (i - 1/2) b + (i^2 / 2 - i + 1/3) j is naught.
std::pair<double, double> Extent(double x, double s, double b, double j, int count) {
    const double last = count - 1.0;
    double least = std::min(x, WalkedTo(x, s, b, j, last));
    double most = std::max(x, WalkedTo(x, s, b, j, last));
    auto take = [&](double i) {
        if (i > 0.0 && i < last) {
            const double at = WalkedTo(x, s, b, j, i);
            least = std::min(least, at);
            most = std::max(most, at);
        }
    };
    if (j != 0.0) {
        // (j / 2) i^2 + (b - j) i + (s - b / 2 + j / 3) = 0
        const double qa = j / 2.0, qb = b - j, qc = s - b / 2.0 + j / 3.0;
        const double discriminant = qb * qb - 4.0 * qa * qc;
        if (discriminant >= 0.0) {
            const double root = std::sqrt(discriminant);
            take((-qb - root) / (2.0 * qa));
            take((-qb + root) / (2.0 * qa));
        }
    } else if (b != 0.0) {
        take(0.5 - s / b);
    }
    return {least, most};
}

enum class Placement { Inside, Outside, Across };

// Whether every pixel of the run reads the source where SampleInside may, or none of them
// reads it at all, with a sixteenth of a pixel to spare for the rounding of the doubles here.
Placement PlacementOf(const Source& source, const Walk& walk, int count) {
    constexpr double Spare = FixedOne / 16;
    const auto [leastX, mostX] =
        Extent(double(walk.x), double(walk.stepX), double(walk.bendX), double(walk.jerkX), count);
    const auto [leastY, mostY] =
        Extent(double(walk.y), double(walk.stepY), double(walk.bendY), double(walk.jerkY), count);
    if (leastX >= Spare && mostX <= (source.width - 1) * FixedOne - Spare && leastY >= Spare &&
        mostY <= (source.height - 1) * FixedOne - Spare)
        return Placement::Inside;
    // Counted from pixel centres, the source runs from -1/2 to its size - 1/2.
    const double before = -FixedOne / 2 - Spare;
    if (mostX < before || mostY < before || leastX > (source.width - 0.5) * FixedOne + Spare ||
        leastY > (source.height - 0.5) * FixedOne + Spare)
        return Placement::Outside;
    return Placement::Across;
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

// A run that crosses an edge of the source is cut down to pieces this long: only those look out
// for the edge at every pixel.
constexpr int SmallestPieceAcross = 16;

// The pixels of a run: most of a view lies well inside the source and is read without looking
// out for its edges.
template <bool Bends>
void WalkRun(const Source& source, const Walk& walk, int count, quint32* out) {
    switch (PlacementOf(source, walk, count)) {
    case Placement::Inside: {
        // A copy, which the stores to `out` cannot be taken to change: kept in registers.
        const Source inside = source;
        Follow<Bends>(walk, count, out,
                      [&](qint64 gx, qint64 gy) { return SampleInside(inside, gx, gy); });
        return;
    }
    case Placement::Outside:
        std::fill(out, out + count, 0u);
        return;
    case Placement::Across:
        break;
    }
    if (count <= SmallestPieceAcross) {
        Follow<Bends>(walk, count, out,
                      [&](qint64 gx, qint64 gy) { return Sample(source, gx, gy); });
        return;
    }
    // The second half goes on where the steps of the first would have brought it, exactly.
    const qint64 half = count / 2;
    const qint64 pairs = half * (half - 1) / 2;
    const qint64 triples = pairs * (half - 2) / 3;
    const Walk second{walk.x + half * walk.stepX + pairs * walk.bendX + triples * walk.jerkX,
                      walk.y + half * walk.stepY + pairs * walk.bendY + triples * walk.jerkY,
                      walk.stepX + half * walk.bendX + pairs * walk.jerkX,
                      walk.stepY + half * walk.bendY + pairs * walk.jerkY,
                      walk.bendX + half * walk.jerkX,
                      walk.bendY + half * walk.jerkY,
                      walk.jerkX,
                      walk.jerkY};
    WalkRun<Bends>(source, walk, int(half), out);
    WalkRun<Bends>(source, second, count - int(half), out + half);
}

// A position in fixed point, counted from pixel centres; far outside when not finite.
inline qint64 Fixed(double edgeCoordinate) {
    const double value = (edgeCoordinate - 0.5) * FixedOne;
    // Far outside any picture, and far enough from the ends of qint64 that a row of steps
    // added to it cannot overflow.
    constexpr double Far = 1.0e18;
    return std::isfinite(value) ? qint64(std::clamp(value, -Far, Far)) : qint64(Far);
}

// A step of a few FarOut pixels at most, in fixed point, rounded half away from zero as llround
// would, without its call.
inline qint64 FixedStep(double pixels) {
    const double value = pixels * FixedOne;
    return qint64(value < 0.0 ? value - 0.5 : value + 0.5);
}

// Positions further out than this, in pixels, are far outside any picture; within it the
// fixed-point steps of a span cannot overflow.
constexpr double FarOut = 1.0e6;

// A row's source positions p(t) = from + b t + c t^2 + d t^3 at its pixels t = 0, 1, ...
// count - 1, followed by third differences in fixed point.
void CubicRun(const Source& source, QPointF from, QPointF b, QPointF c, QPointF d, int count,
              quint32* out) {
    const QPointF step = b + c + d;
    const QPointF bend = 2.0 * c + 6.0 * d;
    const QPointF jerk = 6.0 * d;
    const Walk walk{Fixed(from.x()),     Fixed(from.y()),     FixedStep(step.x()),
                    FixedStep(step.y()), FixedStep(bend.x()), FixedStep(bend.y()),
                    FixedStep(jerk.x()), FixedStep(jerk.y())};
    WalkRun<true>(source, walk, count, out);
}

inline bool Near(QPointF p) {
    return std::abs(p.x()) < FarOut && std::abs(p.y()) < FarOut;
}

// One row of the target under a projective map: p(x) = u(x) / w(x), u and w linear in x.
struct ProjectiveRow {
    ProjectiveRow(const QTransform& map, const QRect& area, int row)
        : t(map)
        , left(area.left() + 0.5)
        , y(area.top() + row + 0.5) {
        // p = u / w with u and w linear along the row: p' = (u' w - u w') / w^2, where
        // u' w - u w' is the same all along the row, so the fourth derivative of p is
        // 24 (u' w - u w') w'^3 / w^5.
        const double w0 = w(0);
        const double ux = t.m11() * left + t.m21() * y + t.m31();
        const double uy = t.m12() * left + t.m22() * y + t.m32();
        bend =
            std::max(std::abs(ux * t.m13() - t.m11() * w0), std::abs(uy * t.m13() - t.m12() * w0)) *
            std::abs(t.m13() * t.m13() * t.m13());
    }
    double w(double column) const { return t.m13() * (left + column) + t.m23() * y + t.m33(); }
    QPointF at(double column) const {
        const double x = left + column;
        const double wx = w(column);
        if (!(wx > SmallestW))
            return {qQNaN(), qQNaN()};
        return QPointF(t.m11() * x + t.m21() * y + t.m31(), t.m12() * x + t.m22() * y + t.m32()) /
               wx;
    }

    const QTransform& t;
    double left;
    double y;
    double bend{0.0};
};

// Pixels `first` to `first + count - 1` of a row under a projective map, whose source positions
// at the two ends are given: along the cubic through the ends and two points between where it
// cannot stray from the map by more than allowed, else in halves, down to single pixels.
void ProjectiveRun(const Source& source, const ProjectiveRow& row, int first, int count,
                   QPointF from, QPointF to, quint32* out) {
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
        // Across the horizon: each pixel on its own.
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
        const QPointF p1 = row.at(first + h);
        const QPointF p2 = row.at(first + 2.0 * h);
        if (Near(from) && Near(to) && Near(p1) && Near(p2)) {
            // Newton's forward differences at the spacing h, turned into powers of t.
            const QPointF d1 = p1 - from;
            const QPointF d2 = p2 - 2.0 * p1 + from;
            const QPointF d3 = to - 3.0 * p2 + 3.0 * p1 - from;
            const QPointF d = d3 / (6.0 * h * h * h);
            const QPointF c = (d2 - d3) / (2.0 * h * h);
            const QPointF b = (d1 - d2 / 2.0 + d3 / 3.0) / h;
            CubicRun(source, from, b, c, d, count, out + first);
            return;
        }
    }
    const int split = count / 2;
    ProjectiveRun(source, row, first, split, from, row.at(first + split - 1), out);
    ProjectiveRun(source, row, first + split, count - split, row.at(first + split), to, out);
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
        const double y = area.top() + row + 0.5;
        auto at = [&](double column) {
            const double x = area.left() + column + 0.5;
            return QPointF(t.m11() * x + t.m21() * y + t.m31(),
                           t.m12() * x + t.m22() * y + t.m32());
        };
        if (!projective) {
            // Exact steps: the increments of an affine map are its matrix entries.
            const qint64 gx0 = Fixed(at(0).x()), gy0 = Fixed(at(0).y());
            const qint64 dx = qint64(std::llround(t.m11() * FixedOne));
            const qint64 dy = qint64(std::llround(t.m12() * FixedOne));
            const bool exactSteps = std::abs(t.m11()) < 1e4 && std::abs(t.m12()) < 1e4;
            if (exactSteps) {
                Walk walk{gx0, gy0, dx, dy};
                for (int first = 0; first < width; first += AffineSpan) {
                    const int count = std::min(AffineSpan, width - first);
                    WalkRun<false>(source, walk, count, out + first);
                    walk.x += dx * count;
                    walk.y += dy * count;
                }
                continue;
            }
        }
        const ProjectiveRow map(t, area, row);
        for (int first = 0; first < width; first += ProjectiveSpan) {
            const int count = std::min(ProjectiveSpan, width - first);
            ProjectiveRun(source, map, first, count, map.at(first), map.at(first + count - 1), out);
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
