#pragma once

#include <QtGlobal>

// How much two pictures differ over the pixels both cover: picture 1's pixels against picture
// 2's resampled into them. Kept as sums, so that the figures of separate parts of a picture
// (bands measured on different threads) add up to those of the whole.
//
// |Δ| of a pixel's channel is the difference of the two 8-bit levels; a pixel's |Δ| is the
// largest of its three channels' (the one the threshold and the heat map look at). SSIM is
// measured on luma (Rec. 601 weights, 8-bit) in every 8 x 8 window, moved one pixel at a time,
// that lies wholly in the covered pixels, with the usual constants (0.01 x 255)^2 and
// (0.03 x 255)^2, and averaged over those windows.
struct DifferenceFigures {
    // Pixels both pictures cover.
    qint64 pixels{0};
    // Sums over those pixels and their three channels.
    quint64 sumAbsolute{0};
    quint64 sumSquares{0};
    int maxAbsolute{0};
    // Pixels whose |Δ| is above `threshold`.
    int threshold{0};
    qint64 aboveThreshold{0};
    // SSIM summed over the windows measured.
    double ssimSum{0};
    qint64 ssimWindows{0};

    bool empty() const { return pixels == 0; }
    // The mean |Δ| of a channel, in levels; NaN when nothing was compared.
    double meanAbsolute() const;
    // Peak signal to noise in dB; +infinity for pixels that are all the same, NaN when nothing
    // was compared.
    double psnr() const;
    // The mean SSIM: 1 for pixels that are all the same; NaN when no window fits the overlap.
    double ssim() const;
    // The share (0 to 1) of pixels whose |Δ| is above the threshold; NaN when nothing was
    // compared.
    double shareAboveThreshold() const;

    // Adds the figures of pixels measured apart from these (with the same threshold).
    void add(const DifferenceFigures& other);
};
