#include "picture/rawDecoder.h"

#include "picture/jpegDecoder.h"
#include "picture/pictureBuffers.h"
#include "picture/pictureErrors.h"
#include "util/errors.h"

#include <QTransform>

#include <algorithm>
#include <memory>

#include <libraw/libraw.h>

namespace {

PairviewError Invalid(int code) {
    return PairviewError(
        QStringLiteral("Raw image is not valid: %1").arg(QString::fromUtf8(libraw_strerror(code))));
}

bool Cancelled(const PictureDecodeLimits& limits) {
    return limits.cancel && limits.cancel->load(std::memory_order_relaxed);
}

// LibRaw calls this at each step of a development; anything but 0 stops it.
int StopWhenCancelled(void* data, LibRaw_progress, int, int) {
    return Cancelled(*static_cast<const PictureDecodeLimits*>(data)) ? 1 : 0;
}

// LibRaw's flip (0 as stored, 3 half a turn, 5 a quarter anticlockwise, 6 a quarter clockwise)
// applied to a picture decoded as stored.
QImage Flipped(const QImage& picture, int flip) {
    switch (flip) {
    case 3:
        return picture.transformed(QTransform().rotate(180));
    case 5:
        return picture.transformed(QTransform().rotate(270));
    case 6:
        return picture.transformed(QTransform().rotate(90));
    default:
        return picture;
    }
}

struct MemImageFree {
    void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};

QImage DecodePreview(LibRaw& raw, const PictureDecodeLimits& limits) {
    const libraw_thumbnail_t& thumbnail = raw.imgdata.thumbnail;
    JpegDecodeOptions options;
    options.maxPictureBytes = limits.maxPictureBytes;
    options.cancel = limits.cancel;
    options.applyExifOrientation = false;
    const QImage stored = DecodeJpeg(reinterpret_cast<const uchar*>(thumbnail.thumb),
                                     std::size_t(thumbnail.tlength), options);
    return Flipped(stored, raw.imgdata.sizes.flip);
}

QImage Develop(LibRaw& raw, const PictureDecodeLimits& limits) {
    const libraw_image_sizes_t& sizes = raw.imgdata.sizes;
    const qint64 rawPixels = qint64(sizes.raw_width) * sizes.raw_height;
    const qint64 pixels = qint64(sizes.width) * sizes.height;
    // The raw samples, LibRaw's four 16-bit channels, its 8-bit picture, and the program's.
    if (rawPixels * 2 + pixels * (8 + 3 + 4) > limits.maxPictureBytes)
        throw PictureTooLargeError(sizes.width, sizes.height);

    libraw_output_params_t& params = raw.imgdata.params;
    params.use_camera_wb = 1;
    params.output_color = 1; // sRGB
    params.output_bps = 8;
    raw.set_progress_handler(&StopWhenCancelled, const_cast<PictureDecodeLimits*>(&limits));
    int code = raw.unpack();
    if (code == LIBRAW_SUCCESS)
        code = raw.dcraw_process();
    if (code == LIBRAW_CANCELLED_BY_CALLBACK || Cancelled(limits))
        throw PictureLoadCancelled();
    if (code == LIBRAW_UNSUFFICIENT_MEMORY)
        throw PictureOutOfMemoryError(sizes.width, sizes.height);
    if (code != LIBRAW_SUCCESS)
        throw Invalid(code);
    const std::unique_ptr<libraw_processed_image_t, MemImageFree> developed(
        raw.dcraw_make_mem_image(&code));
    if (!developed || code != LIBRAW_SUCCESS)
        throw Invalid(code);
    if (developed->type != LIBRAW_IMAGE_BITMAP || developed->bits != 8 ||
        (developed->colors != 3 && developed->colors != 1) ||
        qint64(developed->width) * developed->height > pixels ||
        qint64(developed->data_size) <
            qint64(developed->width) * developed->height * developed->colors)
        throw PairviewError(QStringLiteral("Raw image is not valid: no picture developed"));

    QImage picture = NewPictureImage(developed->width, developed->height, QImage::Format_RGB32);
    if (picture.isNull())
        throw PictureOutOfMemoryError(developed->width, developed->height);
    const int colours = developed->colors;
    for (int y = 0; y < int(developed->height); ++y) {
        const uchar* from = developed->data + qsizetype(y) * developed->width * colours;
        auto* to = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < int(developed->width); ++x, from += colours)
            to[x] =
                colours == 3 ? qRgb(from[0], from[1], from[2]) : qRgb(from[0], from[0], from[0]);
    }
    return picture;
}

} // namespace

QImage DecodeRaw(const QByteArray& data, const PictureDecodeLimits& limits) {
    // LibRaw's object holds large tables: it lives on the heap.
    const auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    raw->imgdata.params.max_raw_memory_mb =
        unsigned(std::max<qint64>(1, limits.maxPictureBytes >> 20));
    int code = raw->open_buffer(const_cast<char*>(data.constData()), std::size_t(data.size()));
    if (code != LIBRAW_SUCCESS)
        throw Invalid(code);
    if (Cancelled(limits))
        throw PictureLoadCancelled();

    const libraw_image_sizes_t& sizes = raw->imgdata.sizes;
    const int longSide = std::max<int>(sizes.width, sizes.height);
    if (raw->unpack_thumb() == LIBRAW_SUCCESS &&
        raw->imgdata.thumbnail.tformat == LIBRAW_THUMBNAIL_JPEG &&
        std::max<int>(raw->imgdata.thumbnail.twidth, raw->imgdata.thumbnail.theight) >=
            longSide * kMinRawPreviewShare) {
        try {
            return DecodePreview(*raw, limits);
        } catch (const PictureLoadCancelled&) {
            throw;
        } catch (const PairviewError&) {
            // A damaged preview: the raw data may still be whole.
        }
    }
    return Develop(*raw, limits);
}
