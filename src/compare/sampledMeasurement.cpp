/*
 * Estimates the difference figures of a part of the picture from as many small blocks as a pixel
 * budget pays for. The part is first cut to picture 1, then Blocks lays out the grid, and measure
 * adds up the figures block by block and reports which share of the pixels they cover.
 */
#include "compare/sampledMeasurement.h"

#include <algorithm>
#include <cmath>

SampledMeasurement::SampledMeasurement(QImage picture1, ResampledBand resample, int threshold,
                                       const LevelsMatch& levels)
    : m_picture1(std::move(picture1))
    , m_resample(std::move(resample))
    , m_threshold(std::max(0, threshold))
    , m_levels(levels) {}

std::vector<QRect> SampledMeasurement::Blocks(const QRect& part, qint64 budget) {
    if (part.isEmpty())
        return {};
    // Even a budget below one block's 1024 pixels yields one block, so a small budget can be
    // exceeded.
    const qint64 pixels = qint64(part.width()) * part.height();
    if (pixels <= budget)
        return {part};
    // A grid of cells in the part's proportions, one block in the middle of each.
    const double blocks = std::max(1.0, double(budget) / (Block * Block));
    // A part of 640 x 320 with a budget of 8192 pixels gets 8 blocks: sqrt(8 * 640 / 320) = 4
    // columns and 8 / 4 = 2 rows, the first block at (64, 64).
    const int columns =
        std::clamp(int(std::lround(std::sqrt(blocks * part.width() / part.height()))), 1,
                   std::max(1, part.width() / Block));
    const int rows = std::clamp(int(blocks / columns), 1, std::max(1, part.height() / Block));
    std::vector<QRect> chosen;
    chosen.reserve(std::size_t(columns) * std::size_t(rows));
    for (int row = 0; row < rows; ++row) {
        const int top =
            part.top() + int((qint64(2 * row + 1) * part.height()) / (2 * rows)) - Block / 2;
        for (int column = 0; column < columns; ++column) {
            const int left = part.left() +
                             int((qint64(2 * column + 1) * part.width()) / (2 * columns)) -
                             Block / 2;
            // The cut matters for a part narrower or lower than a block, which still gets one
            // column or row.
            chosen.push_back(QRect(left, top, Block, Block) & part);
        }
    }
    return chosen;
}

std::optional<SampledMeasurement::Result>
SampledMeasurement::measure(const QRect& part, qint64 budget,
                            const std::atomic<bool>* cancelled) const {
    const QRect inside = part & m_picture1.rect();
    Result result;
    result.figures.threshold = m_threshold;
    const std::vector<QRect> blocks = Blocks(inside, budget);
    qint64 measured = 0;
    for (const QRect& block : blocks) {
        const DifferenceMeasurement measurement(m_picture1, m_resample, block, m_threshold,
                                                m_levels);
        const auto figures = measurement.measureStripe(block, cancelled);
        // One block without figures drops the sums so far.
        if (!figures)
            return std::nullopt;
        result.figures.add(*figures);
        measured += qint64(block.width()) * block.height();
    }
    const qint64 all = qint64(inside.width()) * inside.height();
    result.share = inside.isEmpty() ? 1.0 : double(measured) / double(all);
    return result;
}
