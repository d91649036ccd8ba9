// Aligning a pair of photos of one subject, as the comparison viewer's command does: from two
// decoded pictures to the transform. Two 24 MP photos, one a closer view of the other's subject
// (0.714 between them, turned by 0.3 degrees, brighter, noisy, JPEG at quality 80), against the
// textbook recipe on the same pair: the same features, matching and robust fit at full
// resolution, with nothing reduced and no refinement. A 1 MP pair shows how the cost grows.
#include "align/pairAligner.h"
#include "align/photoLikeScene.h"

#include <QGuiApplication>
#include <QPolygonF>
#include <QTransform>

#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>

namespace {

struct Pair {
    QImage picture1, picture2;
    QPointF anchor1;
    // Picture 1's points onto picture 2's, pixel edges counted from 0.
    QTransform truth;
};

// Picture 2 shows the whole scene; picture 1 a part of it 1.4 times as large.
Pair MakePair(QSize size) {
    const PhotoLikeScene scene(size, 11);
    QTransform closer;
    closer.translate(size.width() / 2.0, size.height() / 2.0);
    closer.scale(1.4, 1.4);
    closer.translate(-0.45 * size.width(), -0.55 * size.height());
    QTransform turned;
    turned.translate(size.width() / 2.0, size.height() / 2.0);
    turned.rotate(0.3);
    turned.translate(-size.width() / 2.0, -size.height() / 2.0);
    Pair pair;
    pair.picture1 = AsPhoto(scene.render(size, closer), 1.0, 3.0, 80, 1);
    pair.picture2 = AsPhoto(scene.render(size, turned), 1.1, 3.0, 80, 2);
    pair.anchor1 = QPointF(size.width() / 2.0, size.height() / 2.0);
    pair.truth = closer.inverted() * turned;
    return pair;
}

// The same scene seen from a camera moved sideways: picture 2 is picture 1 through a homography
// whose far side is 30 % shorter than its near side (about a 15 degree change of viewpoint).
Pair MakeSlantedPair(QSize size) {
    const PhotoLikeScene scene(size, 13);
    const double w = size.width(), h = size.height();
    QTransform slant;
    QTransform::quadToQuad(QPolygonF({{0, 0}, {w, 0}, {w, h}, {0, h}}),
                           QPolygonF({{0.04 * w, 0.02 * h},
                                      {0.90 * w, 0.14 * h},
                                      {0.90 * w, 0.86 * h},
                                      {0.04 * w, 0.98 * h}}),
                           slant);
    Pair pair;
    pair.picture1 = AsPhoto(scene.render(size, QTransform()), 1.0, 3.0, 80, 1);
    pair.picture2 = AsPhoto(scene.render(size, slant.inverted()), 1.1, 3.0, 80, 2);
    pair.anchor1 = QPointF(0.4 * w, 0.55 * h);
    pair.truth = slant.inverted();
    return pair;
}

// Arguments: megapixels, and 1 for the slanted pair.
const Pair& PairOf(int megapixels, bool slanted = false) {
    static std::map<std::pair<int, bool>, Pair> pairs;
    auto found = pairs.find({megapixels, slanted});
    if (found == pairs.end()) {
        const QSize size = megapixels == 24 ? QSize(6000, 4000) : QSize(1224, 816);
        std::fprintf(stderr, "making the %d MP %s pair...\n", megapixels,
                     slanted ? "slanted" : "closer");
        found = pairs
                    .emplace(std::make_pair(megapixels, slanted),
                             slanted ? MakeSlantedPair(size) : MakePair(size))
                    .first;
    }
    return found->second;
}

// Runs `align` for each iteration and gives its last result. Counts both threads' CPU time too:
// on a shared machine, what the work costs regardless of how much of the cores it got.
template <typename Align> AlignmentResult Runs(benchmark::State& state, const Align& align) {
    AlignmentResult result;
    const std::clock_t start = std::clock();
    for (auto _ : state)
        result = align();
    state.counters["process_cpu_ms"] =
        1000.0 * double(std::clock() - start) / CLOCKS_PER_SEC / double(state.iterations());
    return result;
}

void ReportMiss(benchmark::State& state, const Pair& pair, const AlignmentResult& result,
                const QPointF& at) {
    const auto* found = std::get_if<PairRegistration>(&result);
    if (!found) {
        state.SkipWithError("refused");
        return;
    }
    const QPointF miss = found->map(at) - pair.truth.map(at);
    state.counters["point_error_px"] = std::hypot(miss.x(), miss.y());
    state.counters["reported_accuracy_px"] = found->accuracy();
    state.counters["perspective"] = found->kind() == PairRegistration::Kind::Perspective;
}

// The camera moved: the aligner needs a homography and the refinement at the frame's point.
void BM_PairAlignerSlanted(benchmark::State& state) {
    const Pair& pair = PairOf(int(state.range(0)), true);
    const AlignmentResult result = Runs(
        state, [&pair] { return PairAligner().align(pair.picture1, pair.picture2, pair.anchor1); });
    ReportMiss(state, pair, result, pair.anchor1);
}
BENCHMARK(BM_PairAlignerSlanted)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ctrl+L again at another point, with the pair aligned: the patches alone.
void BM_RefineAtAnotherPoint(benchmark::State& state) {
    const Pair& pair = PairOf(int(state.range(0)), true);
    const AlignmentResult first = PairAligner().align(pair.picture1, pair.picture2, pair.anchor1);
    const auto* current = std::get_if<PairRegistration>(&first);
    if (!current) {
        state.SkipWithError("refused");
        for (auto _ : state) {
        }
        return;
    }
    const QPointF elsewhere(0.7 * pair.picture1.width(), 0.3 * pair.picture1.height());
    const AlignmentResult result = Runs(state, [&] {
        return PairAligner().refine(pair.picture1, pair.picture2, *current, elsewhere);
    });
    ReportMiss(state, pair, result, elsewhere);
}
BENCHMARK(BM_RefineAtAnotherPoint)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PairAligner(benchmark::State& state) {
    const Pair& pair = PairOf(int(state.range(0)));
    const AlignmentResult result = Runs(
        state, [&pair] { return PairAligner().align(pair.picture1, pair.picture2, pair.anchor1); });
    const auto* found = std::get_if<PairRegistration>(&result);
    if (!found) {
        state.SkipWithError("refused");
        return;
    }
    const QPointF miss = found->map(pair.anchor1) - pair.truth.map(pair.anchor1);
    state.counters["scale_error_pct"] = (found->localScale(pair.anchor1) * 1.4 - 1) * 100;
    state.counters["rotation_error_deg"] = found->localRotationDegrees(pair.anchor1) - 0.3;
    state.counters["point_error_px"] = std::hypot(miss.x(), miss.y());
    state.counters["matches"] = found->matches();
}
BENCHMARK(BM_PairAligner)->Arg(1)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();

cv::Mat Grey(const QImage& picture) {
    const cv::Mat bgra(picture.height(), picture.width(), CV_8UC4,
                       const_cast<uchar*>(picture.constBits()), size_t(picture.bytesPerLine()));
    cv::Mat grey;
    cv::cvtColor(bgra, grey, cv::COLOR_BGRA2GRAY);
    return grey;
}

// ORB at full resolution, ratio-tested brute-force matches, RANSAC similarity.
void BM_TextbookFullResolution(benchmark::State& state) {
    const Pair& pair = PairOf(int(state.range(0)));
    int matches = 0;
    for (auto _ : state) {
        cv::Ptr<cv::ORB> orb = cv::ORB::create(2000);
        std::vector<cv::KeyPoint> points1, points2;
        cv::Mat descriptors1, descriptors2;
        orb->detectAndCompute(Grey(pair.picture1), cv::noArray(), points1, descriptors1);
        orb->detectAndCompute(Grey(pair.picture2), cv::noArray(), points2, descriptors2);
        std::vector<std::vector<cv::DMatch>> candidates;
        cv::BFMatcher(cv::NORM_HAMMING).knnMatch(descriptors1, descriptors2, candidates, 2);
        std::vector<cv::Point2f> from, to;
        for (const auto& c : candidates) {
            if (c.size() == 2 && c[0].distance < 0.8f * c[1].distance) {
                from.push_back(points1[size_t(c[0].queryIdx)].pt);
                to.push_back(points2[size_t(c[0].trainIdx)].pt);
            }
        }
        std::vector<uchar> inliers;
        if (from.size() >= 2)
            cv::estimateAffinePartial2D(from, to, inliers, cv::RANSAC, 3.0);
        matches = cv::countNonZero(inliers);
    }
    state.counters["matches"] = matches;
}
BENCHMARK(BM_TextbookFullResolution)->Arg(1)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
