/*
 * Walks the first directory of a TIFF block to the orientation entry and turns its value into an
 * ExifTurn. The byte order mark is settled first, since each later number is read by it. Offsets
 * count from the TIFF header, not from the start of the payload.
 */
#include "picture/exifOrientation.h"

#include <cstring>

namespace {

constexpr quint16 kOrientationTag = 0x0112;
constexpr quint16 kShortType = 3;
constexpr std::size_t kExifHeaderSize = 6; // "Exif\0\0"
constexpr std::size_t kEntrySize = 12;

// u16 and u32 check nothing themselves: has() must have covered the bytes before they are read.
struct TiffReader {
    const uchar* data;
    std::size_t size;
    bool bigEndian;

    bool has(std::size_t offset, std::size_t length) const {
        // Written as a subtraction so that a huge offset or length cannot wrap round and pass.
        return offset <= size && length <= size - offset;
    }
    quint16 u16(std::size_t offset) const {
        const uchar* p = data + offset;
        return bigEndian ? quint16(p[0] << 8 | p[1]) : quint16(p[1] << 8 | p[0]);
    }
    quint32 u32(std::size_t offset) const {
        const uchar* p = data + offset;
        return bigEndian ? quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]
                         : quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
    }
};

} // namespace

ExifTurn ExifOrientation(const uchar* data, std::size_t size) {
    // The 8 bytes past the prefix are the TIFF header, read below without has().
    if (size < kExifHeaderSize + 8 || std::memcmp(data, "Exif\0\0", kExifHeaderSize) != 0)
        return ExifTurn::None;
    TiffReader tiff{data + kExifHeaderSize, size - kExifHeaderSize, false};
    if (tiff.data[0] == 'M' && tiff.data[1] == 'M')
        tiff.bigEndian = true;
    else if (tiff.data[0] != 'I' || tiff.data[1] != 'I')
        return ExifTurn::None;
    if (tiff.u16(2) != 42)
        return ExifTurn::None;

    const std::size_t directory = tiff.u32(4);
    if (!tiff.has(directory, 2))
        return ExifTurn::None;
    const std::size_t entries = tiff.u16(directory);
    // A directory that runs past the end of the block is damaged, whatever its first entries say.
    if (!tiff.has(directory + 2, entries * kEntrySize))
        return ExifTurn::None;
    for (std::size_t i = 0; i < entries; ++i) {
        // With the directory at 8, entry 1 starts at 8 + 2 + 12 = 22.
        const std::size_t entry = directory + 2 + i * kEntrySize;
        if (tiff.u16(entry) != kOrientationTag)
            continue;
        if (tiff.u16(entry + 2) != kShortType || tiff.u32(entry + 4) != 1)
            return ExifTurn::None;
        // A single short sits in the first two bytes of the four-byte value field, in either byte
        // order.
        const quint16 value = tiff.u16(entry + 8);
        return value >= 1 && value <= 8 ? ExifTurn(value) : ExifTurn::None;
    }
    return ExifTurn::None;
}
