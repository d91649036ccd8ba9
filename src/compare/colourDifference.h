#pragma once

#include <QImage>
#include <QPointF>
#include <QRgb>

#include <optional>

// A colour in CIELAB under the D65 white (2° observer): L from 0 (black) to 100 (white), a from
// green to red, b from blue to yellow.
struct LabColour {
    double L{0};
    double a{0};
    double b{0};
};

// An 8-bit sRGB colour as decoded (the sRGB transfer curve and primaries, no colour management)
// in CIELAB. Alpha is ignored.
LabColour LabFromSrgb(QRgb colour);

// The CIEDE2000 colour difference of two CIELAB colours, with the weights kL = kC = kH = 1. One
// unit is about the smallest difference an observer notices side by side.
double Ciede2000(const LabColour& one, const LabColour& two);

// The colour of the pixel that holds `point` (picture pixels counted from the top-left edge:
// pixel (i, j) is the square from (i, j) to (i + 1, j + 1)); nothing when the point lies
// outside the picture.
std::optional<QRgb> ColourAt(const QImage& picture, QPointF point);
