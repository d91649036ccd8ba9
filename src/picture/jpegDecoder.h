#pragma once

#include "picture/pictureLoader.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <atomic>
#include <cstddef>

// A file with more scans than this is refused: every scan is another pass over the whole
// picture, and no encoder writes more than a few dozen.
constexpr int kMaxJpegScans = 256;

// Above kContentCheckBytes, a file declaring more pixels than this for each of its bytes is
// refused as too large. A complete file with Huffman coding needs at least one bit for each 8 x 8
// block, 512 pixels a byte; the flattest pictures cjpeg makes at 16000 x 16000 (one grey,
// progressive, optimized) reach 256. Arithmetic coding of one flat colour goes far beyond, but
// no photo does.
constexpr qint64 kMaxJpegPixelsPerByte = 1024;

struct JpegDecodeOptions {
    ColourDepth depth{ColourDepth::TrueColour};
    // When valid, decode at the smallest DCT scale n/8 whose result is still at least this
    // wide and this high; otherwise at full size.
    QSize coverBound;
    // Counts the decoder's whole-picture buffers too: progressive coefficients, the palette
    // quantizer's second pass.
    qint64 maxPictureBytes{kMaxPictureBytes};
    // When set, the decode stops at its next band of rows and throws PictureLoadCancelled.
    const std::atomic<bool>* cancel{nullptr};
    // Off for a JPEG inside another file (a raw file's preview), whose container says how it
    // is turned.
    bool applyExifOrientation{true};
};

// Decodes a JPEG held in memory, turned as its EXIF orientation asks and converted to sRGB as its
// embedded colour profile asks (picture/colourConversion.h): Format_RGB32 in true colour,
// Format_Indexed8 with the decoder's own 256-colour palette for Palette256. Warnings (a truncated
// file, corrupt entropy data) keep what could be decoded. Throws PairviewError "JPEG error #N" with
// the decoder's message number for a fatal error, and a plain text for a picture beyond
// maxPictureBytes or beyond what its data can hold (kMaxJpegPixelsPerByte).
QImage DecodeJpeg(const uchar* data, std::size_t size, const JpegDecodeOptions& options = {});

inline QImage DecodeJpeg(const QByteArray& data, const JpegDecodeOptions& options = {}) {
    return DecodeJpeg(reinterpret_cast<const uchar*>(data.constData()),
                      static_cast<std::size_t>(data.size()), options);
}

// The same, taking the file's bytes over: a file of several scans (progressive) is read whole
// before the first row comes out, and its bytes are let go then.
QImage DecodeJpeg(QByteArray&& data, const JpegDecodeOptions& options = {});
