#pragma once

// A fine random texture: every pixel differs from its neighbours, so any pixel drawn from the
// wrong place, resampled or blurred shows in a comparison. The same seed gives the same picture.

#include <QImage>
#include <QRandomGenerator>
#include <QSize>

inline QImage RandomTexture(QSize size, quint32 seed) {
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
    }
    return image;
}
