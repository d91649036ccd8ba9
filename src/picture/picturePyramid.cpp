#include "picture/picturePyramid.h"

#include "picture/pictureBuffers.h"

#include <QPainter>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The rounded mean of four pixels, each channel on its own: two channels at a time in 16-bit
// lanes, where four 8-bit values and the rounding fit.
inline quint32 Mean4(quint32 a, quint32 b, quint32 c, quint32 d) {
    constexpr quint32 Lanes = 0x00FF00FF;
    constexpr quint32 Half = 0x00020002;
    const quint32 low = ((a & Lanes) + (b & Lanes) + (c & Lanes) + (d & Lanes) + Half) >> 2;
    const quint32 high = (((a >> 8) & Lanes) + ((b >> 8) & Lanes) + ((c >> 8) & Lanes) +
                          ((d >> 8) & Lanes) + Half) >>
                         2;
    return (low & Lanes) | ((high & Lanes) << 8);
}

// Rows of a level written between two questions whether the build is still wanted: under a
// millisecond at the first level of a 24 MP photo.
constexpr int BandRows = 64;

void HalveRows(const QImage& source, QImage& target, int firstRow, int endRow) {
    const int width = source.width();
    const int height = source.height();
    const int halfWidth = target.width();
    for (int y = firstRow; y < endRow; ++y) {
        const auto* upper = reinterpret_cast<const quint32*>(source.constScanLine(2 * y));
        const auto* lower =
            reinterpret_cast<const quint32*>(source.constScanLine(std::min(2 * y + 1, height - 1)));
        auto* out = reinterpret_cast<quint32*>(target.scanLine(y));
        const int pairs = width / 2;
        int x = 0;
#ifdef __SSE2__
        // Four pixels out of eight of each row at a time, each channel in a 16-bit lane: the same
        // rounded mean as Mean4, at the speed of reading the picture.
        const __m128i zero = _mm_setzero_si128();
        const __m128i two = _mm_set1_epi16(2);
        auto halve = [&](const quint32* up, const quint32* down) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(down));
            // Columns 0 and 1 of the four, then 2 and 3, summed down the two rows.
            const __m128i low =
                _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
            const __m128i high =
                _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
            // Then across: column 0 + 1 and column 2 + 3.
            const __m128i sums =
                _mm_add_epi16(_mm_unpacklo_epi64(low, high), _mm_unpackhi_epi64(low, high));
            return _mm_srli_epi16(_mm_add_epi16(sums, two), 2);
        };
        for (; x + 4 <= pairs; x += 4) {
            const __m128i first = halve(upper + 2 * x, lower + 2 * x);
            const __m128i second = halve(upper + 2 * x + 4, lower + 2 * x + 4);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(first, second));
        }
#endif
        for (; x < pairs; ++x)
            out[x] = Mean4(upper[2 * x], upper[2 * x + 1], lower[2 * x], lower[2 * x + 1]);
        if (pairs < halfWidth)
            out[pairs] =
                Mean4(upper[width - 1], upper[width - 1], lower[width - 1], lower[width - 1]);
    }
}

// Builds run on a pool of their own: the global pool also serves Qt's own painting, which
// the GUI thread waits for.
QThreadPool& BuildPool() {
    static QThreadPool pool;
    return pool;
}

QImage HalfSizeUnless(const QImage& picture, const std::function<bool()>& stopped) {
    if (picture.isNull())
        return {};
    QImage source = picture;
    if (source.format() != QImage::Format_RGB32 &&
        source.format() != QImage::Format_ARGB32_Premultiplied)
        source = source.convertToFormat(
            source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // A level of a big photo is written once, page after page: on huge pages it saves most of
    // the kernel's page faults, which on a virtual machine cost as much as the averaging.
    QImage half = NewUnkeptPictureImage(std::max(1, source.width() / 2),
                                        std::max(1, source.height() / 2), source.format());
    if (half.isNull())
        return {};
    for (int row = 0; row < half.height(); row += BandRows) {
        if (stopped && stopped())
            return {};
        HalveRows(source, half, row, std::min(row + BandRows, half.height()));
    }
    return half;
}

} // namespace

PicturePyramid::PicturePyramid(QImage picture)
    : m_picture(std::move(picture)) {}

QImage PicturePyramid::HalfSize(const QImage& picture) {
    return HalfSizeUnless(picture, {});
}

std::vector<QImage> PicturePyramid::BuildReductions(const QImage& picture,
                                                    const std::function<bool()>& stopped) {
    // Once stopped, stopped for good: the question is not asked again.
    bool stop = false;
    const std::function<bool()> stopNow = [&stop, &stopped] {
        stop = stop || (stopped && stopped());
        return stop;
    };
    std::vector<QImage> levels;
    const QImage* previous = &picture;
    for (int level = 1; level < MaxLevels; ++level) {
        if (previous->width() <= 1 && previous->height() <= 1)
            break;
        QImage half = HalfSizeUnless(*previous, stopNow);
        if (stop)
            return {};
        if (half.isNull())
            break;
        levels.push_back(std::move(half));
        previous = &levels.back();
    }
    return levels;
}

QFuture<std::vector<QImage>> PicturePyramid::BuildReductionsInBackground(const QImage& picture) {
    return QtConcurrent::run(&BuildPool(), [picture](QPromise<std::vector<QImage>>& promise) {
        std::vector<QImage> levels =
            BuildReductions(picture, [&promise] { return promise.isCanceled(); });
        if (!promise.isCanceled())
            promise.addResult(std::move(levels));
    });
}

void PicturePyramid::setWhenReductionsWanted(std::function<void()> wanted) {
    m_wanted = std::move(wanted);
}

void PicturePyramid::setReductions(std::vector<QImage> reductions) {
    m_reductions = std::move(reductions);
}

qint64 PicturePyramid::reductionBytes() const {
    qint64 bytes = 0;
    for (const QImage& level : m_reductions)
        bytes += level.sizeInBytes();
    return bytes;
}

QImage PicturePyramid::render(double zoom, const QRect& zoomed, Enlarge enlarge,
                              QPointF shift) const {
    if (m_picture.isNull() || zoomed.isEmpty())
        return {};
    const QImage::Format format =
        m_picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage part(zoomed.size(), format);
    if (part.isNull())
        return {};
    if (m_picture.hasAlphaChannel())
        part.fill(Qt::transparent);

    if (zoom < 1.0 && m_reductions.empty() && m_wanted)
        m_wanted();
    // The level whose scale is the smallest still at least the zoom; what remains is a
    // reduction by less than 2, which bilinear filtering does without aliasing.
    const QImage* source = &m_picture;
    double scale = zoom;
    for (const QImage& level : m_reductions) {
        if (scale > 0.5)
            break;
        source = &level;
        scale *= 2.0;
    }
    QPainter painter(&part);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // At 1 and on whole pixels the part is a plain copy.
    const bool copy = zoom == 1.0 && shift.isNull();
    painter.setRenderHint(QPainter::SmoothPixmapTransform,
                          !copy && (zoom < 1.0 || enlarge == Enlarge::Smooth));
    const QRectF from((zoomed.x() + shift.x()) / scale, (zoomed.y() + shift.y()) / scale,
                      zoomed.width() / scale, zoomed.height() / scale);
    painter.drawImage(QRectF(0, 0, zoomed.width(), zoomed.height()), *source, from);
    return part;
}
