/*
 * Checks the figures of difference between two pictures when they are measured on blocks within a
 * pixel budget, and the task that reports such figures by a signal. The helpers render a scene,
 * add bounded noise to a copy and hand that copy out band by band, so no registration is involved.
 * A part that fits the budget must match DifferenceMeasurement exactly, a sampled one only within
 * tolerances. The task's results are held against a direct measurement with the task's own budget,
 * and are waited for in the event loop.
 */
#include "compare/sampledMeasurement.h"
#include "compare/liveFiguresTask.h"

#include "align/photoLikeScene.h"

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <random>

namespace {

QImage Scene(QSize size, unsigned seed) {
    return PhotoLikeScene(size, seed).render(size).convertToFormat(QImage::Format_RGB32);
}

// Picture 1 with noise of up to `spread` levels in every channel, as resampled into it.
QImage Noisy(const QImage& one, int spread, unsigned seed) {
    QImage two = one.convertToFormat(QImage::Format_ARGB32);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-spread, spread);
    for (int y = 0; y < two.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(two.scanLine(y));
        for (int x = 0; x < two.width(); ++x) {
            auto level = [&](int v) {
                // Noise is cut off at the ends of the range: 253 + 6 gives 255 instead of spilling
                // into the next channel.
                return std::clamp(v + noise(random), 0, 255);
            };
            row[x] = qRgb(level(qRed(row[x])), level(qGreen(row[x])), level(qBlue(row[x])));
        }
    }
    return two;
}

ResampledBand Copying(const QImage& two) {
    // The lambda holds its own QImage, so the returned function stays usable after the caller's
    // image is gone.
    return [two](const QRect& band) {
        return two.copy(band);
    };
}

TEST(SampledMeasurement, APartWithinTheBudgetIsMeasuredWhole) {
    const QImage one = Scene({100, 80}, 2), two = Noisy(one, 6, 3);
    const SampledMeasurement sampled(one, Copying(two), 4);
    const QRect part(10, 5, 70, 60);
    // 70 x 60 is exactly 4200 pixels: a part equal to the budget still counts as fitting and comes
    // back as one block.
    EXPECT_EQ(SampledMeasurement::Blocks(part, 4200), std::vector<QRect>{part});
    const auto result = sampled.measure(part, 4200);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->share, 1.0);
    const DifferenceFigures whole =
        *DifferenceMeasurement(one, Copying(two), part, 4).measureStripe(part);
    EXPECT_EQ(result->figures.pixels, whole.pixels);
    EXPECT_EQ(result->figures.sumSquares, whole.sumSquares);
    EXPECT_EQ(result->figures.ssimWindows, whole.ssimWindows);
    // Only columns 90 to 99 and rows 70 to 79 lie in the 100 x 80 picture, hence 10 x 10 pixels.
    EXPECT_EQ(result->figures.aboveThreshold, whole.aboveThreshold);
    // Beyond picture 1 there is nothing to measure.
    EXPECT_EQ(sampled.measure(QRect(90, 70, 40, 40), 100000)->figures.pixels, 100);
}

TEST(SampledMeasurement, ALargerPartIsSampledEvenlyWithinTheBudget) {
    const struct {
        QRect part;
        qint64 budget;
    } cases[] = {
        {QRect(0, 0, 6000, 4000), 1 << 20},
        {QRect(-300, 200, 900, 8000), 50000},
        {QRect(5, 5, 40, 3000), 4096},
    };
    for (const auto& c : cases) {
        const std::vector<QRect> blocks = SampledMeasurement::Blocks(c.part, c.budget);
        qint64 pixels = 0;
        QRect spread;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_TRUE(c.part.contains(blocks[i]));
            // Blocks must not overlap, or pixels would be counted twice in the figures and in the
            // sum below.
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(blocks[i].intersects(blocks[j]));
            pixels += qint64(blocks[i].width()) * blocks[i].height();
            spread |= blocks[i];
        }
        EXPECT_LE(pixels, c.budget);
        // The budget must also be put to use: with 4096, a sample of 2048 pixels or fewer fails.
        EXPECT_GT(pixels, c.budget / 2);
        // From the first cell of the grid to the last: the sample reaches every side.
        EXPECT_LT(spread.left() - c.part.left(), c.part.width() / 4);
        EXPECT_LT(c.part.right() - spread.right(), c.part.width() / 4);
        EXPECT_LT(spread.top() - c.part.top(), c.part.height() / 4);
        EXPECT_LT(c.part.bottom() - spread.bottom(), c.part.height() / 4);
    }
}

TEST(SampledMeasurement, ASampleEstimatesTheWholePartsFigures) {
    const QImage one = Scene({640, 480}, 5), two = Noisy(one, 8, 6);
    const SampledMeasurement sampled(one, Copying(two), 5);
    const auto estimate = sampled.measure(one.rect(), 40000);
    const DifferenceFigures whole =
        *DifferenceMeasurement(one, Copying(two), one.rect(), 5).measure();
    ASSERT_TRUE(estimate);
    EXPECT_NEAR(estimate->share, double(estimate->figures.pixels) / (640 * 480), 1e-12);
    // 40000 of 307200 pixels is a share of 0.130, so this bound fails if the whole picture was
    // measured.
    EXPECT_LT(estimate->share, 0.14);
    EXPECT_NEAR(estimate->figures.meanAbsolute(), whole.meanAbsolute(),
                0.05 * whole.meanAbsolute());
    EXPECT_NEAR(estimate->figures.psnr(), whole.psnr(), 0.2);
    EXPECT_NEAR(estimate->figures.ssim(), whole.ssim(), 0.02);
    EXPECT_NEAR(estimate->figures.shareAboveThreshold(), whole.shareAboveThreshold(), 0.02);
    // The largest difference among some of the pixels cannot exceed the largest among all of them,
    // so this needs no tolerance.
    EXPECT_LE(estimate->figures.maxAbsolute, whole.maxAbsolute);
}

LiveFiguresTask::Request Request(const QImage& one, const QImage& two, int threshold) {
    LiveFiguresTask::Request request;
    request.picture1 = one;
    request.resample = Copying(two);
    request.threshold = threshold;
    request.visible = QRect(0, 0, 200, 150);
    request.frame = QRect(50, 50, 40, 30);
    return request;
}

TEST(LiveFiguresTask, ReportsTheVisiblePartAndTheFrame) {
    const QImage one = Scene({200, 150}, 7), two = Noisy(one, 5, 8);
    LiveFiguresTask task;
    QSignalSpy measured(&task, &LiveFiguresTask::measured);
    task.request(Request(one, two, 3));
    // The wait counts only signals that arrive while it runs, so request() must not report before
    // it returns.
    ASSERT_TRUE(measured.wait(60000));
    const auto figures = measured.at(0).at(0).value<LiveFiguresTask::Figures>();
    const SampledMeasurement direct(one, Copying(two), 3);
    EXPECT_EQ(figures.visible.figures.sumAbsolute,
              direct.measure(QRect(0, 0, 200, 150), LiveFiguresTask::Budget)->figures.sumAbsolute);
    EXPECT_EQ(figures.frame.figures.pixels, 40 * 30);
    EXPECT_EQ(figures.frame.figures.sumSquares,
              direct.measure(QRect(50, 50, 40, 30), LiveFiguresTask::Budget)->figures.sumSquares);
    EXPECT_FALSE(task.busy());
}

TEST(LiveFiguresTask, FollowsTheNewestRequestAndDropsWhatWasCancelled) {
    const QImage one = Scene({200, 150}, 7), two = Noisy(one, 5, 8);
    LiveFiguresTask task;
    QSignalSpy measured(&task, &LiveFiguresTask::measured);
    // The requests follow one another without a return to the event loop. One earlier request may
    // still be reported besides the newest, hence one or two signals, the last with threshold 5.
    for (int threshold = 1; threshold <= 5; ++threshold)
        task.request(Request(one, two, threshold));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !task.busy(); }, 60000));
    ASSERT_GE(measured.count(), 1);
    ASSERT_LE(measured.count(), 2);
    EXPECT_EQ(measured.last().at(0).value<LiveFiguresTask::Figures>().visible.figures.threshold, 5);

    measured.clear();
    task.request(Request(one, two, 9));
    task.cancel();
    EXPECT_FALSE(task.busy());
    // Work already running is let finish and its queued events delivered before counting;
    // otherwise zero signals could just mean that a late result had not arrived yet.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(measured.count(), 0);
}

} // namespace
