#pragma once

#include "align/alignmentRefusal.h"
#include "align/pairRegistration.h"

#include <QImage>
#include <QPointF>
#include <QTransform>

#include <atomic>
#include <optional>
#include <variant>
#include <vector>

// What the local features of two whole pictures say about how they lie on each other: the
// simplest transform that explains the matches (a shift, a similarity, or a homography when the
// camera moved), and the matches themselves, so that a place with parallax can be told from the
// rest. Points are in each picture's own pixels, counted from its top-left edge.
struct FeatureFit {
    QTransform oneToTwo;
    PairRegistration::Kind kind{PairRegistration::Kind::Similarity};
    // The matches the transform agrees with.
    std::vector<QPointF> points1, points2;
    // Every match that passed the descriptor test, agreeing or not.
    std::vector<QPointF> candidates1, candidates2;
    // How far a feature's position may be off, in picture 2's pixels: features are found on
    // reduced copies.
    double featureError{1.0};
    // Matches this close to a point of picture 1 (its pixels) count as near it, and matches
    // whose places in picture 2 are this close (its pixels) agree.
    double nearRadius{100};
    double tolerance{4};

    int matches() const { return int(points1.size()); }

    // Where the matches close to `point1` put its match in picture 2 when most of them agree on
    // a place other than the one the transform gives: a near object over a far background. None
    // when too few matches are near, or they agree with the transform.
    std::optional<QPointF> localMatch(QPointF point1) const;
    // The typical distance between the transform's and the matches' places of picture 2 near
    // `point1`, in picture 2's pixels; for a place the pictures' patches cannot measure.
    double residualNear(QPointF point1) const;
};

// Fewer agreeing matches than this are not trusted.
constexpr int kMinFeatureMatches = 20;

// Finds and matches the features of two pictures and fits the transform, or tells why it
// cannot: a picture without detail, too few matches that agree, or nothing in common. Reads the
// flag between stages and gives a Cancelled refusal once it is set.
std::variant<FeatureFit, AlignmentRefusal>
FitFeatures(const QImage& picture1, const QImage& picture2, const std::atomic<bool>* cancelled);
