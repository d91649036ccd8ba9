#pragma once

#include "picture/pictureDecodeLimits.h"

#include <QByteArray>
#include <QImage>

// An embedded preview at least this share of the raw picture's longer side is shown in its
// place: a camera's full-size preview is its own rendering of the raw data, decoded many times
// faster. A smaller one (a thumbnail) is no picture to compare details on.
constexpr double kMinRawPreviewShare = 0.5;

// Decodes a camera raw file (CR2, CR3, NEF, ARW, RAF, ORF, RW2, DNG and the others LibRaw
// knows) held in memory: its embedded JPEG preview when it is full-size, or else the raw data
// developed by LibRaw (camera white balance, sRGB, 8 bits), turned as the raw file says, as
// Format_RGB32. A declared size beyond `limits.maxPictureBytes` (LibRaw's buffers and the
// program's picture counted together) is refused before unpacking. A development stops at
// LibRaw's next progress step once `limits.cancel` is set. Throws PairviewError ("Raw image is
// not valid: <LibRaw's words>") or PictureLoadCancelled.
QImage DecodeRaw(const QByteArray& data, const PictureDecodeLimits& limits = {});
