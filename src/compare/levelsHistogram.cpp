#include "compare/levelsHistogram.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Fewer levels than this in a channel say too little about its line.
constexpr double FewestPixels = 64;
// A channel whose levels in picture 2 spread less than this (a standard deviation in levels) is
// flat: its gain cannot be told.
constexpr double FlattestSpread = 1.0;
// Levels this far off the line (in levels) are always kept: JPEG noise is not a change.
constexpr double SmallestTolerance = 2.0;
constexpr int MostRefits = 20;

struct Cell {
    double level2;
    double level1;
    double pixels;
};

struct Line {
    double gain{1};
    double offset{0};
};

Line FitLine(const std::vector<Cell>& cells, const std::vector<bool>& kept) {
    double n = 0, sx = 0, sy = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (!kept[i])
            continue;
        n += cells[i].pixels;
        sx += cells[i].pixels * cells[i].level2;
        sy += cells[i].pixels * cells[i].level1;
    }
    if (n < FewestPixels)
        return {};
    const double mx = sx / n, my = sy / n;
    double sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (!kept[i])
            continue;
        const double dx = cells[i].level2 - mx;
        sxx += cells[i].pixels * dx * dx;
        sxy += cells[i].pixels * dx * (cells[i].level1 - my);
    }
    if (sxx / n < FlattestSpread * FlattestSpread)
        return {1.0, my - mx};
    const double gain = sxy / sxx;
    if (!(gain > 0) || !std::isfinite(gain))
        return {1.0, my - mx};
    return {gain, my - gain * mx};
}

// The line with the most pixels within `Band` levels of it, over gains from 1/4 to 4: the levels
// of the part of the subject that stayed the same, even when a third or more of it changed and
// pulls a least-squares fit away.
Line BusiestLine(const std::vector<Cell>& cells) {
    constexpr int Gains = 161;
    constexpr int Band = 3;
    // Offsets y - g x run from 1 - 4 x 254 to 254.
    constexpr int Lowest = -1024, Offsets = 1280;
    Line best;
    double bestPixels = -1;
    std::vector<double> votes(Offsets);
    for (int i = 0; i < Gains; ++i) {
        const double gain = std::pow(4.0, 2.0 * i / (Gains - 1) - 1.0);
        std::fill(votes.begin(), votes.end(), 0.0);
        for (const Cell& cell : cells)
            votes[std::size_t(std::lround(cell.level1 - gain * cell.level2) - Lowest)] +=
                cell.pixels;
        double near = 0;
        for (int o = 0; o < Offsets; ++o) {
            near += votes[std::size_t(o)];
            if (o >= 2 * Band + 1)
                near -= votes[std::size_t(o - 2 * Band - 1)];
            if (near > bestPixels) {
                bestPixels = near;
                best = {gain, double(o - Band + Lowest)};
            }
        }
    }
    return best;
}

// The noise about `line`: 1.4826 x the median distance (which estimates a normal
// distribution's standard deviation), each cell weighing its pixels, over the levels that
// could be noise at all.
double Noise(const std::vector<Cell>& cells, const Line& line) {
    constexpr double Farthest = 20;
    std::vector<std::pair<double, double>> distances;
    distances.reserve(cells.size());
    double total = 0;
    for (const Cell& cell : cells) {
        const double distance = std::abs(cell.level1 - (line.gain * cell.level2 + line.offset));
        if (distance > Farthest)
            continue;
        distances.emplace_back(distance, cell.pixels);
        total += cell.pixels;
    }
    std::sort(distances.begin(), distances.end());
    double seen = 0;
    for (const auto& [distance, pixels] : distances) {
        seen += pixels;
        if (seen >= total / 2)
            return 1.4826 * distance;
    }
    return 0;
}

Line FitChannel(const std::vector<Cell>& cells) {
    Line line = BusiestLine(cells);
    std::vector<bool> kept;
    for (int round = 0; round < MostRefits; ++round) {
        const double tolerance = std::max(SmallestTolerance, 2.5 * Noise(cells, line));
        std::vector<bool> keep(cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i)
            keep[i] = std::abs(cells[i].level1 - (line.gain * cells[i].level2 + line.offset)) <=
                      tolerance;
        if (round > 0 && keep == kept)
            break;
        kept = std::move(keep);
        line = FitLine(cells, kept);
    }
    return line;
}

} // namespace

LevelsHistogram::LevelsHistogram()
    : m_counts(std::size_t(3) * 256 * 256, 0) {}

void LevelsHistogram::addRow(const QRgb* one, const QRgb* two, int width, int step) {
    step = std::max(1, step);
    for (int x = 0; x < width; x += step) {
        const QRgb p = one[x], q = two[x];
        if (qAlpha(q) != 255)
            continue;
        ++count(0, qRed(q), qRed(p));
        ++count(1, qGreen(q), qGreen(p));
        ++count(2, qBlue(q), qBlue(p));
        ++m_pixels;
    }
}

void LevelsHistogram::add(const LevelsHistogram& other) {
    for (std::size_t i = 0; i < m_counts.size(); ++i)
        m_counts[i] += other.m_counts[i];
    m_pixels += other.m_pixels;
}

LevelsMatch LevelsHistogram::fit() const {
    std::array<double, 3> gains{1, 1, 1}, offsets{0, 0, 0};
    for (int c = 0; c < 3; ++c) {
        std::vector<Cell> cells;
        for (int level2 = 1; level2 < 255; ++level2)
            for (int level1 = 1; level1 < 255; ++level1)
                if (const std::uint32_t pixels = count(c, level2, level1))
                    cells.push_back({double(level2), double(level1), double(pixels)});
        const Line line = FitChannel(cells);
        gains[std::size_t(c)] = line.gain;
        offsets[std::size_t(c)] = line.offset;
    }
    return LevelsMatch(gains, offsets);
}
