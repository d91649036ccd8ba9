/*
 * Lays a near scene, cut to its shifted rectangle, over a shifted far scene, and tells matches
 * from the same rectangle and shifts.
 */
#include "align/twoDepthScene.h"

#include <QPainter>
#include <QTransform>

// The near scene's seed differs, so its detail does not repeat the far one's.
TwoDepthScene::TwoDepthScene(QSize size, QRectF nearObject, unsigned seed)
    : size_(size)
    , nearObject_(nearObject)
    , far_(size, seed)
    , near_(nearObject.size().toSize(), seed + 1000) {}

QImage TwoDepthScene::render(QPointF farShift, QPointF nearShift) const {
    QImage view = far_.render(size_, QTransform::fromTranslate(farShift.x(), farShift.y()));
    const QRectF placed = nearObject_.translated(nearShift);
    const QImage near = near_.render(size_, QTransform::fromTranslate(placed.x(), placed.y()));
    QPainter painter(&view);
    // The near scene's background reaches beyond its rectangle and would otherwise cover the far
    // subject.
    painter.setClipRect(placed);
    painter.drawImage(0, 0, near);
    return view;
}

QPointF TwoDepthScene::match(QPointF point, QPointF farShift, QPointF nearShift) const {
    // The point is one of the unshifted view, so it is tested against the unshifted rectangle.
    return point + (nearObject_.contains(point) ? nearShift : farShift);
}
