#include "picture/pictureLoader.h"

#include "picture/jpegDecoder.h"
#include "picture/metafile.h"
#include "picture/pictureErrors.h"
#include "util/errors.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <utility>

namespace {

enum class PictureKind { Jpeg, Bitmap, Icon, Wmf, Emf };

// The extension without its point, letters as written; empty when the name part has no point.
QString ExtensionOf(const QString& path) {
    const qsizetype point = path.lastIndexOf(QLatin1Char('.'));
    if (point < 0 || point < path.lastIndexOf(QLatin1Char('/')))
        return {};
    return path.mid(point + 1);
}

PictureKind KindOf(const QString& path) {
    const QString extension = ExtensionOf(path);
    const auto is = [&extension](const char* name) {
        return extension.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    if (is("jpg") || is("jpeg"))
        return PictureKind::Jpeg;
    if (is("bmp"))
        return PictureKind::Bitmap;
    if (is("ico"))
        return PictureKind::Icon;
    if (is("wmf"))
        return PictureKind::Wmf;
    if (is("emf"))
        return PictureKind::Emf;
    throw PairviewError(QStringLiteral("Unknown picture file extension (.%1)").arg(extension));
}

QByteArray ReadPictureFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PairviewError(QStringLiteral("Cannot open file %1").arg(path));
    // No picture within the size bound comes from a file this large, and reading one whole
    // would take the memory the bound protects.
    if (file.size() > kMaxPictureBytes)
        throw PairviewError(QStringLiteral("Picture file is too large: %1").arg(path));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw PairviewError(QStringLiteral("Cannot open file %1").arg(path));
    return bytes;
}

// Bitmaps and icons go through Qt's readers, told the format by the extension: a file whose
// content is something else is refused rather than shown as whatever it turns out to be.
QImage ReadWithQt(const QByteArray& bytes, const char* format, const QString& invalidText) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);

    const QSize size = reader.size();
    if (size.isValid()) {
        // Qt refuses pictures beyond its own allocation limit with no word of why.
        const qint64 limit =
            qMin<qint64>(kMaxPictureBytes, qint64(QImageReader::allocationLimit()) << 20);
        if (qint64(size.width()) * size.height() * 4 > limit)
            throw PictureTooLargeError(size.width(), size.height());
    }
    const QImage image = reader.read();
    if (image.isNull())
        throw PairviewError(invalidText);
    return image;
}

QImage Load(const QString& path, ColourDepth depth, const QSize& coverBound,
            const std::atomic<bool>* cancel = nullptr) {
    const PictureKind kind = KindOf(path);
    QByteArray bytes = ReadPictureFile(path);
    switch (kind) {
    case PictureKind::Jpeg: {
        JpegDecodeOptions options;
        options.depth = depth;
        options.coverBound = coverBound;
        options.cancel = cancel;
        return DecodeJpeg(std::move(bytes), options);
    }
    case PictureKind::Bitmap:
        return ReadWithQt(bytes, "bmp", QStringLiteral("Bitmap image is not valid"));
    case PictureKind::Icon:
        return ReadWithQt(bytes, "ico", QStringLiteral("Icon image is not valid"));
    case PictureKind::Wmf:
        return RenderWmf(bytes);
    case PictureKind::Emf:
        return RenderEmf(bytes);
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
