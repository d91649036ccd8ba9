#pragma once

#include "util/errors.h"

#include <exception>

// Errors that several picture decoders give in the same words.

inline PairviewError PictureTooLargeError(qint64 width, qint64 height) {
    return PairviewError(
        QStringLiteral("Picture is too large to show (%1 x %2 pixels)").arg(width).arg(height));
}

inline PairviewError PictureOutOfMemoryError(qint64 width, qint64 height) {
    return PairviewError(
        QStringLiteral("Not enough memory for a %1 x %2 picture").arg(width).arg(height));
}

// A decode given up because its result is no longer wanted: nothing to report.
class PictureLoadCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "picture load cancelled"; }
};
