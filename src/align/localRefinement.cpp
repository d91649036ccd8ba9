#include "align/localRefinement.h"

#include "align/openCvPictures.h"
#include "align/pairRegistration.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A first pass with large patches catches what the transform misses by up to a third of a
// patch; the passes after it use small patches close to the point.
struct Pass {
    int window, patch, step;
    double maxShift, tolerance;
};
// The last passes, with patches smaller still, see a shift that changes within the fine patches
// (a ripple, a lens's distortion): a patch measures the mean of what it holds.
constexpr Pass kCoarse{512, 128, 96, 40, 3.0};
constexpr Pass kFine{320, 64, 32, 12, 1.0};
constexpr Pass kSmall{160, 32, 16, 6, 1.5};
constexpr int kFinePasses = 3, kSmallPasses = 2;
// A fine pass that moves the point less than this ends the refinement.
constexpr double kConverged = 0.02;
// A patch whose correlation peak is weaker than this has too little detail, or does not match.
constexpr double kMinResponse = 0.08;
// Grey levels: a patch that varies less is flat.
constexpr double kMinDeviation = 2.0;
constexpr int kMinPatches = 4;
// Neighbouring patches overlap by half, so their errors are not independent: the standard error
// of their mean is taken this many times larger.
constexpr double kOverlapFactor = 2.0;

cv::Matx33d FromQt(const QTransform& t) {
    return {t.m11(), t.m21(), t.m31(), t.m12(), t.m22(), t.m32(), t.m13(), t.m23(), t.m33()};
}

QTransform ToQt(const cv::Matx33d& h) {
    return QTransform(h(0, 0), h(1, 0), h(2, 0), h(0, 1), h(1, 1), h(2, 1), h(0, 2), h(1, 2),
                      h(2, 2));
}

cv::Matx33d Shift(double dx, double dy) {
    return {1, 0, dx, 0, 1, dy, 0, 0, 1};
}

// `p` mapped by `h`; nullopt beyond the horizon.
std::optional<cv::Point2d> Map(const cv::Matx33d& h, cv::Point2d p) {
    const cv::Vec3d v = h * cv::Vec3d(p.x, p.y, 1);
    if (!(v[2] > 1e-12))
        return std::nullopt;
    return cv::Point2d(v[0] / v[2], v[1] / v[2]);
}

bool Inside(const QImage& picture, cv::Point2d p, double margin) {
    return p.x >= margin && p.y >= margin && p.x <= picture.width() - margin &&
           p.y <= picture.height() - margin;
}

// How far a patch of B around `at` lies from the same patch of A warped by the transform.
struct Measurement {
    cv::Point2d at;
    cv::Point2d shift;
    double response;
};

// Measures a window of B around `centreB`, in B's pixels.
std::vector<Measurement> Measure(const QImage& a, const QImage& b, const cv::Matx33d& aToB,
                                 cv::Point2d centreB, const Pass& pass) {
    QRect window(0, 0, pass.window, pass.window);
    window.moveCenter(QPoint(int(std::floor(centreB.x)), int(std::floor(centreB.y))));
    window.translate(pass.window % 2 == 0 ? 1 : 0, pass.window % 2 == 0 ? 1 : 0);
    window = window.intersected(b.rect());
    if (window.width() < pass.patch || window.height() < pass.patch)
        return {};
    const cv::Matx33d bToA = aToB.inv();
    // A's part under the window, with a margin for the interpolation.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const cv::Point2d corner :
         {cv::Point2d(window.left(), window.top()), cv::Point2d(window.right() + 1, window.top()),
          cv::Point2d(window.left(), window.bottom() + 1),
          cv::Point2d(window.right() + 1, window.bottom() + 1)}) {
        const std::optional<cv::Point2d> inA = Map(bToA, corner);
        if (!inA)
            return {};
        x0 = std::min(x0, inA->x), y0 = std::min(y0, inA->y);
        x1 = std::max(x1, inA->x), y1 = std::max(y1, inA->y);
    }
    const QRect regionA = QRect(QPoint(int(std::floor(x0)) - 3, int(std::floor(y0)) - 3),
                                QPoint(int(std::ceil(x1)) + 3, int(std::ceil(y1)) + 3))
                              .intersected(a.rect());
    if (regionA.width() < 8 || regionA.height() < 8)
        return {};

    cv::Mat greyB, greyA, warped;
    GreyRegion(b, window).convertTo(greyB, CV_32F);
    GreyRegion(a, regionA).convertTo(greyA, CV_32F);
    // From A's region's pixel indexes to the window's, through pixel centres.
    const cv::Matx33d toWindow = Shift(-window.x() - 0.5, -window.y() - 0.5) * aToB *
                                 Shift(regionA.x() + 0.5, regionA.y() + 0.5);
    cv::warpPerspective(greyA, warped, cv::Mat(toWindow), greyB.size(), cv::INTER_LINEAR,
                        cv::BORDER_CONSTANT);
    cv::Mat hann;
    cv::createHanningWindow(hann, cv::Size(pass.patch, pass.patch), CV_32F);

    const int across = (window.width() - pass.patch) / pass.step + 1;
    const int down = (window.height() - pass.patch) / pass.step + 1;
    const int left = (window.width() - pass.patch - (across - 1) * pass.step) / 2;
    const int top = (window.height() - pass.patch - (down - 1) * pass.step) / 2;
    std::vector<cv::Rect> patches;
    for (int j = 0; j < down; ++j) {
        for (int i = 0; i < across; ++i) {
            const cv::Rect patch(left + i * pass.step, top + j * pass.step, pass.patch, pass.patch);
            // Only patches that A shows whole.
            bool whole = true;
            for (const cv::Point2d corner :
                 {cv::Point2d(patch.x, patch.y), cv::Point2d(patch.x + patch.width, patch.y),
                  cv::Point2d(patch.x, patch.y + patch.height),
                  cv::Point2d(patch.x + patch.width, patch.y + patch.height)}) {
                const std::optional<cv::Point2d> inA =
                    Map(bToA, corner + cv::Point2d(window.x(), window.y()));
                whole = whole && inA && Inside(a, *inA, 1.0);
            }
            if (whole)
                patches.push_back(patch);
        }
    }
    // The patches are correlated on every core: the user waits for the refinement.
    std::vector<std::optional<Measurement>> measured(patches.size());
    cv::parallel_for_(cv::Range(0, int(patches.size())), [&](const cv::Range& range) {
        for (int k = range.start; k < range.end; ++k) {
            const cv::Rect& patch = patches[size_t(k)];
            cv::Scalar mean, deviation;
            cv::meanStdDev(greyB(patch), mean, deviation);
            if (deviation[0] < kMinDeviation)
                continue;
            // Without their means the window's own outline does not correlate: it would pull
            // every shift towards none where the detail matches poorly.
            const cv::Mat patchA = warped(patch) - cv::mean(warped(patch))[0];
            const cv::Mat patchB = greyB(patch) - mean[0];
            double response = 0;
            const cv::Point2d shift = cv::phaseCorrelate(patchA, patchB, hann, &response);
            if (!(response >= kMinResponse) || cv::norm(shift) > pass.maxShift)
                continue;
            measured[size_t(k)] =
                Measurement{cv::Point2d(window.x() + patch.x + patch.width / 2.0,
                                        window.y() + patch.y + patch.height / 2.0),
                            shift, response};
        }
    });
    std::vector<Measurement> found;
    for (const std::optional<Measurement>& m : measured)
        if (m)
            found.push_back(*m);
    return found;
}

// The shift of B against warped A at one point, fitted to the measurements around it as a
// shift plus a linear change, robustly and weighting the near ones most.
struct PointShift {
    cv::Point2d shift;
    // Standard error of `shift` and how much the patches that hold the point disagree with it.
    double standardError{0};
    double disagreement{0};
    // The correlation peaks of the patches near the point: how alike the two pictures are there.
    double nearResponse{0};
};

double WeightedMedian(std::vector<std::pair<double, double>> valueWeight) {
    std::sort(valueWeight.begin(), valueWeight.end());
    double total = 0;
    for (const auto& vw : valueWeight)
        total += vw.second;
    double sum = 0;
    for (const auto& vw : valueWeight) {
        sum += vw.second;
        if (sum >= total / 2)
            return vw.first;
    }
    return 0;
}

std::optional<PointShift> FitAt(const std::vector<Measurement>& measured, cv::Point2d point,
                                const Pass& pass) {
    if (int(measured.size()) < kMinPatches)
        return std::nullopt;
    const double sigma = pass.window / 4.0;
    std::vector<double> weight(measured.size());
    std::vector<std::pair<double, double>> xs, ys;
    for (size_t i = 0; i < measured.size(); ++i) {
        const cv::Point2d d = measured[i].at - point;
        weight[i] = measured[i].response * std::exp(-d.dot(d) / (2 * sigma * sigma));
        xs.emplace_back(measured[i].shift.x, weight[i]);
        ys.emplace_back(measured[i].shift.y, weight[i]);
    }
    // Shift and linear change: s = t + M (c - point).
    cv::Vec6d model(WeightedMedian(xs), WeightedMedian(ys), 0, 0, 0, 0);
    const auto predicted = [&](size_t i) {
        const cv::Point2d d = measured[i].at - point;
        return cv::Point2d(model[0] + model[2] * d.x + model[3] * d.y,
                           model[1] + model[4] * d.x + model[5] * d.y);
    };
    cv::Matx33d normalInverse;
    double residualSquares = 0, weightSum = 0;
    int used = 0, parameters = 1;
    for (int iteration = 0; iteration < 4; ++iteration) {
        std::vector<size_t> inliers;
        for (size_t i = 0; i < measured.size(); ++i)
            if (cv::norm(measured[i].shift - predicted(i)) <= pass.tolerance)
                inliers.push_back(i);
        if (int(inliers.size()) < kMinPatches)
            return std::nullopt;
        // Weighted least squares, the same design for x and y: [1, dx, dy].
        parameters = inliers.size() >= 8 ? 3 : 1;
        cv::Matx33d normal = cv::Matx33d::zeros();
        cv::Vec3d rightX(0, 0, 0), rightY(0, 0, 0);
        for (const size_t i : inliers) {
            const cv::Point2d d = measured[i].at - point;
            const cv::Vec3d row = parameters == 3 ? cv::Vec3d(1, d.x, d.y) : cv::Vec3d(1, 0, 0);
            normal += weight[i] * row * row.t();
            rightX += weight[i] * measured[i].shift.x * row;
            rightY += weight[i] * measured[i].shift.y * row;
        }
        if (parameters == 1)
            normal(1, 1) = normal(2, 2) = 1;
        if (std::abs(cv::determinant(normal)) < 1e-12)
            return std::nullopt;
        normalInverse = normal.inv();
        const cv::Vec3d bx = normalInverse * rightX, by = normalInverse * rightY;
        model = cv::Vec6d(bx[0], by[0], bx[1], bx[2], by[1], by[2]);
        residualSquares = weightSum = 0;
        for (const size_t i : inliers) {
            const cv::Point2d e = measured[i].shift - predicted(i);
            residualSquares += weight[i] * e.dot(e);
            weightSum += weight[i];
        }
        used = int(inliers.size());
    }
    PointShift result;
    result.shift = cv::Point2d(model[0], model[1]);
    // Both components' variance, each with the weighted residual variance of the fit.
    const double variance = residualSquares / std::max(1, used - parameters);
    result.standardError =
        kOverlapFactor * std::sqrt(std::max(0.0, variance * normalInverse(0, 0)));
    // The patches whose middle half holds the point, and their nearest neighbours: a patch
    // measures its middle, and when they disagree with the fit (a depth edge through the point,
    // a change of shift within a patch) the point's match is that uncertain.
    double near = 0, nearWeight = 0;
    for (size_t i = 0; i < measured.size(); ++i) {
        const cv::Point2d d = measured[i].at - point;
        if (std::hypot(d.x, d.y) <= pass.patch / 2.0 + 1e-9) {
            const cv::Point2d e = measured[i].shift - predicted(i);
            near += measured[i].response * e.dot(e);
            nearWeight += measured[i].response;
        }
    }
    result.disagreement = nearWeight > 0 ? std::sqrt(near / nearWeight) : 0;
    double responses = 0;
    int count = 0;
    for (size_t i = 0; i < measured.size(); ++i) {
        const cv::Point2d d = measured[i].at - point;
        if (std::hypot(d.x, d.y) <= pass.patch / 2.0 + 1e-9)
            responses += measured[i].response, ++count;
    }
    result.nearResponse = count > 0 ? responses / count : 0;
    return result;
}

// The point of A nearest `pointA` that both pictures show, with room for a patch around it.
std::optional<cv::Point2d> CommonPoint(const QImage& a, const QImage& b, const cv::Matx33d& aToB,
                                       cv::Point2d pointA, double margin) {
    const auto clamped = [margin](const QImage& picture, cv::Point2d p) {
        return cv::Point2d(std::clamp(p.x, margin, std::max(margin, picture.width() - margin)),
                           std::clamp(p.y, margin, std::max(margin, picture.height() - margin)));
    };
    cv::Point2d inA = clamped(a, pointA);
    for (int round = 0; round < 3; ++round) {
        const std::optional<cv::Point2d> inB = Map(aToB, inA);
        if (!inB)
            return std::nullopt;
        if (Inside(b, *inB, margin - 1e-6))
            return inA;
        const std::optional<cv::Point2d> back = Map(aToB.inv(), clamped(b, *inB));
        if (!back)
            return std::nullopt;
        inA = clamped(a, *back);
    }
    return std::nullopt;
}

} // namespace

std::optional<LocalFit> RefineAt(const QImage& picture1, const QImage& picture2,
                                 const QTransform& oneToTwo, QPointF point1,
                                 const std::atomic<bool>* cancelled) {
    if (picture1.isNull() || picture2.isNull() || !oneToTwo.isInvertible())
        return std::nullopt;
    // B is the picture that shows the subject larger there: the other is enlarged onto it,
    // never shrunk without filtering.
    const PairRegistration probe =
        PairRegistration::automatic(oneToTwo, PairRegistration::Kind::Perspective, point1, 0, 0);
    const bool bIsTwo = probe.localScale(point1) >= 1;
    const QImage& a = bIsTwo ? picture1 : picture2;
    const QImage& b = bIsTwo ? picture2 : picture1;
    const cv::Matx33d h = FromQt(oneToTwo);
    cv::Matx33d aToB = bIsTwo ? h : h.inv();
    std::optional<cv::Point2d> pointA;
    if (bIsTwo) {
        pointA = CommonPoint(a, b, aToB, cv::Point2d(point1.x(), point1.y()), kFine.patch / 2.0);
    } else {
        const std::optional<cv::Point2d> match = Map(h, cv::Point2d(point1.x(), point1.y()));
        if (match)
            pointA = CommonPoint(a, b, aToB, *match, kFine.patch / 2.0);
    }
    if (!pointA)
        return std::nullopt;
    const std::optional<cv::Point2d> start = Map(aToB, *pointA);
    if (!start)
        return std::nullopt;
    // B's point stays where it is; the transform moves A's picture under it.
    const cv::Point2d pointB = *start;

    std::optional<PointShift> last;
    const auto refine = [&](const Pass& p, int passes) {
        for (int pass = 0; pass < passes; ++pass) {
            if (cancelled && cancelled->load())
                return false;
            const std::optional<PointShift> found =
                FitAt(Measure(a, b, aToB, pointB, p), pointB, p);
            if (!found)
                return false;
            last = found;
            aToB = Shift(found->shift.x, found->shift.y) * aToB;
            if (cv::norm(found->shift) < kConverged)
                break;
        }
        return true;
    };
    // Too little detail for the large patches is not yet too little for the fine ones; too
    // little for the smallest leaves the fine ones' result.
    refine(kCoarse, 1);
    if (!refine(kFine, kFinePasses))
        return std::nullopt;
    const std::optional<PointShift> fine = last;
    const cv::Matx33d fineAToB = aToB;
    if (!refine(kSmall, kSmallPasses)) {
        last = fine;
        aToB = fineAToB;
    }
    if (cancelled && cancelled->load())
        return std::nullopt;

    LocalFit fit;
    const cv::Matx33d corrected = bIsTwo ? aToB : aToB.inv();
    fit.oneToTwo = ToQt(corrected);
    const double errorInB =
        std::sqrt(last->standardError * last->standardError +
                  last->disagreement * last->disagreement + last->shift.dot(last->shift));
    if (bIsTwo) {
        fit.measuredAt = QPointF(pointA->x, pointA->y);
        fit.accuracy = errorInB;
    } else {
        fit.measuredAt = QPointF(pointB.x, pointB.y);
        fit.accuracy =
            errorInB * PairRegistration::automatic(fit.oneToTwo, PairRegistration::Kind::Shift,
                                                   fit.measuredAt, 0, 0)
                           .localScale(fit.measuredAt);
    }
    return fit;
}
