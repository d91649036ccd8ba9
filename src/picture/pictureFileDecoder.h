#pragma once

#include "picture/pictureDecodeLimits.h"
#include "picture/pictureFormats.h"

#include <QImage>

class QFile;

// Decodes a picture of any kind but JPEG from an opened regular file of `fileSize` bytes, read
// from its start: the work the decode helper does for the program, and the same decode
// in-process for the fuzz targets and the benchmarks' reference. Throws PairviewError with the
// format's own words for a damaged file ("Cannot read the picture file" when reading fails), or
// PictureLoadCancelled.
QImage DecodePictureFile(QFile& file, qint64 fileSize, PictureFormat format,
                         const PictureDecodeLimits& limits = {});
