#pragma once

#include <QRgb>
#include <QString>

struct DifferenceFigures;

// A picture's colour beside its readout: "R=137 G=136 B=131".
QString ColourText(QRgb colour);
// The CIEDE2000 difference of the colours under the two frames: "ΔE=2,4".
QString DeltaEText(double deltaE);

// The difference figures, short enough for the status line: "средняя |Δ| 3,2, наибольшая 87,
// PSNR 34,1 дБ, SSIM 0,962". A figure is never rounded into one it was not measured to be:
// only identical pixels give "PSNR ∞ дБ", "SSIM 1" and a mean of "0". "нет данных" when nothing
// was compared.
QString FiguresText(const DifferenceFigures& figures);
// The share of compared pixels above the threshold: "пикселей с |Δ| больше 16: 2,35 %".
QString ThresholdShareText(const DifferenceFigures& figures);

// One line of the live figures: `part` ("Видимая часть", "В рамке 1"), the figures, and when
// only a sample was measured, how much of the part: " (по выборке 12 % пикселей)".
QString LiveFiguresLine(const QString& part, const DifferenceFigures& figures, double share);

// The box of "Статистика разности...": the figures of the whole overlap, line by line, with
// how many of picture 1's `pictureOnePixels` pixels picture 2 covers, and whether picture 2's
// levels were matched to picture 1's first.
QString StatisticsText(const DifferenceFigures& figures, qint64 pictureOnePixels,
                       bool levelsMatched);
