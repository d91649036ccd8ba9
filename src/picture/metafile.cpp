#include "picture/metafile.h"

#include "picture/pictureErrors.h"
#include "util/errors.h"

#include <QMutex>
#include <QPainter>
#include <QRectF>
#include <QSvgRenderer>
#include <QtEndian>

#include <cmath>
#include <cstdlib>
#include <string>

#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/ipa.h>
#include <libwmf/svg.h>

// The EMF converter looks up each font of a text record with fontconfig and then calls FcFini,
// which tears fontconfig down for the whole process while Qt still holds its configuration and
// caches: Qt's next font lookup, or the converter's next text record, then aborts in fontconfig
// or reads freed memory. This definition in the program takes the place of fontconfig's for
// every library the program loads, so the call does nothing; fontconfig's memory is let go when
// the process ends, as it is when nobody calls FcFini.
extern "C" void FcFini(void) {}

namespace {

constexpr double kScreenDpi = 96.0;

// Neither converter promises to be reentrant, and pictures of a pair load on two threads.
QMutex& ConverterLock() {
    static QMutex lock;
    return lock;
}

PairviewError InvalidMetafile() {
    return PairviewError(QStringLiteral("Metafile is not valid"));
}

template <typename T> T ReadLittle(const QByteArray& data, qsizetype offset) {
    return qFromLittleEndian<T>(data.constData() + offset);
}

QSize CheckedSize(double width, double height, qint64 maxBytes) {
    if (!(width >= 0.5 && height >= 0.5))
        throw InvalidMetafile(); // nothing to show, or NaN from a damaged header
    if (width * height * 4 > double(maxBytes))
        throw PictureTooLargeError(qint64(std::lround(width)), qint64(std::lround(height)));
    return QSize(int(std::lround(width)), int(std::lround(height)));
}

QImage RenderSvg(const QByteArray& svg, const QSize& size) {
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        throw InvalidMetafile();
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        throw PictureOutOfMemoryError(size.width(), size.height());
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

// --- WMF ------------------------------------------------------------------------------------

constexpr quint32 kPlaceableKey = 0x9AC6CDD7;
constexpr qsizetype kPlaceableHeaderBytes = 22;
constexpr qsizetype kMetaHeaderBytes = 18;

struct WmfFrame {
    bool placeable{false};
    QSizeF pixels; // the placeable frame at screen resolution
    QSizeF points; // the same in the player's units for placeable files
};

// Checks the headers and returns the frame. A header that overstates its largest record is
// corrected in `data`: the player allocates that much before reading a single record.
WmfFrame ReadWmfHeader(QByteArray& data) {
    WmfFrame frame;
    qsizetype header = 0;
    if (data.size() >= 4 && ReadLittle<quint32>(data, 0) == kPlaceableKey) {
        if (data.size() < kPlaceableHeaderBytes + kMetaHeaderBytes)
            throw InvalidMetafile();
        const int left = ReadLittle<qint16>(data, 6);
        const int top = ReadLittle<qint16>(data, 8);
        const int right = ReadLittle<qint16>(data, 10);
        const int bottom = ReadLittle<qint16>(data, 12);
        const int unitsPerInch = ReadLittle<quint16>(data, 14);
        if (unitsPerInch == 0)
            throw InvalidMetafile();
        const double width = std::abs(right - left);
        const double height = std::abs(bottom - top);
        frame.placeable = true;
        frame.pixels =
            QSizeF(width * kScreenDpi / unitsPerInch, height * kScreenDpi / unitsPerInch);
        frame.points = QSizeF(width * 72.0 / unitsPerInch, height * 72.0 / unitsPerInch);
        header = kPlaceableHeaderBytes;
    }
    if (data.size() < header + kMetaHeaderBytes)
        throw InvalidMetafile();
    const quint16 type = ReadLittle<quint16>(data, header);
    const quint16 headerWords = ReadLittle<quint16>(data, header + 2);
    if ((type != 1 && type != 2) || headerWords != 9)
        throw InvalidMetafile();
    const qsizetype maxRecordAt = header + 12;
    const quint32 fileWords = quint32(qMin<qsizetype>(data.size() / 2, 0x7FFFFFFF));
    if (ReadLittle<quint32>(data, maxRecordAt) > fileWords)
        qToLittleEndian<quint32>(fileWords, data.data() + maxRecordAt);
    return frame;
}

// libwmf's SVG layer writes a text record's string as the format of a printf and into the
// document unescaped; the string is made safe for both before it gets there.
void (*g_svgDrawText)(wmfAPI*, wmfDrawText_t*) = nullptr;

void DrawTextSafely(wmfAPI* api, wmfDrawText_t* drawText) {
    if (!drawText->str)
        return;
    std::string safe;
    try {
        for (const char* p = drawText->str; *p; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            switch (c) {
            case '%':
                safe += "%%";
                break;
            case '&':
                safe += "&amp;";
                break;
            case '<':
                safe += "&lt;";
                break;
            case '>':
                safe += "&gt;";
                break;
            case '"':
                safe += "&quot;";
                break;
            default:
                if (c >= 0x80)
                    safe += "&#" + std::to_string(c) + ';'; // the ANSI code page's Latin part
                else if (c >= 0x20)
                    safe += char(c);
                break; // control characters are not allowed in XML
            }
        }
    } catch (...) {
        return; // out of memory: lose the text, keep the picture
    }
    char* original = drawText->str;
    drawText->str = safe.data();
    g_svgDrawText(api, drawText);
    drawText->str = original;
}

// Bitmaps inside a WMF are decoded by the player's own reader, which believes the DIB header:
// it allocates the colour table and the pixels the header asks for before reading any of it,
// and a header shorter than its own minimum sends it reading for billions of bytes. Each
// bitmap is checked before it gets there, and all of them together share the picture's
// memory bound.
struct WmfBitmapGuard {
    qint64 bytesLeft{0};
    bool damaged{false};
    QSize tooLarge;
};
WmfBitmapGuard* g_bitmapGuard = nullptr;
void (*g_readBitmap)(wmfAPI*, wmfBMP_Read_t*) = nullptr;

// What the reader would allocate for this DIB, or -1 when the header is not one it can read.
qint64 DibAllocation(const wmfBMP_Read_t& read, QSize* pixels) {
    const QByteArray dib = QByteArray::fromRawData(reinterpret_cast<const char*>(read.buffer),
                                                   read.buffer ? qsizetype(read.length) : 0);
    if (dib.size() < 12)
        return -1;
    const quint32 headerBytes = ReadLittle<quint32>(dib, 0);
    qint64 width = 0;
    qint64 height = 0;
    int bitsPerPixel = 0;
    quint32 compression = 0;
    qint64 colours = 0;
    int paletteEntryBytes = 4;
    if (headerBytes == 12) {
        width = ReadLittle<quint16>(dib, 4);
        height = ReadLittle<quint16>(dib, 6);
        bitsPerPixel = ReadLittle<quint16>(dib, 10);
        paletteEntryBytes = 3;
    } else {
        if (headerBytes < 40 || headerBytes > quint64(dib.size()))
            return -1;
        // The reader keeps 16 bits of each side, and some versions take a negative
        // (top-down) height as a large unsigned one: the larger reading counts.
        const auto side = [&dib](qsizetype at) {
            const quint32 raw = ReadLittle<quint32>(dib, at);
            return qMax<qint64>(quint16(raw), quint16(std::abs(qint64(qint32(raw)))));
        };
        width = side(4);
        height = side(8);
        bitsPerPixel = ReadLittle<quint16>(dib, 14);
        compression = ReadLittle<quint32>(dib, 16);
        colours = ReadLittle<quint32>(dib, 32);
    }
    if (compression > 3)
        return -1;
    switch (bitsPerPixel) {
    case 1:
    case 4:
    case 8:
        // No count means a full table. A count beyond the depth is not cut down to it: the
        // reader allocates for the count as written.
        if (colours == 0)
            colours = qint64(1) << bitsPerPixel;
        break;
    case 16:
    case 24:
    case 32:
        break;
    default:
        return -1;
    }
    // The colour table has to be there, after the header.
    if (colours * paletteEntryBytes > dib.size() - qint64(headerBytes))
        return -1;
    // The record may size the bitmap itself; whichever is larger counts.
    width = qMax<qint64>(width, read.width);
    height = qMax<qint64>(height, read.height);
    const int storedBits = compression == 2 ? bitsPerPixel * 2 : bitsPerPixel;
    const qint64 lineBytes = 4 * ((width * storedBits + 31) / 32);
    *pixels = QSize(int(width), int(height));
    return colours * qint64(sizeof(wmfRGB)) + lineBytes * height;
}

void ReadBitmapGuarded(wmfAPI* api, wmfBMP_Read_t* read) {
    read->bmp.data = nullptr;
    QSize pixels;
    const qint64 bytes = DibAllocation(*read, &pixels);
    if (bytes < 0) {
        g_bitmapGuard->damaged = true;
    } else if (bytes > g_bitmapGuard->bytesLeft) {
        g_bitmapGuard->tooLarge = pixels;
    } else {
        g_bitmapGuard->bytesLeft -= bytes;
        g_readBitmap(api, read);
        return;
    }
    // The player stops after this record.
    api->err = wmf_E_BadFormat;
}

// libwmf gives an embedded bitmap its place and size on the page and then scales it once more
// by a transform, as the editor it was written for read images; an SVG renderer applies both.
// Without the transform the place and size are right. The bitmap is stretched into its place
// as the metafile asks, whatever its proportions.
QByteArray PlaceImagesOnce(QByteArray svg) {
    static const QByteArray image("<image ");
    static const QByteArray transform("transform=\"matrix(");
    static const QByteArray stretched("preserveAspectRatio=\"none\"");
    for (qsizetype at = svg.indexOf(image); at >= 0; at = svg.indexOf(image, at + 1)) {
        const qsizetype end = svg.indexOf('>', at);
        const qsizetype from = svg.indexOf(transform, at);
        if (from < 0 || (end >= 0 && from > end))
            continue;
        const qsizetype to = svg.indexOf(")\"", from);
        if (to < 0)
            break;
        svg.replace(from, to + 2 - from, stretched);
    }
    return svg;
}

struct WmfSession {
    wmfAPI* api{nullptr};
    ~WmfSession() {
        if (api)
            wmf_api_destroy(api);
    }
};

QByteArray ConvertWmf(const QByteArray& data, const WmfFrame& frame, qint64 maxBytes, QSize* size) {
    WmfSession session;
    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    const unsigned long flags =
        WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&session.api, flags, &options) != wmf_E_None)
        throw InvalidMetafile();

    auto* functions = static_cast<wmfFunctionReference*>(session.api->function_reference);
    g_svgDrawText = functions->draw_text;
    functions->draw_text = DrawTextSafely;
    WmfBitmapGuard guard;
    guard.bytesLeft = maxBytes;
    g_bitmapGuard = &guard;
    g_readBitmap = functions->bmp_read;
    functions->bmp_read = ReadBitmapGuarded;
    const auto refusal = [&guard] {
        return guard.tooLarge.isValid()
                   ? PictureTooLargeError(guard.tooLarge.width(), guard.tooLarge.height())
                   : InvalidMetafile();
    };

    // libwmf reads the buffer only.
    auto* bytes = reinterpret_cast<unsigned char*>(const_cast<char*>(data.constData()));
    if (wmf_mem_open(session.api, bytes, long(data.size())) != wmf_E_None)
        throw InvalidMetafile();
    wmfD_Rect drawn{};
    if (wmf_scan(session.api, 0, &drawn) != wmf_E_None)
        throw refusal();

    wmfD_Rect shown = drawn;
    if (frame.placeable) {
        *size = CheckedSize(frame.pixels.width(), frame.pixels.height(), maxBytes);
        // The player works in points with the origin at the frame's corner. A file that maps
        // its own units differently still shows everything it draws, scaled into the frame.
        shown.TL.x = std::min(0.0f, drawn.TL.x);
        shown.TL.y = std::min(0.0f, drawn.TL.y);
        shown.BR.x = std::max(float(frame.points.width()), drawn.BR.x);
        shown.BR.y = std::max(float(frame.points.height()), drawn.BR.y);
    } else {
        *size = CheckedSize(drawn.BR.x - drawn.TL.x, drawn.BR.y - drawn.TL.y, maxBytes);
    }

    wmf_svg_t* device = WMF_SVG_GetData(session.api);
    device->out = wmf_stream_create(session.api, nullptr);
    if (!device->out)
        throw InvalidMetafile();
    device->bbox = shown;
    device->width = unsigned(size->width());
    device->height = unsigned(size->height());
    device->flags |= WMF_SVG_INLINE_IMAGES;
    const wmf_error_t played = wmf_play(session.api, 0, &drawn);

    char* svg = nullptr;
    unsigned long svgLength = 0;
    wmf_stream_destroy(session.api, device->out, &svg, &svgLength);
    device->out = nullptr;
    if (played != wmf_E_None || !svg)
        throw refusal();
    // The stream's buffer belongs to the session.
    return PlaceImagesOnce(QByteArray(svg, qsizetype(svgLength)));
}

// --- EMF ------------------------------------------------------------------------------------

constexpr quint32 kEmrHeader = 1;
constexpr quint32 kEmfSignature = 0x464D4520; // " EMF"
constexpr qsizetype kEmfHeaderBytes = 88;

constexpr quint32 kEmrEof = 14;

// emf2svg believes the offsets and lengths it is given: the file's length in the header, the
// description's place, each record's size. They are checked here, so that it never reads
// beyond the file: every part the header points to lies within the header record, and the
// records follow each other up to the end-of-file record within the stated length.
void CheckEmfLayout(const QByteArray& data, quint32 headerBytes) {
    const quint32 fileBytes = ReadLittle<quint32>(data, 48);
    if (fileBytes < headerBytes || fileBytes > quint64(data.size()))
        throw InvalidMetafile();
    const auto inHeader = [headerBytes](quint64 offset, quint64 length, quint64 from) {
        return length == 0 || (offset >= from && offset + length <= headerBytes);
    };
    // The description's length counts UTF-16 characters.
    if (!inHeader(ReadLittle<quint32>(data, 64), 2 * quint64(ReadLittle<quint32>(data, 60)),
                  kEmfHeaderBytes))
        throw InvalidMetafile();
    constexpr quint32 kPixelFormatEnd = 100;
    if (headerBytes >= kPixelFormatEnd &&
        !inHeader(ReadLittle<quint32>(data, 92), ReadLittle<quint32>(data, 88), kPixelFormatEnd))
        throw InvalidMetafile();

    for (quint64 at = headerBytes;;) {
        if (at + 8 > fileBytes)
            throw InvalidMetafile(); // no end-of-file record
        const quint32 type = ReadLittle<quint32>(data, qsizetype(at));
        const quint32 size = ReadLittle<quint32>(data, qsizetype(at + 4));
        if (size < 8 || size % 4 != 0 || at + size > fileBytes)
            throw InvalidMetafile();
        if (type == kEmrEof)
            return;
        at += size;
    }
}

QSizeF ReadEmfSize(const QByteArray& data) {
    if (data.size() < kEmfHeaderBytes || ReadLittle<quint32>(data, 0) != kEmrHeader ||
        ReadLittle<quint32>(data, 40) != kEmfSignature)
        throw InvalidMetafile();
    const quint32 headerBytes = ReadLittle<quint32>(data, 4);
    if (headerBytes < kEmfHeaderBytes || headerBytes > quint64(data.size()))
        throw InvalidMetafile();
    CheckEmfLayout(data, headerBytes);
    // The frame is in hundredths of a millimetre, both edges included.
    const double frameWidth = double(ReadLittle<qint32>(data, 32)) - ReadLittle<qint32>(data, 24);
    const double frameHeight = double(ReadLittle<qint32>(data, 36)) - ReadLittle<qint32>(data, 28);
    if (frameWidth > 0 && frameHeight > 0)
        return QSizeF(frameWidth * kScreenDpi / 2540.0, frameHeight * kScreenDpi / 2540.0);
    // Device pixels, both edges included; a file with neither has no size to be shown at.
    const double boundsWidth = double(ReadLittle<qint32>(data, 16)) - ReadLittle<qint32>(data, 8);
    const double boundsHeight = double(ReadLittle<qint32>(data, 20)) - ReadLittle<qint32>(data, 12);
    if (boundsWidth > 0 && boundsHeight > 0)
        return QSizeF(boundsWidth + 1, boundsHeight + 1);
    throw InvalidMetafile();
}

QByteArray ConvertEmf(const QByteArray& data) {
    generatorOptions options{};
    char nameSpace[] = "svg";
    options.nameSpace = nameSpace;
    options.verbose = false;
    options.emfplus = true;
    options.svgDelimiter = true;
    char* svg = nullptr;
    size_t svgLength = 0;
    // emf2svg reads the buffer only.
    const int converted = emf2svg(const_cast<char*>(data.constData()), size_t(data.size()), &svg,
                                  &svgLength, &options);
    const QByteArray result =
        converted && svg ? QByteArray(svg, qsizetype(svgLength)) : QByteArray();
    std::free(svg);
    if (result.isEmpty())
        throw InvalidMetafile();
    return result;
}

} // namespace

QImage RenderWmf(const QByteArray& file, qint64 maxPictureBytes) {
    QByteArray data = file;
    const WmfFrame frame = ReadWmfHeader(data);
    QSize size;
    QByteArray svg;
    {
        QMutexLocker locker(&ConverterLock());
        svg = ConvertWmf(data, frame, maxPictureBytes, &size);
    }
    return RenderSvg(svg, size);
}

QImage RenderEmf(const QByteArray& data, qint64 maxPictureBytes) {
    const QSizeF natural = ReadEmfSize(data);
    const QSize size = CheckedSize(natural.width(), natural.height(), maxPictureBytes);
    QByteArray svg;
    {
        QMutexLocker locker(&ConverterLock());
        svg = ConvertEmf(data);
    }
    return RenderSvg(svg, size);
}
