#pragma once

// src/picture: loading pictures: the loader, the JPEG decoder, the metafile renderer and the
// limits they share. Widget-free. May include util and dialogs.

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <utility>

// The most memory one decoded picture may take, the decoder's own whole-picture buffers
// included. A file whose header declares more is refused before anything large is allocated:
// no real photo comes near it, and a damaged or hostile header must not take the program down.
constexpr qint64 kMaxPictureBytes = qint64(1) << 30;

// Pictures that would take more than this are held to what their file can hold: a header that
// declares far more than its compressed data could fill is refused as too large before anything
// that size is allocated. Below it, a damaged header costs little.
constexpr qint64 kContentCheckBytes = qint64(64) << 20;

// How many colours the display can show: pictures for an 8-bit display are reduced to a
// 256-colour palette by the decoder.
enum class ColourDepth { TrueColour, Palette256 };

// The depth that fits the primary screen.
ColourDepth ScreenColourDepth();

// Loads a picture file at full size, a JPEG turned as its EXIF orientation asks, choosing the
// format by the file's extension without regard to case (picture/pictureFormats.h lists them).
// Only regular files are opened (links to them included); `path` is held as util/nativeNames.h
// says. Of a JPEG only the bytes up to its end marker are read; every other kind is decoded
// in a helper process (picture/decodeHelper.h). Throws PairviewError with "Unknown picture file
// extension (.%s)", "Cannot open file %s" (a helper that failed too) or "JPEG error #%d".
QImage LoadPicture(const QString& path, ColourDepth depth = ColourDepth::TrueColour);

// The same for a load on another thread that may turn out not to be wanted: once `cancel` is
// true, a JPEG decode stops at its next band of rows, a helper's decode is killed, and
// PictureLoadCancelled is thrown.
QImage LoadPicture(const QString& path, ColourDepth depth, const std::atomic<bool>* cancel);

// Like LoadPicture, but for showing within `bound` only: a JPEG is decoded at the smallest DCT
// scale that still covers the bound, so the result may be smaller than the picture.
QImage LoadPicturePreview(const QString& path, const QSize& bound);

// The same for a preview decoded on another thread: once `cancel` is true, a JPEG decode stops
// at its next band of rows and throws PictureLoadCancelled.
QImage LoadPicturePreview(const QString& path, const QSize& bound, const std::atomic<bool>* cancel);

// Loads two pictures at once, the second on another thread, giving what two LoadPicture calls
// give. When both fail, the first file's error is thrown; when one fails, that one's.
std::pair<QImage, QImage> LoadPicturePair(const QString& path1, const QString& path2,
                                          ColourDepth depth = ColourDepth::TrueColour);
