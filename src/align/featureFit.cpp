#include "align/featureFit.h"

#include "align/openCvPictures.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <future>

namespace {

// Features are looked for on copies of about this many pixels: enough detail for a first
// transform good to a few pixels of the full picture, small enough for a fraction of a second.
constexpr double kReducedPixels = 1.5e6;
constexpr int kFeatures = 4000;
// Lowe's ratio: a match counts only when its descriptor is clearly closer than the next best.
constexpr float kMatchRatio = 0.8f;
// The robust fits' tolerance, in pixels of the reduced copy of picture 2.
constexpr double kReducedTolerance = 2.5;
// How far a feature's place on the reduced copy may be off, in its pixels.
constexpr double kReducedFeatureError = 0.5;
// A simpler transform is taken when its residuals exceed the homography's by at most this, in
// pixels of the reduced copy of picture 2.
constexpr double kSimplerSlack = 0.35;
// As many as two unrelated pictures' features agree on by chance.
constexpr int kChanceMatches = 10;
constexpr double kMinScale = 1.0 / 16, kMaxScale = 16;
// Matches this close to a point, in pixels of the reduced copy of picture 1, tell its parallax.
constexpr double kNearRadius = 60;
constexpr int kMinNear = 5;

// Whether a reduced grey copy has too little detail to align on: next to none of its cells varies
// by more than what a photo's noise leaves after the reduction. A small object on a plain
// background is not flat.
bool IsFlat(const cv::Mat& grey) {
    constexpr int kCell = 32;
    constexpr double kMinDeviation = 4.0, kMinShare = 0.001;
    int cells = 0, textured = 0;
    for (int y = 0; y + kCell <= grey.rows; y += kCell) {
        for (int x = 0; x + kCell <= grey.cols; x += kCell) {
            cv::Scalar mean, deviation;
            cv::meanStdDev(grey(cv::Rect(x, y, kCell, kCell)), mean, deviation);
            ++cells;
            textured += deviation[0] > kMinDeviation;
        }
    }
    return cells == 0 || textured < std::max(2.0, kMinShare * cells);
}

struct Features {
    ReducedGrey reduced;
    bool flat{false};
    std::vector<cv::KeyPoint> points;
    cv::Mat descriptors;
};

Features Detect(const QImage& picture, const std::atomic<bool>* cancelled) {
    Features f;
    f.reduced = ReduceToGrey(picture, kReducedPixels);
    f.flat = IsFlat(f.reduced.grey);
    if (f.flat || (cancelled && cancelled->load()))
        return f;
    cv::Ptr<cv::ORB> orb = cv::ORB::create(kFeatures);
    orb->detectAndCompute(f.reduced.grey, cv::noArray(), f.points, f.descriptors);
    return f;
}

QPointF ToQt(cv::Point2d p) {
    return {p.x, p.y};
}

cv::Point2d Map(const cv::Matx33d& h, cv::Point2d p) {
    const cv::Vec3d v = h * cv::Vec3d(p.x, p.y, 1);
    return {v[0] / v[2], v[1] / v[2]};
}

std::vector<double> Residuals(const cv::Matx33d& h, const std::vector<cv::Point2d>& from,
                              const std::vector<cv::Point2d>& to) {
    std::vector<double> r(from.size());
    for (size_t i = 0; i < from.size(); ++i)
        r[i] = cv::norm(Map(h, from[i]) - to[i]);
    return r;
}

// The value below which `share` of the values lie.
double Quantile(std::vector<double> values, double share) {
    if (values.empty())
        return 0;
    const auto at = values.begin() + std::ptrdiff_t(share * double(values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

// The least-squares similarity from `from` onto `to`.
cv::Matx33d SimilarityFit(const std::vector<cv::Point2d>& from,
                          const std::vector<cv::Point2d>& to) {
    cv::Point2d mf(0, 0), mt(0, 0);
    for (size_t i = 0; i < from.size(); ++i)
        mf += from[i], mt += to[i];
    mf /= double(from.size());
    mt /= double(from.size());
    double sxx = 0, sab = 0, sba = 0;
    for (size_t i = 0; i < from.size(); ++i) {
        const cv::Point2d f = from[i] - mf, t = to[i] - mt;
        sxx += f.dot(f);
        sab += f.x * t.x + f.y * t.y;
        sba += f.x * t.y - f.y * t.x;
    }
    const double a = sab / sxx, b = sba / sxx;
    return {a, -b, mt.x - (a * mf.x - b * mf.y), b, a, mt.y - (b * mf.x + a * mf.y), 0, 0, 1};
}

cv::Matx33d ShiftFit(const std::vector<cv::Point2d>& from, const std::vector<cv::Point2d>& to) {
    std::vector<double> dx(from.size()), dy(from.size());
    for (size_t i = 0; i < from.size(); ++i)
        dx[i] = to[i].x - from[i].x, dy[i] = to[i].y - from[i].y;
    return {1, 0, Quantile(dx, 0.5), 0, 1, Quantile(dy, 0.5), 0, 0, 1};
}

template <typename T>
std::vector<T> Picked(const std::vector<T>& all, const std::vector<uchar>& mask) {
    std::vector<T> picked;
    for (size_t i = 0; i < all.size(); ++i)
        if (mask[i])
            picked.push_back(all[i]);
    return picked;
}

std::vector<uchar> Within(const std::vector<double>& residuals, double tolerance) {
    std::vector<uchar> mask(residuals.size());
    for (size_t i = 0; i < residuals.size(); ++i)
        mask[i] = residuals[i] <= tolerance;
    return mask;
}

AlignmentRefusal FewOrNone(int found) {
    if (found < kChanceMatches)
        return {AlignmentRefusal::Reason::NoMatch};
    return {AlignmentRefusal::Reason::FewCommonPoints, 0, found, kMinFeatureMatches};
}

} // namespace

std::variant<FeatureFit, AlignmentRefusal>
FitFeatures(const QImage& picture1, const QImage& picture2, const std::atomic<bool>* cancelled) {
    const AlignmentRefusal stopped{AlignmentRefusal::Reason::Cancelled};
    const auto stop = [cancelled] {
        return cancelled && cancelled->load();
    };
    // The two pictures' features are found at once, one on another thread.
    std::future<Features> second =
        std::async(std::launch::async, [&] { return Detect(picture2, cancelled); });
    const Features f1 = Detect(picture1, cancelled);
    const Features f2 = second.get();
    if (stop())
        return stopped;
    if (f1.flat || f1.points.size() < size_t(kMinFeatureMatches))
        return AlignmentRefusal{AlignmentRefusal::Reason::FlatPicture, 1};
    if (f2.flat || f2.points.size() < size_t(kMinFeatureMatches))
        return AlignmentRefusal{AlignmentRefusal::Reason::FlatPicture, 2};

    std::vector<std::vector<cv::DMatch>> knn;
    cv::BFMatcher(cv::NORM_HAMMING).knnMatch(f1.descriptors, f2.descriptors, knn, 2);
    std::vector<cv::Point2d> from, to;
    for (const std::vector<cv::DMatch>& c : knn) {
        if (c.size() == 2 && c[0].distance < kMatchRatio * c[1].distance) {
            const cv::Point2f p1 = f1.points[size_t(c[0].queryIdx)].pt;
            const cv::Point2f p2 = f2.points[size_t(c[0].trainIdx)].pt;
            // Key points count from pixel centres.
            from.push_back(f1.reduced.toFull({p1.x + 0.5, p1.y + 0.5}));
            to.push_back(f2.reduced.toFull({p2.x + 0.5, p2.y + 0.5}));
        }
    }
    if (stop())
        return stopped;
    if (int(from.size()) < kMinFeatureMatches)
        return FewOrNone(int(from.size()));

    const double scale2 = std::sqrt(f2.reduced.fx * f2.reduced.fy);
    const double tolerance = kReducedTolerance / scale2;
    std::vector<uchar> mask;
    const cv::Mat found =
        cv::findHomography(from, to, cv::USAC_MAGSAC, tolerance, mask, 4000, 0.9995);
    if (found.empty())
        return FewOrNone(0);
    const cv::Matx33d homography(found);
    std::vector<uchar> inliers = Within(Residuals(homography, from, to), tolerance);
    const int homographyMatches = cv::countNonZero(inliers);
    if (homographyMatches < kMinFeatureMatches)
        return FewOrNone(homographyMatches);

    // The simplest transform whose residuals on the homography's matches are about as small.
    const std::vector<cv::Point2d> in1 = Picked(from, inliers), in2 = Picked(to, inliers);
    const double level = Quantile(Residuals(homography, in1, in2), 0.8);
    const double slack = kSimplerSlack / scale2;
    const cv::Matx33d shift = ShiftFit(in1, in2);
    const cv::Matx33d similarity = SimilarityFit(in1, in2);
    FeatureFit fit;
    cv::Matx33d chosen = homography;
    fit.kind = PairRegistration::Kind::Perspective;
    if (Quantile(Residuals(shift, in1, in2), 0.8) <= level + slack) {
        chosen = shift;
        fit.kind = PairRegistration::Kind::Shift;
    } else if (Quantile(Residuals(similarity, in1, in2), 0.8) <= level + slack) {
        chosen = similarity;
        fit.kind = PairRegistration::Kind::Similarity;
    }
    inliers = Within(Residuals(chosen, from, to), tolerance);
    const int matches = cv::countNonZero(inliers);
    if (matches < kMinFeatureMatches)
        return FewOrNone(matches);

    fit.oneToTwo = QTransform(chosen(0, 0), chosen(1, 0), chosen(2, 0), chosen(0, 1), chosen(1, 1),
                              chosen(2, 1), chosen(0, 2), chosen(1, 2), chosen(2, 2));
    // A transform that turns the picture over or changes the size beyond any lens is chance.
    const QPointF middle(picture1.width() / 2.0, picture1.height() / 2.0);
    const PairRegistration probe =
        PairRegistration::automatic(fit.oneToTwo, fit.kind, middle, std::nan(""), matches);
    const QTransform& t = fit.oneToTwo;
    const double w = t.m13() * middle.x() + t.m23() * middle.y() + t.m33();
    const double det = (t.m11() * t.m22() - t.m12() * t.m21());
    if (!(probe.localScale(middle) >= kMinScale && probe.localScale(middle) <= kMaxScale) ||
        !(w > 0) || !(det * t.m33() > 0))
        return AlignmentRefusal{AlignmentRefusal::Reason::NoMatch};

    for (size_t i = 0; i < from.size(); ++i) {
        fit.candidates1.push_back(ToQt(from[i]));
        fit.candidates2.push_back(ToQt(to[i]));
        if (inliers[i]) {
            fit.points1.push_back(ToQt(from[i]));
            fit.points2.push_back(ToQt(to[i]));
        }
    }
    fit.featureError = kReducedFeatureError / scale2;
    fit.nearRadius = kNearRadius / std::sqrt(f1.reduced.fx * f1.reduced.fy);
    fit.tolerance = tolerance;
    return fit;
}

std::optional<QPointF> FeatureFit::localMatch(QPointF point1) const {
    std::vector<QPointF> offsets;
    for (size_t i = 0; i < candidates1.size(); ++i) {
        const QPointF d = candidates1[i] - point1;
        if (std::hypot(d.x(), d.y()) <= nearRadius)
            offsets.push_back(candidates2[i] - oneToTwo.map(candidates1[i]));
    }
    // The offset most of the near matches share.
    size_t best = 0, bestCount = 0;
    for (size_t i = 0; i < offsets.size(); ++i) {
        size_t count = 0;
        for (const QPointF& o : offsets)
            count += std::hypot(o.x() - offsets[i].x(), o.y() - offsets[i].y()) <= tolerance;
        if (count > bestCount)
            best = i, bestCount = count;
    }
    if (bestCount < size_t(kMinNear) || 2 * bestCount < offsets.size())
        return std::nullopt;
    QPointF sum(0, 0);
    for (const QPointF& o : offsets)
        if (std::hypot(o.x() - offsets[best].x(), o.y() - offsets[best].y()) <= tolerance)
            sum += o;
    const QPointF offset = sum / double(bestCount);
    if (std::hypot(offset.x(), offset.y()) <= tolerance)
        return std::nullopt;
    return oneToTwo.map(point1) + offset;
}

double FeatureFit::residualNear(QPointF point1) const {
    // The dozen matches nearest the point.
    std::vector<std::pair<double, double>> byDistance;
    for (size_t i = 0; i < points1.size(); ++i) {
        const QPointF d = points1[i] - point1;
        const QPointF r = points2[i] - oneToTwo.map(points1[i]);
        byDistance.emplace_back(std::hypot(d.x(), d.y()), std::hypot(r.x(), r.y()));
    }
    const size_t n = std::min<size_t>(12, byDistance.size());
    std::partial_sort(byDistance.begin(), byDistance.begin() + std::ptrdiff_t(n), byDistance.end());
    std::vector<double> residuals;
    for (size_t i = 0; i < n; ++i)
        residuals.push_back(byDistance[i].second);
    const double typical = Quantile(residuals, 0.5);
    return std::hypot(typical, featureError);
}
