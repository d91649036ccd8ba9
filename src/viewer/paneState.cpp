#include "viewer/paneState.h"

#include <algorithm>
#include <cmath>

namespace {

int Saturated(qint64 value) {
    return int(std::clamp<qint64>(value, -PaneCoordinateLimit, PaneCoordinateLimit));
}

} // namespace

int NearestPixel(double value) {
    if (std::isnan(value))
        return 0;
    // nearbyint rounds in the current mode, which the program never changes from
    // round-to-nearest-even; std::round would take 2.5 to 3.
    const double bounded = std::clamp(std::nearbyint(value), -double(PaneCoordinateLimit),
                                      double(PaneCoordinateLimit));
    return int(bounded);
}

int HalfDown(int value) {
    return value / 2 - (value % 2 < 0 ? 1 : 0);
}

QString ReadoutText(QPoint readout) {
    return QStringLiteral("X=%1   Y=%2").arg(readout.x()).arg(readout.y());
}

QPoint CentredFrameTopLeft(QSize paneSize, QSize frameSize) {
    return {HalfDown(paneSize.width()) - HalfDown(frameSize.width()),
            HalfDown(paneSize.height()) - HalfDown(frameSize.height())};
}

void PaneState::resetReadout(QSize paneSize) {
    readout = {HalfDown(paneSize.width()), HalfDown(paneSize.height())};
}

void PaneState::centreFrame(QSize paneSize) {
    frame.moveTopLeft(CentredFrameTopLeft(paneSize, frame.size()));
}

void PaneState::dragBy(QPoint delta) {
    picture.moveTopLeft({Saturated(qint64(picture.left()) + delta.x()),
                         Saturated(qint64(picture.top()) + delta.y())});
    overlay.moveTopLeft(picture.topLeft());
    readout = {Saturated(qint64(readout.x()) - delta.x()),
               Saturated(qint64(readout.y()) - delta.y())};
}

void PaneState::followBy(QPoint delta) {
    const double dx = double(delta.x()) * speedFactor;
    const double dy = double(delta.y()) * speedFactor;
    picture.moveTopLeft({NearestPixel(dx + picture.left()), NearestPixel(dy + picture.top())});
    overlay.moveTopLeft(picture.topLeft());
    readout = {NearestPixel(readout.x() - dx), NearestPixel(readout.y() - dy)};
}

bool DragMove(const DragState& drag, QPoint pointer, bool follow, PaneState& dragged,
              PaneState& follower) {
    if (!drag.on)
        return false;
    const QPoint delta(Saturated(qint64(pointer.x()) - drag.grab.x()),
                       Saturated(qint64(pointer.y()) - drag.grab.y()));
    dragged.dragBy(delta);
    if (follow)
        follower.followBy(delta);
    return true;
}
