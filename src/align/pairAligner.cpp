#include "align/pairAligner.h"

#include "util/errors.h"

#include <QRect>
#include <QtMath>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <future>
#include <vector>

namespace {

// Features are looked for on copies of about this many pixels: enough detail for a first
// transform good to a few pixels of the full picture, small enough for a fraction of a second.
constexpr double kReducedPixels = 1.5e6;
constexpr int kFeatures = 2000;
// Lowe's ratio: a match counts only when its descriptor is clearly closer than the next best.
constexpr float kMatchRatio = 0.8f;
// RANSAC's tolerance in pixels of the reduced copy of picture 2.
constexpr double kReducedTolerance = 3.0;
// Fewer consistent matches than this are what two unrelated pictures give by chance.
constexpr int kMinMatches = 20;
// As many as two unrelated pictures' features agree on by chance.
constexpr int kChanceMatches = 8;
constexpr double kMinScale = 1.0 / 16, kMaxScale = 16;

// The refinement compares square patches of this side over a window around the anchor, in the
// pixels of whichever picture shows the subject larger.
constexpr int kPatch = 128;
constexpr int kWindow = 768;
constexpr int kMinPatches = 6;
// A patch whose correlation peak is weaker than this is texture-less or does not match.
constexpr double kMinPeak = 0.05;
constexpr double kPatchTolerance = 1.0;

// A 2 x 3 similarity matrix [a -b tx; b a ty] as plain numbers, so that composing and inverting
// read like the algebra they are.
struct Similarity {
    double a{1}, b{0}, tx{0}, ty{0};

    static Similarity fromMat(const cv::Mat& m) {
        return {m.at<double>(0, 0), m.at<double>(1, 0), m.at<double>(0, 2), m.at<double>(1, 2)};
    }
    cv::Mat toMat() const { return (cv::Mat_<double>(2, 3) << a, -b, tx, b, a, ty); }
    cv::Point2d map(cv::Point2d p) const {
        return {a * p.x - b * p.y + tx, b * p.x + a * p.y + ty};
    }
    double scale() const { return std::hypot(a, b); }
    Similarity inverse() const {
        const double d = a * a + b * b;
        const double ia = a / d, ib = -b / d;
        return {ia, ib, -(ia * tx - ib * ty), -(ib * tx + ia * ty)};
    }
    // this after first
    Similarity after(const Similarity& first) const {
        return {a * first.a - b * first.b, b * first.a + a * first.b,
                a * first.tx - b * first.ty + tx, b * first.tx + a * first.ty + ty};
    }
    static Similarity shift(double dx, double dy) { return {1, 0, dx, dy}; }
};

// A view of a 32-bit picture as OpenCV's four-channel matrix, or a converted copy of a picture
// in another format (the program's own pictures are all 32-bit).
cv::Mat WrapBgra(const QImage& picture, QImage& keep) {
    const QImage::Format f = picture.format();
    keep = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
                   f == QImage::Format_ARGB32_Premultiplied
               ? picture
               : picture.convertToFormat(QImage::Format_RGB32);
    return cv::Mat(keep.height(), keep.width(), CV_8UC4, const_cast<uchar*>(keep.constBits()),
                   size_t(keep.bytesPerLine()));
}

struct Reduced {
    cv::Mat grey;
    double fx{1}, fy{1};

    cv::Point2d toFull(cv::Point2f p) const {
        return {(p.x + 0.5) / fx - 0.5, (p.y + 0.5) / fy - 0.5};
    }
};

// An area-averaged grey copy of about kReducedPixels.
Reduced Reduce(const QImage& picture) {
    QImage keep;
    const cv::Mat bgra = WrapBgra(picture, keep);
    const double f = std::min(1.0, std::sqrt(kReducedPixels / (double(bgra.cols) * bgra.rows)));
    Reduced r;
    cv::Mat small;
    if (f < 1) {
        const cv::Size size(std::max(1, int(std::lround(bgra.cols * f))),
                            std::max(1, int(std::lround(bgra.rows * f))));
        cv::resize(bgra, small, size, 0, 0, cv::INTER_AREA);
        r.fx = double(size.width) / bgra.cols;
        r.fy = double(size.height) / bgra.rows;
    } else {
        small = bgra;
    }
    cv::cvtColor(small, r.grey, cv::COLOR_BGRA2GRAY);
    return r;
}

// A grey copy of one rectangle of a picture at full resolution.
cv::Mat GreyRegion(const QImage& picture, const QRect& rect) {
    QImage keep;
    const cv::Mat bgra = WrapBgra(picture, keep);
    cv::Mat grey;
    cv::cvtColor(bgra(cv::Rect(rect.x(), rect.y(), rect.width(), rect.height())), grey,
                 cv::COLOR_BGRA2GRAY);
    return grey;
}

struct Features {
    std::vector<cv::KeyPoint> points;
    cv::Mat descriptors;
};

Features Detect(const cv::Mat& grey) {
    Features f;
    cv::Ptr<cv::ORB> orb = cv::ORB::create(kFeatures);
    orb->detectAndCompute(grey, cv::noArray(), f.points, f.descriptors);
    return f;
}

// The smallest rectangle of whole pixels holding the image of `rect` under `m`.
QRect MappedBounds(const Similarity& m, const QRectF& rect) {
    const cv::Point2d corners[] = {
        m.map({rect.left(), rect.top()}), m.map({rect.right(), rect.top()}),
        m.map({rect.left(), rect.bottom()}), m.map({rect.right(), rect.bottom()})};
    double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const cv::Point2d& c : corners) {
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    }
    return QRect(QPoint(int(std::floor(x0)), int(std::floor(y0))),
                 QPoint(int(std::ceil(x1)), int(std::ceil(y1))));
}

// Refines `coarse` (picture a onto picture b, b showing the subject at least as large) by phase
// correlation of patches at full resolution in a window of b around `anchorB`. Gives the coarse
// transform back when too little of the window has texture.
Similarity Refine(const QImage& a, const QImage& b, Similarity coarse, cv::Point2d anchorB) {
    const QRect boundsB(QPoint(0, 0), b.size());
    const QRect common = MappedBounds(coarse, QRectF(0, 0, a.width() - 1, a.height() - 1))
                             .intersected(boundsB.adjusted(0, 0, -1, -1));
    if (common.width() < kPatch || common.height() < kPatch)
        return coarse;
    QRect window(QPoint(0, 0),
                 QSize(std::min(kWindow, common.width()), std::min(kWindow, common.height())));
    window.moveCenter(QPoint(int(std::lround(anchorB.x)), int(std::lround(anchorB.y))));
    // An anchor near the common part's edge still gets a whole window, pushed inside.
    window.moveLeft(std::clamp(window.left(), common.left(), common.right() - window.width() + 1));
    window.moveTop(std::clamp(window.top(), common.top(), common.bottom() - window.height() + 1));

    const cv::Mat greyB = GreyRegion(b, window);
    cv::Mat floatB;
    greyB.convertTo(floatB, CV_32F);
    cv::Mat hann;
    cv::createHanningWindow(hann, cv::Size(kPatch, kPatch), CV_32F);

    Similarity m = coarse;
    for (int pass = 0; pass < 2; ++pass) {
        // Picture a's part under the window, with a margin for the bilinear filter.
        const QRect sourceA = MappedBounds(m.inverse(), QRectF(window))
                                  .adjusted(-2, -2, 2, 2)
                                  .intersected(QRect(QPoint(0, 0), a.size()));
        if (sourceA.isEmpty())
            return coarse;
        const cv::Mat greyA = GreyRegion(a, sourceA);
        const Similarity toWindow = Similarity::shift(-window.x(), -window.y())
                                        .after(m)
                                        .after(Similarity::shift(sourceA.x(), sourceA.y()));
        cv::Mat warped, valid;
        cv::warpAffine(greyA, warped, toWindow.toMat(), greyB.size(), cv::INTER_CUBIC,
                       cv::BORDER_CONSTANT);
        cv::warpAffine(cv::Mat(greyA.size(), CV_8U, cv::Scalar(255)), valid, toWindow.toMat(),
                       greyB.size(), cv::INTER_NEAREST, cv::BORDER_CONSTANT);
        cv::Mat floatA;
        warped.convertTo(floatA, CV_32F);

        std::vector<cv::Point2f> from, to;
        const int stepsX = window.width() / kPatch, stepsY = window.height() / kPatch;
        for (int j = 0; j < stepsY; ++j) {
            for (int i = 0; i < stepsX; ++i) {
                const cv::Rect patch(i * kPatch + (window.width() - stepsX * kPatch) / 2,
                                     j * kPatch + (window.height() - stepsY * kPatch) / 2, kPatch,
                                     kPatch);
                if (cv::countNonZero(valid(patch)) < kPatch * kPatch)
                    continue;
                double peak = 0;
                const cv::Point2d shift =
                    cv::phaseCorrelate(floatA(patch), floatB(patch), hann, &peak);
                if (peak < kMinPeak || std::hypot(shift.x, shift.y) > kPatch / 4.0)
                    continue;
                const cv::Point2d centre(patch.x + (kPatch - 1) / 2.0,
                                         patch.y + (kPatch - 1) / 2.0);
                from.emplace_back(centre);
                to.emplace_back(centre + shift);
            }
        }
        if (int(from.size()) < kMinPatches)
            return coarse;
        std::vector<uchar> inliers;
        const cv::Mat correction = cv::estimateAffinePartial2D(from, to, inliers, cv::RANSAC,
                                                               kPatchTolerance, 2000, 0.999, 10);
        if (correction.empty() || cv::countNonZero(inliers) < kMinPatches)
            return coarse;
        // Window pixels of warped a onto window pixels of b, back in whole-picture pixels.
        m = Similarity::shift(window.x(), window.y())
                .after(Similarity::fromMat(correction))
                .after(Similarity::shift(-window.x(), -window.y()))
                .after(m);
    }
    return m;
}

// Whether a reduced grey copy has too little detail to align on: almost none of its cells
// varies by more than what a photo's noise leaves after the reduction.
bool IsFlat(const cv::Mat& grey) {
    constexpr int kCell = 32;
    constexpr double kMinDeviation = 4.0, kMinShare = 0.02;
    int cells = 0, textured = 0;
    for (int y = 0; y + kCell <= grey.rows; y += kCell) {
        for (int x = 0; x + kCell <= grey.cols; x += kCell) {
            cv::Scalar mean, deviation;
            cv::meanStdDev(grey(cv::Rect(x, y, kCell, kCell)), mean, deviation);
            ++cells;
            textured += deviation[0] > kMinDeviation;
        }
    }
    return cells == 0 || textured < std::max(1.0, kMinShare * cells);
}

// Fewer consistent matches than needed: some common points, or only what chance gives two
// unrelated pictures.
AlignmentRefusal FewOrNone(int found) {
    if (found < kChanceMatches)
        return {AlignmentRefusal::Reason::NoMatch};
    return {AlignmentRefusal::Reason::FewCommonPoints, 0, found, kMinMatches};
}

} // namespace

AlignmentResult PairAligner::align(const QImage& picture1, const QImage& picture2,
                                   const QPointF& anchor1) const {
    try {
        return alignOrRefuse(picture1, picture2, anchor1);
    } catch (const cv::Exception& e) {
        // OpenCV's own type stays in here.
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
    // The two pictures' features are found at once, one on another thread.
    Reduced reduced2;
    Features features2;
    bool flat2 = false;
    std::future<void> second = std::async(std::launch::async, [&] {
        reduced2 = Reduce(picture2);
        flat2 = IsFlat(reduced2.grey);
        if (!cancelled() && !flat2)
            features2 = Detect(reduced2.grey);
    });
    const Reduced reduced1 = Reduce(picture1);
    const bool flat1 = IsFlat(reduced1.grey);
    Features features1;
    if (!cancelled() && !flat1)
        features1 = Detect(reduced1.grey);
    second.get();
    if (cancelled())
        return stopped;
    if (flat1 || features1.points.size() < size_t(kMinMatches))
        return AlignmentRefusal{AlignmentRefusal::Reason::FlatPicture, 1};
    if (flat2 || features2.points.size() < size_t(kMinMatches))
        return AlignmentRefusal{AlignmentRefusal::Reason::FlatPicture, 2};

    std::vector<std::vector<cv::DMatch>> candidates;
    cv::BFMatcher(cv::NORM_HAMMING)
        .knnMatch(features1.descriptors, features2.descriptors, candidates, 2);
    std::vector<cv::Point2d> points1, points2;
    for (const std::vector<cv::DMatch>& c : candidates) {
        if (c.size() == 2 && c[0].distance < kMatchRatio * c[1].distance) {
            points1.push_back(reduced1.toFull(features1.points[size_t(c[0].queryIdx)].pt));
            points2.push_back(reduced2.toFull(features2.points[size_t(c[0].trainIdx)].pt));
        }
    }
    if (cancelled())
        return stopped;
    if (int(points1.size()) < kMinMatches)
        return FewOrNone(int(points1.size()));

    std::vector<uchar> inliers;
    const cv::Mat estimate = cv::estimateAffinePartial2D(
        points1, points2, inliers, cv::RANSAC, kReducedTolerance / reduced2.fx, 4000, 0.999, 10);
    const int matches = estimate.empty() ? 0 : cv::countNonZero(inliers);
    if (matches < kMinMatches)
        return FewOrNone(matches);
    Similarity oneToTwo = Similarity::fromMat(estimate);
    if (!(oneToTwo.scale() >= kMinScale && oneToTwo.scale() <= kMaxScale))
        return AlignmentRefusal{AlignmentRefusal::Reason::NoMatch};
    if (cancelled())
        return stopped;

    // The aligner counts from pixel centres, the registration from pixel edges.
    const cv::Point2d anchor(anchor1.x() - 0.5, anchor1.y() - 0.5);
    // Compare in the pixels of the picture that shows the subject larger, so that the other is
    // enlarged, never shrunk without filtering.
    if (oneToTwo.scale() >= 1) {
        oneToTwo = Refine(picture1, picture2, oneToTwo, oneToTwo.map(anchor));
    } else {
        oneToTwo = Refine(picture2, picture1, oneToTwo.inverse(), anchor).inverse();
    }
    if (cancelled())
        return stopped;

    const QTransform centres(oneToTwo.a, oneToTwo.b, -oneToTwo.b, oneToTwo.a, oneToTwo.tx,
                             oneToTwo.ty);
    return PairRegistration::automatic(
        QTransform::fromTranslate(-0.5, -0.5) * centres * QTransform::fromTranslate(0.5, 0.5),
        PairRegistration::Kind::Similarity, anchor1, std::nan(""), matches);
}
