/*
 * Turns a gain into the range of differences the heat map can tell apart and the legend marks for
 * it, over one colour table shared by all instances and built on first use.
 */
#include "compare/heatScale.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

HeatScale::HeatScale(int gain)
    : m_gain(std::clamp(gain, 1, 255)) {}

int HeatScale::fullScale() const {
    // 255 / gain rounded up: the smallest |Δ| that reaches the top colour.
    return (255 + m_gain - 1) / m_gain;
}

std::vector<HeatScale::Tick> HeatScale::ticks() const {
    std::vector<Tick> ticks;
    const int top = fullScale();
    for (int quarter = 0; quarter <= 4; ++quarter) {
        const int difference = (top * quarter + 2) / 4;
        // High gains leave few whole levels to mark: at gain 255 the top is 1 and the quarters
        // round to 0, 0, 1, 1, 1, so two ticks remain.
        if (!ticks.empty() && ticks.back().difference == difference)
            continue;
        ticks.push_back({difference, std::min(1.0, difference * m_gain / 255.0)});
    }
    return ticks;
}

const std::array<QRgb, 256>& HeatScale::Colours() {
    static const std::array<QRgb, 256> colours = [] {
        cv::Mat levels(1, 256, CV_8UC1);
        for (int i = 0; i < 256; ++i)
            levels.at<uchar>(0, i) = uchar(i);
        cv::Mat painted;
        cv::applyColorMap(levels, painted, cv::COLORMAP_INFERNO);
        std::array<QRgb, 256> table{};
        for (int i = 0; i < 256; ++i) {
            const cv::Vec3b bgr = painted.at<cv::Vec3b>(0, i);
            // OpenCV stores blue first.
            table[std::size_t(i)] = qRgb(bgr[2], bgr[1], bgr[0]);
        }
        return table;
    }();
    return colours;
}
