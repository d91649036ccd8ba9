#include "picture/pictureLoader.h"

#include "picture/decodeHelper.h"
#include "picture/jpegDecoder.h"
#include "picture/pictureFormats.h"
#include "util/errors.h"
#include "util/nativeNames.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QtConcurrent/QtConcurrentRun>

#include <cstddef>
#include <exception>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The extension without its point, letters as written; empty when the name part has no point.
QString ExtensionOf(const QString& path) {
    const qsizetype point = path.lastIndexOf(QLatin1Char('.'));
    if (point < 0 || point < path.lastIndexOf(QLatin1Char('/')))
        return {};
    return path.mid(point + 1);
}

PictureFormat FormatOf(const QString& path) {
    const QString extension = ExtensionOf(path);
    if (const std::optional<PictureFormat> format = PictureFormatOfExtension(extension))
        return *format;
    throw PairviewError(QStringLiteral("Unknown picture file extension (.%1)").arg(extension));
}

PairviewError CannotOpen(const QString& path) {
    return PairviewError(QStringLiteral("Cannot open file %1").arg(ShownName(path)));
}

// Finds where a JPEG's data ends as its bytes come in: marker segments are stepped over by
// their lengths, entropy-coded data up to the next marker that is not a restart, and stray bytes
// between markers are passed over as the decoder passes over them.
class JpegExtent {
public:
    void feed(const uchar* data, std::size_t size) {
        while (!m_ended && m_at < size) {
            if (m_inEntropyData) {
                if (data[m_at] != 0xFF || m_at + 1 >= size) {
                    if (data[m_at] == 0xFF)
                        return; // the byte after it decides
                    ++m_at;
                    continue;
                }
                const uchar next = data[m_at + 1];
                if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                    m_at += 2;
                    continue;
                }
                m_inEntropyData = false;
            }
            if (data[m_at] != 0xFF) {
                ++m_at;
                continue;
            }
            if (m_at + 1 >= size)
                return;
            const uchar marker = data[m_at + 1];
            if (marker == 0xFF || marker == 0x00) {
                ++m_at;
                continue;
            }
            if (marker == 0xD9) {
                m_at += 2;
                m_ended = true;
                return;
            }
            if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
                m_at += 2;
                continue;
            }
            if (m_at + 4 > size)
                return;
            const std::size_t length = std::size_t(data[m_at + 2]) << 8 | data[m_at + 3];
            if (length < 2) {
                m_ended = true; // the decoder stops at such a segment
                return;
            }
            m_at += 2 + length;
            m_inEntropyData = marker == 0xDA;
        }
    }

    bool ended() const { return m_ended; }
    std::size_t end() const { return m_at; }

private:
    std::size_t m_at{0};
    bool m_inEntropyData{false};
    bool m_ended{false};
};

// A picture file, opened only when it is a regular file: a named pipe would wait for a writer
// and a device may never end. Closed when the object goes.
class PictureFile {
public:
    explicit PictureFile(const QString& path)
        : m_path(path) {
        const int fd =
            ::open(NativeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        struct stat info {};
        if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            if (fd >= 0)
                ::close(fd);
            throw CannotOpen(path);
        }
        m_file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle);
        // No picture within the size bound comes from a file this large.
        if (m_file.size() > kMaxPictureBytes)
            throw PairviewError(
                QStringLiteral("Picture file is too large: %1").arg(ShownName(path)));
    }

    QFile& device() { return m_file; }
    qint64 size() const { return m_file.size(); }

    // The file up to the end of its JPEG data (the end-of-picture marker), or to its end when
    // it has none: what follows cannot change the picture, and a file may be mostly something
    // else (a sparse file, a trailer, a disk image) that need not be read.
    QByteArray readJpeg() {
        QByteArray bytes;
        JpegExtent extent;
        qint64 chunk = qint64(64) << 10;
        while (!extent.ended()) {
            const qint64 before = bytes.size();
            bytes.resize(before + chunk);
            const qint64 got = m_file.read(bytes.data() + before, chunk);
            if (got < 0)
                throw CannotOpen(m_path);
            bytes.resize(before + got);
            if (got == 0)
                break;
            extent.feed(reinterpret_cast<const uchar*>(bytes.constData()),
                        std::size_t(bytes.size()));
            chunk = qMin<qint64>(chunk * 2, qint64(16) << 20);
        }
        if (extent.ended())
            bytes.truncate(qsizetype(extent.end()));
        return bytes;
    }

private:
    QString m_path;
    QFile m_file;
};

QImage Load(const QString& path, ColourDepth depth, const QSize& coverBound,
            const std::atomic<bool>* cancel = nullptr) {
    const PictureFormat format = FormatOf(path);
    PictureFile file(path);
    switch (format) {
    case PictureFormat::Jpeg: {
        JpegDecodeOptions options;
        options.depth = depth;
        options.coverBound = coverBound;
        options.cancel = cancel;
        return DecodeJpeg(file.readJpeg(), options);
    }
    default: {
        // Every other kind is decoded apart, in a helper process: their libraries are parsers
        // of untrusted files with long histories of memory faults, and a fault there must cost
        // one error box, not the program.
        PictureDecodeLimits limits;
        limits.cancel = cancel;
        return DecodeHelper::Shared().decode(file.device().handle(), file.size(), format,
                                             ShownName(path), limits);
    }
    }
    Q_UNREACHABLE();
}

} // namespace

ColourDepth ScreenColourDepth() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->depth() <= 8 ? ColourDepth::Palette256 : ColourDepth::TrueColour;
}

QImage LoadPicture(const QString& path, ColourDepth depth) {
    return Load(path, depth, QSize());
}

QImage LoadPicture(const QString& path, ColourDepth depth, const std::atomic<bool>* cancel) {
    return Load(path, depth, QSize(), cancel);
}

QImage LoadPicturePreview(const QString& path, const QSize& bound) {
    return Load(path, ColourDepth::TrueColour, bound);
}

QImage LoadPicturePreview(const QString& path, const QSize& bound,
                          const std::atomic<bool>* cancel) {
    return Load(path, ColourDepth::TrueColour, bound, cancel);
}

std::pair<QImage, QImage> LoadPicturePair(const QString& path1, const QString& path2,
                                          ColourDepth depth) {
    struct Attempt {
        QImage image;
        std::exception_ptr error;
    };
    // Errors cross the thread as they are and are thrown again below, in the caller's order.
    const auto attempt = [depth](const QString& path) {
        Attempt result;
        try {
            result.image = LoadPicture(path, depth);
        } catch (...) {
            result.error = std::current_exception();
        }
        return result;
    };

    QFuture<Attempt> second = QtConcurrent::run(attempt, path2);
    Attempt first = attempt(path1);
    Attempt other = second.result();
    if (first.error)
        std::rethrow_exception(first.error);
    if (other.error)
        std::rethrow_exception(other.error);
    return {std::move(first.image), std::move(other.image)};
}
