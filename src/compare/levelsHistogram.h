#pragma once

#include "compare/levelsMatch.h"

#include <QRgb>
#include <QtGlobal>

#include <cstdint>
#include <vector>

// How picture 2's levels go with picture 1's over the pixels both cover: for each channel, how
// often level v of picture 2 lies on level u of picture 1. Gathered row by row (bands on
// several threads add up), then fitted by LevelsMatch from it without going over the pixels
// again.
class LevelsHistogram {
public:
    LevelsHistogram();

    // Picture 1's row and picture 2's resampled into it; pixels whose alpha in `two` is not
    // 255 are not covered and left out. `step` takes every step-th pixel only.
    void addRow(const QRgb* one, const QRgb* two, int width, int step = 1);
    void add(const LevelsHistogram& other);
    qint64 pixels() const { return m_pixels; }

    // Per channel, the gain and offset that bring picture 2's levels to picture 1's, by least
    // squares, refitted without the levels that do not follow the line (the parts of the
    // subject that really changed) until those stay the same. Levels 0 and 255 of either
    // picture are left out, since clipping cuts them off the line. Too few levels to fit, or
    // a flat channel, leave that channel's gain at 1 (and only the offset matched) or the
    // channel as it is.
    LevelsMatch fit() const;

private:
    std::uint32_t& count(int channel, int level2, int level1) {
        return m_counts[(std::size_t(channel) * 256 + std::size_t(level2)) * 256 +
                        std::size_t(level1)];
    }
    std::uint32_t count(int channel, int level2, int level1) const {
        return m_counts[(std::size_t(channel) * 256 + std::size_t(level2)) * 256 +
                        std::size_t(level1)];
    }

    std::vector<std::uint32_t> m_counts;
    qint64 m_pixels{0};
};
