/*
 * Turns a row of picture 1 and the matching row of picture 2 into a row of difference colours.
 * paint() brings both images to 32-bit pixels and hands them over row by row to paintRow(), which
 * chooses the loop for the style and the levels once per row rather than per pixel. The heat map
 * without levels matching goes through paintHeatRow(), the other cases through an instance of
 * paintRows(). Painting changes no member.
 */
#include "compare/differencePainter.h"

#include "compare/luma.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Zero is also a valid premultiplied pixel, and the other colours written here are opaque, so the
// output never needs premultiplying.
constexpr QRgb Uncovered = 0;
constexpr QRgb Red = 0xffff0000;

inline QRgb Grey(int level) {
    return qRgb(level, level, level);
}

} // namespace

// The heat scale is built from the already clamped m_gain, so m_gain must stay declared before
// m_heat in the class.
DifferencePainter::DifferencePainter(Style style, int gain, int threshold,
                                     const LevelsMatch& levels)
    : m_style(style)
    , m_gain(std::clamp(gain, 1, 255))
    , m_threshold(std::max(0, threshold))
    , m_heat(m_gain)
    , m_levels(levels) {}

// Both template arguments are constants, so the tests on them inside the loop cost nothing per
// pixel. Each pixel is read from both rows before out[x] is written, which allows painting in
// place.
template <DifferencePainter::Style Paint, bool Levels>
void DifferencePainter::paintRows(const QRgb* one, const QRgb* two, QRgb* out, int width) const {
    const int gain = m_gain;
    const int threshold = m_threshold;
    const QRgb* heat = HeatScale::Colours().data();
    for (int x = 0; x < width; ++x) {
        const QRgb p = one[x];
        QRgb q = two[x];
        const bool covered = qAlpha(q) == 255;
        if (Levels)
            q = m_levels.apply(q);
        const int dr = std::abs(qRed(p) - qRed(q));
        const int dg = std::abs(qGreen(p) - qGreen(q));
        const int db = std::abs(qBlue(p) - qBlue(q));
        // At gain 16, channel differences of 3, 0 and 20 become 48, 0 and 255.
        if (Paint == Style::Amplified) {
            out[x] = covered ? qRgb(std::min(255, dr * gain), std::min(255, dg * gain),
                                    std::min(255, db * gain))
                             : Uncovered;
        } else if (Paint == Style::HeatMap) {
            const int most = std::max(dr, std::max(dg, db));
            out[x] = covered ? heat[std::min(255, most * gain)] : Uncovered;
        } else if (!covered) {
            out[x] = Grey(Luma601(p) / 2);
        } else {
            // The comparison is strict: a difference equal to the threshold stays grey, and at
            // threshold 0 a change of one level turns red.
            out[x] = std::max(dr, std::max(dg, db)) > threshold ? Red : Grey(Luma601(p));
        }
    }
}

// Must give the same colours as paintRows() for the heat map without levels, so a change to either
// belongs in both.
void DifferencePainter::paintHeatRow(const QRgb* one, const QRgb* two, QRgb* out, int width) const {
    // The colour look-up keeps a loop from being vectorised: the differences are found for a
    // run of pixels first, eight lanes at a time, and looked up after.
    constexpr int Run = 512;
    std::uint16_t indexes[Run];
    const int gain = m_gain;
    const QRgb* heat = HeatScale::Colours().data();
    for (int from = 0; from < width; from += Run) {
        const int count = std::min(Run, width - from);
        const QRgb* p = one + from;
        const QRgb* q = two + from;
        for (int x = 0; x < count; ++x) {
            const int dr = std::abs(int(qRed(p[x])) - int(qRed(q[x])));
            const int dg = std::abs(int(qGreen(p[x])) - int(qGreen(q[x])));
            const int db = std::abs(int(qBlue(p[x])) - int(qBlue(q[x])));
            // The cap also keeps covered pixels off the marker: a difference of 16 at gain 16
            // would otherwise give 256.
            const int most = std::min(255, std::max(dr, std::max(dg, db)) * gain);
            // 256 stands for a pixel picture 2 does not cover.
            indexes[x] = std::uint16_t(qAlpha(q[x]) == 255 ? most : 256);
        }
        // This run's inputs have all been read by now, so overwriting them when `out` is one of
        // the rows does no harm.
        for (int x = 0; x < count; ++x)
            out[from + x] = indexes[x] == 256 ? Uncovered : heat[indexes[x]];
    }
}

void DifferencePainter::paintRow(const QRgb* one, const QRgb* two, QRgb* out, int width) const {
    const bool levels = !m_levels.isIdentity();
    switch (m_style) {
    case Style::Amplified:
        return levels ? paintRows<Style::Amplified, true>(one, two, out, width)
                      : paintRows<Style::Amplified, false>(one, two, out, width);
    case Style::HeatMap:
        return levels ? paintRows<Style::HeatMap, true>(one, two, out, width)
                      : paintHeatRow(one, two, out, width);
    case Style::AboveThreshold:
        return levels ? paintRows<Style::AboveThreshold, true>(one, two, out, width)
                      : paintRows<Style::AboveThreshold, false>(one, two, out, width);
    }
}

QImage DifferencePainter::paint(const QImage& one, const QImage& two) const {
    const auto rgb32 = [](const QImage& image) {
        const QImage::Format f = image.format();
        return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
                       f == QImage::Format_ARGB32_Premultiplied
                   ? image
                   : image.convertToFormat(QImage::Format_ARGB32);
    };
    const QImage first = rgb32(one);
    // Picture 2's alpha decides coverage, so only plain ARGB32 passes unconverted; picture 1's
    // alpha is never read, which is why more layouts pass above.
    const QImage second =
        two.format() == QImage::Format_ARGB32 ? two : two.convertToFormat(QImage::Format_ARGB32);
    QImage painted(first.size(), QImage::Format_ARGB32_Premultiplied);
    // An empty size or a failed allocation leaves `painted` null, and a smaller second picture
    // would be read past its end.
    if (painted.isNull() || second.size() != first.size())
        return {};
    for (int y = 0; y < painted.height(); ++y)
        paintRow(reinterpret_cast<const QRgb*>(first.constScanLine(y)),
                 reinterpret_cast<const QRgb*>(second.constScanLine(y)),
                 reinterpret_cast<QRgb*>(painted.scanLine(y)), painted.width());
    return painted;
}
