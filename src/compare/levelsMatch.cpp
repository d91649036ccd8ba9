/*
 * Works out each channel's mapping once as a table of 256 levels, so that a pixel needs only three
 * look-ups.
 */
#include "compare/levelsMatch.h"

#include <algorithm>
#include <cmath>

LevelsMatch::LevelsMatch()
    : LevelsMatch({1.0, 1.0, 1.0}, {0.0, 0.0, 0.0}) {}

LevelsMatch::LevelsMatch(const std::array<double, 3>& gains, const std::array<double, 3>& offsets)
    : m_gains(gains)
    , m_offsets(offsets) {
    m_identity = true;
    for (std::size_t c = 0; c < 3; ++c) {
        for (int v = 0; v < 256; ++v) {
            const double level = std::round(gains[c] * v + offsets[c]);
            m_tables[c][std::size_t(v)] = std::uint8_t(std::clamp(level, 0.0, 255.0));
            // Judged by the rounded tables, not the factors: a gain of 1.001 without offset still
            // counts as identity.
            m_identity = m_identity && m_tables[c][std::size_t(v)] == v;
        }
    }
}

void LevelsMatch::apply(QRgb* row, int width) const {
    if (m_identity)
        return;
    for (int x = 0; x < width; ++x)
        row[x] = apply(row[x]);
}
