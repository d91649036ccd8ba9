#pragma once

#include "picture/pictureDecodeLimits.h"

#include <QByteArray>
#include <QImage>

// Above kContentCheckBytes, a HEIF or AVIF file declaring more pixels than this for each of its
// bytes is refused as too large: HEVC and AV1 code even a flat picture in some bits for each
// block of 64 x 64 pixels.
constexpr qint64 kMaxHeifPixelsPerByte = 32768;

// Decodes the primary picture of a HEIF (HEIC) or AVIF file held in memory with libheif: turned
// and cropped as the file's own transforms ask (libheif applies them; an EXIF orientation in
// such a file only repeats them), converted to sRGB as its ICC profile or colour description
// (primaries and curve) asks, as Format_RGB32, or ARGB32_Premultiplied when it has transparency.
// A declared size beyond `limits.maxPictureBytes` (the codec's planes, libheif's picture and the
// program's counted together) or beyond what the file can hold is refused before decoding.
// libheif cannot be stopped half-way: a cancelled decode stops before and after it. Throws
// PairviewError ("HEIF image is not valid: <libheif's words>") or PictureLoadCancelled.
QImage DecodeHeif(const QByteArray& data, const PictureDecodeLimits& limits = {});
