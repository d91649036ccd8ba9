#pragma once

#include "align/photoLikeScene.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>

// A far subject with a near object in front of it, for views from cameras moved sideways: the
// near object moves further between two views than the subject behind it (parallax), so no one
// transform relates the views, yet the true match of every point is known. Both are photo-like
// scenes; the near object is a rectangle of its own scene's detail.
class TwoDepthScene {
public:
    TwoDepthScene(QSize size, QRectF nearObject, unsigned seed);

    // The view in which the far subject is moved by `farShift` and the near object by
    // `nearShift`, in pixels (counted from the pictures' top-left edges).
    QImage render(QPointF farShift, QPointF nearShift) const;
    // Where the view with those shifts shows the point of the unshifted view.
    QPointF match(QPointF point, QPointF farShift, QPointF nearShift) const;
    QRectF nearObject() const { return nearObject_; }

private:
    QSize size_;
    QRectF nearObject_;
    PhotoLikeScene far_;
    PhotoLikeScene near_;
};
