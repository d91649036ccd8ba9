#pragma once

#include <QtGlobal>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// a x (256 - t) + b x t, over 256 and rounded, for each of the four 8-bit channels of a 32-bit
// pixel at once (two in each 16-bit lane); t from 0 to 256. t = 0 gives a exactly, so a blend
// at a whole pixel reads that pixel unchanged.
inline quint32 BlendPixels(quint32 a, quint32 b, quint32 t) {
    constexpr quint32 Lanes = 0x00FF00FF;
    constexpr quint32 Half = 0x00800080;
    const quint32 s = 256 - t;
    const quint32 low = (((a & Lanes) * s + (b & Lanes) * t + Half) >> 8) & Lanes;
    const quint32 high = (((a >> 8) & Lanes) * s + ((b >> 8) & Lanes) * t + Half) & ~Lanes;
    return low | high;
}

// The bilinear mean of pixels `left` and `right` of two rows, `wx` / 256 of the way to the
// right one and `wy` / 256 of the way to the lower row: down first, then across, each step
// rounded as BlendPixels rounds.
inline quint32 BilinearPixel(const quint32* upper, const quint32* lower, int left, int right,
                             quint32 wx, quint32 wy) {
    return BlendPixels(BlendPixels(upper[left], lower[left], wy),
                       BlendPixels(upper[right], lower[right], wy), wx);
}

#ifdef __SSE2__
// The same for two neighbouring pixels, `left` and `left + 1`, with SSE2: the same result, a
// third of the time.
inline quint32 BilinearNeighbours(const quint32* upper, const quint32* lower, int left, quint32 wx,
                                  quint32 wy) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    // Left and right pixel of each row, each channel in a 16-bit lane.
    const __m128i top =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper + left)), zero);
    const __m128i bottom =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower + left)), zero);
    // Down: at most 255 x 256 + 128 in each lane, which 16 bits hold unsigned.
    __m128i down = _mm_add_epi16(_mm_mullo_epi16(top, _mm_set1_epi16(short(256 - wy))),
                                 _mm_mullo_epi16(bottom, _mm_set1_epi16(short(wy))));
    down = _mm_srli_epi16(_mm_add_epi16(down, half), 8);
    // Across: the left pixel's lanes by 256 - wx, the right one's by wx, then summed.
    const __m128i weights =
        _mm_unpacklo_epi64(_mm_set1_epi16(short(256 - wx)), _mm_set1_epi16(short(wx)));
    const __m128i products = _mm_mullo_epi16(down, weights);
    __m128i across = _mm_add_epi16(products, _mm_srli_si128(products, 8));
    across = _mm_srli_epi16(_mm_add_epi16(across, half), 8);
    return quint32(_mm_cvtsi128_si32(_mm_packus_epi16(across, zero)));
}
#endif
