#pragma once

#include "compare/differenceFigures.h"

#include <QRgb>

#include <array>
#include <cstdint>
#include <vector>

// Measures DifferenceFigures row by row, top to bottom, so that a picture is measured in bands
// without ever holding it whole: picture 1's row and picture 2's resampled into it, whose alpha
// is 255 where picture 2 covers the pixel (anything else is left out).
//
// SSIM's 8 x 8 windows reach seven rows up: a part measured apart from the rows above it starts
// with up to seven context rows, which only those windows see.
class DifferenceAccumulator {
public:
    static constexpr int Window = 8;

    DifferenceAccumulator(int width, int threshold);

    void addRow(const QRgb* one, const QRgb* two);
    void addContextRow(const QRgb* one, const QRgb* two);

    const DifferenceFigures& figures() const { return m_figures; }

private:
    enum Sum { Luma1, Luma2, Squares1, Squares2, Products, Covered, Sums };

    void add(const QRgb* one, const QRgb* two, bool counted);
    void measureWindows();

    int m_width;
    DifferenceFigures m_figures;
    // The last eight rows' luma and coverage, a ring, and their sums per column.
    std::vector<std::uint8_t> m_luma1, m_luma2, m_covered;
    std::array<std::vector<std::int32_t>, Sums> m_columns;
    int m_rows{0};
};
