#pragma once

#include <QRgb>

// The luma of an 8-bit R'G'B' colour with Rec. 601 weights (0.299, 0.587, 0.114) in 15-bit fixed
// point, rounded, 0 to 255: what SSIM and the grey of the threshold view are taken on. 15 bits,
// so that two weights and two levels fit the 16-bit lanes of SSE2's multiply-add.
inline int Luma601(QRgb colour) {
    return (9798 * int(qRed(colour)) + 19235 * int(qGreen(colour)) + 3736 * int(qBlue(colour)) +
            16384) >>
           15;
}
