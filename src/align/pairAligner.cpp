#include "align/pairAligner.h"

#include "align/featureFit.h"
#include "align/localRefinement.h"
#include "util/errors.h"

#include <opencv2/core.hpp>

AlignmentResult PairAligner::align(const QImage& picture1, const QImage& picture2,
                                   const QPointF& anchor1) const {
    try {
        return alignOrRefuse(picture1, picture2, anchor1);
    } catch (const cv::Exception& e) {
        // OpenCV's own type stays in here.
        throw PairviewError(QString::fromStdString(e.what()));
    }
}

AlignmentResult PairAligner::refine(const QImage& picture1, const QImage& picture2,
                                    const PairRegistration& current, const QPointF& anchor1) const {
    try {
        if (current.source() == PairRegistration::Source::Automatic) {
            const std::optional<LocalFit> local =
                RefineAt(picture1, picture2, current.wholeFit(), anchor1, cancelled_);
            if (cancelled())
                return AlignmentRefusal{AlignmentRefusal::Reason::Cancelled};
            if (local)
                return PairRegistration::automatic(local->oneToTwo, current.kind(),
                                                   local->measuredAt, local->accuracy,
                                                   current.matches(), current.wholeFit());
        }
        // Too little detail under the frame, or parallax beyond the patches' reach: the
        // features tell what they can.
        return alignOrRefuse(picture1, picture2, anchor1);
    } catch (const cv::Exception& e) {
        throw PairviewError(QString::fromStdString(e.what()));
    }
}

AlignmentResult PairAligner::alignOrRefuse(const QImage& picture1, const QImage& picture2,
                                           const QPointF& anchor1) const {
    const AlignmentRefusal stopped{AlignmentRefusal::Reason::Cancelled};
    if (cancelled())
        return stopped;
    if (picture1.isNull())
        return AlignmentRefusal{AlignmentRefusal::Reason::FlatPicture, 1};
    if (picture2.isNull())
        return AlignmentRefusal{AlignmentRefusal::Reason::FlatPicture, 2};
    const std::variant<FeatureFit, AlignmentRefusal> fitted =
        FitFeatures(picture1, picture2, cancelled_);
    if (const auto* refusal = std::get_if<AlignmentRefusal>(&fitted))
        return *refusal;
    const FeatureFit& fit = std::get<FeatureFit>(fitted);

    // A near object over a far background: its own matches tell where its point lies better
    // than the fit of the whole pictures does.
    QTransform start = fit.oneToTwo;
    if (const std::optional<QPointF> match = fit.localMatch(anchor1)) {
        const QPointF offset = *match - fit.oneToTwo.map(anchor1);
        start = fit.oneToTwo * QTransform::fromTranslate(offset.x(), offset.y());
    }
    const std::optional<LocalFit> local = RefineAt(picture1, picture2, start, anchor1, cancelled_);
    if (cancelled())
        return stopped;
    if (local)
        return PairRegistration::automatic(local->oneToTwo, fit.kind, local->measuredAt,
                                           local->accuracy, fit.matches(), fit.oneToTwo);
    // Too little detail around the point for the patches: the features' own error there.
    return PairRegistration::automatic(start, fit.kind, anchor1, fit.residualNear(anchor1),
                                       fit.matches(), fit.oneToTwo);
}
