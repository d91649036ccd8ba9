// pairview-decode-hostile: the decode helper, locked in as the real one is, whose decode does
// what a hostile file could make a decoder do when the file begins with "PAIRVIEW-TEST " and a
// command; any other file is decoded as pairview-decode decodes it.

#include "decodehelper/decodeHelperProcess.h"
#include "picture/pictureFileDecoder.h"
#include "picture/pictureFormats.h"
#include "util/errors.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reports a probed call: "refused <call>: <why>" or "allowed <call>".
[[noreturn]] void Report(const char* call, bool allowed) {
    // `errno` is saved first, since building the strings could change it. Both outcomes are
    // thrown, so the answer leaves the helper as an error message either way.
    const int why = errno;
    throw PairviewError(allowed ? QStringLiteral("allowed %1").arg(QLatin1String(call))
                                : QStringLiteral("refused %1: %2")
                                      .arg(QLatin1String(call), QString::fromUtf8(strerror(why))));
}

// A reply that describes a picture far larger than the unsealed memory it hands over.
[[noreturn]] void Lie() {
    const int memory = ::memfd_create("lie", MFD_CLOEXEC);
    // The memory holds 4096 bytes, while the reply below claims 4000 rows of 16000 bytes, 64
    // million in all.
    if (::ftruncate(memory, 4096) != 0)
        std::abort();
    DecodeReply reply;
    reply.status = DecodeReplyStatus::Picture;
    reply.width = 4000;
    reply.height = 4000;
    reply.format = QImage::Format_RGB32;
    reply.bytesPerLine = 16000;
    SendDecodeMessage(kDecodeHelperSocket, &reply, sizeof reply, memory);
    ::_exit(0);
}

QImage Hostile(QFile& file, int fd, const DecodeRequest& request, const LockdownResult& lockdown) {
    char head[1024] = {};
    // `pread` leaves the file position alone, so an ordinary picture is still decoded from its
    // start. A failed read gives an empty text and takes that same path.
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    const QByteArray text(head, int(got > 0 ? got : 0));
    const QByteArray prefix("PAIRVIEW-TEST ");
    if (!text.startsWith(prefix)) {
        PictureDecodeLimits limits;
        limits.maxPictureBytes = request.maxPictureBytes;
        return DecodePictureFile(file, request.fileSize, PictureFormat(request.format), limits);
    }
    const QList<QByteArray> words = text.mid(prefix.size()).trimmed().split(' ');
    // `value` gives an empty array for a word that is absent, so commands without an argument need
    // no check. The argument ends at the next space.
    const QByteArray command = words.value(0);
    const QByteArray argument = words.value(1);
    if (command == "crash")
        std::abort();
    if (command == "killed")
        ::raise(SIGKILL);
    if (command == "hang") {
        // `pause` returns after a handled signal, hence the loop.
        for (;;)
            ::pause();
    }
    if (command == "lie")
        Lie();
    if (command == "hog") {
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        if (limit.rlim_cur == RLIM_INFINITY)
            throw PairviewError(QStringLiteral("no address-space limit"));
        // One block as large as the whole limit cannot fit beside what the process has already
        // mapped, so `new` is expected to throw. Should it succeed, writing and reading back the
        // block makes the memory really used.
        auto* block = new char[limit.rlim_cur];
        std::memset(block, 1, limit.rlim_cur);
        Report("hog", block[limit.rlim_cur - 1] == 1);
    }
    if (command == "lockdown")
        throw PairviewError(QStringLiteral("landlock=%1 seccomp=%2")
                                .arg(int(lockdown.landlock))
                                .arg(int(lockdown.seccomp)));
    if (command == "read")
        Report("open", ::open(argument.constData(), O_RDONLY | O_CLOEXEC) >= 0);
    if (command == "write")
        Report("open", ::open(argument.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600) >= 0);
    if (command == "internet")
        Report("socket", ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) >= 0);
    if (command == "local")
        Report("socket", ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) >= 0);
    if (command == "exec") {
        char* const arguments[] = {const_cast<char*>("true"), nullptr};
        ::execv("/bin/true", arguments);
        // `execv` returns only when it fails, so getting here means refusal.
        Report("execve", false);
    }
    if (command == "fork") {
        const pid_t child = ::fork();
        // The child leaves at once, so that only the parent reports.
        if (child == 0)
            ::_exit(0);
        Report("fork", child > 0);
    }
    // Signal 0 delivers nothing; it only asks whether the parent could be signalled.
    if (command == "signal")
        Report("kill", ::kill(::getppid(), 0) == 0);
    throw PairviewError(QStringLiteral("unknown test command"));
}

} // namespace

int main(int argc, char** argv) {
    return RunDecodeHelper(argc, argv, Hostile);
}
