/*
 * Draws the comparison of two picture pyramids in picture 1's zoomed coordinates and keeps the
 * last part drawn. The setters only store state; render() gathers that state into a key and draws
 * again when the key differs from the kept one or the part asked for lies outside the kept area. A
 * drawing starts from the level of picture 1 that suits the zoom, resamples picture 2 into the
 * same pixels, in difference mode overwrites those with the difference, and only then scales them
 * to the zoom.
 */
#include "compare/comparisonRenderer.h"

#include "compare/pictureResampling.h"
#include "compare/rowBands.h"
#include "compare/zoomedRendering.h"
#include "picture/picturePyramid.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace {

// The difference of `own` (from `ownOrigin` on) and `other`, painted into `other`.
void TakeDifference(const QImage& own, QPoint ownOrigin, QImage& other,
                    const DifferencePainter& painter) {
    // bits() may detach the image from shared data, so the pointer is taken once, before the bands
    // start; each band then writes only its own rows.
    uchar* const bits = other.bits();
    const qsizetype bytesPerLine = other.bytesPerLine();
    const int width = other.width();
    InRowBands(other.height(), width, [&](int firstRow, int endRow) {
        for (int y = firstRow; y < endRow; ++y) {
            // With `ownOrigin` (10, 20), row 0 of `other` is set against row 20 of `own`, from its
            // pixel 10 on.
            const auto* in =
                reinterpret_cast<const QRgb*>(own.constScanLine(ownOrigin.y() + y)) + ownOrigin.x();
            auto* out = reinterpret_cast<QRgb*>(bits + y * bytesPerLine);
            painter.paintRow(in, out, out, width);
        }
    });
}

} // namespace

bool ComparisonRenderer::Key::operator==(const Key& other) const {
    return one == other.one && two == other.two && levelsOne == other.levelsOne &&
           levelsTwo == other.levelsTwo && oneToTwo == other.oneToTwo && mode == other.mode &&
           quality == other.quality && gain == other.gain && style == other.style &&
           threshold == other.threshold && levels == other.levels && zoom == other.zoom;
}

void ComparisonRenderer::setPictures(const PicturePyramid* one, const PicturePyramid* two) {
    m_one = one;
    m_two = two;
}

void ComparisonRenderer::setDifferenceStyle(DifferencePainter::Style style, int threshold,
                                            const LevelsMatch& levels) {
    m_style = style;
    m_threshold = threshold;
    m_levels = levels;
}

void ComparisonRenderer::setRegistration(const PairRegistration& registration) {
    m_registration = registration;
}

void ComparisonRenderer::setMode(Mode mode, int gain) {
    m_mode = mode;
    m_gain = gain;
}

ComparisonRenderer::Key ComparisonRenderer::key(double zoom, Quality quality) const {
    Key k;
    // The cache key changes with the pixels, so a pyramid filled anew at the same address is
    // noticed. The level counts below make a drawing stale once reductions have arrived.
    k.one = m_one && !m_one->isNull() ? m_one->picture().cacheKey() : 0;
    k.two = m_two && !m_two->isNull() ? m_two->picture().cacheKey() : 0;
    k.levelsOne = m_one ? m_one->levelCount() : 0;
    k.levelsTwo = m_two ? m_two->levelCount() : 0;
    k.oneToTwo = m_registration.oneToTwo();
    k.mode = m_mode;
    // Outside difference mode these keep their defaults, so a change of gain or style does not
    // discard a drawing that does not depend on it.
    if (m_mode == Mode::Difference) {
        k.gain = m_gain;
        k.style = m_style;
        k.threshold = m_threshold;
        k.levels = m_levels;
    }
    k.zoom = zoom;
    k.quality = quality;
    return k;
}

const ComparisonRenderer::Drawn& ComparisonRenderer::render(double zoom, const QRect& zoomed,
                                                            Quality quality) {
    const Key now = key(zoom, quality);
    const bool same = now == m_drawnKey;
    if (same && m_drawn.area.contains(zoomed))
        return m_drawn;
    QRect wanted = zoomed;
    // Only a move under an unchanged key gets the margin. A part of 800 x 600 has a margin of 400
    // on each side and is drawn as 1600 x 1400.
    if (same) {
        const int margin = std::max(zoomed.width(), zoomed.height()) / 2;
        wanted = zoomed.adjusted(-margin, -margin, margin, margin);
    }
    m_drawn = {draw(zoom, wanted, quality), wanted};
    m_drawnKey = now;
    return m_drawn;
}

QImage ComparisonRenderer::draw(double zoom, const QRect& zoomed, Quality quality) const {
    QImage shown(zoomed.size(), QImage::Format_ARGB32_Premultiplied);
    if (shown.isNull())
        return {};
    shown.fill(Qt::transparent);
    // The zoom test is negated so that NaN is turned away too.
    if (!m_one || m_one->isNull() || !m_two || m_two->isNull() || !(zoom > 0.0))
        return shown;
    if (zoom < 1.0) {
        m_one->wantReductions();
        m_two->wantReductions();
    }
    const ZoomedRendering rendering(zoom, m_one->levelCount());
    const QImage& level = m_one->level(rendering.level());
    const QSize zoomedSize = ZoomedRendering::ZoomedSize(m_one->picture().size(), zoom);
    QRect area = zoomed;
    // TakeDifference reads picture 1's level without checking bounds, so the area is cut to
    // picture 1 first. Picture 2 alone may reach beyond it.
    if (m_mode == Mode::Difference)
        area &= QRect(QPoint(0, 0), zoomedSize);
    if (area.isEmpty())
        return shown;
    const QRect read = rendering.levelPixels(area, level.size(), zoomedSize);
    QImage warped = ResampleLevelIntoPictureOne(*m_two, m_registration, rendering.level(), read,
                                                quality == Quality::Fine ? 1 : 0);
    if (warped.isNull())
        return {};
    if (m_mode == Mode::Difference)
        TakeDifference(level, read.topLeft(), warped,
                       DifferencePainter(m_style, m_gain, m_threshold, m_levels));
    const QImage part = rendering.render(warped, read.topLeft(), level.size(), zoomedSize, area);
    if (area == zoomed)
        return part;
    // The cut part goes back to its place in the transparent image: with `zoomed` starting at x =
    // -50 and `area` at 0, it is painted at x = 50. Source mode copies alpha as it is instead of
    // blending.
    QPainter painter(&shown);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(area.topLeft() - zoomed.topLeft(), part);
    return shown;
}
