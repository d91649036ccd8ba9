/*
 * Keeps a pane's picture place as an exact device-pixel origin and derives the drawn rectangle,
 * the logical bounds and the readout from it on demand. Dragging, resizing and zooming change that
 * origin and then pass it through limitOrigin(), so it stays finite and within the coordinate
 * limit. Zooming and resizing hold the picture point under the pane's centre, so centre() is the
 * fixed point most of the arithmetic turns on.
 */
#include "viewer/paneState.h"

#include "compare/zoomedRendering.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Must stay ascending, with ends equal to Smallest and Largest: StepUp() takes the first larger
// entry, StepDown() the first smaller one from the back.
constexpr std::array<double, 14> Steps{1.0 / 32, 1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2,
                                       2.0 / 3,  1.0,      3.0 / 2, 2.0,     3.0,
                                       4.0,      6.0,      8.0,     16.0};

// A zoom that fitting left a hair off a step counts as that step.
constexpr double StepTolerance = 1e-9;

double Limited(double value) {
    // std::clamp would let NaN through, and converting that to int is undefined.
    if (std::isnan(value))
        return 0.0;
    return std::clamp(value, -double(PaneCoordinateLimit), double(PaneCoordinateLimit));
}

// The panel's interior: inside its 2-pixel border on every side.
constexpr int BorderWidth = 2;

} // namespace

int NearestPixel(double value) {
    // nearbyint rounds in the current mode, which the program never changes from
    // round-to-nearest-even; std::round would take 2.5 to 3.
    return int(Limited(std::nearbyint(Limited(value))));
}

int HalfDown(int value) {
    // Integer division truncates towards zero, so negative odd values need one less: -3 gives -1 -
    // 1 = -2.
    return value / 2 - (value % 2 < 0 ? 1 : 0);
}

QString ReadoutText(QPoint readout) {
    return QStringLiteral("X=%1   Y=%2").arg(readout.x()).arg(readout.y());
}

QString ZoomText(double zoom) {
    const double percent = zoom * 100.0;
    // From 9.95 on, one decimal would round to "10,0%", so whole percents take over there.
    if (percent < 9.95)
        return QString::number(percent, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')) +
               QLatin1Char('%');
    return QString::number(std::lround(percent)) + QLatin1Char('%');
}

QPoint CentredFrameTopLeft(QSize paneSize, QSize frameSize) {
    return {HalfDown(paneSize.width()) - HalfDown(frameSize.width()),
            HalfDown(paneSize.height()) - HalfDown(frameSize.height())};
}

double ZoomLadder::StepUp(double zoom) {
    // The tolerance is relative: 0.9999999999 counts as 1 and steps to 1.5, while 0.7 steps to 1.
    for (double step : Steps)
        if (step > zoom * (1.0 + StepTolerance))
            return step;
    return Largest;
}

double ZoomLadder::StepDown(double zoom) {
    for (auto step = Steps.rbegin(); step != Steps.rend(); ++step)
        if (*step < zoom * (1.0 - StepTolerance))
            return *step;
    return Smallest;
}

double ZoomLadder::Clamped(double zoom) {
    // Written as a negation so that NaN ends here too, along with zero and negative zooms.
    if (!(zoom > 0.0))
        return Smallest;
    return std::clamp(zoom, Smallest, Largest);
}

QRect PaneState::deviceRect() const {
    const QPoint topLeft(NearestPixel(origin.x()), NearestPixel(origin.y()));
    return {topLeft, ZoomedRendering::ZoomedSize(pictureSize, zoom)};
}

QRect PaneState::pictureBounds() const {
    const QRect device = deviceRect();
    const int left = int(std::floor(device.left() / pixelRatio));
    const int top = int(std::floor(device.top() / pixelRatio));
    // Left plus width, since QRect::right() is one less; summed in 64 bits against overflow. At
    // ratio 1.5, a left of 4 and a width of 5 give logical 2 to 6.
    const int right = int(std::ceil((qint64(device.left()) + device.width()) / pixelRatio));
    const int bottom = int(std::ceil((qint64(device.top()) + device.height()) / pixelRatio));
    return {left, top, right - left, bottom - top};
}

QPointF PaneState::centre() const {
    return QPointF(HalfDown(paneSize.width()), HalfDown(paneSize.height())) * pixelRatio;
}

QPointF PaneState::exactReadout() const {
    return (centre() - origin) / zoom + QPointF(ReadoutOffset, ReadoutOffset);
}

QPoint PaneState::readout() const {
    const QPointF exact = exactReadout();
    return {NearestPixel(exact.x()), NearestPixel(exact.y())};
}

void PaneState::resizePane(QSize size) {
    // centre() reads paneSize, so the old centre has to be taken before the size changes.
    const QPointF before = centre();
    paneSize = size;
    origin += centre() - before;
    limitOrigin();
}

void PaneState::moveHome() {
    // On a whole device pixel, so that at 100 % photo pixels and screen pixels coincide.
    origin = QPointF(NearestPixel(Home.x() * pixelRatio), NearestPixel(Home.y() * pixelRatio));
}

void PaneState::centreFrame() {
    frame.moveTopLeft(CentredFrameTopLeft(paneSize, frame.size()));
}

void PaneState::dragBy(QPointF delta) {
    origin += delta;
    limitOrigin();
}

void PaneState::followBy(QPointF delta, double draggedZoom) {
    // Dividing by draggedZoom turns the delta into the other picture's pixels: 30 device pixels at
    // zoom 2 are 15, which at speed factor 1 and zoom 0.5 move this picture by 7.5.
    origin += delta * (speedFactor * zoom / draggedZoom);
    limitOrigin();
}

void PaneState::zoomTo(double newZoom) {
    newZoom = ZoomLadder::Clamped(newZoom);
    const QPointF at = centre();
    // Scales the distance from centre to origin, and needs the old zoom, so zoom is assigned
    // afterwards. With the centre at 200 and the origin at 50, going from 1 to 2 gives -100: photo
    // pixel 150 stays under the centre.
    origin = at - (at - origin) * (newZoom / zoom);
    zoom = newZoom;
    limitOrigin();
}

QPointF PaneState::pointUnderCentre() const {
    return exactReadout() - QPointF(ReadoutOffset, ReadoutOffset);
}

void PaneState::putUnderCentre(QPointF point) {
    origin = centre() - point * zoom;
    limitOrigin();
}

void PaneState::showAt(QPointF point, double newZoom) {
    // Set first, because putUnderCentre() multiplies by the zoom.
    zoom = ZoomLadder::Clamped(newZoom);
    putUnderCentre(point);
}

void PaneState::fitToPane() {
    // An empty picture would mean dividing by zero below; zoom and place stay as they are.
    if (pictureSize.isEmpty())
        return;
    // At least one logical pixel, so a pane no bigger than its border still gives a positive zoom.
    const double width = std::max(1, paneSize.width() - 2 * BorderWidth) * pixelRatio;
    const double height = std::max(1, paneSize.height() - 2 * BorderWidth) * pixelRatio;
    zoom =
        ZoomLadder::Clamped(std::min(width / pictureSize.width(), height / pictureSize.height()));
    // Centred on the pane's centre, which is the frame's; on a whole device pixel.
    const QPointF half = QPointF(pictureSize.width(), pictureSize.height()) * zoom / 2.0;
    // A 304 x 204 pane at ratio 1 fits a 600 x 300 picture at 0.5, the smaller quotient; half of
    // it is 150 x 75, so the origin is (2, 27).
    const QPointF at = centre() - half;
    origin = QPointF(NearestPixel(at.x()), NearestPixel(at.y()));
    limitOrigin();
}

void PaneState::limitOrigin() {
    origin = QPointF(Limited(origin.x()), Limited(origin.y()));
}

void MoveBySpeedFactors(QPointF delta, bool follow, PaneState& dragged, PaneState& follower) {
    // The dragged picture moves by the full delta; its own speed factor plays no part.
    dragged.dragBy(delta);
    if (follow)
        follower.followBy(delta, dragged.zoom);
}
