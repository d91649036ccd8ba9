#pragma once

#include "picture/pictureLoader.h"

#include <atomic>

// What a decoder may spend on one picture, and whether it is still wanted. Decoders take these
// as plain values, so a decode can run on any thread, or in a process of its own.
struct PictureDecodeLimits {
    // Counts every whole-picture buffer the decode needs at once, the library's own included.
    qint64 maxPictureBytes{kMaxPictureBytes};
    // When set and true, the decode stops where its library lets it and throws
    // PictureLoadCancelled.
    const std::atomic<bool>* cancel{nullptr};
};
