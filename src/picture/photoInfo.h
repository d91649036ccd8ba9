#pragma once

#include <QDateTime>
#include <QSize>
#include <QString>

// What the camera recorded about a photo and what its file says of it, read from the file's
// Exif and XMP metadata. Every field is optional: a value the file does not hold, or holds in a
// form no camera writes, stays at its "unknown" value.
struct PhotoInfo {
    // Pixel size as the picture is shown, turned as its orientation asks; empty when unknown.
    QSize dimensions;
    // Size of the file in bytes; -1 when the file could not be read.
    qint64 fileSize{-1};
    // When the photo was taken, in the camera's own clock time (no time zone); invalid when
    // unknown.
    QDateTime taken;
    // Maker and model as one name ("Canon EOS R6", "Apple iPhone 15 Pro").
    QString camera;
    QString lens;
    // Millimetres; 0 when unknown. The 35 mm equivalent only when the camera recorded it.
    double focalLength{0};
    int focalLength35mm{0};
    // Seconds; 0 when unknown.
    double exposureTime{0};
    // The f-number; 0 when unknown.
    double aperture{0};
    // 0 when unknown.
    int iso{0};

    bool operator==(const PhotoInfo& other) const;
    bool operator!=(const PhotoInfo& other) const { return !(*this == other); }
};

// Reads what it can of `path` (held as util/nativeNames.h says) and never throws: a file
// without metadata, with damaged or hostile metadata, or that is no picture at all gives the
// fields it could read and leaves the rest unknown. Only the file kinds that pictures come in
// are parsed (JPEG, PNG, TIFF and the raw kinds built on it, WebP, HEIF/AVIF and the other
// ISO media files, BMP); anything else gives the file size alone. May take a while on a large
// or hostile file: call it off the GUI thread (PhotoInfoReader does).
PhotoInfo ReadPhotoInfo(const QString& path);
