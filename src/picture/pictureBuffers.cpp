#include "picture/pictureBuffers.h"

#include <QMutex>

#include <atomic>
#include <cstdlib>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Transparent huge pages take 512 of the kernel's 4 KiB faults at a time.
constexpr qsizetype kHugePage = qsizetype(2) << 20;

// Smaller pictures come and go cheaply through the ordinary allocator.
constexpr qsizetype kPooledFrom = 4 * kHugePage;

// One spare is what stepping through a folder needs: the picture left behind is the buffer of
// the next one. A spare much larger than the picture wanted would pin memory for nothing.
constexpr std::size_t kMaxSpares = 1;
constexpr qsizetype kMaxWaste = 2;

struct Buffer {
    void* memory;
    qsizetype capacity;
};

class Spares {
public:
    Buffer* take(qsizetype bytes) {
        QMutexLocker lock(&m_mutex);
        for (auto it = m_buffers.begin(); it != m_buffers.end(); ++it) {
            Buffer* buffer = *it;
            if (buffer->capacity >= bytes && buffer->capacity <= kMaxWaste * bytes) {
                m_buffers.erase(it);
                return buffer;
            }
        }
        return nullptr;
    }

    void give(Buffer* buffer) {
        Buffer* dropped = buffer;
        {
            QMutexLocker lock(&m_mutex);
            if (m_buffers.size() < kMaxSpares) {
                m_buffers.push_back(buffer);
                dropped = nullptr;
            } else if (!m_buffers.empty()) {
                // The newest buffer is the likeliest size of the next picture.
                dropped = m_buffers.front();
                m_buffers.front() = buffer;
            }
        }
        Free(dropped);
    }

    void releaseAll() {
        std::vector<Buffer*> buffers;
        {
            QMutexLocker lock(&m_mutex);
            buffers.swap(m_buffers);
        }
        for (Buffer* buffer : buffers)
            Free(buffer);
    }

    qint64 bytes() {
        QMutexLocker lock(&m_mutex);
        qint64 sum = 0;
        for (const Buffer* buffer : m_buffers)
            sum += buffer->capacity;
        return sum;
    }

    static void Free(Buffer* buffer) {
        if (!buffer)
            return;
        std::free(buffer->memory);
        delete buffer;
    }

private:
    QMutex m_mutex;
    std::vector<Buffer*> m_buffers;
};

// Never destroyed: a picture may let go of its buffer while the program ends.
Spares& TheSpares() {
    static Spares* const spares = new Spares;
    return *spares;
}

void GiveBack(void* info) {
    TheSpares().give(static_cast<Buffer*>(info));
}

void Forget(void* info) {
    Spares::Free(static_cast<Buffer*>(info));
}

std::atomic<PictureMemoryMaker> theMemoryMaker{nullptr};

// The one memory file kept; -1 for none.
QMutex theSpareMemoryFileLock;
int theSpareMemoryFile = -1;

// A photo-sized picture on huge pages, its buffer taken from the spares and given back to them
// when `kept`.
QImage NewImage(int width, int height, QImage::Format format, bool kept) {
    const int depth = format == QImage::Format_Indexed8 ? 1 : 4;
    const qsizetype stride = (qsizetype(width) * depth + 3) & ~qsizetype(3);
    const qsizetype bytes = stride * height;
    if (bytes < kPooledFrom)
        return QImage(width, height, format);
    if (const PictureMemoryMaker maker = theMemoryMaker.load(std::memory_order_relaxed))
        return maker(width, height, stride, format);
    Buffer* buffer = kept ? TheSpares().take(bytes) : nullptr;
    if (!buffer) {
        const qsizetype capacity = (bytes + kHugePage - 1) & ~(kHugePage - 1);
        void* memory = nullptr;
        if (posix_memalign(&memory, kHugePage, std::size_t(capacity)) != 0)
            return QImage();
        madvise(memory, std::size_t(capacity), MADV_HUGEPAGE); // a hint; plain pages work too
        buffer = new Buffer{memory, capacity};
    }
    QImage image(static_cast<uchar*>(buffer->memory), width, height, stride, format,
                 kept ? GiveBack : Forget, buffer);
    if (image.isNull())
        Spares::Free(buffer);
    return image;
}

} // namespace

QImage NewPictureImage(int width, int height, QImage::Format format) {
    return NewImage(width, height, format, true);
}

QImage NewUnkeptPictureImage(int width, int height, QImage::Format format) {
    return NewImage(width, height, format, false);
}

void KeepSpareMemoryFile(int fd) {
    int dropped = fd;
    {
        QMutexLocker hold(&theSpareMemoryFileLock);
        std::swap(dropped, theSpareMemoryFile);
    }
    if (dropped >= 0)
        ::close(dropped);
}

int TakeSpareMemoryFile() {
    QMutexLocker hold(&theSpareMemoryFileLock);
    return std::exchange(theSpareMemoryFile, -1);
}

void ReleaseSpareBuffers() {
    TheSpares().releaseAll();
    KeepSpareMemoryFile(-1);
}

qint64 SpareBufferBytes() {
    qint64 fileBytes = 0;
    {
        QMutexLocker hold(&theSpareMemoryFileLock);
        struct stat info {};
        if (theSpareMemoryFile >= 0 && ::fstat(theSpareMemoryFile, &info) == 0)
            fileBytes = info.st_size;
    }
    return TheSpares().bytes() + fileBytes;
}

void SetPictureMemoryMaker(PictureMemoryMaker maker) {
    theMemoryMaker.store(maker, std::memory_order_relaxed);
}
