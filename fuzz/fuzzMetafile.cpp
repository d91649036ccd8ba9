// The WMF and EMF renderers on arbitrary bytes; the first byte chooses which.
#include "picture/metafile.h"
#include "util/errors.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Rendering text needs the font database, which needs an application object.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    // Keeps each run short; the bound's arithmetic is the same at any value.
    const qint64 maxBytes = 16 << 20;
    try {
        const QImage image = data[0] & 1 ? RenderEmf(bytes, maxBytes) : RenderWmf(bytes, maxBytes);
        if (image.isNull())
            __builtin_trap(); // success must mean a picture
    } catch (const PairviewError&) {
    }
    return 0;
}
