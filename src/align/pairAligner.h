#pragma once

// src/align: finding how two photos of one subject lie on each other, with OpenCV kept inside:
// the aligner, the task that runs it off the GUI thread, and the texts that report it.
// Widget-free. May include util, dialogs and picture.

#include <QImage>
#include <QPointF>

#include <atomic>
#include <optional>

// The similarity that carries picture 1 onto picture 2: a point p1 of picture 1 shows the same
// detail as the point scale x R(rotation) x p1 + translation of picture 2. Points are in each
// picture's own pixels, pixel (x, y) being the pixel with those indexes.
struct PairAlignment {
    double scale{1.0};
    // Counter-clockwise on the screen (y pointing down), in degrees.
    double rotationDegrees{0.0};
    QPointF translation;
    // How many feature matches the transform agrees with.
    int matches{0};

    QPointF map(const QPointF& point1) const;
    QPointF mapBack(const QPointF& point2) const;
};

// Finds how two photos of one subject lie on each other: local features matched between reduced
// copies give a first similarity, which is then refined at full resolution around one point.
// Pictures of different subjects, flat pictures and pairs with too few consistent matches give
// no result. The work takes a fraction of a second for two 24 MP photos; it reads the
// cancellation flag between stages and gives no result once it is set. One aligner may be used
// from any thread; the pictures are only read.
class PairAligner {
public:
    explicit PairAligner(const std::atomic<bool>* cancelled = nullptr)
        : cancelled_(cancelled) {}

    // `anchor1` is the point of picture 1 whose match matters most (the one under the viewer's
    // frame); the refinement looks at the pictures around it, or at the nearest part they have
    // in common. An error inside the vision library is thrown as PairviewError.
    std::optional<PairAlignment> align(const QImage& picture1, const QImage& picture2,
                                       const QPointF& anchor1) const;

private:
    std::optional<PairAlignment> alignOrRefuse(const QImage& picture1, const QImage& picture2,
                                               const QPointF& anchor1) const;
    bool cancelled() const { return cancelled_ && cancelled_->load(std::memory_order_relaxed); }

    const std::atomic<bool>* cancelled_;
};
