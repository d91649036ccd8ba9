/*
 * Measures how picture 1 differs from picture 2 resampled into its grid, over an area cut into
 * stripes of rows. measure() runs measureStripe() on the stripes concurrently and adds up their
 * figures; each stripe has its own accumulator and asks the resampling callback for one band at a
 * time. The callback is shared by the stripes, so it must bear being called from several threads
 * at once. One stripe that is cancelled or gets no usable band leaves the whole measurement
 * without a result.
 */
#include "compare/differenceMeasurement.h"

#include "compare/differenceAccumulator.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>

namespace {

// A null flag means the work cannot be cancelled. Relaxed order is enough, as the flag guards no
// other data.
bool Stopped(const std::atomic<bool>* cancelled) {
    return cancelled && cancelled->load(std::memory_order_relaxed);
}

bool HasRgbRows(const QImage& picture) {
    const QImage::Format f = picture.format();
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
           f == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

// Maps picture 2's corners back into picture 1 and takes their bounding box. Where no finite box
// can be found it returns all of picture 1: too large costs only time, since uncovered pixels are
// left out by their alpha.
QRect OverlapInPictureOne(QSize one, QSize two, const QTransform& oneToTwo) {
    const QRect whole(QPoint(0, 0), one);
    if (two.isEmpty() || one.isEmpty())
        return {};
    bool invertible = false;
    const QTransform twoToOne = oneToTwo.inverted(&invertible);
    if (!invertible)
        return whole;
    double left = 0, top = 0, right = 0, bottom = 0, firstW = 0;
    const QPointF corners[] = {{0, 0},
                               {double(two.width()), 0},
                               {0, double(two.height())},
                               {double(two.width()), double(two.height())}};
    for (std::size_t i = 0; i < 4; ++i) {
        const QPointF c = corners[i];
        const double w = twoToOne.m13() * c.x() + twoToOne.m23() * c.y() + twoToOne.m33();
        // Corners on both sides of the horizon (or on it): the outline reaches infinitely far
        // in picture 1. A homography and its negative are the same map, so only a change of
        // sign tells.
        if (i == 0)
            firstW = w;
        // Negated so that NaN is caught along with zero and a change of sign.
        if (!(w * firstW > 0))
            return whole;
        const QPointF p = twoToOne.map(c);
        left = i ? std::min(left, p.x()) : p.x();
        right = i ? std::max(right, p.x()) : p.x();
        top = i ? std::min(top, p.y()) : p.y();
        bottom = i ? std::max(bottom, p.y()) : p.y();
    }
    // Whole pixels that the bounds touch, with a pixel more for the rounding of the map.
    const QRect bounds(QPoint(int(std::floor(left)) - 1, int(std::floor(top)) - 1),
                       QPoint(int(std::ceil(right)), int(std::ceil(bottom))));
    // Both corners count as inside the rectangle: an outline from 10.2 to 20.5 gives columns 9 to
    // 21.
    return bounds & whole;
}

DifferenceMeasurement::DifferenceMeasurement(QImage picture1, ResampledBand resample,
                                             const QRect& area, int threshold,
                                             const LevelsMatch& levels)
    : m_picture1(std::move(picture1))
    , m_resample(std::move(resample))
    , m_area(area & m_picture1.rect())
    , m_threshold(std::max(0, threshold))
    , m_levels(levels) {}

std::vector<QRect> DifferenceMeasurement::stripes(int count) const {
    std::vector<QRect> stripes;
    if (m_area.isEmpty())
        return stripes;
    // No more stripes than rows, so that none is empty.
    count = std::clamp(count, 1, m_area.height());
    for (int i = 0; i < count; ++i) {
        // Each stripe ends where the next begins, so rows are neither lost nor taken twice: 10
        // rows in 4 stripes start at 0, 2, 5 and 7. The product is 64-bit because height times
        // count could overflow an int.
        const int top = m_area.top() + int(qint64(m_area.height()) * i / count);
        const int bottom = m_area.top() + int(qint64(m_area.height()) * (i + 1) / count);
        stripes.emplace_back(m_area.left(), top, m_area.width(), bottom - top);
    }
    return stripes;
}

std::optional<DifferenceFigures>
DifferenceMeasurement::measureStripe(const QRect& stripe,
                                     const std::atomic<bool>* cancelled) const {
    const QRect rows = stripe & m_area;
    DifferenceAccumulator accumulator(rows.width(), m_threshold);
    if (rows.isEmpty())
        return accumulator.figures();
    // The SSIM windows whose bottom rows are in this stripe reach into the rows above it.
    const int first = std::max(m_area.top(), rows.top() - (DifferenceAccumulator::Window - 1));
    const bool direct = HasRgbRows(m_picture1);
    // A stripe starting at row 100 begins at 93, with rows 93 to 99 as context. Each window counts
    // in the stripe that holds its bottom row, so windows across a border are counted once.
    for (int top = first; top <= rows.bottom(); top += BandRows) {
        if (Stopped(cancelled))
            return std::nullopt;
        const QRect band(rows.left(), top, rows.width(),
                         std::min(BandRows, rows.bottom() + 1 - top));
        QImage two = m_resample(band);
        if (two.size() != band.size())
            return std::nullopt;
        // The accumulator takes colours as they stand and tests alpha for 255, so premultiplied or
        // other formats are converted first.
        if (two.format() != QImage::Format_ARGB32)
            two.convertTo(QImage::Format_ARGB32);
        const QImage one =
            direct ? QImage() : m_picture1.copy(band).convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < band.height(); ++y) {
            // Read directly, picture 1 is addressed in its own coordinates; the converted copy
            // starts at the band's corner.
            const auto* rowOne =
                direct ? reinterpret_cast<const QRgb*>(m_picture1.constScanLine(band.top() + y)) +
                             band.left()
                       : reinterpret_cast<const QRgb*>(one.constScanLine(y));
            auto* rowTwo = reinterpret_cast<QRgb*>(two.scanLine(y));
            // Levels are matched in place before measuring, in context rows too, so that a window
            // sees the same values in either stripe.
            m_levels.apply(rowTwo, band.width());
            if (band.top() + y < rows.top())
                accumulator.addContextRow(rowOne, rowTwo);
            else
                accumulator.addRow(rowOne, rowTwo);
        }
    }
    return accumulator.figures();
}

std::optional<DifferenceFigures>
DifferenceMeasurement::measure(const std::atomic<bool>* cancelled) const {
    // More stripes than threads, so that a thread that finishes early takes another.
    const std::vector<QRect> parts =
        stripes(4 * std::max(1, QThreadPool::globalInstance()->maxThreadCount()));
    // Blocks until all stripes are done. Results keep the order of the stripes, whichever finishes
    // first, so the floating-point SSIM sums are added in a fixed order.
    const auto figures =
        QtConcurrent::blockingMapped<std::vector<std::optional<DifferenceFigures>>>(
            parts,
            [this, cancelled](const QRect& stripe) { return measureStripe(stripe, cancelled); });
    DifferenceFigures total;
    // add() does not carry the threshold over. With an empty area there are no stripes, and the
    // total stays empty rather than missing.
    total.threshold = m_threshold;
    for (const auto& part : figures) {
        if (!part)
            return std::nullopt;
        total.add(*part);
    }
    return total;
}
