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
    // Per column of the last eight rows, then per window: luma of each picture, their squares
    // and products, and how many pixels picture 2 covers.
    enum Sum { Luma1, Luma2, Squares1, Squares2, Products, Covered, Sums };

    // A row's pixels and the ring row and column sums they go into.
    struct Row {
        const QRgb* one;
        const QRgb* two;
        std::uint8_t* luma1;
        std::uint8_t* luma2;
        std::uint8_t* covered;
        std::int32_t* column1;
        std::int32_t* column2;
        std::int32_t* squares1;
        std::int32_t* squares2;
        std::int32_t* products;
        std::int32_t* coverage;
    };
    // Sums over part of a row, small enough for 32 bits.
    struct PixelSums {
        std::uint32_t absolute{0};
        std::uint32_t squares{0};
        std::uint32_t above{0};
        std::uint32_t pixels{0};
        std::int32_t largest{0};
    };

    void add(const QRgb* one, const QRgb* two, bool counted);
    template <bool Counted> void measureRow(const Row& row, int from, int to);
    template <bool Counted> void measurePixel(const Row& row, int x, PixelSums& sums) const;
    void measureWindows();

    int m_width;
    DifferenceFigures m_figures;
    // The last eight rows' luma and coverage, a ring.
    std::vector<std::uint8_t> m_luma1, m_luma2, m_covered;
    std::array<std::vector<std::int32_t>, Sums> m_columns;
    int m_rows{0};
};
