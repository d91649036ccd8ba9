// The HEIF and AVIF decoder (libheif, the program's size checks, profiles and colour
// descriptions, alpha) on arbitrary bytes.
#include "picture/heifDecoder.h"
#include "util/errors.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    PictureDecodeLimits limits;
    // Keeps each run short; the bound's arithmetic is the same at any value.
    limits.maxPictureBytes = 16 << 20;
    try {
        const QImage image = DecodeHeif(bytes, limits);
        if (image.isNull())
            __builtin_trap(); // success must mean a picture
    } catch (const PairviewError&) {
    }
    return 0;
}
