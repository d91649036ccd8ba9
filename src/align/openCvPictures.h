#pragma once

// The pictures as OpenCV sees them, for this folder's sources only: OpenCV's types stay inside
// src/align.

#include <QImage>
#include <QRect>

#include <opencv2/core.hpp>

// A view of a 32-bit picture as a four-channel matrix; a picture in another format is converted
// into `keep` first (the program's own pictures are all 32-bit).
cv::Mat WrapBgra(const QImage& picture, QImage& keep);

// A grey copy of one rectangle of a picture, which must lie inside it.
cv::Mat GreyRegion(const QImage& picture, const QRect& rect);

// An area-averaged grey copy of about `pixels` pixels (the picture itself in grey when it is
// smaller), and the factors from the picture's pixels to the copy's.
struct ReducedGrey {
    cv::Mat grey;
    double fx{1}, fy{1};

    // A point of the copy in the picture's pixels, both counted from the top-left edge.
    cv::Point2d toFull(cv::Point2d edges) const { return {edges.x / fx, edges.y / fy}; }
};
ReducedGrey ReduceToGrey(const QImage& picture, double pixels);
