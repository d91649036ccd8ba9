#pragma once

#include <QImage>
#include <QImageWriter>
#include <QString>

#include <gtest/gtest.h>

// Writes a 6000 x 4000 progressive photo of noise: one that takes a while to decode even at an
// eighth of its size (about half a second on an idle machine, where a regular texture took under
// the 100 ms after which the cursor shows work), so that a test can stop or overtake its decode
// half-way. The noise is the same every time.
inline QString WriteSlowJpeg(const QString& file) {
    QImage image(6000, 4000, QImage::Format_RGB32);
    quint32 noise = 2463534242u;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            line[x] = QRgb(noise) | 0xff000000u;
        }
    }
    QImageWriter writer(file, "jpeg");
    writer.setProgressiveScanWrite(true);
    EXPECT_TRUE(writer.write(image)) << file.toStdString();
    return file;
}
