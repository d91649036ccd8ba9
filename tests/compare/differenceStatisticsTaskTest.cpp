/*
 * Runs difference measurements in the background over generated scenes and checks what the task
 * signals against the same measurement made by a direct call. Results reach the test as signals,
 * so each test starts the task and then lets QSignalSpy turn the event loop. A run that is
 * cancelled or replaced has to stay silent, so that test drains the thread pool and the event loop
 * before it counts signals.
 */
#include "compare/differenceStatisticsTask.h"

#include "align/photoLikeScene.h"

#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>

namespace {

QImage Scene(QSize size, unsigned seed) {
    return PhotoLikeScene(size, seed).render(size).convertToFormat(QImage::Format_RGB32);
}

// The resampler holds `two` by value, so stripes on pool threads can still call it after this
// function has returned. Converting from RGB32 makes every pixel opaque, which marks it as
// covered.
DifferenceMeasurement Measurement(const QImage& one, const QImage& two, int threshold) {
    return DifferenceMeasurement(
        one,
        [two](const QRect& band) { return two.copy(band).convertToFormat(QImage::Format_ARGB32); },
        one.rect(), threshold);
}

// Every stripe of runs that were dropped has finished, and what they left for the event loop
// has been delivered.
void Settle() {
    // The pool has to be empty first, or a late stripe could post its result after the events were
    // processed. The second pass delivers what handling the first one posted.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

TEST(DifferenceStatisticsTask, ReportsTheFiguresOfTheWholeArea) {
    const QImage one = Scene({120, 90}, 1), two = Scene({120, 90}, 2);
    const DifferenceMeasurement measurement = Measurement(one, two, 20);
    DifferenceStatisticsTask task;
    QSignalSpy measured(&task, &DifferenceStatisticsTask::measured);
    task.start(measurement);
    EXPECT_TRUE(task.running());
    ASSERT_TRUE(measured.wait(60000));
    EXPECT_FALSE(task.running());
    const auto figures = measured.at(0).at(0).value<DifferenceFigures>();
    const DifferenceFigures expected = *measurement.measure();
    EXPECT_EQ(figures.pixels, expected.pixels);
    EXPECT_EQ(figures.sumSquares, expected.sumSquares);
    EXPECT_EQ(figures.aboveThreshold, expected.aboveThreshold);
    EXPECT_EQ(figures.threshold, 20);
    EXPECT_EQ(figures.ssimWindows, expected.ssimWindows);
    // The SSIM sum is floating point, so adding the stripes in another order may change its last
    // bits; the integer sums above must match exactly.
    EXPECT_NEAR(figures.ssim(), expected.ssim(), 1e-12);
}

TEST(DifferenceStatisticsTask, ACancelledOrReplacedRunIsNeverReported) {
    const QImage one = Scene({64, 300}, 1), two = Scene({64, 300}, 2);
    DifferenceStatisticsTask task;
    QSignalSpy measured(&task, &DifferenceStatisticsTask::measured);
    task.start(Measurement(one, two, 1));
    task.cancel();
    EXPECT_FALSE(task.running());
    Settle();
    EXPECT_EQ(measured.count(), 0);

    // Thresholds 1 and 7 tell the two runs apart, and the second compares a picture with itself,
    // so its differences sum to 0.
    task.start(Measurement(one, two, 1));
    task.start(Measurement(one, one, 7));
    ASSERT_TRUE(measured.wait(60000));
    Settle();
    ASSERT_EQ(measured.count(), 1);
    EXPECT_EQ(measured.at(0).at(0).value<DifferenceFigures>().threshold, 7);
    EXPECT_EQ(measured.at(0).at(0).value<DifferenceFigures>().sumAbsolute, 0u);
}

TEST(DifferenceStatisticsTask, ABandThatCannotBeResampledFails) {
    const QImage one = Scene({40, 40}, 1);
    DifferenceStatisticsTask task;
    QSignalSpy measured(&task, &DifferenceStatisticsTask::measured);
    QSignalSpy failed(&task, &DifferenceStatisticsTask::failed);
    // A null band from the resampler has to end the run in failed(), with no partial figures.
    task.start(DifferenceMeasurement(
        one, [](const QRect&) { return QImage(); }, one.rect(), 0));
    ASSERT_TRUE(failed.wait(60000));
    EXPECT_EQ(measured.count(), 0);
}

} // namespace
