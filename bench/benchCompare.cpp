// Measuring how two photos differ, as the comparison viewer does: the whole-overlap statistics
// of two 24 MP photos (mean and largest |Δ|, PSNR, SSIM, the share above a threshold) on the
// decoded pictures, against ImageMagick's `compare -metric PSNR` of the same pair in the same
// run; and the per-frame work on a pane's visible part (the figures in the status line, the
// heat map and the threshold view) against a plain copy of those pixels.
//
//   benchCompare <data folder>     (bench/makeData's folder: its 24MP-baseline.jpg is picture 1)
#include "align/pairRegistration.h"
#include "compare/differenceAccumulator.h"
#include "compare/differenceMeasurement.h"
#include "compare/differencePainter.h"
#include "compare/levelsHistogram.h"
#include "compare/pictureResampling.h"
#include "picture/pictureLoader.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>

namespace {

QString g_data;

struct Pair {
    QImage one;
    QImage two;
    std::unique_ptr<QTemporaryDir> files;
    QString jpeg1, jpeg2, ppm1, ppm2;
};

// Picture 2 is picture 1 a little brighter, with noise and a changed patch, as a second shot of
// the same subject would be; both are written as JPEG (quality 90) and as PPM for ImageMagick.
const Pair& TwentyFourMegapixels() {
    static Pair pair = [] {
        Pair p;
        std::fprintf(stderr, "making the 24 MP pair...\n");
        p.one = LoadPicture(g_data + QStringLiteral("/24MP-baseline.jpg"));
        p.two = p.one.copy();
        std::mt19937 random(7);
        std::uniform_int_distribution<int> noise(-3, 3);
        for (int y = 0; y < p.two.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(p.two.scanLine(y));
            for (int x = 0; x < p.two.width(); ++x) {
                auto level = [&](int v) {
                    return std::clamp(v * 21 / 20 + 2 + noise(random), 0, 255);
                };
                row[x] = qRgb(level(qRed(row[x])), level(qGreen(row[x])), level(qBlue(row[x])));
            }
        }
        QPainter(&p.two).fillRect(QRect(2000, 1500, 800, 600), QColor(200, 40, 30));
        p.files = std::make_unique<QTemporaryDir>();
        const QString dir = p.files->path();
        p.jpeg1 = dir + QStringLiteral("/one.jpg");
        p.jpeg2 = dir + QStringLiteral("/two.jpg");
        p.ppm1 = dir + QStringLiteral("/one.ppm");
        p.ppm2 = dir + QStringLiteral("/two.ppm");
        p.one.save(p.jpeg1, "JPEG", 90);
        p.two.save(p.jpeg2, "JPEG", 90);
        p.one.save(p.ppm1, "PPM");
        p.two.save(p.ppm2, "PPM");
        return p;
    }();
    return pair;
}

// How picture 1's pixels map onto picture 2's: the same grid (the pair ImageMagick compares),
// a turn of 1° with a scale of 0.98 about the middle, and a perspective of a few degrees'
// change of viewpoint.
PairRegistration Registration(int kind, QSize size) {
    const double cx = size.width() / 2.0, cy = size.height() / 2.0;
    QTransform t;
    if (kind == 1) {
        t.translate(cx, cy);
        t.rotate(1.0);
        t.scale(0.98, 0.98);
        t.translate(-cx, -cy);
        return PairRegistration::automatic(t, PairRegistration::Kind::Similarity, {cx, cy}, 0.3,
                                           500);
    }
    if (kind == 2) {
        t = QTransform(1.0, 0.02, 2e-6, -0.01, 1.0, 1e-6, 40, -30, 1.0);
        return PairRegistration::automatic(t, PairRegistration::Kind::Perspective, {cx, cy}, 0.3,
                                           500);
    }
    return PairRegistration::automatic(t, PairRegistration::Kind::Shift, {cx, cy}, 0.0, 500);
}

// The whole overlap, on the global thread pool, as "Статистика разности..." measures it:
// picture 2 resampled into picture 1's pixels band by band through the registration.
void BM_WholeOverlapStatistics(benchmark::State& state) {
    const Pair& pair = TwentyFourMegapixels();
    const PairRegistration registration = Registration(int(state.range(0)), pair.one.size());
    const QImage two = pair.two;
    const DifferenceMeasurement measurement(
        pair.one,
        [two, registration](const QRect& band) {
            return ResampleIntoPictureOne(two, registration, band);
        },
        OverlapInPictureOne(pair.one.size(), two.size(), registration.oneToTwo()), 16);
    std::optional<DifferenceFigures> figures;
    for (auto _ : state)
        figures = measurement.measure();
    state.counters["psnr_db"] = figures->psnr();
    state.counters["ssim"] = figures->ssim();
    state.counters["mean_abs"] = figures->meanAbsolute();
    state.counters["pixels"] = double(figures->pixels);
}
BENCHMARK(BM_WholeOverlapStatistics)
    ->ArgName("registration")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The reference: ImageMagick's PSNR of the same pair, the whole process, from the JPEG files
// (what one would type) and from PPM files (no JPEG decode: the fairer figure).
void BM_ImageMagickComparePsnr(benchmark::State& state) {
    const Pair& pair = TwentyFourMegapixels();
    const bool jpeg = state.range(0) == 1;
    const QStringList arguments = {QStringLiteral("-metric"), QStringLiteral("PSNR"),
                                   jpeg ? pair.jpeg1 : pair.ppm1, jpeg ? pair.jpeg2 : pair.ppm2,
                                   QStringLiteral("null:")};
    QString printed;
    for (auto _ : state) {
        QProcess compare;
        compare.start(QStringLiteral("compare"), arguments);
        if (!compare.waitForFinished(-1) || compare.exitStatus() != QProcess::NormalExit) {
            state.SkipWithError("ImageMagick's compare did not run");
            return;
        }
        printed = QString::fromLocal8Bit(compare.readAllStandardError()).trimmed();
    }
    state.counters["psnr_db"] = printed.section(QLatin1Char(' '), 0, 0).toDouble();
}
BENCHMARK(BM_ImageMagickComparePsnr)
    ->ArgName("jpeg")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A pane's visible part: 1600 x 1000 picture pixels out of the middle of the pair.
const QRect VisiblePart(2200, 1400, 1600, 1000);

// Figures of the visible part, one thread, as the status line measures them per frame.
void BM_VisibleFigures(benchmark::State& state) {
    const Pair& pair = TwentyFourMegapixels();
    const QImage two = pair.two.copy(VisiblePart).convertToFormat(QImage::Format_ARGB32);
    for (auto _ : state) {
        DifferenceAccumulator accumulator(VisiblePart.width(), 16);
        for (int y = 0; y < VisiblePart.height(); ++y)
            accumulator.addRow(
                reinterpret_cast<const QRgb*>(pair.one.constScanLine(VisiblePart.top() + y)) +
                    VisiblePart.left(),
                reinterpret_cast<const QRgb*>(two.constScanLine(y)));
        benchmark::DoNotOptimize(accumulator.figures().sumSquares);
    }
}
BENCHMARK(BM_VisibleFigures)->Unit(benchmark::kMillisecond);

// One frame of the difference views on the visible part; the reference is the frame the plain
// flip would make of it, a copy of those pixels.
void BM_PaintVisiblePart(benchmark::State& state) {
    const Pair& pair = TwentyFourMegapixels();
    const QImage one = pair.one.copy(VisiblePart);
    const QImage two = pair.two.copy(VisiblePart).convertToFormat(QImage::Format_ARGB32);
    LevelsHistogram histogram;
    for (int y = 0; y < one.height(); y += 4)
        histogram.addRow(reinterpret_cast<const QRgb*>(one.constScanLine(y)),
                         reinterpret_cast<const QRgb*>(two.constScanLine(y)), one.width(), 4);
    const LevelsMatch levels = histogram.fit();
    const int style = int(state.range(0));
    for (auto _ : state) {
        QImage painted;
        if (style < 0) {
            painted = two.copy();
        } else {
            const DifferencePainter painter(DifferencePainter::Style(style), 4, 16,
                                            state.range(1) ? levels : LevelsMatch());
            painted = painter.paint(one, two);
        }
        benchmark::DoNotOptimize(painted.constBits());
    }
}
BENCHMARK(BM_PaintVisiblePart)
    ->ArgNames({"style", "levels"})
    ->Args({-1, 0})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// Fitting the levels of the whole overlap, every fourth row and column, as "Выровнять яркость"
// does once per pair.
void BM_FitLevels(benchmark::State& state) {
    const Pair& pair = TwentyFourMegapixels();
    const QImage two = pair.two.convertToFormat(QImage::Format_ARGB32);
    for (auto _ : state) {
        LevelsHistogram histogram;
        for (int y = 0; y < pair.one.height(); y += 4)
            histogram.addRow(reinterpret_cast<const QRgb*>(pair.one.constScanLine(y)),
                             reinterpret_cast<const QRgb*>(two.constScanLine(y)), pair.one.width(),
                             4);
        const LevelsMatch levels = histogram.fit();
        state.counters["gain_red"] = levels.gain(0);
    }
}
BENCHMARK(BM_FitLevels)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: benchCompare <data folder>\n");
        return 2;
    }
    g_data = QString::fromLocal8Bit(argv[1]);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
