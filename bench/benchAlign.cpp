// Aligning a pair of photos of one subject, as the comparison viewer's command does: from two
// decoded pictures to the transform. Two 24 MP photos, one a closer view of the other's subject
// (0.714 between them, turned by 0.3 degrees, brighter, noisy, JPEG at quality 80), against the
// textbook recipe on the same pair: the same features, matching and robust fit at full
// resolution, with nothing reduced and no refinement. A 1 MP pair shows how the cost grows.
#include "align/pairAligner.h"
#include "align/photoLikeScene.h"

#include <QGuiApplication>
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

const Pair& PairOf(int megapixels) {
    static std::map<int, Pair> pairs;
    auto found = pairs.find(megapixels);
    if (found == pairs.end()) {
        const QSize size = megapixels == 24 ? QSize(6000, 4000) : QSize(1224, 816);
        std::fprintf(stderr, "making the %d MP pair...\n", megapixels);
        found = pairs.emplace(megapixels, MakePair(size)).first;
    }
    return found->second;
}

void BM_PairAligner(benchmark::State& state) {
    const Pair& pair = PairOf(int(state.range(0)));
    AlignmentResult result;
    // Both threads' CPU time: on a shared machine, what the work costs regardless of how much
    // of the cores it got.
    const std::clock_t start = std::clock();
    for (auto _ : state)
        result = PairAligner().align(pair.picture1, pair.picture2, pair.anchor1);
    state.counters["process_cpu_ms"] =
        1000.0 * double(std::clock() - start) / CLOCKS_PER_SEC / double(state.iterations());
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
