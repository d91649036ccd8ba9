#include "picture/qtPictureReader.h"

#include "picture/colourConversion.h"
#include "picture/pictureBuffers.h"
#include "picture/pictureErrors.h"
#include "picture/pictureFinishing.h"
#include "util/errors.h"

#include <QColorSpace>
#include <QIODevice>
#include <QImageReader>
#include <QtEndian>

#include <mutex>
#include <utility>

namespace {

// Deflate never makes more than 1032 bytes of one: a PNG whose rows need more than that many
// times its file cannot be whole.
constexpr qint64 kDeflateMostBytesPerByte = 1032;

// LZW and Deflate in TIFF, and lossless WebP, stay below these for any picture worth showing;
// lossy WebP codes each 16 x 16 block in some bits at least.
constexpr qint64 kTiffMostPixelsPerByte = 4096;
constexpr qint64 kLosslessWebpMostPixelsPerByte = 32768;
constexpr qint64 kLossyWebpMostPixelsPerByte = 1024;

// A PNG of more chunks than this is not walked to its end (a 24 MP photo has a few thousand).
constexpr int kMostPngChunks = 1 << 20;

const char* QtFormatName(PictureFormat format) {
    switch (format) {
    case PictureFormat::Tiff:
        return "tiff";
    case PictureFormat::Webp:
        return "webp";
    default:
        return "png";
    }
}

QString InvalidText(PictureFormat format) {
    switch (format) {
    case PictureFormat::Tiff:
        return QStringLiteral("TIFF image is not valid");
    case PictureFormat::Webp:
        return QStringLiteral("WebP image is not valid");
    default:
        return QStringLiteral("PNG image is not valid");
    }
}

// Qt's readers refuse pictures beyond an allocation limit of their own (128 MiB), far below
// what the program shows: the program's bound is checked before reading instead.
void RaiseQtAllocationLimit() {
    static std::once_flag raised;
    std::call_once(raised, [] { QImageReader::setAllocationLimit(int(kMaxPictureBytes >> 20)); });
}

struct PngLayout {
    bool valid{false};
    qint64 rowBytes{0}; // with the filter byte
    qint64 height{0};
    bool hasIccProfile{false};
    // Every chunk up to the end marker lies within the file. libpng takes a chunk's length
    // as given and reserves that much, whatever the file holds: one short file declaring a
    // text of two gigabytes would cost a gigabyte and seconds.
    bool whole{false};
};

// The PNG's header, and whether an ICC profile (iCCP) comes before its pixels. gAMA and cHRM
// alone are not taken for a profile: nearly every program writes them with sRGB's values,
// which read literally would darken every shadow.
PngLayout ReadPngLayout(QIODevice& device, qint64 fileSize) {
    PngLayout layout;
    // Qt's reader may have read some of the file already: where it is is put back after.
    const qint64 readerAt = device.pos();
    const qint64 start = 0;
    device.seek(start);
    const QByteArray header = device.read(33);
    if (header.size() < 33 || !header.startsWith("\x89PNG\r\n\x1a\n") ||
        header.mid(12, 4) != "IHDR") {
        device.seek(readerAt);
        return layout;
    }
    const auto* p = reinterpret_cast<const uchar*>(header.constData());
    const qint64 width = qFromBigEndian<quint32>(p + 16);
    layout.height = qFromBigEndian<quint32>(p + 20);
    const int depth = p[24];
    int channels = 1;
    switch (p[25]) {
    case 2:
        channels = 3;
        break;
    case 4:
        channels = 2;
        break;
    case 6:
        channels = 4;
        break;
    default:
        break;
    }
    layout.rowBytes = (width * depth * channels + 7) / 8 + 1;
    layout.valid = true;
    qint64 at = 8 + 8 + qFromBigEndian<quint32>(p + 8) + 4;
    bool beforePixels = true;
    for (int chunk = 0; chunk < kMostPngChunks && at <= fileSize; ++chunk) {
        if (!device.seek(start + at))
            break;
        const QByteArray next = device.read(8);
        if (next.size() < 8)
            break;
        const QByteArray type = next.mid(4, 4);
        if (type == "IDAT")
            beforePixels = false;
        if (type == "iCCP" && beforePixels)
            layout.hasIccProfile = true;
        at += 12 + qint64(qFromBigEndian<quint32>(next.constData()));
        if (type == "IEND") {
            layout.whole = at <= fileSize;
            break;
        }
    }
    device.seek(readerAt);
    return layout;
}

// Whether a WebP file is lossy: its first chunk after the RIFF header is "VP8 ".
bool IsLossyWebp(QIODevice& device) {
    const qint64 readerAt = device.pos();
    device.seek(0);
    const QByteArray header = device.read(16);
    device.seek(readerAt);
    return header.size() == 16 && header.mid(12, 4) == "VP8 ";
}

// A header may declare far more than its data can fill; refused before anything that size is
// allocated. Below kContentCheckBytes a damaged header costs little.
void CheckContent(QIODevice& device, qint64 fileSize, PictureFormat format, const QSize& size) {
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels * 4 <= kContentCheckBytes)
        return;
    bool tooLittle = false;
    switch (format) {
    case PictureFormat::Png: {
        const PngLayout layout = ReadPngLayout(device, fileSize);
        tooLittle =
            layout.valid && layout.rowBytes * layout.height > fileSize * kDeflateMostBytesPerByte;
        break;
    }
    case PictureFormat::Tiff:
        tooLittle = pixels > fileSize * kTiffMostPixelsPerByte;
        break;
    case PictureFormat::Webp:
        tooLittle = pixels > fileSize * (IsLossyWebp(device) ? kLossyWebpMostPixelsPerByte
                                                             : kLosslessWebpMostPixelsPerByte);
        break;
    default:
        break;
    }
    if (tooLittle)
        throw PictureTooLargeError(size.width(), size.height());
}

void ThrowIfCancelled(const PictureDecodeLimits& limits) {
    if (limits.cancel && limits.cancel->load(std::memory_order_relaxed))
        throw PictureLoadCancelled();
}

bool IsGrey(QImage::Format format) {
    return format == QImage::Format_Grayscale8 || format == QImage::Format_Grayscale16;
}

} // namespace

QImage ReadPictureWithQt(QIODevice& device, qint64 fileSize, PictureFormat format,
                         const PictureDecodeLimits& limits) {
    RaiseQtAllocationLimit();
    bool tagged = true;
    if (format == PictureFormat::Png) {
        const PngLayout layout = ReadPngLayout(device, fileSize);
        // A PNG cut short, or with a chunk longer than the file, is not handed to libpng.
        if (!layout.whole)
            throw PairviewError(InvalidText(format));
        tagged = layout.hasIccProfile;
    }

    QImageReader reader(&device, QtFormatName(format));
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Qt's reader decodes into a picture given to it when that has the size and format it
    // decodes to: a picture of the program's own buffers, which costs no page faults when one
    // is kept from the last photo, and which the decode helper hands over without a copy.
    QImage image;
    if (size.isValid()) {
        // The picture as Qt decodes it, and the program's copy when that is another format or
        // the picture is turned.
        const QImage::Format decoded = reader.imageFormat();
        const qint64 pixels = qint64(size.width()) * size.height();
        const int decodedBits =
            decoded == QImage::Format_Invalid ? 64 : QImage::toPixelFormat(decoded).bitsPerPixel();
        qint64 bytes = pixels * ((decodedBits + 7) / 8);
        if (decodedBits != 32 || reader.transformation() != QImageIOHandler::TransformationNone)
            bytes += pixels * 4;
        if (bytes > limits.maxPictureBytes)
            throw PictureTooLargeError(size.width(), size.height());
        CheckContent(device, fileSize, format, size);
        if (decoded == QImage::Format_RGB32 || decoded == QImage::Format_ARGB32) {
            image = NewPictureImage(size.width(), size.height(), decoded);
            if (image.isNull())
                throw PictureOutOfMemoryError(size.width(), size.height());
        }
    }

    ThrowIfCancelled(limits);
    if (!reader.read(&image) || image.isNull())
        throw PairviewError(InvalidText(format));
    ThrowIfCancelled(limits);

    const ColourInput input = IsGrey(image.format()) ? ColourInput::Grey : ColourInput::Rgb;
    const auto conversion = tagged && image.colorSpace().isValid()
                                ? ColourConversion::ToSrgb(image.colorSpace().iccProfile(), input)
                                : nullptr;
    const bool transparent = image.hasAlphaChannel();
    image.convertTo(transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        throw PictureOutOfMemoryError(size.width(), size.height());
    image.setColorSpace(QColorSpace());
    return FinishDecodedPicture(std::move(image), conversion.get());
}
