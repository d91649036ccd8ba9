#pragma once

#include "picture/pictureDecodeLimits.h"
#include "picture/pictureFormats.h"

#include <QImage>

class QIODevice;

// Reads a PNG, TIFF or WebP picture through Qt's image readers: turned as the file's own
// orientation tag asks (TIFF; PNG and WebP where Qt reads one), converted to sRGB as its
// embedded ICC profile asks, as Format_RGB32, or ARGB32_Premultiplied when some of it is
// transparent. `fileSize` is the size of the whole file that `device` reads. A header that
// declares a picture beyond `limits.maxPictureBytes`, or far beyond what a file of that size can
// hold, is refused before anything is allocated. Qt's readers cannot be stopped half-way: a
// cancelled decode stops before and after the read. Throws PairviewError ("PNG image is not
// valid" and the like for a damaged file) or PictureLoadCancelled.
QImage ReadPictureWithQt(QIODevice& device, qint64 fileSize, PictureFormat format,
                         const PictureDecodeLimits& limits = {});
