#include "picture/decodeHelper.h"

#include "picture/decodeHelperProtocol.h"
#include "picture/pictureBuffers.h"
#include "picture/pictureErrors.h"
#include "util/errors.h"
#include "util/nativeNames.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A decode that is no longer wanted is noticed within this many milliseconds.
constexpr int kCancelPollMs = 10;

PairviewError CannotOpen(const QString& shownName) {
    return PairviewError(QStringLiteral("Cannot open file %1").arg(shownName));
}

// A descriptor closed when the object goes.
class OwnedFd {
public:
    explicit OwnedFd(int fd = -1)
        : m_fd(fd) {}
    ~OwnedFd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

struct ReceivedReply {
    bool whole{false};
    DecodeReply reply;
    QByteArray text;
    OwnedFd memory;
};

void ReceiveReply(int socket, ReceivedReply& received) {
    char buffer[sizeof(DecodeReply) + kDecodeErrorTextBytes];
    int fd = -1;
    const ssize_t got = ReceiveDecodeMessage(socket, buffer, sizeof buffer, fd);
    received.memory.reset(fd);
    if (got < ssize_t(sizeof(DecodeReply)))
        return;
    std::memcpy(&received.reply, buffer, sizeof(DecodeReply));
    received.text = QByteArray(buffer + sizeof(DecodeReply), int(got - sizeof(DecodeReply)));
    received.whole = received.reply.magic == kDecodeReplyMagic;
}

// Whether two descriptors are open on the same file.
bool SameFile(int one, int other) {
    struct stat first {};
    struct stat second {};
    return one >= 0 && other >= 0 && ::fstat(one, &first) == 0 && ::fstat(other, &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

struct Mapping {
    void* at;
    size_t size;
    int memory;
};

// The memory of a picture let go is kept for the next picture the helper decodes.
void Unmap(void* info) {
    auto* mapping = static_cast<Mapping*>(info);
    ::munmap(mapping->at, mapping->size);
    KeepSpareMemoryFile(mapping->memory);
    delete mapping;
}

// The picture a reply describes, mapped from its memory without a copy; null when the reply does
// not hold together (a helper taken over by a hostile file may say anything): sizes that do not
// fit the memory, a format with a colour table, memory that could still shrink under the
// mapping. The picture takes the memory over.
QImage MapPicture(const DecodeReply& reply, OwnedFd& memory, qint64 maxPictureBytes) {
    const auto format = QImage::Format(reply.format);
    if (reply.format <= QImage::Format_Invalid || reply.format >= QImage::NImageFormats ||
        reply.width <= 0 || reply.height <= 0 || memory.get() < 0)
        return {};
    const int bitsPerPixel = QImage::toPixelFormat(format).bitsPerPixel();
    if (bitsPerPixel < 8 || format == QImage::Format_Indexed8)
        return {};
    const qint64 leastBytesPerLine = (qint64(reply.width) * bitsPerPixel + 7) / 8;
    if (reply.bytesPerLine < leastBytesPerLine || reply.bytesPerLine % 4 != 0 ||
        reply.bytesPerLine > maxPictureBytes)
        return {};
    const qint64 bytes = reply.bytesPerLine * reply.height;
    if (bytes > maxPictureBytes)
        return {};
    struct stat info {};
    const int seals = ::fcntl(memory.get(), F_GET_SEALS);
    if (::fstat(memory.get(), &info) != 0 || info.st_size < bytes || seals < 0 ||
        !(seals & F_SEAL_SHRINK))
        return {};
    // Private: the helper may still write to its memory until it is gone, never into this
    // picture once the program has written to it; the memory's size is sealed, so no page of
    // the mapping can vanish.
    void* at = ::mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE, memory.get(), 0);
    if (at == MAP_FAILED)
        return {};
    auto* mapping = new Mapping{at, size_t(bytes), memory.get()};
    QImage picture(static_cast<uchar*>(at), reply.width, reply.height, reply.bytesPerLine, format,
                   Unmap, mapping);
    if (picture.isNull()) {
        ::munmap(at, size_t(bytes));
        delete mapping;
    } else {
        memory.release();
    }
    return picture;
}

} // namespace

DecodeHelper::DecodeHelper(QString executable)
    : m_executable(std::move(executable)) {}

DecodeHelper::~DecodeHelper() {
    for (Process& process : m_ahead)
        end(process);
    reapRetired(true);
}

DecodeHelper& DecodeHelper::Shared() {
    static DecodeHelper helper(DefaultExecutable());
    return helper;
}

QString DecodeHelper::DefaultExecutable() {
    const QString chosen = qEnvironmentVariable("PAIRVIEW_DECODE_HELPER");
    if (!chosen.isEmpty())
        return chosen;
    const QString folder =
        QCoreApplication::instance()
            ? QCoreApplication::applicationDirPath()
            : QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    return folder + QStringLiteral("/pairview-decode");
}

qint64 DecodeHelper::DeadlineFor(qint64 fileSize) {
    // A 24 MP raw file develops in a few seconds on a slow machine; the largest pictures, which
    // come from large files, take longer.
    return 20000 + fileSize / (qint64(1) << 20) * 1000;
}

DecodeHelper::Process DecodeHelper::start() const {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_adddup2(&actions, pair[1], kDecodeHelperSocket);
    sigset_t signalSet;
    sigemptyset(&signalSet);
    ::posix_spawnattr_setsigmask(&attributes, &signalSet);
    sigfillset(&signalSet);
    ::posix_spawnattr_setsigdefault(&attributes, &signalSet);
    // A group of its own: Ctrl+C in the program's terminal is the program's to handle, and it
    // ends its helpers itself.
    ::posix_spawnattr_setpgroup(&attributes, 0);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                POSIX_SPAWN_SETPGROUP);
    const QByteArray path = NativeName(m_executable);
    char* arguments[] = {const_cast<char*>(path.constData()), nullptr};
    pid_t pid = -1;
    const int failed =
        ::posix_spawn(&pid, path.constData(), &actions, &attributes, arguments, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    ::close(pair[1]);
    if (failed != 0) {
        ::close(pair[0]);
        return {};
    }
    return {pid, pair[0]};
}

DecodeHelper::Process DecodeHelper::take() {
    std::lock_guard<std::mutex> hold(m_lock);
    reapRetired(false);
    if (m_ahead.empty())
        return start();
    const Process process = m_ahead.back();
    m_ahead.pop_back();
    return process;
}

void DecodeHelper::startAhead() {
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_ahead.empty())
        return;
    const Process next = start();
    if (next.pid > 0)
        m_ahead.push_back(next);
}

void DecodeHelper::end(Process& process) {
    if (process.pid > 0) {
        ::kill(process.pid, SIGKILL);
        while (::waitpid(process.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (process.socket >= 0)
        ::close(process.socket);
    process = {};
}

void DecodeHelper::retire(Process& process) {
    ::kill(process.pid, SIGKILL);
    ::close(process.socket);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_retired.push_back(process.pid);
    }
    process = {};
}

void DecodeHelper::reapRetired(bool wait) {
    std::vector<int> left;
    for (const int pid : m_retired) {
        int ended = 0;
        do
            ended = ::waitpid(pid, nullptr, wait ? 0 : WNOHANG);
        while (ended < 0 && errno == EINTR);
        if (ended == 0)
            left.push_back(pid);
    }
    m_retired.swap(left);
}

QImage DecodeHelper::decode(int fd, qint64 fileSize, PictureFormat format, const QString& shownName,
                            const PictureDecodeLimits& limits) {
    const auto wanted = [&limits] {
        return !limits.cancel || !limits.cancel->load();
    };
    if (!wanted())
        throw PictureLoadCancelled();
    Process process = take();
    if (process.pid <= 0)
        throw PairviewError(QStringLiteral("Cannot open file %1: the decoder %2 did not start")
                                .arg(shownName, ShownName(m_executable)));
    // The helper goes with this call whatever happens, killed if it is still at work; the next
    // decode's helper is started then, so that it does not take the processor from this one.
    struct Ending {
        DecodeHelper& owner;
        Process& process;
        ~Ending() {
            end(process);
            owner.startAhead();
        }
    } ending{*this, process};

    const qint64 deadlineMs = m_deadlineOverride > 0 ? m_deadlineOverride : DeadlineFor(fileSize);
    DecodeRequest request;
    request.format = qint32(format);
    request.fileSize = fileSize;
    request.maxPictureBytes = limits.maxPictureBytes;
    request.cpuSeconds = std::max<qint64>(1, deadlineMs / 1000);
    // The memory of the last picture let go, offered to decode into: its pages are in place
    // already, where a new memory file's would cost a fault each.
    OwnedFd offered(TakeSpareMemoryFile());
    if (!SendDecodeMessage(process.socket, &request, sizeof request, fd, offered.get()))
        throw CannotOpen(shownName);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
    for (;;) {
        if (!wanted())
            throw PictureLoadCancelled();
        const qint64 left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            throw CannotOpen(shownName);
        pollfd answer{process.socket, POLLIN, 0};
        const int ready =
            ::poll(&answer, 1, int(limits.cancel ? std::min<qint64>(left, kCancelPollMs) : left));
        if (ready > 0)
            break;
        if (ready < 0 && errno != EINTR)
            throw CannotOpen(shownName);
    }

    ReceivedReply received;
    ReceiveReply(process.socket, received);
    if (!received.whole)
        throw CannotOpen(shownName);
    if (received.reply.status == DecodeReplyStatus::Error) {
        const QString text = QString::fromUtf8(received.text);
        throw PairviewError(text.isEmpty() ? CannotOpen(shownName).text() : text);
    }
    if (received.reply.status != DecodeReplyStatus::Picture)
        throw CannotOpen(shownName);
    const bool intoOffered = SameFile(offered.get(), received.memory.get());
    QImage picture = MapPicture(received.reply, received.memory, limits.maxPictureBytes);
    if (picture.isNull())
        throw CannotOpen(shownName);
    retire(process);
    // A picture too small for the memory offered leaves it for the next one.
    if (!intoOffered && offered.get() >= 0)
        KeepSpareMemoryFile(offered.release());
    return picture;
}
