#pragma once

#include "align/pairRegistration.h"

#include <QPointF>

// Where one pane goes when the other moves or zooms and the pair's registration is to hold:
// the point under its frame is the match of the point under the other frame, computed from the
// registration each time (so nothing drifts however long the movement), and its zoom is the
// other's divided by the registration's local scale there, so that a detail is the same size
// in both panes.
class RegistrationFollowing {
public:
    // What a pane shows: the picture point under its frame (from the picture's top-left edge,
    // in its own pixels) and its zoom (device pixels per pixel of its picture).
    struct View {
        QPointF underFrame;
        double zoom;
    };

    // A zoom within this share of the one wanted is kept: under perspective the local scale
    // changes with every step of a drag, and redrawing the follower at a new zoom for a change
    // nobody can see would make each step cost a full repaint.
    static constexpr double ZoomTolerance = 0.005;

    explicit RegistrationFollowing(const PairRegistration& registration)
        : m_registration(registration) {}

    // Pane 2's view for pane 1's `one`; `zoom2` is pane 2's zoom now, kept unless `matchZoom`.
    View paneTwoFor(View one, double zoom2, bool matchZoom) const;
    // Pane 1's view for pane 2's `two`; `zoom1` is pane 1's zoom now, kept unless `matchZoom`.
    View paneOneFor(View two, double zoom1, bool matchZoom) const;

private:
    const PairRegistration& m_registration;
};
