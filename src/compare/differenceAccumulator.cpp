#include "compare/differenceAccumulator.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Rec. 601 luma of 8-bit R'G'B', rounded, 0 to 255.
inline int Luma(QRgb c) {
    return (19595 * int(qRed(c)) + 38470 * int(qGreen(c)) + 7471 * int(qBlue(c)) + 32768) >> 16;
}

// SSIM's constants, (0.01 x 255)^2 and (0.03 x 255)^2, times the window's pixel count squared:
// the window's statistics are kept as sums, not means.
constexpr double WindowPixels = 64.0;
constexpr double C1 = 6.5025 * WindowPixels * WindowPixels;
constexpr double C2 = 58.5225 * WindowPixels * WindowPixels;

} // namespace

DifferenceAccumulator::DifferenceAccumulator(int width, int threshold)
    : m_width(std::max(0, width))
    , m_luma1(std::size_t(m_width) * Window)
    , m_luma2(std::size_t(m_width) * Window)
    , m_covered(std::size_t(m_width) * Window) {
    m_figures.threshold = std::max(0, threshold);
    for (auto& column : m_columns)
        column.assign(std::size_t(m_width), 0);
}

void DifferenceAccumulator::addRow(const QRgb* one, const QRgb* two) {
    add(one, two, true);
}

void DifferenceAccumulator::addContextRow(const QRgb* one, const QRgb* two) {
    add(one, two, false);
}

void DifferenceAccumulator::add(const QRgb* one, const QRgb* two, bool counted) {
    const std::size_t ring = std::size_t(m_rows % Window) * std::size_t(m_width);
    std::uint8_t* luma1 = m_luma1.data() + ring;
    std::uint8_t* luma2 = m_luma2.data() + ring;
    std::uint8_t* covered = m_covered.data() + ring;
    std::int32_t* columns[Sums];
    for (int s = 0; s < Sums; ++s)
        columns[s] = m_columns[s].data();

    // The row that leaves the windows' reach gives way to this one, column by column.
    for (int x = 0; x < m_width; ++x) {
        const int old1 = luma1[x], old2 = luma2[x], oldCovered = covered[x];
        columns[Luma1][x] -= old1;
        columns[Luma2][x] -= old2;
        columns[Squares1][x] -= old1 * old1;
        columns[Squares2][x] -= old2 * old2;
        columns[Products][x] -= old1 * old2;
        columns[Covered][x] -= oldCovered;
    }

    quint64 sumAbsolute = 0, sumSquares = 0;
    qint64 pixels = 0, above = 0;
    int maxAbsolute = m_figures.maxAbsolute;
    const int threshold = m_figures.threshold;
    for (int x = 0; x < m_width; ++x) {
        const QRgb p = one[x], q = two[x];
        const int in = qAlpha(q) == 255;
        const int dr = std::abs(int(qRed(p)) - int(qRed(q)));
        const int dg = std::abs(int(qGreen(p)) - int(qGreen(q)));
        const int db = std::abs(int(qBlue(p)) - int(qBlue(q)));
        const int largest = std::max(dr, std::max(dg, db)) * in;
        sumAbsolute += unsigned((dr + dg + db) * in);
        sumSquares += unsigned((dr * dr + dg * dg + db * db) * in);
        maxAbsolute = std::max(maxAbsolute, largest);
        above += largest > threshold;
        pixels += in;
        const int l1 = in ? Luma(p) : 0;
        const int l2 = in ? Luma(q) : 0;
        luma1[x] = std::uint8_t(l1);
        luma2[x] = std::uint8_t(l2);
        covered[x] = std::uint8_t(in);
        columns[Luma1][x] += l1;
        columns[Luma2][x] += l2;
        columns[Squares1][x] += l1 * l1;
        columns[Squares2][x] += l2 * l2;
        columns[Products][x] += l1 * l2;
        columns[Covered][x] += in;
    }
    if (counted) {
        m_figures.pixels += pixels;
        m_figures.sumAbsolute += sumAbsolute;
        m_figures.sumSquares += sumSquares;
        m_figures.maxAbsolute = maxAbsolute;
        m_figures.aboveThreshold += above;
    }
    ++m_rows;
    if (counted && m_rows >= Window)
        measureWindows();
}

// Every window whose bottom row is the row just added.
void DifferenceAccumulator::measureWindows() {
    if (m_width < Window)
        return;
    std::int64_t sum[Sums] = {};
    for (int s = 0; s < Sums; ++s)
        for (int x = 0; x < Window; ++x)
            sum[s] += m_columns[s][std::size_t(x)];
    double ssimSum = 0;
    qint64 windows = 0;
    const double n = WindowPixels;
    for (int left = 0;; ++left) {
        if (sum[Covered] == Window * Window) {
            const double s1 = double(sum[Luma1]), s2 = double(sum[Luma2]);
            const double means = 2.0 * s1 * s2 + C1;
            const double meanSquares = s1 * s1 + s2 * s2 + C1;
            const double covariance = 2.0 * (n * double(sum[Products]) - s1 * s2) + C2;
            const double variances =
                n * double(sum[Squares1]) - s1 * s1 + n * double(sum[Squares2]) - s2 * s2 + C2;
            ssimSum += (means * covariance) / (meanSquares * variances);
            ++windows;
        }
        const int right = left + Window;
        if (right >= m_width)
            break;
        for (int s = 0; s < Sums; ++s)
            sum[s] += m_columns[s][std::size_t(right)] - m_columns[s][std::size_t(left)];
    }
    m_figures.ssimSum += ssimSum;
    m_figures.ssimWindows += windows;
}
