#include "compare/differenceAccumulator.h"

#include "compare/luma.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// The loops below are written for the compiler to vectorise: plain arrays, no branches, sums
// wide enough for the part of a row they take.

namespace {

// SSIM's constants, (0.01 x 255)^2 and (0.03 x 255)^2, times the window's pixel count squared:
// the window's statistics are kept as sums, not means.
constexpr double C1 = 6.5025 * 64 * 64;
constexpr double C2 = 58.5225 * 64 * 64;

// Pixels of a row measured with 32-bit sums: 3 x 255^2 per pixel stays below 2^31 over them.
constexpr int Chunk = 4096;

// The SSIM of one window from its sums: every term is a whole number below 2^31 before the
// constants join it, so a pair that is the same gives numerator and denominator bit for bit the
// same, and SSIM exactly 1.
inline double WindowSsim(std::int32_t s1, std::int32_t s2, std::int32_t squares1,
                         std::int32_t squares2, std::int32_t products) {
    const std::int32_t means = 2 * s1 * s2;
    const std::int32_t meanSquares = s1 * s1 + s2 * s2;
    const std::int32_t covariance = 2 * (64 * products - s1 * s2);
    const std::int32_t variances = 64 * squares1 - s1 * s1 + 64 * squares2 - s2 * s2;
    return ((means + C1) * (covariance + C2)) / ((meanSquares + C1) * (variances + C2));
}

} // namespace

DifferenceAccumulator::DifferenceAccumulator(int width, int threshold)
    : m_width(std::max(0, width))
    , m_luma1(std::size_t(m_width) * Window)
    , m_luma2(std::size_t(m_width) * Window)
    , m_covered(std::size_t(m_width) * Window) {
    m_figures.threshold = std::max(0, threshold);
    for (auto& column : m_columns)
        column.assign(std::size_t(m_width), 0);
}

void DifferenceAccumulator::addRow(const QRgb* one, const QRgb* two) {
    add(one, two, true);
}

void DifferenceAccumulator::addContextRow(const QRgb* one, const QRgb* two) {
    add(one, two, false);
}

void DifferenceAccumulator::add(const QRgb* one, const QRgb* two, bool counted) {
    const std::size_t ring = std::size_t(m_rows % Window) * std::size_t(m_width);
    Row row{one,
            two,
            m_luma1.data() + ring,
            m_luma2.data() + ring,
            m_covered.data() + ring,
            m_columns[Luma1].data(),
            m_columns[Luma2].data(),
            m_columns[Squares1].data(),
            m_columns[Squares2].data(),
            m_columns[Products].data(),
            m_columns[Covered].data()};
    for (int from = 0; from < m_width; from += Chunk) {
        const int to = std::min(m_width, from + Chunk);
        if (counted)
            measureRow<true>(row, from, to);
        else
            measureRow<false>(row, from, to);
    }
    ++m_rows;
    if (counted && m_rows >= Window)
        measureWindows();
}

// One pixel: its own figures (when counted), and its luma into the column sums in place of
// the luma eight rows up.
template <bool Counted>
inline void DifferenceAccumulator::measurePixel(const Row& row, int x, PixelSums& sums) const {
    const QRgb p = row.one[x], q = row.two[x];
    const std::int32_t in = qAlpha(q) == 255;
    if (Counted) {
        const std::int32_t dr = std::abs(qRed(p) - qRed(q));
        const std::int32_t dg = std::abs(qGreen(p) - qGreen(q));
        const std::int32_t db = std::abs(qBlue(p) - qBlue(q));
        const std::int32_t most = in * std::max(dr, std::max(dg, db));
        sums.absolute += std::uint32_t(in * (dr + dg + db));
        sums.squares += std::uint32_t(in * (dr * dr + dg * dg + db * db));
        sums.largest = std::max(sums.largest, most);
        sums.above += std::uint32_t(most > m_figures.threshold);
        sums.pixels += std::uint32_t(in);
    }
    const std::int32_t a = in * Luma601(p), b = in * Luma601(q);
    const std::int32_t oldA = row.luma1[x], oldB = row.luma2[x];
    row.column1[x] += a - oldA;
    row.column2[x] += b - oldB;
    row.squares1[x] += a * a - oldA * oldA;
    row.squares2[x] += b * b - oldB * oldB;
    row.products[x] += a * b - oldA * oldB;
    row.coverage[x] += in - row.covered[x];
    row.luma1[x] = std::uint8_t(a);
    row.luma2[x] = std::uint8_t(b);
    row.covered[x] = std::uint8_t(in);
}

template <bool Counted> void DifferenceAccumulator::measureRow(const Row& row, int from, int to) {
    PixelSums sums;
    int x = from;
#ifdef __SSE2__
    // Four pixels at a time: the same sums as measurePixel, the multiplications of 8-bit values
    // done as 16-bit multiply-adds.
    const __m128i zero = _mm_setzero_si128();
    const __m128i colours = _mm_set1_epi32(0x00ffffff);
    const __m128i opaque = _mm_set1_epi32(255);
    const __m128i lowByte = _mm_set1_epi32(0xff);
    // Blue and green, then red and nothing, as they lie in memory.
    const __m128i weights = _mm_setr_epi16(3736, 19235, 9798, 0, 3736, 19235, 9798, 0);
    const __m128i rounding = _mm_set1_epi32(16384);
    const __m128i threshold = _mm_set1_epi32(m_figures.threshold);
    __m128i absolute = zero, squares = zero, largest = zero, above = zero, pixels = zero;
    auto luma = [&](__m128i colour) {
        // Two pixels per half: blue x wb + green x wg, red x wr, as 32-bit sums.
        const __m128i low = _mm_madd_epi16(_mm_unpacklo_epi8(colour, zero), weights);
        const __m128i high = _mm_madd_epi16(_mm_unpackhi_epi8(colour, zero), weights);
        const __m128 lowF = _mm_castsi128_ps(low), highF = _mm_castsi128_ps(high);
        const __m128i even = _mm_castps_si128(_mm_shuffle_ps(lowF, highF, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(lowF, highF, _MM_SHUFFLE(3, 1, 3, 1)));
        return _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(even, odd), rounding), 15);
    };
    auto loadBytes = [](const std::uint8_t* bytes) {
        std::int32_t four;
        std::memcpy(&four, bytes, 4);
        const __m128i packed = _mm_cvtsi32_si128(four);
        const __m128i z = _mm_setzero_si128();
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(packed, z), z);
    };
    auto storeBytes = [](std::uint8_t* bytes, __m128i values) {
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(values, values), values);
        const std::int32_t four = _mm_cvtsi128_si32(packed);
        std::memcpy(bytes, &four, 4);
    };
    auto addTo = [](std::int32_t* column, __m128i change) {
        auto* at = reinterpret_cast<__m128i*>(column);
        _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), change));
    };
    for (; x + 4 <= to; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.one + x));
        const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.two + x));
        const __m128i in = _mm_cmpeq_epi32(_mm_srli_epi32(q, 24), opaque);
        if (Counted) {
            const __m128i difference = _mm_and_si128(
                _mm_and_si128(_mm_or_si128(_mm_subs_epu8(p, q), _mm_subs_epu8(q, p)), colours), in);
            absolute = _mm_add_epi64(absolute, _mm_sad_epu8(difference, zero));
            const __m128i low = _mm_unpacklo_epi8(difference, zero);
            const __m128i high = _mm_unpackhi_epi8(difference, zero);
            squares = _mm_add_epi32(
                squares, _mm_add_epi32(_mm_madd_epi16(low, low), _mm_madd_epi16(high, high)));
            const __m128i most =
                _mm_and_si128(_mm_max_epu8(_mm_max_epu8(difference, _mm_srli_epi32(difference, 8)),
                                           _mm_srli_epi32(difference, 16)),
                              lowByte);
            largest = _mm_max_epu8(largest, most);
            above = _mm_sub_epi32(above, _mm_cmpgt_epi32(most, threshold));
            pixels = _mm_sub_epi32(pixels, in);
        }
        const __m128i a = _mm_and_si128(luma(p), in);
        const __m128i b = _mm_and_si128(luma(q), in);
        const __m128i oldA = loadBytes(row.luma1 + x);
        const __m128i oldB = loadBytes(row.luma2 + x);
        const __m128i oldIn = loadBytes(row.covered + x);
        // Values below 256 in 32-bit lanes are 16-bit lanes with a zero beside them, so a
        // multiply-add gives their product.
        addTo(row.column1 + x, _mm_sub_epi32(a, oldA));
        addTo(row.column2 + x, _mm_sub_epi32(b, oldB));
        addTo(row.squares1 + x, _mm_sub_epi32(_mm_madd_epi16(a, a), _mm_madd_epi16(oldA, oldA)));
        addTo(row.squares2 + x, _mm_sub_epi32(_mm_madd_epi16(b, b), _mm_madd_epi16(oldB, oldB)));
        addTo(row.products + x, _mm_sub_epi32(_mm_madd_epi16(a, b), _mm_madd_epi16(oldA, oldB)));
        const __m128i one = _mm_srli_epi32(in, 31);
        addTo(row.coverage + x, _mm_sub_epi32(one, oldIn));
        storeBytes(row.luma1 + x, a);
        storeBytes(row.luma2 + x, b);
        storeBytes(row.covered + x, one);
    }
    if (Counted) {
        alignas(16) std::uint32_t lanes[4];
        sums.absolute += std::uint32_t(_mm_cvtsi128_si32(absolute)) +
                         std::uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(absolute, 8)));
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), squares);
        sums.squares += lanes[0] + lanes[1] + lanes[2] + lanes[3];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), largest);
        sums.largest = std::max({sums.largest, std::int32_t(lanes[0]), std::int32_t(lanes[1]),
                                 std::int32_t(lanes[2]), std::int32_t(lanes[3])});
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), above);
        sums.above += lanes[0] + lanes[1] + lanes[2] + lanes[3];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), pixels);
        sums.pixels += lanes[0] + lanes[1] + lanes[2] + lanes[3];
    }
#endif
    for (; x < to; ++x)
        measurePixel<Counted>(row, x, sums);
    if (Counted) {
        m_figures.pixels += sums.pixels;
        m_figures.sumAbsolute += sums.absolute;
        m_figures.sumSquares += sums.squares;
        m_figures.maxAbsolute = std::max(m_figures.maxAbsolute, int(sums.largest));
        m_figures.aboveThreshold += sums.above;
    }
}

// Every window whose bottom row is the row just added.
void DifferenceAccumulator::measureWindows() {
    const int count = m_width - Window + 1;
    if (count <= 0)
        return;
    const std::int32_t* columns[Sums];
    for (int s = 0; s < Sums; ++s)
        columns[s] = m_columns[std::size_t(s)].data();
    auto windowSum = [&columns](int s, int x) {
        const std::int32_t* c = columns[s] + x;
        return c[0] + c[1] + c[2] + c[3] + c[4] + c[5] + c[6] + c[7];
    };
    double ssimSum = 0;
    qint64 windows = 0;
    int x = 0;
#ifdef __SSE2__
    // Four windows at a time. The sums of four columns from each of four places are kept from
    // one step to the next: a window is those of its left half plus those of its right half.
    auto four = [&columns](int s, int at) {
        auto load = [&columns, s, at](int k) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns[s] + at + k));
        };
        return _mm_add_epi32(_mm_add_epi32(load(0), load(1)), _mm_add_epi32(load(2), load(3)));
    };
    const __m128d c1 = _mm_set1_pd(C1), c2 = _mm_set1_pd(C2);
    const __m128i whole = _mm_set1_epi32(Window * Window);
    __m128d sumLow = _mm_setzero_pd(), sumHigh = _mm_setzero_pd();
    __m128i counted = _mm_setzero_si128();
    __m128i left[Sums];
    if (count >= 4)
        for (int s = 0; s < Sums; ++s)
            left[s] = four(s, 0);
    for (; x + 4 <= count; x += 4) {
        __m128i w[Sums];
        for (int s = 0; s < Sums; ++s) {
            const __m128i right = four(s, x + 4);
            w[s] = _mm_add_epi32(left[s], right);
            left[s] = right;
        }
        // Sums of luma stay below 2^15 and products of two of them fit a 16-bit multiply-add.
        const __m128i s1s2 = _mm_madd_epi16(w[Luma1], w[Luma2]);
        const __m128i s1s1 = _mm_madd_epi16(w[Luma1], w[Luma1]);
        const __m128i s2s2 = _mm_madd_epi16(w[Luma2], w[Luma2]);
        const __m128i means = _mm_slli_epi32(s1s2, 1);
        const __m128i meanSquares = _mm_add_epi32(s1s1, s2s2);
        const __m128i covariance =
            _mm_slli_epi32(_mm_sub_epi32(_mm_slli_epi32(w[Products], 6), s1s2), 1);
        const __m128i variances = _mm_sub_epi32(
            _mm_add_epi32(_mm_slli_epi32(w[Squares1], 6), _mm_slli_epi32(w[Squares2], 6)),
            meanSquares);
        const __m128i in = _mm_cmpeq_epi32(w[Covered], whole);
        counted = _mm_sub_epi32(counted, in);
        auto ssim = [&](int shift) {
            auto lanes = [shift](__m128i v) {
                return _mm_cvtepi32_pd(shift ? _mm_srli_si128(v, 8) : v);
            };
            const __m128d numerator =
                _mm_mul_pd(_mm_add_pd(lanes(means), c1), _mm_add_pd(lanes(covariance), c2));
            const __m128d denominator =
                _mm_mul_pd(_mm_add_pd(lanes(meanSquares), c1), _mm_add_pd(lanes(variances), c2));
            const __m128i inLanes = shift ? _mm_unpackhi_epi32(in, in) : _mm_unpacklo_epi32(in, in);
            return _mm_and_pd(_mm_div_pd(numerator, denominator), _mm_castsi128_pd(inLanes));
        };
        sumLow = _mm_add_pd(sumLow, ssim(0));
        sumHigh = _mm_add_pd(sumHigh, ssim(1));
    }
    alignas(16) double halves[2];
    _mm_store_pd(halves, _mm_add_pd(sumLow, sumHigh));
    ssimSum = halves[0] + halves[1];
    alignas(16) std::int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), counted);
    windows = qint64(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
#endif
    for (; x < count; ++x) {
        if (windowSum(Covered, x) != Window * Window)
            continue;
        ssimSum += WindowSsim(windowSum(Luma1, x), windowSum(Luma2, x), windowSum(Squares1, x),
                              windowSum(Squares2, x), windowSum(Products, x));
        ++windows;
    }
    m_figures.ssimSum += ssimSum;
    m_figures.ssimWindows += windows;
}
