#pragma once

#include <QImage>
#include <QPointF>
#include <QTransform>

#include <atomic>
#include <optional>

// A registration made exact at one point: the transform corrected so that the point of picture
// 1 maps onto its true match, and how far off that match may still be.
struct LocalFit {
    QTransform oneToTwo;
    // Where it was measured, in picture 1's pixels: the point asked for, or the nearest point
    // both pictures show when picture 2 does not show that one.
    QPointF measuredAt;
    // The error at that point, in picture 2's pixels.
    double accuracy{0};
};

// Matches full-resolution patches around `point1` with the same patches of the other picture
// warped there by `oneToTwo` (a transform good to some pixels), to a fraction of a pixel, and
// shifts the transform so that it maps `point1` onto the place they agree on, patches nearest
// the point counting most: a near object keeps its own match even when the transform fits a
// far background. Works in the pixels of whichever picture shows the subject larger. Points
// are counted from the pictures' top-left edges. None when the patches around the point have
// too little detail, or the transform puts the point out of both pictures.
std::optional<LocalFit> RefineAt(const QImage& picture1, const QImage& picture2,
                                 const QTransform& oneToTwo, QPointF point1,
                                 const std::atomic<bool>* cancelled = nullptr);
