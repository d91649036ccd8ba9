#include "align/alignmentTask.h"
#include "align/photoLikeScene.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// A small pair the aligner accepts: a photo and a shifted crop of it.
struct Pictures {
    QImage photo =
        AsPhoto(PhotoLikeScene(QSize(640, 480), 3).render(QSize(640, 480)), 1.0, 2.0, 80, 1);
    QImage crop = photo.copy(40, 30, 500, 400);
    QImage flat = [] {
        QImage grey(QSize(640, 480), QImage::Format_RGB32);
        grey.fill(qRgb(128, 128, 128));
        return grey;
    }();
};

// Lets every run that is still on the pool end and report, so that a result that should have
// been dropped would show up.
void SettleRuns() {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

// A task with what it reports watched.
class AlignmentTaskTest : public ::testing::Test {
protected:
    const Pictures p;
    AlignmentTask task;
    QSignalSpy aligned{&task, &AlignmentTask::aligned};
    QSignalSpy refused{&task, &AlignmentTask::refused};
};

TEST_F(AlignmentTaskTest, ReportsTheTransformOnceFromAnotherThread) {
    task.start(p.photo, p.crop, QPointF(320, 240));
    EXPECT_TRUE(task.running());
    ASSERT_TRUE(aligned.wait(60000));
    EXPECT_FALSE(task.running());
    const auto registration = aligned.at(0).at(0).value<PairRegistration>();
    const QPointF miss = registration.map(QPointF(320, 240)) - QPointF(280, 210);
    EXPECT_LE(std::hypot(miss.x(), miss.y()), 1.0);
    SettleRuns();
    EXPECT_EQ(aligned.count(), 1);
    EXPECT_EQ(refused.count(), 0);
}

TEST_F(AlignmentTaskTest, RefusesAFlatPairWithItsReason) {
    task.start(p.flat, p.flat, QPointF(320, 240));
    ASSERT_TRUE(refused.wait(60000));
    EXPECT_FALSE(task.running());
    EXPECT_EQ(refused.at(0).at(0).value<AlignmentRefusal>().reason,
              AlignmentRefusal::Reason::FlatPicture);
}

TEST_F(AlignmentTaskTest, ACancelledOrReplacedRunNeverReports) {
    task.start(p.photo, p.crop, QPointF(320, 240));
    task.cancel();
    EXPECT_FALSE(task.running());
    SettleRuns();
    EXPECT_EQ(aligned.count() + refused.count(), 0);

    // Replaced by a run that is refused: only the refusal arrives.
    task.start(p.photo, p.crop, QPointF(320, 240));
    task.start(p.flat, p.flat, QPointF(320, 240));
    ASSERT_TRUE(refused.wait(60000));
    SettleRuns();
    EXPECT_EQ(aligned.count(), 0);
    EXPECT_EQ(refused.count(), 1);
}

} // namespace
