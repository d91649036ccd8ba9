#include "compare/colourDifference.h"

#include <array>
#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;

double Degrees(double radians) {
    return radians * 180.0 / Pi;
}

double Radians(double degrees) {
    return degrees * Pi / 180.0;
}

// The sRGB transfer curve undone, for each of the 256 levels.
const std::array<double, 256>& LinearLevels() {
    static const std::array<double, 256> levels = [] {
        std::array<double, 256> table{};
        for (int i = 0; i < 256; ++i) {
            const double v = i / 255.0;
            table[i] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        }
        return table;
    }();
    return levels;
}

// The sRGB primaries to XYZ under D65. The white is taken as the sum of each row, so that
// sRGB white comes out with a = b = 0 exactly.
constexpr double ToXyz[3][3] = {{0.4124564, 0.3575761, 0.1804375},
                                {0.2126729, 0.7151522, 0.0721750},
                                {0.0193339, 0.1191920, 0.9503041}};

double LabCurve(double t) {
    constexpr double epsilon = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    return t > epsilon ? std::cbrt(t) : (kappa * t + 16.0) / 116.0;
}

// Hue angle in degrees from 0 to 360; 0 for a neutral colour.
double HueDegrees(double b, double a) {
    if (a == 0.0 && b == 0.0)
        return 0.0;
    const double h = Degrees(std::atan2(b, a));
    return h < 0.0 ? h + 360.0 : h;
}

} // namespace

LabColour LabFromSrgb(QRgb colour) {
    const auto& linear = LinearLevels();
    const double rgb[3] = {linear[qRed(colour)], linear[qGreen(colour)], linear[qBlue(colour)]};
    double f[3];
    for (int row = 0; row < 3; ++row) {
        const double value =
            ToXyz[row][0] * rgb[0] + ToXyz[row][1] * rgb[1] + ToXyz[row][2] * rgb[2];
        const double white = ToXyz[row][0] + ToXyz[row][1] + ToXyz[row][2];
        f[row] = LabCurve(value / white);
    }
    return {116.0 * f[1] - 16.0, 500.0 * (f[0] - f[1]), 200.0 * (f[1] - f[2])};
}

// As Sharma, Wu and Dalal set the formula out (Color Research and Application 30, 2005),
// including their rules for the mean hue of a pair whose hues lie on both sides of 0°.
double Ciede2000(const LabColour& one, const LabColour& two) {
    const double c1 = std::hypot(one.a, one.b);
    const double c2 = std::hypot(two.a, two.b);
    const double meanC = (c1 + c2) / 2.0;
    const double meanC7 = std::pow(meanC, 7.0);
    const double g = 0.5 * (1.0 - std::sqrt(meanC7 / (meanC7 + std::pow(25.0, 7.0))));
    const double a1 = (1.0 + g) * one.a;
    const double a2 = (1.0 + g) * two.a;
    const double cp1 = std::hypot(a1, one.b);
    const double cp2 = std::hypot(a2, two.b);
    const double hp1 = HueDegrees(one.b, a1);
    const double hp2 = HueDegrees(two.b, a2);

    const double dL = two.L - one.L;
    const double dC = cp2 - cp1;
    double dh = 0.0;
    if (cp1 * cp2 != 0.0) {
        dh = hp2 - hp1;
        if (dh > 180.0)
            dh -= 360.0;
        else if (dh < -180.0)
            dh += 360.0;
    }
    const double dH = 2.0 * std::sqrt(cp1 * cp2) * std::sin(Radians(dh / 2.0));

    const double meanL = (one.L + two.L) / 2.0;
    const double meanCp = (cp1 + cp2) / 2.0;
    double meanH = hp1 + hp2;
    if (cp1 * cp2 != 0.0) {
        if (std::abs(hp1 - hp2) <= 180.0)
            meanH /= 2.0;
        else if (meanH < 360.0)
            meanH = (meanH + 360.0) / 2.0;
        else
            meanH = (meanH - 360.0) / 2.0;
    }
    const double t =
        1.0 - 0.17 * std::cos(Radians(meanH - 30.0)) + 0.24 * std::cos(Radians(2.0 * meanH)) +
        0.32 * std::cos(Radians(3.0 * meanH + 6.0)) - 0.20 * std::cos(Radians(4.0 * meanH - 63.0));
    const double dTheta = 30.0 * std::exp(-std::pow((meanH - 275.0) / 25.0, 2.0));
    const double meanCp7 = std::pow(meanCp, 7.0);
    const double rC = 2.0 * std::sqrt(meanCp7 / (meanCp7 + std::pow(25.0, 7.0)));
    const double l50 = (meanL - 50.0) * (meanL - 50.0);
    const double sL = 1.0 + 0.015 * l50 / std::sqrt(20.0 + l50);
    const double sC = 1.0 + 0.045 * meanCp;
    const double sH = 1.0 + 0.015 * meanCp * t;
    const double rT = -std::sin(Radians(2.0 * dTheta)) * rC;

    const double l = dL / sL, c = dC / sC, h = dH / sH;
    return std::sqrt(l * l + c * c + h * h + rT * c * h);
}

std::optional<QRgb> ColourAt(const QImage& picture, QPointF point) {
    const double x = std::floor(point.x()), y = std::floor(point.y());
    if (!(x >= 0 && y >= 0 && x < picture.width() && y < picture.height()))
        return std::nullopt;
    // Not premultiplied, whatever the picture's format.
    return picture.pixelColor(int(x), int(y)).rgba();
}
