#include "picture/pictureFileDecoder.h"

#include "picture/heifDecoder.h"
#include "picture/metafile.h"
#include "picture/pictureErrors.h"
#include "picture/qtPictureReader.h"
#include "picture/rawDecoder.h"
#include "util/errors.h"

#include <QFile>
#include <QImageReader>
#include <QtEndian>

namespace {

QByteArray ReadWhole(QFile& file) {
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw PairviewError(QStringLiteral("Cannot read the picture file"));
    return bytes;
}

// The whole file, mapped rather than read where it can be: a raw file is tens of megabytes of
// which its preview, often all that is decoded, is a small part. The bytes stay valid while the
// file is open. A file cut short while it is mapped ends the process that reads it (the decode
// helper: one error box).
QByteArray MapWhole(QFile& file) {
    const qint64 size = file.size();
    uchar* at = size > 0 ? file.map(0, size) : nullptr;
    if (!at)
        return ReadWhole(file);
    return QByteArray::fromRawData(reinterpret_cast<const char*>(at), qsizetype(size));
}

// Bitmaps and icons go through Qt's readers, told the format by the extension: a file whose
// content is something else is refused rather than shown as whatever it turns out to be.
QImage ReadWithQt(QIODevice& device, const char* format, const QString& invalidText) {
    QImageReader reader(&device, format);
    reader.setAutoDetectImageFormat(false);

    const QSize size = reader.size();
    if (size.isValid()) {
        // Qt refuses pictures beyond its own allocation limit with no word of why.
        const qint64 limit =
            qMin<qint64>(kMaxPictureBytes, qint64(QImageReader::allocationLimit()) << 20);
        if (qint64(size.width()) * size.height() * 4 > limit)
            throw PictureTooLargeError(size.width(), size.height());
    }
    const QImage image = reader.read();
    if (image.isNull())
        throw PairviewError(invalidText);
    return image;
}

// A run-length coded bitmap may skip over whole areas with four bytes; no real one comes near
// this many pixels for each byte of its file.
constexpr qint64 kMaxRunLengthPixelsPerByte = 16384;

// Qt allocates a bitmap's pixels before reading them: a header that declares far more than the
// file holds is refused before that.
void CheckBitmapContent(QIODevice& device, qint64 fileSize) {
    const QByteArray header = device.peek(34);
    if (header.size() < 26 || !header.startsWith("BM"))
        return; // Qt's reader tells what is wrong
    const auto little32 = [&header](int at) {
        return qFromLittleEndian<qint32>(header.constData() + at);
    };
    const auto little16 = [&header](int at) {
        return qFromLittleEndian<quint16>(header.constData() + at);
    };
    const qint64 offset = quint32(little32(10));
    qint64 width = 0;
    qint64 height = 0;
    int bitsPerPixel = 0;
    quint32 compression = 0;
    if (little32(14) == 12) { // the old OS/2 header
        width = qint16(little16(18));
        height = qint16(little16(20));
        bitsPerPixel = little16(24);
    } else if (header.size() >= 34) {
        width = little32(18);
        height = little32(22);
        bitsPerPixel = little16(28);
        compression = quint32(little32(30));
    } else {
        return;
    }
    width = qAbs(width);
    height = qAbs(height);
    if (width * height * 4 <= kContentCheckBytes)
        return;
    enum : quint32 { Rgb = 0, RunLength8 = 1, RunLength4 = 2, BitFields = 3, AlphaBitFields = 6 };
    bool tooLittle = false;
    if (compression == Rgb || compression == BitFields || compression == AlphaBitFields) {
        const qint64 stride = (width * qMax(bitsPerPixel, 1) + 31) / 32 * 4;
        tooLittle = offset + stride * height > fileSize;
    } else if (compression == RunLength8 || compression == RunLength4) {
        tooLittle = width * height > fileSize * kMaxRunLengthPixelsPerByte;
    }
    if (tooLittle)
        throw PictureTooLargeError(width, height);
}

} // namespace

QImage DecodePictureFile(QFile& file, qint64 fileSize, PictureFormat format,
                         const PictureDecodeLimits& limits) {
    switch (format) {
    case PictureFormat::Bitmap:
        CheckBitmapContent(file, fileSize);
        return ReadWithQt(file, "bmp", QStringLiteral("Bitmap image is not valid"));
    case PictureFormat::Icon:
        return ReadWithQt(file, "ico", QStringLiteral("Icon image is not valid"));
    case PictureFormat::Png:
    case PictureFormat::Tiff:
    case PictureFormat::Webp:
        return ReadPictureWithQt(file, fileSize, format, limits);
    case PictureFormat::Heif:
        return DecodeHeif(ReadWhole(file), limits);
    case PictureFormat::Raw:
        return DecodeRaw(MapWhole(file), limits);
    case PictureFormat::Wmf:
        return RenderWmf(ReadWhole(file), limits.maxPictureBytes);
    case PictureFormat::Emf:
        return RenderEmf(ReadWhole(file), limits.maxPictureBytes);
    case PictureFormat::Jpeg:
        break;
    }
    throw PairviewError(QStringLiteral("JPEG pictures are decoded by the program itself"));
}
