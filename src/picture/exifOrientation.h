#pragma once

#include <QtGlobal>

#include <cstddef>

// How a camera says its photo is to be turned for showing, as the EXIF tag numbers it.
enum class ExifTurn {
    None = 1,
    MirrorHorizontal = 2,
    Rotate180 = 3,
    MirrorVertical = 4,
    Transpose = 5,   // mirrored along the top-left to bottom-right diagonal
    Rotate90Cw = 6,  // turned a quarter clockwise
    Transverse = 7,  // mirrored along the other diagonal
    Rotate270Cw = 8, // turned a quarter anticlockwise
};

// Whether the turned picture has the width and height of the stored one swapped.
inline bool SwapsSides(ExifTurn turn) {
    return int(turn) >= int(ExifTurn::Transpose);
}

// The orientation tag of the first image directory of an APP1 marker's payload ("Exif\0\0" and
// a TIFF block). Anything that cannot be read, or a value outside 1 to 8, gives None: a damaged
// block changes nothing, the picture is shown as stored.
ExifTurn ExifOrientation(const uchar* data, std::size_t size);
