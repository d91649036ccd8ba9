#pragma once

#include <QRgb>

#include <array>
#include <vector>

// The heat map's colours: |Δ| times the gain, from black (no difference) through purple, red and
// orange to pale yellow (full scale and beyond). The scale (inferno) grows steadily lighter,
// so it reads in the right order in grey too and to viewers with a colour vision deficiency.
class HeatScale {
public:
    // The colour of |Δ| at `gain` (1, 4 or 16): full scale is 255 / gain levels.
    explicit HeatScale(int gain);

    int gain() const { return m_gain; }
    // The |Δ| shown at the top of the scale.
    int fullScale() const;
    QRgb colour(int difference) const {
        return Colours()[std::size_t(difference * m_gain > 255 ? 255 : difference * m_gain)];
    }

    // For a legend: the colours from 0 to full scale, bottom to top, and where to mark values.
    struct Tick {
        int difference;
        // From 0 (bottom of the scale) to 1 (top).
        double position;
    };
    std::vector<Tick> ticks() const;
    static const std::array<QRgb, 256>& Colours();

private:
    int m_gain;
};
