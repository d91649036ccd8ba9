#pragma once

#include <QPointF>
#include <QTransform>

#include <cmath>
#include <optional>

// How the two pictures of a pair lie on each other: the map from picture 1's points to the
// points of picture 2 that show the same detail, as a projective transform (a homography).
//
// Points are in each picture's own pixels counted from its top-left edge, as the panes count
// them: pixel (i, j) is the square from (i, j) to (i + 1, j + 1), its centre (i + 0.5, j + 0.5).
//
// Until the pair is aligned automatically, the registration is what the user set by hand: the
// point under frame 1 shows the point under frame 2, and one pixel of picture 1 is `scale`
// pixels of picture 2 (the factor the speed-factor boxes hold).
class PairRegistration {
public:
    // What the transform can express, the simplest that explains the pair.
    enum class Kind { Shift, Similarity, Perspective };
    // Who made it.
    enum class Source { Manual, Automatic };

    PairRegistration() = default;

    // p2 = under2 + (p1 - under1) x scale.
    static PairRegistration manual(QPointF under1, QPointF under2, double scale);
    // A transform found by the aligner, with the error measured at `measuredAt` (picture 1's
    // point; picture 2's pixels) and the number of matches that agree with it. `wholeFit` is
    // the transform fitted to the whole pictures before it was made exact at `measuredAt`
    // (the transform itself when not given): the start for making it exact elsewhere.
    static PairRegistration automatic(const QTransform& oneToTwo, Kind kind, QPointF measuredAt,
                                      double accuracy, int matches,
                                      std::optional<QTransform> wholeFit = std::nullopt);

    const QTransform& oneToTwo() const { return m_oneToTwo; }
    const QTransform& wholeFit() const { return m_wholeFit; }
    Kind kind() const { return m_kind; }
    Source source() const { return m_source; }
    // The error measured where the registration was last fitted or refined, in picture 2's
    // pixels; NaN when nothing was measured (by hand).
    double accuracy() const { return m_accuracy; }
    QPointF measuredAt() const { return m_measuredAt; }
    int matches() const { return m_matches; }
    // Whether the user has moved one picture alone since the transform was found.
    bool changedByHand() const { return m_changedByHand; }

    QPointF map(QPointF point1) const { return m_oneToTwo.map(point1); }
    QPointF mapBack(QPointF point2) const { return m_oneToTwo.inverted().map(point2); }

    // Picture 2's pixels per pixel of picture 1 around `point1`: the square root of the area
    // ratio there (the scale a pane without rotation comes closest with).
    double localScale(QPointF point1) const;
    // How far picture 2 shows the subject turned against picture 1 around `point1`, in
    // degrees: positive turns picture 1's x axis towards its y axis, clockwise on the screen.
    double localRotationDegrees(QPointF point1) const;

    // The user's own correction, made by moving one picture alone: the new registration maps
    // p1 to map(p1) + offset (shiftedInTwo, picture 2's pixels), or to map(p1 + offset)
    // (shiftedInOne, picture 1's pixels).
    PairRegistration shiftedInTwo(QPointF offset) const;
    PairRegistration shiftedInOne(QPointF offset) const;

private:
    QTransform m_oneToTwo;
    QTransform m_wholeFit;
    Kind m_kind{Kind::Shift};
    Source m_source{Source::Manual};
    double m_accuracy{std::nan("")};
    QPointF m_measuredAt;
    int m_matches{0};
    bool m_changedByHand{false};
};
