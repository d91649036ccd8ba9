#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// How many colours the display can show: pictures for an 8-bit display are reduced to a
// 256-colour palette by the decoder.
enum class ColourDepth { TrueColour, Palette256 };

// The depth that fits the primary screen.
ColourDepth ScreenColourDepth();

// Loads a picture file at full size, choosing the format by the file's extension without regard
// to case: "jpg"/"jpeg", "bmp", "ico", "wmf", "emf". Throws PairviewError with
// "Unknown picture file extension (.%s)", "Cannot open file %s" or "JPEG error #%d".
QImage LoadPicture(const QString& path, ColourDepth depth = ColourDepth::TrueColour);

// Like LoadPicture, but for showing within `bound` only: a JPEG is decoded at the smallest DCT
// scale that still covers the bound, so the result may be smaller than the picture.
QImage LoadPicturePreview(const QString& path, const QSize& bound);
