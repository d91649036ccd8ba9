// Copies of the real program started at the same moment on one marker: exactly one runs, every
// other one is refused with the message and ends with status 0, and a copy killed with SIGKILL
// leaves the marker free for the next start.
//
// The copies run on the offscreen platform with PAIRVIEW_TEST_BOXES=print, so the refusal box
// is written to standard output and answered at once instead of waiting for someone to press OK.
#include "support/markerHolder.h"
#include "support/programCopies.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int Copies = 20;

class RunningCopies : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_sandbox.isValid());
        ASSERT_TRUE(QDir(m_sandbox.path()).mkdir("run"));
        QFile::setPermissions(runtimeFolder(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString runtimeFolder() const { return m_sandbox.path() + "/run"; }
    QString marker() const { return runtimeFolder() + "/pairview"; }
    QString goFile() const { return m_sandbox.path() + "/go"; }

    // Starts the program, at once or, with `onGo`, only once goFile() exists. The shell in
    // between execs the program, so the process id stays the program's.
    QProcess* start(bool onGo) {
        const QString wait =
            onGo ? QStringLiteral("while [ ! -e \"$1\" ]; do sleep 0.01; done; ") : QString();
        return m_copies.start(
            QStringLiteral("/bin/sh"),
            {"-c", wait + "exec \"$2\"", "sh", goFile(), QStringLiteral(PAIRVIEW_EXE)},
            m_sandbox.path(), ProgramEnvironment(runtimeFolder()));
    }

    // Waits until `process` holds the marker; false when it does not within a minute.
    bool waitUntilHolding(QProcess* process) {
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            if (MarkerHolder(marker()) == process->processId())
                return true;
            if (process->state() == QProcess::NotRunning)
                return false;
            process->waitForFinished(20);
        }
        return false;
    }

private:
    QTemporaryDir m_sandbox;
    ProgramCopies m_copies; // after the sandbox: the copies end before their folders go
};

TEST_F(RunningCopies, OfTwentyStartedAtOnceOneRunsAndTheOthersAreRefused) {
    std::vector<QProcess*> copies;
    for (int i = 0; i < Copies; ++i)
        copies.push_back(start(true));
    QFile go(goFile());
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    go.close();

    // Every copy but one ends by itself; the running one never does.
    QDeadlineTimer deadline(180000);
    int finished = 0;
    while (finished < Copies - 1 && !deadline.hasExpired()) {
        finished = 0;
        for (QProcess* copy : copies)
            if (copy->state() == QProcess::NotRunning || copy->waitForFinished(10))
                ++finished;
    }
    ASSERT_EQ(finished, Copies - 1) << "copies still running after three minutes";

    QProcess* running = nullptr;
    for (QProcess* copy : copies) {
        if (copy->state() != QProcess::NotRunning) {
            running = copy;
            continue;
        }
        ExpectEndedQuietly(copy, RefusalLine());
    }
    ASSERT_TRUE(running);
    EXPECT_TRUE(waitUntilHolding(running));
    EXPECT_EQ(running->readAllStandardOutput(), "") << "the running copy was shown a box";

    // SIGKILL: no clean-up of any kind, and yet the marker goes with the process.
    running->kill();
    ASSERT_TRUE(running->waitForFinished());
    QProcess* next = start(false);
    EXPECT_TRUE(waitUntilHolding(next));

    QProcess* refused = start(false);
    ExpectEndedQuietly(refused, RefusalLine());
    EXPECT_EQ(next->state(), QProcess::Running) << "the running copy was disturbed";
}

} // namespace
