#include "decodehelper/decodeHelperProcess.h"

#include "picture/pictureBuffers.h"
#include "util/errors.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageReader>
#include <QMutex>
#include <QPainter>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <new>
#include <utility>

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The memory of an earlier picture the program offers to decode into; -1 for none.
int theOfferedMemory = -1;

// The request and the file it carries; -1 when the program went away.
int ReceiveRequest(DecodeRequest& request) {
    int fd = -1;
    const ssize_t got =
        ReceiveDecodeMessage(kDecodeHelperSocket, &request, sizeof request, fd, &theOfferedMemory);
    if (got != ssize_t(sizeof request) || request.magic != kDecodeRequestMagic || fd < 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// What the helper would otherwise load on its first picture, loaded before the lockdown: Qt's
// image plugins and the fonts a metafile's text is drawn with.
void GetReady() {
    for (const char* format : {"png", "tiff", "webp", "bmp", "ico"}) {
        QBuffer nothing;
        nothing.open(QIODevice::ReadOnly);
        QImageReader(&nothing, format).canRead();
    }
    QImage sample(16, 16, QImage::Format_RGB32);
    QPainter painter(&sample);
    painter.setFont(QFont(QStringLiteral("MS Sans Serif")));
    painter.drawText(0, 12, QStringLiteral("Aя"));
}

// Photo-sized pictures decoded in the helper live in memory files of their own, so that the
// reply hands the program the decoded pixels themselves.
struct MemoryFile {
    int fd;
    size_t bytes;
};

QMutex theMemoryFilesLock;
std::map<const void*, MemoryFile> theMemoryFiles; // by the address they are mapped at

void UnmapMemoryFile(void* at) {
    QMutexLocker hold(&theMemoryFilesLock);
    const auto file = theMemoryFiles.find(at);
    ::munmap(at, file->second.bytes);
    if (file->second.fd >= 0)
        ::close(file->second.fd);
    theMemoryFiles.erase(file);
}

// The memory file mapped for writing, its pages handed over at once rather than one fault at a
// time as the decoder reaches them.
void* MapShared(int memory, size_t bytes) {
    return ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, memory, 0);
}

// The memory the program offered when it suits a picture of `bytes` (no more than twice that
// size: a spare much larger would pin memory for nothing) and can still be written, mapped with
// its pages in place; otherwise a new memory file of that size.
void* MapMemoryFor(size_t bytes, int& memory) {
    struct stat info {};
    if (theOfferedMemory >= 0 && ::fstat(theOfferedMemory, &info) == 0 &&
        size_t(info.st_size) >= bytes && size_t(info.st_size) / 2 <= bytes) {
        memory = std::exchange(theOfferedMemory, -1);
        void* at = MapShared(memory, bytes);
        if (at != MAP_FAILED)
            return at;
        ::close(memory);
    }
    memory = ::memfd_create("pairview-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (memory < 0)
        return MAP_FAILED;
    void* at = ::ftruncate(memory, off_t(bytes)) == 0 ? MapShared(memory, bytes) : MAP_FAILED;
    if (at == MAP_FAILED)
        ::close(memory);
    return at;
}

QImage NewPictureInMemoryFile(int width, int height, qsizetype bytesPerLine,
                              QImage::Format format) {
    const size_t bytes = size_t(bytesPerLine) * size_t(height);
    int memory = -1;
    void* at = MapMemoryFor(bytes, memory);
    if (at == MAP_FAILED)
        return {};
    {
        QMutexLocker hold(&theMemoryFilesLock);
        theMemoryFiles[at] = {memory, bytes};
    }
    QImage picture(static_cast<uchar*>(at), width, height, bytesPerLine, format, UnmapMemoryFile,
                   at);
    if (picture.isNull())
        UnmapMemoryFile(at);
    return picture;
}

// The memory file that holds exactly the picture's pixels, now the caller's to close; -1 when
// the picture is elsewhere.
int TakeMemoryFile(const QImage& picture) {
    QMutexLocker hold(&theMemoryFilesLock);
    const auto file = theMemoryFiles.find(picture.constBits());
    if (file == theMemoryFiles.end() || size_t(picture.sizeInBytes()) != file->second.bytes)
        return -1;
    return std::exchange(file->second.fd, -1);
}

} // namespace

void SendPictureReply(QImage picture) {
    if (picture.depth() < 8 || picture.format() == QImage::Format_Indexed8)
        picture.convertTo(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                    : QImage::Format_RGB32);
    DecodeReply reply;
    reply.status = DecodeReplyStatus::Picture;
    reply.width = picture.width();
    reply.height = picture.height();
    reply.format = qint32(picture.format());
    reply.bytesPerLine = picture.bytesPerLine();
    int memory = TakeMemoryFile(picture);
    if (memory < 0) {
        // Decoded into memory of the helper's own, or too small for a memory file of its own.
        QImage copy = NewPictureInMemoryFile(picture.width(), picture.height(),
                                             picture.bytesPerLine(), picture.format());
        if (copy.isNull())
            throw std::bad_alloc();
        std::memcpy(copy.bits(), picture.constBits(), size_t(picture.sizeInBytes()));
        memory = TakeMemoryFile(copy);
    }
    // Sealed against changing its size, which is what the program's mapping relies on; not
    // against writing, so that the program can offer it again for a later picture (its pages
    // are then in place already). Memory the program offered is sealed so already.
    ::fcntl(memory, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
    SendDecodeMessage(kDecodeHelperSocket, &reply, sizeof reply, memory);
}

void SendErrorReply(const QString& text) {
    char buffer[sizeof(DecodeReply) + kDecodeErrorTextBytes];
    DecodeReply reply;
    reply.status = DecodeReplyStatus::Error;
    std::memcpy(buffer, &reply, sizeof reply);
    const QByteArray utf8 = text.toUtf8().left(kDecodeErrorTextBytes);
    std::memcpy(buffer + sizeof reply, utf8.constData(), size_t(utf8.size()));
    SendDecodeMessage(kDecodeHelperSocket, buffer, sizeof reply + size_t(utf8.size()));
}

// The helper's own warnings (a missing runtime folder and the like) would only clutter the
// program's output; a decode's failure reaches the program in the reply.
static void DropMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtFatalMsg)
        std::fprintf(stderr, "pairview-decode: %s\n", text.toLocal8Bit().constData());
}

int RunDecodeHelper(int argc, char** argv, DecodeStep step) {
    qInstallMessageHandler(DropMessage);
    // Nothing the program had open stays open here but the socket.
    ::close_range(kDecodeHelperSocket + 1, ~0U, 0);
    // No display, desktop or session bus: the helper draws only into pictures of its own.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                             "QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP", "SESSION_MANAGER"})
        qunsetenv(name);
    // Each malloc arena reserves 64 MiB of address space; the limit is for pictures.
    ::mallopt(M_ARENA_MAX, 2);
    QGuiApplication application(argc, argv);
    GetReady();
    SetPictureMemoryMaker(NewPictureInMemoryFile);

    DecodeRequest request;
    const int fd = ReceiveRequest(request);
    // No request: the program went away before it had work for this helper.
    if (fd < 0)
        ::_exit(0);
    // Locked in once the request is here and before a byte of the file is read: the limits
    // come from the request, and the filter then refuses to change them.
    LimitDecodeHelper(request.cpuSeconds, request.maxPictureBytes, request.fileSize);
    const LockdownResult lockdown = LockDownDecodeHelper();
    try {
        QFile file;
        if (::lseek(fd, 0, SEEK_SET) != 0 ||
            !file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw PairviewError(QStringLiteral("Cannot read the picture file"));
        SendPictureReply(step(file, fd, request, lockdown));
    } catch (const PairviewError& error) {
        SendErrorReply(error.text());
    } catch (const std::bad_alloc&) {
        SendErrorReply(QStringLiteral("Not enough memory to decode the picture"));
    } catch (const std::exception&) {
        // The program names the file in its own words.
        SendErrorReply(QString());
    }
    // Ends at once: whatever the decode left behind is the kernel's to clear.
    ::_exit(0);
}
