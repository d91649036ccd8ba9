#include "picture/colourConversion.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <mutex>
#include <new>
#include <vector>

#include <lcms2.h>

#ifdef __SSE2__
#include <emmintrin.h>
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

    int encodedOf(int sum) const { return encoded[std::size_t(std::clamp(sum, 0, scale))]; }

    QRgb convert(QRgb pixel) const {
        if (isGrey)
            return (grey[qGreen(pixel)] & 0xFFFFFFu) | (pixel & 0xFF000000u);
        const qint16* r = contribution[0][qRed(pixel)];
        const qint16* g = contribution[1][qGreen(pixel)];
        const qint16* b = contribution[2][qBlue(pixel)];
        return (pixel & 0xFF000000u) | QRgb(encodedOf(r[2] + g[2] + b[2])) << 16 |
               QRgb(encodedOf(r[1] + g[1] + b[1])) << 8 | QRgb(encodedOf(r[0] + g[0] + b[0]));
    }

    void convert(const QRgb* in, QRgb* out, qsizetype count) const {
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
            out[i] = convert(in[i]);
    }
};

// Little CMS's own transform, for profiles built of look-up tables and for CMYK.
struct ColourConversion::Transform {
    TransformHandle handle;
};

ColourConversion::~ColourConversion() = default;

namespace {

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

QRgb ColourConversion::convert(QRgb pixel) const {
    if (m_tables)
        return m_tables->convert(pixel);
    QRgb out = pixel;
    convert(reinterpret_cast<const uchar*>(&pixel), &out, 1);
    return out;
}
