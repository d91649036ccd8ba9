/*
 * Decodes the primary image of a HEIF file held in memory into a QImage and hands it on with the
 * conversion from its colour description to sRGB. The size the file declares is checked against
 * the limits before the pixels are decoded, and the decoded size is checked again before they are
 * copied. libheif delivers interleaved 8-bit RGB or RGBA, which is repacked row by row into QRgb.
 * libheif's objects are held by unique_ptr, so a throw at any step releases them. An unusable
 * colour description is no error: it only leaves the conversion null.
 */
#include "picture/heifDecoder.h"

#include "picture/colourConversion.h"
#include "picture/pictureBuffers.h"
#include "picture/pictureErrors.h"
#include "picture/pictureFinishing.h"
#include "util/errors.h"

#include <memory>
#include <utility>

#include <libheif/heif.h>

namespace {

struct ContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleRelease {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageRelease {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};
struct NclxFree {
    void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};

// The message belongs to libheif and may be null, so it is copied into the QString here.
PairviewError Invalid(const heif_error& error) {
    return PairviewError(QStringLiteral("HEIF image is not valid: %1")
                             .arg(QString::fromUtf8(error.message ? error.message : "")));
}

void Check(const heif_error& error) {
    if (error.code != heif_error_Ok)
        throw Invalid(error);
}

// Relaxed order is enough: only the flag itself is read, and no other data is taken on the
// strength of it.
void ThrowIfCancelled(const PictureDecodeLimits& limits) {
    if (limits.cancel && limits.cancel->load(std::memory_order_relaxed))
        throw PictureLoadCancelled();
}

// The colour description of a file that gives primaries and a curve instead of a profile.
std::shared_ptr<const ColourConversion> ConversionOfNclx(const heif_color_profile_nclx& nclx) {
    // Left unset here: each case below assigns it or returns, so it has a value by the time it is
    // used.
    ColourConversion::Curve curve;
    switch (nclx.transfer_characteristics) {
    case heif_transfer_characteristic_IEC_61966_2_1:
        curve = ColourConversion::Curve::Srgb;
        break;
    case heif_transfer_characteristic_ITU_R_BT_709_5:
    case heif_transfer_characteristic_ITU_R_BT_601_6:
    case heif_transfer_characteristic_ITU_R_BT_2020_2_10bit:
    case heif_transfer_characteristic_ITU_R_BT_2020_2_12bit:
        curve = ColourConversion::Curve::Bt709;
        break;
    case heif_transfer_characteristic_linear:
        curve = ColourConversion::Curve::Linear;
        break;
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_M:
        curve = ColourConversion::Curve::Gamma22;
        break;
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G:
        curve = ColourConversion::Curve::Gamma28;
        break;
    default:
        // Unspecified, or a curve for high dynamic range that sRGB cannot show as meant: the
        // numbers are shown as sRGB.
        return nullptr;
    }
    const ColourConversion::Primaries primaries{
        nclx.color_primary_red_x,   nclx.color_primary_red_y,  nclx.color_primary_green_x,
        nclx.color_primary_green_y, nclx.color_primary_blue_x, nclx.color_primary_blue_y,
        nclx.color_primary_white_x, nclx.color_primary_white_y};
    // Turning a chromaticity x, y into XYZ divides by y, so a zero y has no usable colour behind
    // it. Such a description is passed over like an unknown curve.
    if (primaries.whiteY <= 0 || primaries.redY <= 0 || primaries.greenY <= 0 ||
        primaries.blueY <= 0)
        return nullptr;
    return ColourConversion::ToSrgb(primaries, curve);
}

// Null means that the numbers are taken as they are. That covers a file without a description as
// well as one whose profile is empty or cannot be read, so bad colour data does not cost the
// picture.
std::shared_ptr<const ColourConversion> ConversionOf(const heif_image_handle* handle) {
    switch (heif_image_handle_get_color_profile_type(handle)) {
    case heif_color_profile_type_prof:
    case heif_color_profile_type_rICC: {
        // libheif writes the profile into a buffer the caller provides, so the size is asked for
        // first and the array made that long.
        QByteArray profile(qsizetype(heif_image_handle_get_raw_color_profile_size(handle)), '\0');
        if (profile.isEmpty() ||
            heif_image_handle_get_raw_color_profile(handle, profile.data()).code != heif_error_Ok)
            return nullptr;
        // The input is Rgb because DecodeHeif asks libheif for RGB, whatever the file stores.
        return ColourConversion::ToSrgb(profile, ColourInput::Rgb);
    }
    case heif_color_profile_type_nclx: {
        heif_color_profile_nclx* raw = nullptr;
        const heif_error error = heif_image_handle_get_nclx_color_profile(handle, &raw);
        // Given back even with an error.
        const std::unique_ptr<heif_color_profile_nclx, NclxFree> nclx(raw);
        if (error.code != heif_error_Ok || !nclx)
            return nullptr;
        return ConversionOfNclx(*nclx);
    }
    default:
        return nullptr;
    }
}

} // namespace

QImage DecodeHeif(const QByteArray& data, const PictureDecodeLimits& limits) {
    const std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context)
        throw PictureOutOfMemoryError(0, 0);
    // The context goes on reading from `data`, which must therefore stay unchanged until the
    // context is freed. The caller's reference covers that, as the context ends with this call.
    Check(heif_context_read_from_memory_without_copy(context.get(), data.constData(),
                                                     std::size_t(data.size()), nullptr));
    heif_image_handle* rawHandle = nullptr;
    const heif_error primary = heif_context_get_primary_image_handle(context.get(), &rawHandle);
    // Owned before the error is looked at, so that Check can throw without leaking a handle. The
    // image further down follows the same order.
    const std::unique_ptr<heif_image_handle, HandleRelease> handle(rawHandle);
    Check(primary);

    // The size as shown, its transforms applied.
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    if (width <= 0 || height <= 0)
        throw PairviewError(QStringLiteral("HEIF image is not valid: no picture size"));
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    // More than 8 bits a sample are counted as two bytes each in the estimate below.
    const bool deep = heif_image_handle_get_luma_bits_per_pixel(handle.get()) > 8;
    const qint64 pixels = qint64(width) * height;
    // The codec's three planes and alpha, libheif's interleaved picture, and the program's.
    const qint64 bytes = pixels * ((alpha ? 4 : 3) * (deep ? 2 : 1) * 2 + 4);
    // The second test refuses a file that declares far more pixels than its bytes could plausibly
    // hold. Pictures up to kContentCheckBytes are exempt, as a small plain one may compress very
    // well.
    if (bytes > limits.maxPictureBytes ||
        (pixels * 4 > kContentCheckBytes && pixels > data.size() * kMaxHeifPixelsPerByte))
        throw PictureTooLargeError(width, height);

    // The flag is read before and after the decode, not during it: a cancel that comes meanwhile
    // takes effect once libheif returns.
    ThrowIfCancelled(limits);
    const std::unique_ptr<heif_decoding_options, OptionsFree> options(
        heif_decoding_options_alloc());
    // Deep pictures come out with 8 bits a sample too, which the copy loop relies on and the check
    // after the decode confirms.
    options->convert_hdr_to_8bit = 1;
    heif_image* rawImage = nullptr;
    const heif_error decoded = heif_decode_image(
        handle.get(), &rawImage, heif_colorspace_RGB,
        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    const std::unique_ptr<heif_image, ImageRelease> image(rawImage);
    Check(decoded);
    ThrowIfCancelled(limits);

    int stride = 0;
    // Points into `image`, which must live until the rows are copied.
    const uint8_t* plane =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int decodedWidth = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int decodedHeight = heif_image_get_height(image.get(), heif_channel_interleaved);
    // The decoded size is the one used from here on. It may differ from the declared one, but must
    // not hold more pixels than the limits were checked for.
    if (!plane || decodedWidth <= 0 || decodedHeight <= 0 ||
        qint64(decodedWidth) * decodedHeight > pixels ||
        heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8)
        throw PairviewError(QStringLiteral("HEIF image is not valid: no picture decoded"));

    QImage picture = NewPictureImage(decodedWidth, decodedHeight,
                                     alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (picture.isNull())
        throw PictureOutOfMemoryError(decodedWidth, decodedHeight);
    const int channels = alpha ? 4 : 3;
    for (int y = 0; y < decodedHeight; ++y) {
        // Rows are found by the stride, which may be larger than width * channels because of
        // padding.
        const uint8_t* from = plane + qsizetype(y) * stride;
        auto* to = reinterpret_cast<QRgb*>(picture.scanLine(y));
        // `from` moves 3 or 4 bytes a pixel while `to` moves one QRgb. Without alpha, from[3]
        // would already be the next pixel's red, so 255 is put in.
        for (int x = 0; x < decodedWidth; ++x, from += channels)
            to[x] = qRgba(from[0], from[1], from[2], alpha ? from[3] : 255);
    }
    // Held in a local because only the bare pointer is passed on, and it must stay valid through
    // the call below.
    const auto conversion = ConversionOf(handle.get());
    return FinishDecodedPicture(std::move(picture), conversion.get());
}
