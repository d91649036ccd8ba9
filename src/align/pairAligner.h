#pragma once

// src/align: finding how two photos of one subject lie on each other, with OpenCV kept inside:
// the registration of the pair, the aligner that finds it, the task that runs the aligner off
// the GUI thread, and the texts that report it. Widget-free. May include util, dialogs and
// picture.

#include "align/alignmentRefusal.h"
#include "align/pairRegistration.h"

#include <QImage>
#include <QPointF>

#include <atomic>
#include <variant>

// What aligning a pair gives: the registration found, or the reason there is none.
using AlignmentResult = std::variant<PairRegistration, AlignmentRefusal>;

// Finds how two photos of one subject lie on each other. Features matched between reduced
// copies give the simplest transform that explains them (a shift, a similarity, or a homography
// when the camera moved); patches around one point (the one under the viewer's frame) then make
// it exact there at full resolution, even where a near object lies over a far background, and
// measure how exact it is. Pictures of different subjects, flat pictures and pairs with too few
// consistent matches are refused with the reason. The work takes a fraction of a second for two
// 24 MP photos; it reads the cancellation flag between stages and gives a Cancelled refusal once
// it is set. One aligner may be used from any thread; the pictures are only read. Points are
// counted from the pictures' top-left edges, as the registration counts them.
class PairAligner {
public:
    explicit PairAligner(const std::atomic<bool>* cancelled = nullptr)
        : cancelled_(cancelled) {}

    // An error inside the vision library is thrown as PairviewError.
    AlignmentResult align(const QImage& picture1, const QImage& picture2,
                          const QPointF& anchor1) const;
    // The pair aligned before as `current` found it, made exact at another point with the
    // patches alone: a few tens of milliseconds. Aligns anew when `current` was not found
    // automatically, or the patches around the point cannot tell.
    AlignmentResult refine(const QImage& picture1, const QImage& picture2,
                           const PairRegistration& current, const QPointF& anchor1) const;

private:
    AlignmentResult alignOrRefuse(const QImage& picture1, const QImage& picture2,
                                  const QPointF& anchor1) const;
    bool cancelled() const { return cancelled_ && cancelled_->load(std::memory_order_relaxed); }

    const std::atomic<bool>* cancelled_;
};
