#pragma once

// Photos with the metadata a test wants: tags written with Exiv2's own writer, and Exif blocks
// built byte by byte for the damage no writer makes. Tests that include this link Exiv2.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QtEndian>

#include <string>
#include <utility>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

// Metadata keys as Exiv2 names them ("Exif.Photo.FNumber") with their values as text ("28/10").
using PhotoTags = std::vector<std::pair<std::string, std::string>>;

// Writes a plain picture of `size` to `path`, in the kind its suffix names ("jpg", "png",
// "tif", "webp"), with these Exif and XMP tags. Empty when the picture cannot be written.
inline QString WriteTaggedPicture(const QString& path, const PhotoTags& exif,
                                  const PhotoTags& xmp = {}, QSize size = QSize(64, 48)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(90, 140, 200));
    if (!image.save(path))
        return {};
    if (exif.empty() && xmp.empty())
        return path;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Exiv2::Image::AutoPtr file = Exiv2::ImageFactory::open(path.toStdString());
#pragma GCC diagnostic pop
    file->readMetadata();
    for (const auto& [key, value] : exif)
        file->exifData()[key] = value;
    for (const auto& [key, value] : xmp)
        file->xmpData()[key] = value;
    file->writeMetadata();
    return path;
}

// One entry of a TIFF directory.
struct IfdEntry {
    quint16 tag;
    quint16 type;
    quint32 count;
    quint32 value; // the value itself when it fits in four bytes, else its offset
};

// A little-endian TIFF block: its header, then IFD0 at offset 8 with these entries, the offset
// of the next directory, and `tail`.
inline QByteArray TiffBlock(const std::vector<IfdEntry>& entries, quint32 nextIfd = 0,
                            const QByteArray& tail = {}) {
    QByteArray block("II*\0", 4);
    auto put16 = [&block](quint16 value) {
        const quint16 le = qToLittleEndian(value);
        block.append(reinterpret_cast<const char*>(&le), 2);
    };
    auto put32 = [&block](quint32 value) {
        const quint32 le = qToLittleEndian(value);
        block.append(reinterpret_cast<const char*>(&le), 4);
    };
    put32(8);
    put16(quint16(entries.size()));
    for (const IfdEntry& entry : entries) {
        put16(entry.tag);
        put16(entry.type);
        put32(entry.count);
        put32(entry.value);
    }
    put32(nextIfd);
    return block + tail;
}

// A 64 x 48 JPEG with an APP1 Exif segment holding `payload` right after its start marker.
inline QByteArray JpegWithApp1(const QByteArray& payload) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
    }
    const QByteArray body = QByteArray("Exif\0\0", 6) + payload;
    QByteArray segment("\xFF\xE1", 2);
    const quint16 length = qToBigEndian(quint16(body.size() + 2));
    segment.append(reinterpret_cast<const char*>(&length), 2);
    return jpeg.left(2) + segment + body + jpeg.mid(2);
}
