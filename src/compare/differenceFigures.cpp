/*
 * Turns the summed differences into means, PSNR and shares, and merges the sums of parts measured
 * separately.
 */
#include "compare/differenceFigures.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double NotMeasured = std::numeric_limits<double>::quiet_NaN();

} // namespace

double DifferenceFigures::meanAbsolute() const {
    return empty() ? NotMeasured : double(sumAbsolute) / (3.0 * double(pixels));
}

double DifferenceFigures::psnr() const {
    if (empty())
        return NotMeasured;
    if (sumSquares == 0)
        return std::numeric_limits<double>::infinity();
    // Three channels per pixel: if every channel is off by 1, the mean square is 1 and the result
    // about 48.13 dB.
    const double meanSquare = double(sumSquares) / (3.0 * double(pixels));
    return 10.0 * std::log10(255.0 * 255.0 / meanSquare);
}

double DifferenceFigures::ssim() const {
    return ssimWindows == 0 ? NotMeasured : ssimSum / double(ssimWindows);
}

double DifferenceFigures::shareAboveThreshold() const {
    return empty() ? NotMeasured : double(aboveThreshold) / double(pixels);
}

// Sums add up while the largest difference is a maximum; `threshold` stays as it was, so the
// caller sets it.
void DifferenceFigures::add(const DifferenceFigures& other) {
    pixels += other.pixels;
    sumAbsolute += other.sumAbsolute;
    sumSquares += other.sumSquares;
    maxAbsolute = std::max(maxAbsolute, other.maxAbsolute);
    aboveThreshold += other.aboveThreshold;
    ssimSum += other.ssimSum;
    ssimWindows += other.ssimWindows;
}
