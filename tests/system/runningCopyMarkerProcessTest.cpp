// The single-instance guard between real processes: copies of a probe program that runs the
// guard at start, under several file names and folders, sharing one marker folder.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <csignal>
#include <sys/types.h>

namespace {

// Each test gets its own sandbox, so markers of one test cannot refuse the copies of another.
// Probes that hold a marker are kept in m_running until the end of the test; refused ones live
// only inside runRefused.
class GuardProcesses : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_sandbox.isValid());
        ASSERT_TRUE(QDir(m_sandbox.path()).mkdir("markers"));
    }

    // The probes wait on their standard input and would outlive the test body, so they are killed
    // here. Waiting for each one lets it be gone before the sandbox with its program file and
    // marker folder is removed.
    void TearDown() override {
        for (auto& process : m_running) {
            process->kill();
            process->waitForFinished();
        }
    }

    QString markerFolder() const { return m_sandbox.path() + "/markers"; }

    // A copy of the probe at `relativePath` in the sandbox.
    QString probeCopy(const QString& relativePath) {
        // The folders a and b differ only in the sandbox path, which lets a test run equal file
        // names from different places.
        const QString path = m_sandbox.path() + "/" + relativePath;
        QDir().mkpath(QFileInfo(path).path());
        // QFile::copy refuses to overwrite, and tests ask for the same path more than once, so a
        // copy that is already there is used again.
        if (!QFile::exists(path)) {
            EXPECT_TRUE(QFile::copy(QStringLiteral(MARKER_PROBE), path)) << path.toStdString();
        }
        return path;
    }

    // Hands back a started process without waiting for any output. The caller owns it, and only
    // startRunning passes that ownership on to m_running.
    std::unique_ptr<QProcess> start(const QString& program, const QStringList& arguments = {}) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Points the guard of each probe at the one shared folder; the rest of the environment is
        // inherited. Without this the probes would look at the user's own runtime folder.
        environment.insert("XDG_RUNTIME_DIR", markerFolder());
        process->setProcessEnvironment(environment);
        process->start(program, arguments);
        EXPECT_TRUE(process->waitForStarted()) << program.toStdString();
        return process;
    }

    // Starts `program` and waits until it reports that it runs, holding the marker.
    QProcess* startRunning(const QString& program, const QStringList& arguments = {}) {
        auto process = start(program, arguments);
        // The line is printed after the guard has let the probe run, so once it is read the marker
        // is held and a second copy can be started without a race.
        waitForLine(*process);
        EXPECT_EQ(process->readLine().trimmed(), "running") << program.toStdString();
        m_running.push_back(std::move(process));
        return m_running.back().get();
    }

    // Looks at the buffer first, because a line that has already arrived would not signal again.
    // The loop also ends when the process exits or stays silent for 30 seconds, and then the
    // caller reads an empty line and its check fails.
    static void waitForLine(QProcess& process) {
        while (!process.canReadLine() && process.waitForReadyRead(30000)) {
        }
    }

    // Starts `program`, expecting it to be refused: what it printed, after checking that it
    // ended by itself with status 0.
    QString runRefused(const QString& program) {
        auto process = start(program);
        // A probe that was let in by mistake reads until its input ends. Closing the input makes
        // it exit at once, and its output "running" then fails the caller's comparison instead of
        // stalling the test.
        process->closeWriteChannel();
        EXPECT_TRUE(process->waitForFinished(30000));
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0);
        return QString::fromUtf8(process->readAllStandardOutput()).trimmed();
    }

    QTemporaryDir m_sandbox;
    std::vector<std::unique_ptr<QProcess>> m_running;
};

TEST_F(GuardProcesses, SecondCopyIsRefusedUntilTheFirstIsKilled) {
    QProcess* first = startRunning(probeCopy("a/viewer.bin"));

    EXPECT_EQ(runRefused(probeCopy("a/viewer.bin")),
              "message: Одна копия приложения : \"viewer.bin\" - уже работает");

    first->kill(); // SIGKILL: the program gets no chance to clean up
    ASSERT_TRUE(first->waitForFinished());
    startRunning(probeCopy("a/viewer.bin"));
}

struct SecondCopy {
    const char* first;
    const char* second;
    bool refused;
};

void PrintTo(const SecondCopy& c, std::ostream* os) {
    *os << c.first << " then " << c.second;
}

class GuardNames : public GuardProcesses, public ::testing::WithParamInterface<SecondCopy> {};

TEST_P(GuardNames, MarkerFollowsTheFileNameWithoutFolderAndExtension) {
    startRunning(probeCopy(GetParam().first));
    const QString second = probeCopy(GetParam().second);
    if (GetParam().refused) {
        // The message carries the file name of the refused copy with its extension, not the shared
        // marker name: after a/viewer.bin, starting a/viewer.exe reports "viewer.exe".
        EXPECT_EQ(runRefused(second), "message: Одна копия приложения : \"" +
                                          QFileInfo(second).fileName() + "\" - уже работает");
    } else {
        startRunning(second);
    }
}

// The first three pairs all shorten to viewer and so collide, whatever the folder or extension;
// other and viewer2 are different names, so viewer2 also shows that a common beginning is not
// enough.
INSTANTIATE_TEST_SUITE_P(Copies, GuardNames,
                         ::testing::Values(SecondCopy{"a/viewer.bin", "b/viewer.bin", true},
                                           SecondCopy{"a/viewer.bin", "a/viewer.exe", true},
                                           SecondCopy{"a/viewer", "b/viewer.x86", true},
                                           SecondCopy{"a/viewer.bin", "a/other.bin", false},
                                           SecondCopy{"a/viewer.bin", "a/viewer2.bin", false}));

TEST_F(GuardProcesses, FolderInTheMarkersPlaceMakesTheStartFail) {
    // viewer is the marker name of viewer.bin, so the guard finds a folder where it needs a file.
    // That has to read as a failure and not as another running copy.
    ASSERT_TRUE(QDir(markerFolder()).mkdir("viewer"));
    EXPECT_EQ(runRefused(probeCopy("a/viewer.bin")), "message: Ошибка выделения памяти");
}

TEST_F(GuardProcesses, ProgramsStartedByTheRunningCopyDoNotKeepTheMarker) {
    QProcess* first = startRunning(probeCopy("a/viewer.bin"), {"--start-child"});
    bool ok = false;
    waitForLine(*first);
    // A line such as "child 4321" gives 4321. The number is needed for the kill at the end, since
    // the child is detached and TearDown knows only the probes in m_running.
    const qint64 child = QString::fromUtf8(first->readLine()).section(' ', 1).toLongLong(&ok);
    ASSERT_TRUE(ok && child > 0);

    // Killing the probe leaves its child alive. If the child had inherited the open marker, the
    // lock would live on in it and the next start would be refused.
    first->kill();
    ASSERT_TRUE(first->waitForFinished());
    // The child still runs, but the marker went with the copy that took it.
    startRunning(probeCopy("a/viewer.bin"));
    ::kill(pid_t(child), SIGKILL);
}

} // namespace
