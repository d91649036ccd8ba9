#pragma once

#include <QImage>
#include <QSize>
#include <QTransform>

#include <vector>

// A photo-like test subject made at run time: a graded background under thousands of shapes of
// every size from a few pixels to a third of the scene, in random colours, some with soft
// edges. It is kept as vectors, so any view of it (scaled, rotated, cropped) is drawn
// anti-aliased from the shapes themselves and is exactly that view: the true transform between
// two views is known to a fraction of a pixel.
class PhotoLikeScene {
public:
    PhotoLikeScene(QSize size, unsigned seed);

    QSize size() const { return size_; }

    // The view that `sceneToPicture` makes of the scene (in QPainter's coordinates, where
    // pixel (0, 0) covers the square from (0, 0) to (1, 1)), `pictureSize` large.
    QImage render(QSize pictureSize, const QTransform& sceneToPicture = {}) const;

private:
    struct Shape {
        int kind;
        QRectF rect;
        double angle;
        QRgb colour1, colour2;
    };

    QSize size_;
    QRgb background1_, background2_;
    std::vector<Shape> shapes_;
};

// What a camera and its file make of a view: brightness times `gain`, Gaussian noise of
// `noiseSigma` levels per channel, then a JPEG round trip at `quality`.
QImage AsPhoto(const QImage& view, double gain, double noiseSigma, int quality, unsigned seed);
