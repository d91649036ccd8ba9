#include "picture/colourConversion.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <vector>

#include <lcms2.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PAIRVIEW_AVX2_COLOUR 1
#endif

namespace {

// Profiles told apart by their bytes; a viewer sees few at a time (a camera's, a phone's).
constexpr std::size_t kKeptConversions = 8;

// A conversion that moves no colour of the probes by more than this many units of 255 is the
// sRGB profile under another name (there are several in use, with slightly different curves):
// the picture is shown as decoded.
constexpr int kSrgbTolerance = 1;

// Profiles beyond this size are not read: no real one comes near it.
constexpr qsizetype kMaxProfileBytes = qsizetype(16) << 20;

// Sums of the channels' linear contributions agree with Little CMS's own result of the whole
// colour within this, or the profile is not one whose channels add up.
constexpr double kSeparableTolerance = 2e-4;

// The sRGB encoding of a linear value in [0, 1].
double SrgbEncoded(double linear) {
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

// Least squares: the polynomial of degree `degree` (up to 3) through the weighted points,
// coefficients from the constant term up.
std::array<double, 4> FittedPolynomial(const std::vector<double>& at,
                                       const std::vector<double>& value,
                                       const std::vector<double>& weight, int degree) {
    const int n = degree + 1;
    double system[4][5] = {};
    for (std::size_t i = 0; i < at.size(); ++i) {
        double powers[4] = {1, 0, 0, 0};
        for (int k = 1; k < n; ++k)
            powers[k] = powers[k - 1] * at[i];
        const double w = weight[i] * weight[i];
        for (int row = 0; row < n; ++row) {
            for (int k = 0; k < n; ++k)
                system[row][k] += w * powers[row] * powers[k];
            system[row][n] += w * powers[row] * value[i];
        }
    }
    for (int row = 0; row < n; ++row) {
        int pivot = row;
        for (int other = row + 1; other < n; ++other) {
            if (std::abs(system[other][row]) > std::abs(system[pivot][row]))
                pivot = other;
        }
        std::swap(system[row], system[pivot]);
        if (system[row][row] == 0)
            return {};
        for (int other = 0; other < n; ++other) {
            if (other == row)
                continue;
            const double factor = system[other][row] / system[row][row];
            for (int k = row; k <= n; ++k)
                system[other][k] -= factor * system[row][k];
        }
    }
    std::array<double, 4> coefficients{};
    for (int row = 0; row < n; ++row)
        coefficients[std::size_t(row)] = system[row][n] / system[row][row];
    return coefficients;
}

// How far, in units of 255 before rounding, the vector path may stray: its sRGB encoding from the
// exact one over the whole range (checked once), and its whole conversion from Little CMS's on
// the probe colours (checked for each profile before the path is taken).
constexpr double kEncoderTolerance = 0.2;
constexpr double kVectorTolerance = 0.5;

// The largest float below 1: the vector path's encoding takes its octave from the exponent.
constexpr float kBelowOne = 0.99999994f;

// The sRGB encoding, in units of 255, as eight lanes compute it without a look-up in memory:
// for linear light in octave e (2^e <= x < 2^(e+1), e from -8 to -1) it is
// 255 * 1.055 * 2^(5e/12) * m^(5/12) - 255 * 0.055, with m the float's mantissa in [1, 2): a
// cubic in m times one of eight factors. Below 2^-8, where the curve turns into a straight line,
// a line that meets that value at 2^-8 and runs above the curve beyond it, so that the smaller
// of the two is the encoding everywhere (below 2^-8 the octave's factor is the smallest one
// and the cubic at least 1, so the formula there lies above the line).
struct SrgbEncoder {
    alignas(32) float octaveFactor[8];
    float mantissa[4];
    float darkSlope;
    float darkOffset;
    bool good = false;

    static constexpr float kOffset = float(-0.055 * 255);

    float encode(float x) const {
        quint32 bits;
        std::memcpy(&bits, &x, sizeof bits);
        const int octave = std::max(int(bits >> 23) - 119, 0) & 7;
        const quint32 mantissaBits = (bits & 0x007FFFFFu) | 0x3F800000u;
        float m;
        std::memcpy(&m, &mantissaBits, sizeof m);
        const float power = std::fma(
            std::fma(std::fma(mantissa[3], m, mantissa[2]), m, mantissa[1]), m, mantissa[0]);
        const float bright = std::fma(octaveFactor[octave], power, kOffset);
        return std::min(std::fma(darkSlope, x, darkOffset), bright);
    }
};

const SrgbEncoder& Encoder() {
    static const SrgbEncoder encoder = [] {
        SrgbEncoder e;
        for (int octave = 0; octave < 8; ++octave)
            e.octaveFactor[octave] = float(255 * 1.055 * std::pow(2.0, 5.0 * (octave - 8) / 12));
        std::vector<double> at, value;
        for (int i = 0; i <= 1024; ++i) {
            at.push_back(1 + i / 1024.0);
            value.push_back(std::pow(at.back(), 5.0 / 12));
        }
        const auto power = FittedPolynomial(at, value, std::vector<double>(at.size(), 1.0), 3);
        for (int k = 0; k < 4; ++k)
            e.mantissa[k] = float(power[std::size_t(k)]);
        // The line through the formula's value at 2^-8, its slope fitted to the curve below.
        const double darkEnd = 1.0 / 256;
        const double meeting = double(std::fma(
            e.octaveFactor[0], e.mantissa[0] + e.mantissa[1] + e.mantissa[2] + e.mantissa[3],
            SrgbEncoder::kOffset));
        double along = 0;
        double spread = 0;
        for (int i = 0; i < 1024; ++i) {
            const double x = i / 1024.0 * darkEnd;
            along += (255 * SrgbEncoded(x) - meeting) * (x - darkEnd);
            spread += (x - darkEnd) * (x - darkEnd);
        }
        e.darkSlope = float(along / spread);
        e.darkOffset = float(meeting - double(e.darkSlope) * darkEnd);
        // Every octave through, and the steep start in finer steps.
        double worst = 0;
        for (int i = 0; i < (1 << 16); ++i) {
            for (const double x : {double(i) / (1 << 16), double(i) / (1 << 22)}) {
                const float lane = std::min(float(x), kBelowOne);
                worst = std::max(worst, std::abs(double(e.encode(lane)) - 255 * SrgbEncoded(lane)));
            }
        }
        e.good = worst <= kEncoderTolerance;
        return e;
    }();
    return encoder;
}

bool ProcessorHasAvx2() {
#ifdef PAIRVIEW_AVX2_COLOUR
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
#else
    return false;
#endif
}

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

struct TransformDeleter {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using TransformHandle = std::unique_ptr<void, TransformDeleter>;

// sRGB's primaries and white with a straight line for its curve: what the channels of a
// matrix-and-curves profile add up in.
Profile LinearSrgbProfile() {
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* line = cmsBuildGamma(nullptr, 1.0);
    if (!line)
        return nullptr;
    cmsToneCurve* curves[3] = {line, line, line};
    Profile profile(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(line);
    return profile;
}

constexpr cmsUInt32Number kIntent = INTENT_RELATIVE_COLORIMETRIC;
constexpr cmsUInt32Number kFlags = cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE;

cmsColorSpaceSignature SpaceOf(ColourInput input) {
    switch (input) {
    case ColourInput::Rgb:
        return cmsSigRgbData;
    case ColourInput::Grey:
        return cmsSigGrayData;
    case ColourInput::Cmyk:
    case ColourInput::CmykInverted:
        return cmsSigCmykData;
    }
    return cmsSigRgbData;
}

// A small pseudo-random spread of colours, the same every time.
std::vector<std::array<int, 3>> ProbeColours() {
    std::vector<std::array<int, 3>> colours;
    for (int r = 0; r < 256; r += 51) {
        for (int g = 0; g < 256; g += 51) {
            for (int b = 0; b < 256; b += 51)
                colours.push_back({r, g, b});
        }
    }
    quint32 seed = 12345;
    for (int i = 0; i < 200; ++i) {
        std::array<int, 3> colour{};
        for (int& c : colour) {
            seed = seed * 1664525u + 1013904223u;
            c = int(seed >> 24);
        }
        colours.push_back(colour);
    }
    for (int v = 0; v < 256; ++v) {
        colours.push_back({v, v, v});
        colours.push_back({v, 0, 0});
        colours.push_back({0, v, 0});
        colours.push_back({0, 0, v});
    }
    return colours;
}

} // namespace

// The tables' conversion computed eight pixels at a time with AVX2 and FMA, without a look-up in
// memory: each channel's curve as a cubic on each run of 32 values, its coefficients picked from
// a register; the channels' mix into linear sRGB as a matrix; sRGB's encoding as SrgbEncoder
// computes it. About a quarter less work than the tables on a Zen 3 core.
struct ColourLanes {
    alignas(32) float curve[3][4][8]; // input red, green, blue; coefficient from c0; run
    float matrix[3][3];               // output red, green, blue from input red, green, blue
    float black[3];                   // linear sRGB of black, after black-point compensation

    float linear(int channel, int value) const {
        const int run = value >> 5;
        const float t = float(value);
        const auto& c = curve[channel];
        return std::fma(std::fma(std::fma(c[3][run], t, c[2][run]), t, c[1][run]), t, c[0][run]);
    }

    // Output channel `k` (red, green, blue) of a colour in units of 255, before rounding and
    // clipping: what the lanes compute, operation for operation.
    float level(const std::array<int, 3>& rgb, int k) const {
        const float r = linear(0, rgb[0]);
        const float g = linear(1, rgb[1]);
        const float b = linear(2, rgb[2]);
        const float y = std::fma(matrix[k][2], b,
                                 std::fma(matrix[k][1], g, std::fma(matrix[k][0], r, black[k])));
        return Encoder().encode(std::min(y, kBelowOne));
    }
};

#ifdef PAIRVIEW_AVX2_COLOUR
#define PAIRVIEW_AVX2 __attribute__((target("avx2,fma")))
#define PAIRVIEW_AVX2_INLINE __attribute__((target("avx2,fma"), always_inline)) inline

// `run` holds each value's run of 32 in its low three bits, as the permutes read it.
PAIRVIEW_AVX2_INLINE __m256 CurveLanes(const float (*c)[8], __m256i run, __m256i value) {
    const __m256 t = _mm256_cvtepi32_ps(value);
    const __m256 c3 = _mm256_permutevar8x32_ps(_mm256_load_ps(c[3]), run);
    const __m256 c2 = _mm256_permutevar8x32_ps(_mm256_load_ps(c[2]), run);
    const __m256 c1 = _mm256_permutevar8x32_ps(_mm256_load_ps(c[1]), run);
    const __m256 c0 = _mm256_permutevar8x32_ps(_mm256_load_ps(c[0]), run);
    return _mm256_fmadd_ps(_mm256_fmadd_ps(_mm256_fmadd_ps(c3, t, c2), t, c1), t, c0);
}

PAIRVIEW_AVX2_INLINE __m256i EncodeLanes(const SrgbEncoder& e, __m256 x) {
    const __m256i bits = _mm256_castps_si256(x);
    // Saturating: the octaves below 2^-8 all take factor 0 (and are not used).
    const __m256i octave = _mm256_subs_epu16(_mm256_srli_epi32(bits, 23), _mm256_set1_epi32(119));
    const __m256 m = _mm256_castsi256_ps(_mm256_or_si256(
        _mm256_and_si256(bits, _mm256_set1_epi32(0x007FFFFF)), _mm256_set1_epi32(0x3F800000)));
    const __m256 power =
        _mm256_fmadd_ps(_mm256_fmadd_ps(_mm256_fmadd_ps(_mm256_set1_ps(e.mantissa[3]), m,
                                                        _mm256_set1_ps(e.mantissa[2])),
                                        m, _mm256_set1_ps(e.mantissa[1])),
                        m, _mm256_set1_ps(e.mantissa[0]));
    const __m256 bright =
        _mm256_fmadd_ps(_mm256_permutevar8x32_ps(_mm256_load_ps(e.octaveFactor), octave), power,
                        _mm256_set1_ps(SrgbEncoder::kOffset));
    const __m256 dark =
        _mm256_fmadd_ps(_mm256_set1_ps(e.darkSlope), x, _mm256_set1_ps(e.darkOffset));
    return _mm256_cvtps_epi32(_mm256_min_ps(dark, bright));
}

// Output channel `k` in linear light, short of 1 so that its octave is one of the encoder's.
PAIRVIEW_AVX2_INLINE __m256 MixedLanes(const ColourLanes& lanes, int k, __m256 r, __m256 g,
                                       __m256 b) {
    const __m256 y =
        _mm256_fmadd_ps(_mm256_set1_ps(lanes.matrix[k][2]), b,
                        _mm256_fmadd_ps(_mm256_set1_ps(lanes.matrix[k][1]), g,
                                        _mm256_fmadd_ps(_mm256_set1_ps(lanes.matrix[k][0]), r,
                                                        _mm256_set1_ps(lanes.black[k]))));
    return _mm256_min_ps(y, _mm256_set1_ps(kBelowOne));
}

// Whole runs of eight pixels; returns how many it converted.
PAIRVIEW_AVX2 qsizetype ConvertLanes(const ColourLanes& lanes, const QRgb* in, QRgb* out,
                                     qsizetype count) {
    const SrgbEncoder& e = Encoder();
    const __m256i byte = _mm256_set1_epi32(0xFF);
    // After the packs each lane holds blue 0-3, green 0-3, red 0-3, alpha 0-3.
    const __m256i interleave =
        _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9,
                         13, 2, 6, 10, 14, 3, 7, 11, 15);
    qsizetype i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256 r = CurveLanes(lanes.curve[0], _mm256_srli_epi32(p, 21),
                                    _mm256_and_si256(_mm256_srli_epi32(p, 16), byte));
        const __m256 g = CurveLanes(lanes.curve[1], _mm256_srli_epi32(p, 13),
                                    _mm256_and_si256(_mm256_srli_epi32(p, 8), byte));
        const __m256 b =
            CurveLanes(lanes.curve[2], _mm256_srli_epi32(p, 5), _mm256_and_si256(p, byte));
        const __m256i level[3] = {EncodeLanes(e, MixedLanes(lanes, 0, r, g, b)),
                                  EncodeLanes(e, MixedLanes(lanes, 1, r, g, b)),
                                  EncodeLanes(e, MixedLanes(lanes, 2, r, g, b))};
        // The saturating packs clip what lies outside sRGB to 0 and 255.
        const __m256i blueGreen = _mm256_packus_epi32(level[2], level[1]);
        const __m256i redAlpha = _mm256_packus_epi32(level[0], _mm256_srli_epi32(p, 24));
        const __m256i bytes = _mm256_packus_epi16(blueGreen, redAlpha);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_shuffle_epi8(bytes, interleave));
    }
    return i;
}
#endif

// A profile whose channels each add a fixed amount of linear sRGB, as every matrix-and-curves
// profile does: the picture's pixels are converted with table look-ups and sums, several times
// faster than a general transform, with the numbers Little CMS gives for each channel.
struct ColourConversion::Tables {
    // Linear sRGB in units of 1 / scale, in the order blue, green, red (the memory order of a
    // QRgb), for each input channel (red, green, blue) and value.
    alignas(16) qint16 contribution[3][256][4];
    int scale;
    std::vector<uchar> encoded; // sRGB value of each linear sum 0 .. scale
    QRgb grey[256];             // grey profiles: the colour of each grey value
    bool isGrey;
    std::unique_ptr<ColourLanes> lanes; // when the processor and the profile's curves allow

    int encodedOf(int sum) const { return encoded[std::size_t(std::clamp(sum, 0, scale))]; }

    QRgb convertWithTables(QRgb pixel) const {
        if (isGrey)
            return (grey[qGreen(pixel)] & 0xFFFFFFu) | (pixel & 0xFF000000u);
        const qint16* r = contribution[0][qRed(pixel)];
        const qint16* g = contribution[1][qGreen(pixel)];
        const qint16* b = contribution[2][qBlue(pixel)];
        return (pixel & 0xFF000000u) | QRgb(encodedOf(r[2] + g[2] + b[2])) << 16 |
               QRgb(encodedOf(r[1] + g[1] + b[1])) << 8 | QRgb(encodedOf(r[0] + g[0] + b[0]));
    }

    void convert(const QRgb* in, QRgb* out, qsizetype count) const {
#ifdef PAIRVIEW_AVX2_COLOUR
        if (lanes) {
            const qsizetype done = ConvertLanes(*lanes, in, out, count);
            if (done < count) {
                // The last few pixels through the lanes too, so that every pixel of a picture
                // is converted the same way.
                QRgb rest[8] = {};
                std::copy(in + done, in + count, rest);
                ConvertLanes(*lanes, rest, rest, 8);
                std::copy(rest, rest + (count - done), out + done);
            }
            return;
        }
#endif
        convertWithTables(in, out, count);
    }

    void convertWithTables(const QRgb* in, QRgb* out, qsizetype count) const {
        qsizetype i = 0;
#ifdef __SSE2__
        if (!isGrey) {
            const __m128i low = _mm_setzero_si128();
            const __m128i high = _mm_set1_epi16(qint16(scale));
            const auto load = [](const qint16* p) {
                return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
            };
            const uchar* enc = encoded.data();
            // Two pixels at a time: their three contributions added in one register.
            for (; i + 2 <= count; i += 2) {
                const QRgb a = in[i];
                const QRgb b = in[i + 1];
                const __m128i reds = _mm_unpacklo_epi64(load(contribution[0][qRed(a)]),
                                                        load(contribution[0][qRed(b)]));
                const __m128i greens = _mm_unpacklo_epi64(load(contribution[1][qGreen(a)]),
                                                          load(contribution[1][qGreen(b)]));
                const __m128i blues = _mm_unpacklo_epi64(load(contribution[2][qBlue(a)]),
                                                         load(contribution[2][qBlue(b)]));
                __m128i sum = _mm_adds_epi16(_mm_adds_epi16(reds, greens), blues);
                sum = _mm_min_epi16(_mm_max_epi16(sum, low), high);
                out[i] = (a & 0xFF000000u) | QRgb(enc[_mm_extract_epi16(sum, 2)]) << 16 |
                         QRgb(enc[_mm_extract_epi16(sum, 1)]) << 8 | enc[_mm_extract_epi16(sum, 0)];
                out[i + 1] = (b & 0xFF000000u) | QRgb(enc[_mm_extract_epi16(sum, 6)]) << 16 |
                             QRgb(enc[_mm_extract_epi16(sum, 5)]) << 8 |
                             enc[_mm_extract_epi16(sum, 4)];
            }
        }
#endif
        for (; i < count; ++i)
            out[i] = convertWithTables(in[i]);
    }
};

// Little CMS's own transform, for profiles built of look-up tables and for CMYK.
struct ColourConversion::Transform {
    TransformHandle handle;
};

ColourConversion::~ColourConversion() = default;

namespace {

// The lanes from Little CMS's conversion of each channel's ramp into linear sRGB (`ramps`: red,
// green, blue, 256 values each, three floats a colour); null when a curve is not a cubic on each
// run of 32 values closely enough, or the result strays from Little CMS's on the probe colours.
std::unique_ptr<ColourLanes> BuildLanes(const std::vector<float>& ramps,
                                        const std::vector<std::array<int, 3>>& probes,
                                        const std::vector<float>& probeLinear) {
    auto lanes = std::make_unique<ColourLanes>();
    const auto rampAt = [&ramps](int channel, int v, int k) {
        return double(ramps[std::size_t((channel * 256 + v) * 3 + k)]);
    };
    for (int k = 0; k < 3; ++k)
        lanes->black[k] = float(rampAt(0, 0, k));
    for (int channel = 0; channel < 3; ++channel) {
        // The channel's direction in linear sRGB (its full value) and how far along it each
        // value goes: its curve.
        double norm = 0;
        for (int k = 0; k < 3; ++k) {
            const double full = rampAt(channel, 255, k) - rampAt(channel, 0, k);
            lanes->matrix[k][channel] = float(full);
            norm += full * full;
        }
        if (norm < 1e-12)
            return nullptr;
        std::vector<double> curve(256);
        for (int v = 0; v < 256; ++v) {
            double along = 0;
            for (int k = 0; k < 3; ++k)
                along += double(lanes->matrix[k][channel]) *
                         (rampAt(channel, v, k) - rampAt(channel, 0, k));
            curve[std::size_t(v)] = along / norm;
        }
        for (int run = 0; run < 8; ++run) {
            // Fitted about the run's middle, where the powers stay small; weighted as the sRGB
            // encoding magnifies an error, most near black.
            const double middle = run * 32 + 15.5;
            std::vector<double> at, value, weight;
            for (int v = run * 32; v < run * 32 + 32; ++v) {
                at.push_back(v - middle);
                value.push_back(curve[std::size_t(v)]);
                weight.push_back(std::pow(std::max(value.back(), 0.0) + 0.004, -7.0 / 12));
            }
            const auto a = FittedPolynomial(at, value, weight, 3);
            const double c = middle;
            const double global[4] = {
                a[0] - a[1] * c + a[2] * c * c - a[3] * c * c * c,
                a[1] - 2 * a[2] * c + 3 * a[3] * c * c,
                a[2] - 3 * a[3] * c,
                a[3],
            };
            for (int k = 0; k < 4; ++k)
                lanes->curve[channel][k][run] = float(global[k]);
        }
    }
    for (std::size_t i = 0; i < probes.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
            const double exact =
                255 *
                SrgbEncoded(std::clamp(double(probeLinear[i * 3 + std::size_t(k)]), 0.0, 1.0));
            const double lane = std::clamp(double(lanes->level(probes[i], k)), 0.0, 255.0);
            if (std::abs(lane - exact) > kVectorTolerance)
                return nullptr;
        }
    }
    return lanes;
}

// Builds the tables from Little CMS's conversion of the profile into linear sRGB; null when the
// profile's channels do not add up (a look-up-table profile, or one that clips).
std::unique_ptr<ColourConversion::Tables> BuildTables(const Profile& profile, ColourInput input) {
    const Profile linear = LinearSrgbProfile();
    if (!linear)
        return nullptr;
    const bool grey = input == ColourInput::Grey;
    const TransformHandle transform(
        cmsCreateTransform(profile.get(), grey ? TYPE_GRAY_FLT : TYPE_RGB_FLT, linear.get(),
                           TYPE_RGB_FLT, kIntent, kFlags));
    if (!transform)
        return nullptr;
    auto tables = std::make_unique<ColourConversion::Tables>();
    tables->isGrey = grey;

    if (grey) {
        float in[256];
        float out[256 * 3];
        for (int v = 0; v < 256; ++v)
            in[v] = float(v) / 255;
        cmsDoTransform(transform.get(), in, out, 256);
        for (int v = 0; v < 256; ++v) {
            int rgb[3];
            for (int k = 0; k < 3; ++k)
                rgb[k] = int(
                    std::lround(255 * SrgbEncoded(std::clamp(double(out[3 * v + k]), 0.0, 1.0))));
            tables->grey[v] = qRgb(rgb[0], rgb[1], rgb[2]);
        }
        return tables;
    }

    const auto toLinear = [&transform](const std::vector<std::array<int, 3>>& colours) {
        std::vector<float> in;
        in.reserve(colours.size() * 3);
        for (const auto& colour : colours) {
            for (int c : colour)
                in.push_back(float(c) / 255);
        }
        std::vector<float> out(in.size());
        cmsDoTransform(transform.get(), in.data(), out.data(), cmsUInt32Number(colours.size()));
        return out;
    };

    // Each channel's contribution alone, black subtracted so that the three add up.
    std::vector<std::array<int, 3>> ramps;
    for (int channel = 0; channel < 3; ++channel) {
        for (int v = 0; v < 256; ++v) {
            std::array<int, 3> colour{0, 0, 0};
            colour[std::size_t(channel)] = v;
            ramps.push_back(colour);
        }
    }
    const std::vector<float> rampOut = toLinear(ramps);
    const auto linearOf = [&rampOut](int channel, int v, int k) {
        return double(rampOut[std::size_t((channel * 256 + v) * 3 + k)]) -
               (channel == 0 ? 0.0 : double(rampOut[std::size_t((channel * 256) * 3 + k)]));
    };

    const std::vector<std::array<int, 3>> probes = ProbeColours();
    const std::vector<float> probeOut = toLinear(probes);
    for (std::size_t i = 0; i < probes.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
            const double sum = linearOf(0, probes[i][0], k) + linearOf(1, probes[i][1], k) +
                               linearOf(2, probes[i][2], k);
            if (std::abs(sum - double(probeOut[i * 3 + std::size_t(k)])) > kSeparableTolerance)
                return nullptr;
        }
    }

    // The largest sum any colour can reach sets the unit, so that no sum leaves 16 bits.
    double reach = 1.0;
    for (int k = 0; k < 3; ++k) {
        double most = 0;
        for (int channel = 0; channel < 3; ++channel) {
            double largest = 0;
            for (int v = 0; v < 256; ++v)
                largest = std::max(largest, std::abs(linearOf(channel, v, k)));
            most += largest;
        }
        reach = std::max(reach, most);
    }
    tables->scale = std::min(8191, int(32000 / reach));
    for (int channel = 0; channel < 3; ++channel) {
        for (int v = 0; v < 256; ++v) {
            for (int k = 0; k < 3; ++k) {
                // Memory order blue, green, red.
                tables->contribution[channel][v][2 - k] =
                    qint16(std::lround(linearOf(channel, v, k) * tables->scale));
            }
            tables->contribution[channel][v][3] = 0;
        }
    }
    tables->encoded.resize(std::size_t(tables->scale) + 1);
    for (int i = 0; i <= tables->scale; ++i)
        tables->encoded[std::size_t(i)] =
            uchar(std::lround(255 * SrgbEncoded(double(i) / tables->scale)));
    if (ProcessorHasAvx2() && Encoder().good)
        tables->lanes = BuildLanes(rampOut, probes, probeOut);
    return tables;
}

bool IsAsGoodAsSrgb(const ColourConversion& conversion, ColourInput input) {
    for (const auto& colour : ProbeColours()) {
        if (input == ColourInput::Grey && (colour[0] != colour[1] || colour[1] != colour[2]))
            continue;
        const QRgb in = qRgb(colour[0], colour[1], colour[2]);
        const QRgb out = conversion.convert(in);
        if (std::abs(qRed(out) - qRed(in)) > kSrgbTolerance ||
            std::abs(qGreen(out) - qGreen(in)) > kSrgbTolerance ||
            std::abs(qBlue(out) - qBlue(in)) > kSrgbTolerance)
            return false;
    }
    return true;
}

cmsUInt32Number PixelTypeOf(ColourInput input) {
    switch (input) {
    case ColourInput::Rgb:
    case ColourInput::Grey:
        return TYPE_BGRA_8;
    case ColourInput::Cmyk:
        return TYPE_CMYK_8;
    case ColourInput::CmykInverted:
        return TYPE_CMYK_8_REV;
    }
    return TYPE_BGRA_8;
}

struct KeptConversion {
    QByteArray profile;
    ColourInput input;
    std::shared_ptr<const ColourConversion> conversion;
};

} // namespace

std::shared_ptr<const ColourConversion> ColourConversion::ToSrgb(const QByteArray& iccProfile,
                                                                 ColourInput input) {
    if (iccProfile.isEmpty() || iccProfile.size() > kMaxProfileBytes)
        return nullptr;
    static std::mutex lock;
    static std::deque<KeptConversion> kept;
    const std::lock_guard<std::mutex> guard(lock);
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->input == input && it->profile == iccProfile) {
            KeptConversion found = *it;
            kept.erase(it);
            kept.push_front(found);
            return found.conversion;
        }
    }

    std::shared_ptr<ColourConversion> conversion;
    try {
        const Profile profile(
            cmsOpenProfileFromMem(iccProfile.constData(), cmsUInt32Number(iccProfile.size())));
        // A profile that cannot be read, or is of another kind of pixel than the picture's, is
        // left aside: the picture is shown as its numbers say in sRGB.
        if (profile && cmsGetColorSpace(profile.get()) == SpaceOf(input) &&
            cmsIsIntentSupported(profile.get(), kIntent, LCMS_USED_AS_INPUT)) {
            conversion.reset(new ColourConversion);
            conversion->m_input = input;
            if (input == ColourInput::Rgb || input == ColourInput::Grey)
                conversion->m_tables = BuildTables(profile, input);
            if (conversion->m_tables) {
                if (IsAsGoodAsSrgb(*conversion, input))
                    conversion.reset();
            } else if (input == ColourInput::Grey) {
                conversion.reset();
            } else {
                const Profile srgb(cmsCreate_sRGBProfile());
                TransformHandle handle(cmsCreateTransform(
                    profile.get(), PixelTypeOf(input), srgb.get(), TYPE_BGRA_8, kIntent,
                    kFlags | (input == ColourInput::Rgb ? cmsFLAGS_COPY_ALPHA : 0)));
                if (handle) {
                    conversion->m_transform = std::make_unique<Transform>();
                    conversion->m_transform->handle = std::move(handle);
                } else {
                    conversion.reset();
                }
            }
        }
    } catch (const std::bad_alloc&) {
        conversion.reset();
    }

    kept.push_front({iccProfile, input, conversion});
    if (kept.size() > kKeptConversions)
        kept.pop_back();
    return conversion;
}

std::shared_ptr<const ColourConversion> ColourConversion::ToSrgb(const Primaries& primaries,
                                                                 Curve curve) {
    cmsToneCurve* toneCurve = nullptr;
    switch (curve) {
    case Curve::Srgb: {
        const cmsFloat64Number parameters[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
        toneCurve = cmsBuildParametricToneCurve(nullptr, 4, parameters);
        break;
    }
    case Curve::Bt709: {
        const cmsFloat64Number parameters[5] = {1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081};
        toneCurve = cmsBuildParametricToneCurve(nullptr, 4, parameters);
        break;
    }
    case Curve::Linear:
        toneCurve = cmsBuildGamma(nullptr, 1.0);
        break;
    case Curve::Gamma22:
        toneCurve = cmsBuildGamma(nullptr, 2.2);
        break;
    case Curve::Gamma28:
        toneCurve = cmsBuildGamma(nullptr, 2.8);
        break;
    }
    if (!toneCurve)
        return nullptr;
    const cmsCIExyY white{primaries.whiteX, primaries.whiteY, 1.0};
    const cmsCIExyYTRIPLE triple{{primaries.redX, primaries.redY, 1.0},
                                 {primaries.greenX, primaries.greenY, 1.0},
                                 {primaries.blueX, primaries.blueY, 1.0}};
    cmsToneCurve* curves[3] = {toneCurve, toneCurve, toneCurve};
    const Profile profile(cmsCreateRGBProfile(&white, &triple, curves));
    cmsFreeToneCurve(toneCurve);
    cmsUInt32Number size = 0;
    if (!profile || !cmsSaveProfileToMem(profile.get(), nullptr, &size) || size == 0)
        return nullptr;
    QByteArray bytes(qsizetype(size), '\0');
    if (!cmsSaveProfileToMem(profile.get(), bytes.data(), &size))
        return nullptr;
    return ToSrgb(bytes, ColourInput::Rgb);
}

void ColourConversion::convert(const uchar* in, QRgb* out, qsizetype count) const {
    if (m_tables) {
        m_tables->convert(reinterpret_cast<const QRgb*>(in), out, count);
        return;
    }
    // Little CMS takes at most 2^32 - 1 pixels a call.
    cmsDoTransform(m_transform->handle.get(), in, out, cmsUInt32Number(count));
    if (m_input == ColourInput::Cmyk || m_input == ColourInput::CmykInverted) {
        for (qsizetype i = 0; i < count; ++i)
            out[i] |= 0xFF000000u;
    }
}

ColourConversion::Method ColourConversion::method() const {
    if (!m_tables)
        return Method::LittleCms;
    return m_tables->lanes ? Method::Lanes : Method::Tables;
}

void ColourConversion::convertWithTables(const uchar* in, QRgb* out, qsizetype count) const {
    Q_ASSERT(m_tables);
    m_tables->convertWithTables(reinterpret_cast<const QRgb*>(in), out, count);
}

QRgb ColourConversion::convert(QRgb pixel) const {
    QRgb out = pixel;
    convert(reinterpret_cast<const uchar*>(&pixel), &out, 1);
    return out;
}
