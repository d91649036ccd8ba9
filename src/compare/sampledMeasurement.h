#pragma once

#include "compare/differenceFigures.h"
#include "compare/differenceMeasurement.h"
#include "compare/levelsMatch.h"

#include <QImage>
#include <QRect>

#include <vector>

// The difference figures of a part of the pair within a budget of pixels, as the status line
// shows them while the view moves: the whole part when it fits the budget, otherwise blocks of
// 32 x 32 pixels spread evenly over it, each measured whole (its SSIM windows included), at
// full resolution. The figures of a sample estimate those of the whole part; the largest |Δ|
// of a sample is a lower bound of the whole part's.
class SampledMeasurement {
public:
    static constexpr int Block = 32;

    SampledMeasurement(QImage picture1, ResampledBand resample, int threshold,
                       const LevelsMatch& levels = {});

    struct Result {
        DifferenceFigures figures;
        // The share of the part's pixels that were measured: 1 when all were.
        double share{1.0};
    };
    // `part` of picture 1 (cut to it); nothing once `cancelled` is set.
    std::optional<Result> measure(const QRect& part, qint64 budget,
                                  const std::atomic<bool>* cancelled = nullptr) const;

    // The blocks measured of `part` within `budget`: `part` itself when it fits.
    static std::vector<QRect> Blocks(const QRect& part, qint64 budget);

private:
    QImage m_picture1;
    ResampledBand m_resample;
    int m_threshold;
    LevelsMatch m_levels;
};
