#pragma once

// src/align: finding how two photos of one subject lie on each other, with OpenCV kept inside:
// the aligner, the task that runs it off the GUI thread, and the texts that report it.
// Widget-free. May include util, dialogs and picture.

#include "align/alignmentRefusal.h"
#include "align/pairRegistration.h"

#include <QImage>
#include <QPointF>

#include <atomic>
#include <variant>

// What aligning a pair gives: the registration found, or the reason there is none.
using AlignmentResult = std::variant<PairRegistration, AlignmentRefusal>;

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
    AlignmentResult align(const QImage& picture1, const QImage& picture2,
                          const QPointF& anchor1) const;

private:
    AlignmentResult alignOrRefuse(const QImage& picture1, const QImage& picture2,
                                  const QPointF& anchor1) const;
    bool cancelled() const { return cancelled_ && cancelled_->load(std::memory_order_relaxed); }

    const std::atomic<bool>* cancelled_;
};
