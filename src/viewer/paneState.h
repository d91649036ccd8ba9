#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

// Pixel arithmetic of the comparison viewer's panes, free of widgets. Sizes of panes and frames
// are in the pane panel's logical pixels; the picture's place is kept in the panel's device
// pixels, so that at 100 % one photo pixel is one pixel of the screen at any scale factor.

// Positions and readouts never go beyond this distance from the origin, however large a speed
// factor gets: it is the largest widget size Qt accepts, and it keeps every sum in 32 bits.
inline constexpr int PaneCoordinateLimit = 16777215;

// A floating-point position in whole pixels: the nearest integer, a value exactly halfway going
// to the even one (2.5 gives 2, 3.5 gives 4), saturated to +-PaneCoordinateLimit.
int NearestPixel(double value);

// Half of a size, rounded down.
int HalfDown(int value);

// "X=<x>   Y=<y>", the text of a readout label.
QString ReadoutText(QPoint readout);

// A zoom as the pane's label shows it: "100%", "67%", "3,1%".
QString ZoomText(double zoom);

// Top-left corner of a frame of frameSize centred in a pane of paneSize. Each half is taken on
// its own, so a 316-wide pane and a 101-wide frame give 158 - 50 = 108, not 215 / 2.
QPoint CentredFrameTopLeft(QSize paneSize, QSize frameSize);

// The zoom steps, from 1/32 to 16.
namespace ZoomLadder {
inline constexpr double Smallest = 1.0 / 32;
inline constexpr double Largest = 16.0;
// The next step above / below `zoom`; a zoom between steps (after fitting) goes to the nearest
// step in that direction. At the ends the end stays.
double StepUp(double zoom);
double StepDown(double zoom);
double Clamped(double zoom);
} // namespace ZoomLadder

// One pane's state: its file, speed factor, zoom, the exact place of its picture, the overlay
// that takes the mouse over the picture, its frame rectangle, and the readout derived from them.
//
// The place is kept exactly; what is drawn is its nearest device pixel. The readout is never
// stored: it is the picture point under the pane's centre, plus 2, computed from the place
// whenever it is read, so it cannot drift from what the pane shows.
class PaneState {
public:
    // Just inside the pane panel's 2-pixel border, in logical pixels.
    static constexpr QPoint Home{2, 2};
    static constexpr QSize InitialFrameSize{100, 100};
    // The readout is this much more than the pixel under the centre: it counts from the panel's
    // corner as if the picture sat at home.
    static constexpr double ReadoutOffset = 2.0;

    QString fileName;
    double speedFactor{1.0};
    QSize pictureSize{0, 0};
    // The picture's top-left in the panel's device pixels, exact.
    QPointF origin{Home};
    // Device pixels per photo pixel.
    double zoom{1.0};
    // Device pixels per logical pixel of the screen the pane is on.
    double pixelRatio{1.0};
    QSize paneSize{0, 0};
    QRect overlay{Home, QSize(0, 0)};
    QRect frame{QPoint(0, 0), InitialFrameSize};
    bool frameVisible{true};

    // Where the picture is drawn, in the panel's device pixels: the nearest pixel of the exact
    // place, and the picture's size at the zoom.
    QRect deviceRect() const;
    // The logical bounds that cover deviceRect(): what the picture control and the overlay take.
    QRect pictureBounds() const;
    // The pane's centre, in device pixels: the frame's centre.
    QPointF centre() const;
    // The picture point under the centre plus ReadoutOffset, exact and as shown.
    QPointF exactReadout() const;
    QPoint readout() const;

    // A newly loaded picture takes its own size and keeps its place.
    void setPictureSize(QSize size) { pictureSize = size; }
    // The pane takes a new size. Its centre moves, and the picture with it: the point under the
    // frame stays, since how big a pane is has no bearing on how the pictures lie on each other.
    void resizePane(QSize size);
    void moveHome();
    void fitOverlay() { overlay = pictureBounds(); }
    void centreFrame();

    // The dragged pane: the picture moves by `delta` device pixels.
    void dragBy(QPointF delta);
    // The follower of a drag that moved the other pane by `delta` device pixels at the other's
    // zoom `draggedZoom`: this picture moves by speedFactor of its own pixels per pixel of the
    // other, so one detail stays under both frames at any pair of zooms.
    void followBy(QPointF delta, double draggedZoom);
    // Zooms keeping the picture point under the centre where it is; clamped to the ladder's ends.
    void zoomTo(double newZoom);
    // The zoom at which the whole picture fits the panel's interior, and the picture centred.
    void fitToPane();
    // The picture point under the centre, counted from the picture's top-left edge in its own
    // pixels: the readout less ReadoutOffset, exact.
    QPointF pointUnderCentre() const;
    // Moves the picture, at its zoom, so that `point` lies under the centre.
    void putUnderCentre(QPointF point);
    // The same at a new zoom, clamped to the ladder's ends.
    void showAt(QPointF point, double newZoom);

private:
    void limitOrigin();
};

// The one drag shared by both panes: whether it is in progress, the grab point in the
// coordinates of the control that took the press, and the pointer's last place in the pane
// panel, from which each move counts.
struct DragState {
    bool on{false};
    QPoint grab;
    QPoint last;

    void start(QPoint at, QPoint inPanel) {
        on = true;
        grab = at;
        last = inPanel;
    }
    // The pointer is now at `inPanel` in the dragged pane panel's logical coordinates: how far
    // it moved since the last place, in the panel's device pixels.
    QPointF moveTo(QPoint inPanel, double pixelRatio) {
        const QPointF moved =
            QPointF(double(inPanel.x()) - last.x(), double(inPanel.y()) - last.y()) * pixelRatio;
        last = inPanel;
        return moved;
    }
};

// The movement of the pictures by the speed factors: the dragged picture moves by `delta`
// device pixels, and with `follow` the other one by its own factor of that.
void MoveBySpeedFactors(QPointF delta, bool follow, PaneState& dragged, PaneState& follower);
