#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// Pixel arithmetic of the comparison viewer's panes, free of widgets. Every position is in the
// client coordinates of the pane panel that holds the picture.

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

// Top-left corner of a frame of frameSize centred in a pane of paneSize. Each half is taken on
// its own, so a 316-wide pane and a 101-wide frame give 158 - 50 = 108, not 215 / 2.
QPoint CentredFrameTopLeft(QSize paneSize, QSize frameSize);

// One pane's state: its file, speed factor, the bounds of its picture and of the overlay that
// takes the mouse over it, its frame rectangle, and its readout, the picture point that the
// user reads as lying under the pane's centre.
class PaneState {
public:
    // Just inside the pane panel's 2-pixel border.
    static constexpr QPoint Home{2, 2};
    static constexpr QSize InitialFrameSize{100, 100};

    QString fileName;
    double speedFactor{1.0};
    QRect picture{Home, QSize(0, 0)};
    QRect overlay{Home, QSize(0, 0)};
    QRect frame{QPoint(0, 0), InitialFrameSize};
    bool frameVisible{true};
    QPoint readout;

    // A newly loaded picture takes its own size and keeps its place.
    void setPictureSize(QSize size) { picture.setSize(size); }
    void moveHome() { picture.moveTopLeft(Home); }
    void fitOverlay() { overlay = picture; }
    void resetReadout(QSize paneSize);
    void centreFrame(QSize paneSize);

    // The dragged pane: the picture and its overlay move by delta, the readout against it.
    void dragBy(QPoint delta);
    // The follower: the same movement times this pane's speed factor. Position and readout are
    // each rounded from their own previous values, so with a fractional factor they may drift
    // apart by the accumulated rounding until the next resetReadout().
    void followBy(QPoint delta);
};

// The one drag shared by both panes: whether it is in progress, and the grab point in the
// coordinates of the control that took the press (the picture's top-left is their origin).
struct DragState {
    bool on{false};
    QPoint grab;

    void start(QPoint at) {
        on = true;
        grab = at;
    }
};

// One pointer move of a drag of `dragged`, the pointer at `pointer` in the dragged picture's
// coordinates. As the picture moves with the pointer, pointer - grab is the movement since the
// previous move. `follower` moves too when `follow` is set. False when no drag is in progress.
bool DragMove(const DragState& drag, QPoint pointer, bool follow, PaneState& dragged,
              PaneState& follower);
