#pragma once

#include <QByteArray>
#include <QRgb>

#include <memory>

// How the pixels handed to a conversion are laid out, four bytes each.
enum class ColourInput {
    Rgb,          // QRgb (Format_RGB32, ARGB32): blue, green, red, alpha in memory
    Grey,         // the same with red, green and blue equal, for a grey profile
    Cmyk,         // cyan, magenta, yellow, black ink
    CmykInverted, // 255 minus each ink, as Adobe writes CMYK JPEGs
};

// Turns the colours of a picture tagged with an embedded ICC profile into sRGB, the colours the
// program shows and compares. Relative colorimetric with black-point compensation: colours
// sRGB can show keep their values, the others are clipped to its gamut.
//
// A conversion holds only plain tables (or Little CMS's transform for profiles that need one)
// and is shared, unchanged, by every thread that decodes a picture of that profile.
class ColourConversion {
public:
    // The conversion for pictures with this embedded profile, made once and kept for the
    // profiles seen last. Null when nothing is to be done: no profile, a profile that converts
    // to sRGB with every colour within a unit (any of the sRGB profiles in use), a damaged one,
    // or one for another kind of pixel than `input`. Never throws.
    static std::shared_ptr<const ColourConversion> ToSrgb(const QByteArray& iccProfile,
                                                          ColourInput input);

    // A colour space told by its primaries, white point and curve rather than by a profile, as
    // HEIF and AVIF files may tell theirs (chromaticities x, y).
    struct Primaries {
        double redX, redY, greenX, greenY, blueX, blueY, whiteX, whiteY;
    };
    enum class Curve { Srgb, Bt709, Linear, Gamma22, Gamma28 };
    static std::shared_ptr<const ColourConversion> ToSrgb(const Primaries& primaries, Curve curve);

    ~ColourConversion();
    ColourConversion(const ColourConversion&) = delete;
    ColourConversion& operator=(const ColourConversion&) = delete;

    // Converts `count` pixels from `in` into `out`, which may be the same memory: sRGB in
    // Format_RGB32 layout, alpha kept (opaque for CMYK).
    void convert(const uchar* in, QRgb* out, qsizetype count) const;

    QRgb convert(QRgb pixel) const;

    // How runs of pixels are converted: by Little CMS's own transform, by the tables, or by the
    // tables' conversion computed in vector lanes (AVX2 and FMA present, and the profile's
    // curves close enough to cubics).
    enum class Method { LittleCms, Tables, Lanes };
    Method method() const;

    // The tables' conversion whatever `method()` says, to check the lanes against. Only for a
    // conversion whose method is not LittleCms.
    void convertWithTables(const uchar* in, QRgb* out, qsizetype count) const;

    struct Tables;
    struct Transform;

private:
    ColourConversion() = default;

    std::unique_ptr<Tables> m_tables;       // profiles whose channels add up linearly
    std::unique_ptr<Transform> m_transform; // any other
    ColourInput m_input{ColourInput::Rgb};
};
