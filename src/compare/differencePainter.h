#pragma once

#include "compare/heatScale.h"
#include "compare/levelsMatch.h"

#include <QImage>
#include <QRgb>

// Paints the difference of picture 1 and picture 2 resampled into its pixels, pixel by pixel of
// picture 1, in one of three ways. Pixels picture 2 does not cover (alpha below 255) stay
// transparent, except in the threshold view, which shows them in dim grey so that the edge of
// the overlap can be seen. Picture 2's levels go through `levels` first.
class DifferencePainter {
public:
    enum class Style {
        // |Δ| x gain per channel, saturated: black where nothing changed.
        Amplified,
        // A pixel's |Δ| (its largest channel's) as a colour of the HeatScale.
        HeatMap,
        // Picture 1 in grey, pixels whose |Δ| is above the threshold in red.
        AboveThreshold,
    };

    DifferencePainter(Style style, int gain, int threshold, const LevelsMatch& levels = {});

    Style style() const { return m_style; }
    const HeatScale& heatScale() const { return m_heat; }

    // `width` pixels of a row; `out` may be `one` or `two`.
    void paintRow(const QRgb* one, const QRgb* two, QRgb* out, int width) const;
    // Two pictures of the same size (any 32-bit format; `two` not premultiplied), painted as
    // Format_ARGB32_Premultiplied.
    QImage paint(const QImage& one, const QImage& two) const;

private:
    template <Style Paint, bool Levels>
    void paintRows(const QRgb* one, const QRgb* two, QRgb* out, int width) const;
    // The heat map without levels matching, in two passes over runs of the row.
    void paintHeatRow(const QRgb* one, const QRgb* two, QRgb* out, int width) const;

    Style m_style;
    int m_gain;
    int m_threshold;
    HeatScale m_heat;
    LevelsMatch m_levels;
};
