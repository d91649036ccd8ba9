// Files on the command line of the real program: taken by a fresh start, or handed by a later
// start to the running copy through its socket, which only the same user may use.
//
// The copies run on the offscreen platform with PAIRVIEW_TEST_BOXES=print, so every box is a
// line on standard output. A file the loader does not know ends in the error report, which
// shows that the file reached the window that was to open it.
#include "support/programCopies.h"
#include "system/runningCopyChannel.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <grp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t Stranger = 65534; // "nobody"

class HandOver : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_sandbox.isValid());
        QDir root(m_sandbox.path());
        ASSERT_TRUE(root.mkdir("run"));
        ASSERT_TRUE(root.mkpath("photos/sub"));
        QFile::setPermissions(runtimeFolder(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        ASSERT_TRUE(picture.save(m_sandbox.filePath("photos/a.jpg"), "JPG"));
        writeFile("photos/b.txt", "text");
        writeFile("photos/c.xyz", "?");
    }

    void writeFile(const QString& name, const QByteArray& content) {
        QFile file(m_sandbox.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QString runtimeFolder() const { return m_sandbox.filePath("run"); }
    QString photos() const { return m_sandbox.filePath("photos"); }
    QString socketPath() const { return runtimeFolder() + "/pairview.socket"; }

    // Starts the program in `folder` with `arguments`.
    QProcess* start(const QStringList& arguments, const QString& folder) {
        return m_copies.start(QStringLiteral(PAIRVIEW_EXE), arguments, folder,
                              ProgramEnvironment(runtimeFolder()));
    }

    // True when a copy accepts connections at the socket (one left behind by a killed copy
    // refuses them).
    bool listening() const {
        QLocalSocket probe;
        probe.connectToServer(socketPath());
        return probe.waitForConnected(100);
    }

    // A first copy, started without files and listening for later starts.
    QProcess* startListening() {
        QProcess* first = start({}, m_sandbox.path());
        QDeadlineTimer deadline(60000);
        while (!listening() && !deadline.hasExpired())
            first->waitForFinished(20);
        EXPECT_TRUE(listening()) << "the first copy does not listen";
        return first;
    }

    // Waits until `process` has written `line`; everything it wrote so far goes to `output`.
    static bool waitForLine(QProcess* process, const QString& line, QString& output) {
        QDeadlineTimer deadline(60000);
        for (;;) {
            output += QString::fromUtf8(process->readAllStandardOutput());
            if (output.contains(line + "\n"))
                return true;
            if (deadline.hasExpired() || process->state() == QProcess::NotRunning)
                return false;
            process->waitForReadyRead(100);
        }
    }

    QTemporaryDir m_sandbox;
    ProgramCopies m_copies; // after the sandbox: the copies end before their folders go
};

struct Case {
    const char* name;
    QStringList arguments; // relative to the photos folder, where the start runs
    const char* line;      // the box the window shows; "%1" stands for the photos folder
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

const Case Cases[] = {
    {"OneFile", {"b.txt"}, "error: Unknown picture file extension (.txt)"},
    // Only the comparison loads a second file.
    {"TwoFiles", {"a.jpg", "c.xyz"}, "error: Unknown picture file extension (.xyz)"},
    {"MissingFile", {"gone.jpg"}, "message: Файл не найден : %1/gone.jpg"},
    {"Folder", {"sub"}, "message: Это папка, а не файл : %1/sub"},
    {"ThreeFiles", {"a.jpg", "b.txt", "c.xyz"}, "message: Можно открыть не больше двух файлов"},
};

class CommandLine : public HandOver, public ::testing::WithParamInterface<Case> {
protected:
    QString expectedLine() const {
        return QString::fromUtf8(GetParam().line).replace("%1", photos());
    }
};

TEST_P(CommandLine, FreshStartOpensTheFilesItself) {
    QProcess* fresh = start(GetParam().arguments, photos());
    QString output;
    EXPECT_TRUE(waitForLine(fresh, expectedLine(), output)) << output.toStdString();
    EXPECT_EQ(output, expectedLine() + "\n");
    EXPECT_EQ(fresh->state(), QProcess::Running) << "the fresh copy did not stay open";
}

TEST_P(CommandLine, LaterStartHandsTheFilesToTheRunningCopyAndEnds) {
    QProcess* first = startListening();
    // The later start runs in another folder: the names reach the first copy as full paths.
    QProcess* later = start(GetParam().arguments, photos());
    ExpectEndedQuietly(later);
    QString output;
    EXPECT_TRUE(waitForLine(first, expectedLine(), output)) << output.toStdString();
    EXPECT_EQ(output, expectedLine() + "\n");
    EXPECT_EQ(first->state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLine, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HandOver, LaterStartWithoutFilesIsStillRefusedWithTheMessage) {
    QProcess* first = startListening();
    QProcess* later = start({}, photos());
    ExpectEndedQuietly(later, RefusalLine());
    EXPECT_EQ(first->readAllStandardOutput(), "");
}

TEST_F(HandOver, SocketLeftByACopyThatWasKilledIsReplacedByTheNextCopy) {
    QProcess* killed = startListening();
    killed->kill();
    ASSERT_TRUE(killed->waitForFinished());
    ASSERT_TRUE(QFileInfo::exists(socketPath()));
    ASSERT_FALSE(listening());
    QProcess* next = startListening();
    QProcess* later = start({"a.jpg", "a.jpg", "a.jpg"}, photos());
    ExpectEndedQuietly(later);
    QString output;
    EXPECT_TRUE(waitForLine(next, "message: Можно открыть не больше двух файлов", output));
}

// The address of the socket at `path`, made before a fork: the child of a parent with threads
// may make nothing but system calls.
sockaddr_un SocketAddress(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ::strncpy(address.sun_path, name.constData(), sizeof address.sun_path - 1);
    return address;
}

// In a forked child: runs on as `user`, without the groups of the parent; false when it cannot.
bool BecomeUser(uid_t user) {
    return user == ::getuid() ||
           (::setgroups(0, nullptr) == 0 && ::setgid(user) == 0 && ::setuid(user) == 0);
}

// Connects to `socketPath` from a child process running as `user` and sends `message` the way a
// later start does; the child's exit status tells what came back: 0 the copy took the files,
// 1 it closed the connection without taking them, 2 the connection was refused, 3 the child
// could not become `user`.
int RawStart(const QString& socketPath, const QByteArray& message, uid_t user) {
    const sockaddr_un address = SocketAddress(socketPath);
    const pid_t child = ::fork();
    if (child == 0) {
        // Nothing but system calls here: the parent has threads.
        if (!BecomeUser(user))
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 ||
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            ::_exit(2);
        if (::write(fd, message.constData(), size_t(message.size())) != message.size())
            ::_exit(1);
        char answer = 0;
        ::_exit(::read(fd, &answer, 1) == 1 && answer == 'K' ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Listens at `socketPath` in a child process running as `user` and answers the first caller as
// a running copy that took its files would; the child's id, or -1.
pid_t RawRunningCopy(const QString& socketPath, uid_t user) {
    const sockaddr_un address = SocketAddress(socketPath);
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        if (!BecomeUser(user))
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ::umask(0);
        if (fd < 0 ||
            ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd, 1) != 0)
            ::_exit(2);
        (void)::write(ready[1], "r", 1);
        const int caller = ::accept(fd, nullptr, nullptr);
        char buffer[4096];
        (void)::read(caller, buffer, sizeof buffer);
        (void)::write(caller, "K", 1);
        ::close(caller);
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    const bool listening = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (!listening) {
        ::waitpid(child, nullptr, 0);
        return -1;
    }
    return child;
}

TEST_F(HandOver, NoFilesPassBetweenTwoUsers) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "switching to a second user needs root";
    QProcess* first = startListening();
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << QStringLiteral("pairview files 1")
        << QStringList{photos() + "/a.jpg", photos() + "/a.jpg", photos() + "/a.jpg"};

    // The socket is the owner's alone ...
    QFile::setPermissions(m_sandbox.path(), QFile::Permissions(0x7755));
    QFile::setPermissions(runtimeFolder(), QFile::Permissions(0x7777));
    EXPECT_EQ(RawStart(socketPath(), message, Stranger), 2);
    // ... and opened up by mistake, the running copy still takes nothing from another user,
    QFile::setPermissions(socketPath(), QFile::Permissions(0x7777));
    EXPECT_EQ(RawStart(socketPath(), message, Stranger), 1);
    // while the same message from its own user is taken: it was the user that was refused.
    EXPECT_EQ(RawStart(socketPath(), message, ::getuid()), 0);
    QString output;
    EXPECT_TRUE(waitForLine(first, "message: Можно открыть не больше двух файлов", output));
    EXPECT_EQ(output, "message: Можно открыть не больше двух файлов\n")
        << "the other user's files were taken";

    // Nor does a later start hand its files to a copy of another user that answers.
    const QString foreign = runtimeFolder() + "/foreign.socket";
    const pid_t stranger = RawRunningCopy(foreign, Stranger);
    ASSERT_GT(stranger, 0) << "the second user could not listen";
    EXPECT_FALSE(HandFilesToRunningCopy(foreign, {photos() + "/a.jpg"}, {}, 5000));
    ::kill(stranger, SIGKILL);
    ::waitpid(stranger, nullptr, 0);
    QFile::remove(foreign);
    const pid_t own = RawRunningCopy(foreign, ::getuid());
    ASSERT_GT(own, 0);
    EXPECT_TRUE(HandFilesToRunningCopy(foreign, {photos() + "/a.jpg"}, {}, 5000));
    ::waitpid(own, nullptr, 0);
}

} // namespace
