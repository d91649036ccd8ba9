#pragma once

#include <QImage>
#include <QImageWriter>
#include <QString>

#include <gtest/gtest.h>

// Writes a 6000 x 4000 progressive photo of busy texture: one that takes a while to decode, so
// that a test can stop or overtake its decode half-way.
inline QString WriteSlowJpeg(const QString& file) {
    QImage image(6000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(x * 7 % 256, y * 5 % 256, (x ^ y) % 256);
    }
    QImageWriter writer(file, "jpeg");
    writer.setProgressiveScanWrite(true);
    EXPECT_TRUE(writer.write(image)) << file.toStdString();
    return file;
}
