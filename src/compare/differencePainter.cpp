#include "compare/differencePainter.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr QRgb Uncovered = 0;
constexpr QRgb Red = 0xffff0000;

inline int Luma(QRgb c) {
    return (19595 * int(qRed(c)) + 38470 * int(qGreen(c)) + 7471 * int(qBlue(c)) + 32768) >> 16;
}

inline QRgb Grey(int level) {
    return qRgb(level, level, level);
}

} // namespace

DifferencePainter::DifferencePainter(Style style, int gain, int threshold,
                                     const LevelsMatch& levels)
    : m_style(style)
    , m_gain(std::clamp(gain, 1, 255))
    , m_threshold(std::max(0, threshold))
    , m_heat(m_gain)
    , m_levels(levels) {}

void DifferencePainter::paintRow(const QRgb* one, const QRgb* two, QRgb* out, int width) const {
    const int gain = m_gain;
    const bool levels = !m_levels.isIdentity();
    for (int x = 0; x < width; ++x) {
        const QRgb p = one[x];
        QRgb q = two[x];
        const bool covered = qAlpha(q) == 255;
        if (levels)
            q = m_levels.apply(q);
        const int dr = std::abs(int(qRed(p)) - int(qRed(q)));
        const int dg = std::abs(int(qGreen(p)) - int(qGreen(q)));
        const int db = std::abs(int(qBlue(p)) - int(qBlue(q)));
        switch (m_style) {
        case Style::Amplified:
            out[x] = covered ? qRgb(std::min(255, dr * gain), std::min(255, dg * gain),
                                    std::min(255, db * gain))
                             : Uncovered;
            break;
        case Style::HeatMap:
            out[x] = covered ? m_heat.colour(std::max(dr, std::max(dg, db))) : Uncovered;
            break;
        case Style::AboveThreshold:
            if (!covered)
                out[x] = Grey(Luma(p) / 2);
            else
                out[x] = std::max(dr, std::max(dg, db)) > m_threshold ? Red : Grey(Luma(p));
            break;
        }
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
    const QImage second =
        two.format() == QImage::Format_ARGB32 ? two : two.convertToFormat(QImage::Format_ARGB32);
    QImage painted(first.size(), QImage::Format_ARGB32_Premultiplied);
    if (painted.isNull() || second.size() != first.size())
        return {};
    for (int y = 0; y < painted.height(); ++y)
        paintRow(reinterpret_cast<const QRgb*>(first.constScanLine(y)),
                 reinterpret_cast<const QRgb*>(second.constScanLine(y)),
                 reinterpret_cast<QRgb*>(painted.scanLine(y)), painted.width());
    return painted;
}
