// The JPEG decoder on arbitrary bytes. The first byte chooses the depth and whether a reduced
// preview is decoded (a small bound, so progressive files take the 1/8 path that leaves out
// scans), so that every path of the decoder is reached from one corpus.
//
// Run with AddressSanitizer and UBSan (clang):
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -DPAIRVIEW_FUZZ=ON -DPAIRVIEW_SANITIZE=ON
//   cmake --build build-fuzz --target fuzzJpeg
//   python3 fuzz/seeds/makeSeeds.py build-fuzz/seeds
//   build-fuzz/fuzzJpeg corpus build-fuzz/seeds/jpeg -max_total_time=1900 -rss_limit_mb=2048
// libFuzzer only sees coverage inside libjpeg when libjpeg is built with
// -fsanitize=address,undefined,fuzzer-no-link as well: configure with PKG_CONFIG_PATH naming a
// libjpeg.pc for such a static build ("Libs: -L<dir> -ljpeg").
#include "picture/jpegDecoder.h"
#include "util/errors.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    JpegDecodeOptions options;
    options.depth = data[0] & 1 ? ColourDepth::Palette256 : ColourDepth::TrueColour;
    if (data[0] & 2)
        options.coverBound = QSize(1 + (data[0] >> 4), 1 + (data[0] >> 4));
    // Keeps each run short; the bound's arithmetic is the same at any value.
    options.maxPictureBytes = 2 << 20;
    try {
        // Handed over as the loader hands a file's bytes, which a progressive decode lets go.
        const QImage image = DecodeJpeg(
            QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)), options);
        if (image.isNull())
            __builtin_trap(); // success must mean a picture
    } catch (const PairviewError&) {
    }
    return 0;
}
