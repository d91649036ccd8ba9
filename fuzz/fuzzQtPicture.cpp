// The PNG, TIFF and WebP path (Qt's readers, the program's size checks, profiles, alpha) on
// arbitrary bytes; the first byte chooses the format.
#include "picture/pictureErrors.h"
#include "picture/qtPictureReader.h"
#include "util/errors.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The TIFF and WebP readers are plugins, found through the application object.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const PictureFormat formats[] = {PictureFormat::Png, PictureFormat::Tiff, PictureFormat::Webp};
    const PictureFormat format = formats[data[0] % 3];
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    PictureDecodeLimits limits;
    // Keeps each run short; the bound's arithmetic is the same at any value.
    limits.maxPictureBytes = 16 << 20;
    try {
        const QImage image = ReadPictureWithQt(buffer, bytes.size(), format, limits);
        if (image.isNull())
            __builtin_trap(); // success must mean a picture
    } catch (const PairviewError&) {
    }
    return 0;
}
