#pragma once

#include "compare/differenceFigures.h"
#include "compare/levelsMatch.h"

#include <QImage>
#include <QRect>
#include <QTransform>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

// Picture 2's pixels resampled into picture 1's for a rectangle of picture 1: an image of the
// rectangle's size, Format_ARGB32, alpha 255 where picture 2 covers a pixel and 0 where it
// does not. Called from several threads at once, on different rectangles.
using ResampledBand = std::function<QImage(const QRect& ofPicture1)>;

// The pixels of picture 1 (`one` large) that picture 2 (`two` large) may cover through
// `oneToTwo`: the bounds of picture 2's outline mapped back, or the whole of picture 1 when
// part of that outline lies beyond the horizon of a perspective. Empty when they miss.
QRect OverlapInPictureOne(QSize one, QSize two, const QTransform& oneToTwo);

// Measures the difference of picture 1 and picture 2 over a rectangle of picture 1, band by
// band, so that no copy of the whole area is ever made. The rectangle is cut into stripes that
// can be measured on separate threads; their figures add up to the area's.
class DifferenceMeasurement {
public:
    // Rows per resampled band.
    static constexpr int BandRows = 32;

    DifferenceMeasurement(QImage picture1, ResampledBand resample, const QRect& area, int threshold,
                          const LevelsMatch& levels = {});

    const QRect& area() const { return m_area; }
    int threshold() const { return m_threshold; }
    // The area cut into `count` stripes of whole rows, top to bottom (fewer when it is low).
    std::vector<QRect> stripes(int count) const;
    // The figures of one stripe; nothing once `cancelled` is set (asked between bands).
    std::optional<DifferenceFigures>
    measureStripe(const QRect& stripe, const std::atomic<bool>* cancelled = nullptr) const;
    // The whole area, its stripes on the global thread pool, waiting for them.
    std::optional<DifferenceFigures> measure(const std::atomic<bool>* cancelled = nullptr) const;

private:
    QImage m_picture1;
    ResampledBand m_resample;
    QRect m_area;
    int m_threshold;
    LevelsMatch m_levels;
};
