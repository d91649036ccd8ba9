// Windows metafiles: tiny WMF and EMF files are put together record by record in the tests.
#include "picture/metafile.h"
#include "picture/pictureLoader.h"
#include "support/errorOf.h"
#include "support/printers.h"
#include "util/errors.h"

#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <sstream>
#include <vector>

namespace {

const QString kInvalid = QStringLiteral("Metafile is not valid");

template <typename T> void Append(QByteArray& bytes, T value) {
    char raw[sizeof(T)];
    qToLittleEndian<T>(value, raw);
    bytes.append(raw, sizeof(T));
}

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kWhite = qRgb(255, 255, 255);

struct Spot {
    int x;
    int y;
    QRgb colour;
};

// Every spot of the picture has its colour; each one that has not is told.
::testing::AssertionResult HasColours(const QImage& image, std::initializer_list<Spot> spots) {
    std::ostringstream wrong;
    for (const Spot& spot : spots) {
        const QRgb actual = image.pixel(spot.x, spot.y) & 0xFFFFFF;
        const QRgb expected = spot.colour & 0xFFFFFF;
        if (actual != expected) {
            wrong << "pixel (" << spot.x << ", " << spot.y << ") is " << std::hex << actual
                  << ", expected " << expected << std::dec << "; ";
        }
    }
    if (wrong.str().empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong.str();
}

// A damaged file, and the error its reading must end with.
struct DamagedCase {
    const char* name;
    QByteArray data;
    QString expected;
};

// `read` refuses every file of the table with its error.
void ExpectRefused(const std::function<void(const QByteArray&)>& read,
                   const std::vector<DamagedCase>& cases) {
    for (const DamagedCase& c : cases)
        EXPECT_EQ(ErrorOf([&] { read(c.data); }), c.expected) << c.name;
}

// --- WMF ----------------------------------------------------------------------------------

class Wmf {
public:
    // Parameters are 16-bit words in file order.
    Wmf& record(quint16 function, const QList<int>& words) {
        Append<quint32>(m_records, quint32(3 + words.size()));
        Append<quint16>(m_records, function);
        for (int word : words)
            Append<quint16>(m_records, quint16(word));
        m_largest = qMax<quint32>(m_largest, quint32(3 + words.size()));
        return *this;
    }
    Wmf& windowOrigin(int x, int y) { return record(0x020B, {y, x}); }
    Wmf& windowExtent(int width, int height) { return record(0x020C, {height, width}); }
    Wmf& solidBrush(QRgb colour) {
        const quint32 ref = quint32(qRed(colour) | qGreen(colour) << 8 | qBlue(colour) << 16);
        record(0x02FC, {0, int(ref & 0xFFFF), int(ref >> 16), 0});
        return select(m_objects++);
    }
    Wmf& nullPen() {
        record(0x02FA, {5, 0, 0, 0, 0}); // PS_NULL
        return select(m_objects++);
    }
    Wmf& select(int object) { return record(0x012D, {object}); }
    Wmf& rectangle(int left, int top, int right, int bottom) {
        return record(0x041B, {bottom, right, top, left});
    }
    Wmf& text(int x, int y, const QByteArray& string) {
        return record(0x0521, QList<int>{int(string.size())} + Words(string) + QList<int>{y, x});
    }

    // The DIB scaled into the destination, left, top, width and height in logical units.
    Wmf& stretchDib(QRect destination, QSize source, const QByteArray& dib) {
        QList<int> words{0x0020,
                         0x00CC,
                         0, // SRCCOPY, DIB_RGB_COLORS
                         source.height(),
                         source.width(),
                         0,
                         0,
                         destination.height(),
                         destination.width(),
                         destination.top(),
                         destination.left()};
        return record(0x0F43, words + Words(dib));
    }

    // Bytes as little-endian words, the last one padded with a zero byte.
    static QList<int> Words(QByteArray bytes) {
        if (bytes.size() % 2)
            bytes.append('\0');
        QList<int> words;
        for (qsizetype i = 0; i < bytes.size(); i += 2)
            words.append(uchar(bytes[i]) | uchar(bytes[i + 1]) << 8);
        return words;
    }

    QByteArray plain() const {
        QByteArray bytes;
        Append<quint16>(bytes, 1);     // in memory
        Append<quint16>(bytes, 9);     // header words
        Append<quint16>(bytes, 0x300); // version
        const QByteArray body = m_records + eof();
        Append<quint32>(bytes, quint32(9 + body.size() / 2));
        Append<quint16>(bytes, quint16(m_objects));
        Append<quint32>(bytes, m_largest);
        Append<quint16>(bytes, 0);
        return bytes + body;
    }

    QByteArray placeable(int left, int top, int right, int bottom, int unitsPerInch) const {
        QByteArray header;
        Append<quint32>(header, 0x9AC6CDD7);
        Append<quint16>(header, 0);
        Append<qint16>(header, qint16(left));
        Append<qint16>(header, qint16(top));
        Append<qint16>(header, qint16(right));
        Append<qint16>(header, qint16(bottom));
        Append<quint16>(header, quint16(unitsPerInch));
        Append<quint32>(header, 0);
        quint16 checksum = 0;
        for (int i = 0; i < 20; i += 2)
            checksum ^= qFromLittleEndian<quint16>(header.constData() + i);
        Append<quint16>(header, checksum);
        return header + plain();
    }

private:
    static QByteArray eof() {
        QByteArray bytes;
        Append<quint32>(bytes, 3);
        Append<quint16>(bytes, 0);
        return bytes;
    }

    QByteArray m_records;
    quint32 m_largest{3};
    int m_objects{0};
};

// The left half of the area red, its bottom right quarter blue, without outlines; in either
// kind of metafile.
template <class Metafile> void DrawTwoColours(Metafile& file, QRect area) {
    const QPoint centre(area.left() + area.width() / 2, area.top() + area.height() / 2);
    file.nullPen()
        .solidBrush(kRed)
        .rectangle(area.left(), area.top(), centre.x(), area.top() + area.height())
        .solidBrush(kBlue)
        .rectangle(centre.x(), centre.y(), area.left() + area.width(), area.top() + area.height());
}

// A frame of 1440 x 720 twips is one inch by half an inch: 96 x 48 pixels.
Wmf TwoColourDrawing(int originX = 0, int originY = 0) {
    Wmf wmf;
    wmf.windowOrigin(originX, originY).windowExtent(1440, 720);
    DrawTwoColours(wmf, QRect(originX, originY, 1440, 720));
    return wmf;
}

TEST(WmfTest, PlaceableFileHasItsFramesSizeAndColours) {
    for (const QPoint origin : {QPoint(0, 0), QPoint(100, 50)}) {
        const QImage image = RenderWmf(
            TwoColourDrawing(origin.x(), origin.y())
                .placeable(origin.x(), origin.y(), origin.x() + 1440, origin.y() + 720, 1440));
        ASSERT_EQ(image.size(), QSize(96, 48));
        EXPECT_TRUE(HasColours(
            image,
            {{10, 10, kRed}, {40, 40, kRed}, {70, 10, kWhite}, {70, 40, kBlue}, {90, 44, kBlue}}));
    }
}

TEST(WmfTest, FrameResolutionSetsThePixelSize) {
    // The same drawing at 720 units per inch is twice as large on screen.
    const QImage image = RenderWmf(TwoColourDrawing().placeable(0, 0, 1440, 720, 720));
    ASSERT_EQ(image.size(), QSize(192, 96));
    EXPECT_TRUE(HasColours(image, {{20, 20, kRed}, {150, 80, kBlue}, {150, 20, kWhite}}));
}

TEST(WmfTest, PlainFileTakesTheBoundsOfItsDrawing) {
    Wmf wmf;
    wmf.nullPen()
        .solidBrush(qRgb(0, 128, 0))
        .rectangle(0, 0, 60, 40)
        .solidBrush(qRgb(255, 255, 0))
        .rectangle(30, 20, 60, 40);
    const QImage image = RenderWmf(wmf.plain());
    EXPECT_NEAR(image.width(), 60, 1);
    EXPECT_NEAR(image.height(), 40, 1);
    EXPECT_TRUE(HasColours(image, {{10, 10, qRgb(0, 128, 0)}, {45, 30, qRgb(255, 255, 0)}}));
}

TEST(WmfTest, TextIsDrawnWithoutBeingReadAsMarkupOrFormat) {
    // Text that a converter might take for printf directives or SVG markup.
    Wmf wmf = TwoColourDrawing();
    wmf.text(100, 100, QByteArray("%s%s%n%n <svg> & \"\xE9\x01"));
    QImage image;
    ASSERT_NO_THROW(image = RenderWmf(wmf.placeable(0, 0, 1440, 720, 1440)));
    EXPECT_EQ(image.size(), QSize(96, 48));
    EXPECT_TRUE(HasColours(image, {{70, 40, kBlue}}));
}

TEST(WmfTest, DamagedFilesAreRefused) {
    const QByteArray good = TwoColourDrawing().placeable(0, 0, 1440, 720, 1440);
    const qsizetype plainHeader = 22;
    const auto patched = [&good](qsizetype at, std::initializer_list<uchar> bytes) {
        QByteArray copy = good;
        for (uchar b : bytes)
            copy[at++] = char(b);
        return copy;
    };
    const std::vector<DamagedCase> cases = {
        {"empty", QByteArray(), kInvalid},
        {"text", QByteArray("this is not a metafile at all, just words"), kInvalid},
        {"placeableHeaderOnly", good.left(22), kInvalid},
        {"cutInARecord", good.left(good.size() - 10), kInvalid},
        {"noUnitsPerInch", patched(14, {0, 0}), kInvalid},
        {"wrongHeaderSize", patched(plainHeader + 2, {7, 0}), kInvalid},
        {"wrongType", patched(plainHeader, {9, 0}), kInvalid},
        {"recordLongerThanFile", patched(plainHeader + 18, {0xFF, 0xFF, 0, 0}), kInvalid},
        {"emptyFrame", patched(10, {0, 0, 0, 0}), kInvalid},
        // 32767 units at one to the inch: three million pixels a side.
        {"hugeFrame", patched(10, {0xFF, 0x7F, 0xFF, 0x7F, 1, 0}),
         QStringLiteral("Picture is too large to show (3145632 x 3145632 pixels)")},
    };
    ExpectRefused([](const QByteArray& data) { RenderWmf(data); }, cases);
}

TEST(WmfTest, OverstatedLargestRecordIsHarmless) {
    // The player sizes its record buffer by the header's word; four billion words would be
    // 8 GB. The drawing itself is fine and is shown.
    QByteArray data = TwoColourDrawing().placeable(0, 0, 1440, 720, 1440);
    qToLittleEndian<quint32>(0xFFFFFFFF, data.data() + 22 + 12);
    const QImage image = RenderWmf(data);
    ASSERT_EQ(image.size(), QSize(96, 48));
    EXPECT_TRUE(HasColours(image, {{70, 40, kBlue}}));
}

// A DIB with a 40-byte header; `bits` follow the colour table, rows bottom-up.
QByteArray Dib(int width, int height, int bitsPerPixel, quint32 compression, quint32 colours,
               const QByteArray& bits) {
    QByteArray dib;
    Append<quint32>(dib, 40);
    Append<qint32>(dib, width);
    Append<qint32>(dib, height);
    Append<quint16>(dib, 1);
    Append<quint16>(dib, quint16(bitsPerPixel));
    Append<quint32>(dib, compression);
    Append<quint32>(dib, quint32(bits.size()));
    Append<qint32>(dib, 2835);
    Append<qint32>(dib, 2835);
    Append<quint32>(dib, colours);
    Append<quint32>(dib, 0);
    return dib + bits;
}

QByteArray WithBitmap(const QByteArray& dib, QSize source = QSize(2, 2)) {
    Wmf wmf;
    wmf.windowOrigin(0, 0).windowExtent(1440, 720).stretchDib(QRect(0, 0, 1440, 720), source, dib);
    return wmf.placeable(0, 0, 1440, 720, 1440);
}

TEST(WmfTest, EmbeddedBitmapIsDrawnIntoItsPlace) {
    // Two rows of two 24-bit pixels, each row padded to four bytes; the bottom row comes first.
    const QByteArray bits = QByteArray::fromHex("ff0000"
                                                "00ff00"
                                                "0000" // blue, green
                                                "0000ff"
                                                "ffffff"
                                                "0000"); // red, white
    const QImage image = RenderWmf(WithBitmap(Dib(2, 2, 24, 0, 0, bits)));
    ASSERT_EQ(image.size(), QSize(96, 48));
    EXPECT_TRUE(
        HasColours(image, {{10, 8, kRed}, {80, 8, kWhite}, {10, 40, kBlue}, {80, 40, kGreen}}));
}

TEST(WmfTest, BitmapHeadersAreCheckedBeforeAnythingIsAllocated) {
    const QByteArray pixels(16, '\x55');
    QByteArray shortHeader = Dib(2, 2, 24, 0, 0, pixels);
    qToLittleEndian<quint32>(20, shortHeader.data()); // the reader would skip 4 billion bytes
    const std::vector<DamagedCase> cases = {
        // Nearly three billion colour table entries that are not there: 8 GB at once.
        {"hugeColourTable", Dib(2, 2, 24, 0, 0xA4A4A4A4, pixels), kInvalid},
        {"colourTableCut", Dib(2, 2, 8, 0, 256, pixels), kInvalid},
        {"fullTableMissing", Dib(2, 2, 4, 0, 0, pixels), kInvalid},
        {"moreColoursThanTheDepthHas", Dib(2, 2, 1, 0, 0xA003E807, pixels), kInvalid},
        {"headerBelowItsMinimum", shortHeader, kInvalid},
        {"oddBitsPerPixel", Dib(2, 2, 7680, 0, 0, pixels), kInvalid},
        {"unknownCompression", Dib(2, 2, 24, 9, 0, pixels), kInvalid},
        // A top-down height read as unsigned: 65535 rows of 65533 pixels, 12 GB.
        {"negativeSides", Dib(-3, -16252929, 24, 0, 0, pixels),
         QStringLiteral("Picture is too large to show (65533 x 65535 pixels)")},
        // Run-length data can claim any size from a few bytes: 3.6 GB of pixels.
        {"hugeCompressed",
         Dib(60000, 60000, 8, 1, 1,
             QByteArray::fromHex("00000000"
                                 "0001")),
         QStringLiteral("Picture is too large to show (60000 x 60000 pixels)")},
    };
    ExpectRefused([](const QByteArray& data) { RenderWmf(WithBitmap(data)); }, cases);
}

// --- EMF ----------------------------------------------------------------------------------

class Emf {
public:
    Emf& record(quint32 type, std::initializer_list<qint32> values) {
        Append<quint32>(m_records, type);
        Append<quint32>(m_records, quint32(8 + 4 * values.size()));
        for (qint32 value : values)
            Append<qint32>(m_records, value);
        ++m_count;
        return *this;
    }
    Emf& solidBrush(QRgb colour) {
        const qint32 ref = qint32(qRed(colour) | qGreen(colour) << 8 | qBlue(colour) << 16);
        record(39, {m_objects, 0, ref, 0}); // EMR_CREATEBRUSHINDIRECT
        return record(37, {m_objects++});   // EMR_SELECTOBJECT
    }
    Emf& nullPen() { return record(37, {qint32(0x80000008)}); }
    Emf& rectangle(int left, int top, int right, int bottom) {
        return record(43, {left, top, right, bottom});
    }

    // bounds in device pixels and frame in hundredths of a millimetre, both edges included.
    QByteArray file(QRect bounds, QRect frame) const {
        QByteArray records = m_records;
        Append<quint32>(records, 14); // EMR_EOF
        Append<quint32>(records, 20);
        Append<quint32>(records, 0);
        Append<quint32>(records, 16);
        Append<quint32>(records, 20);

        QByteArray header;
        Append<quint32>(header, 1);
        Append<quint32>(header, 108);
        for (const QRect& r : {bounds, frame}) {
            Append<qint32>(header, r.left());
            Append<qint32>(header, r.top());
            Append<qint32>(header, r.right());
            Append<qint32>(header, r.bottom());
        }
        Append<quint32>(header, 0x464D4520);
        Append<quint32>(header, 0x10000);
        Append<quint32>(header, quint32(108 + records.size()));
        Append<quint32>(header, quint32(m_count + 2));
        Append<quint16>(header, quint16(m_objects + 1));
        Append<quint16>(header, 0);
        Append<quint32>(header, 0); // no description
        Append<quint32>(header, 0);
        Append<quint32>(header, 0); // no palette
        Append<qint32>(header, 1920);
        Append<qint32>(header, 1080);
        Append<qint32>(header, 508);
        Append<qint32>(header, 286);
        Append<quint32>(header, 0); // no pixel format
        Append<quint32>(header, 0);
        Append<quint32>(header, 0);
        Append<qint32>(header, 508000);
        Append<qint32>(header, 286000);
        return header + records;
    }

private:
    QByteArray m_records;
    int m_count{0};
    qint32 m_objects{1};
};

// 200 x 100 pixels, 5292 x 2646 hundredths of a millimetre at 96 per inch.
QByteArray TwoColourEmf(QRect frame = QRect(QPoint(0, 0), QPoint(5291, 2645))) {
    Emf emf;
    DrawTwoColours(emf, QRect(0, 0, 200, 100));
    return emf.file(QRect(0, 0, 200, 100), frame);
}

TEST(EmfTest, FrameGivesTheSizeAndTheDrawingItsColours) {
    const QImage image = RenderEmf(TwoColourEmf());
    ASSERT_EQ(image.size(), QSize(200, 100));
    EXPECT_TRUE(
        HasColours(image, {{20, 20, kRed}, {80, 90, kRed}, {150, 20, kWhite}, {150, 80, kBlue}}));
}

TEST(EmfTest, EmptyFrameFallsBackToTheDeviceBounds) {
    const QImage image = RenderEmf(TwoColourEmf(QRect()));
    ASSERT_EQ(image.size(), QSize(200, 100));
    EXPECT_TRUE(HasColours(image, {{150, 80, kBlue}}));
}

// The EMF converter looks fonts up with fontconfig and then calls FcFini, tearing fontconfig
// down for the whole process while Qt keeps using it: Qt's next lookup aborts or reads freed
// memory. A library's call goes to whatever FcFini the process finds first, as dlsym finds it.
TEST(EmfTest, ALibraryThatEndsFontconfigLeavesItToTheRestOfTheProgram) {
    ASSERT_TRUE(FcInit());
    // A mark on the configuration in use: a configuration made anew would not carry it, even
    // at the same address.
    ASSERT_TRUE(FcConfigSetRescanInterval(nullptr, 4321));
    const QStringList families = QFontDatabase::families();
    using Fini = void (*)();
    const auto fini = reinterpret_cast<Fini>(dlsym(RTLD_DEFAULT, "FcFini"));
    ASSERT_NE(fini, nullptr);
    fini();
    EXPECT_EQ(FcConfigGetRescanInterval(nullptr), 4321);
    EXPECT_EQ(QFontDatabase::families(), families);
    // Qt looks up fonts it has not used yet.
    QImage image(200, 50, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (const char* family : {"serif", "monospace", "MS Sans Serif"}) {
        painter.setFont(QFont(QString::fromLatin1(family), 17));
        painter.drawText(5, 30, QStringLiteral("Проба"));
    }
    painter.end();
    EXPECT_EQ(RenderEmf(TwoColourEmf()).size(), QSize(200, 100));
}

TEST(EmfTest, DamagedFilesAreRefused) {
    const QByteArray good = TwoColourEmf();
    const auto patched = [&good](qsizetype at, quint32 value, qsizetype at2 = 0,
                                 quint32 value2 = 0) {
        QByteArray copy = good;
        qToLittleEndian<quint32>(value, copy.data() + at);
        if (at2)
            qToLittleEndian<quint32>(value2, copy.data() + at2);
        return copy;
    };
    const qsizetype firstRecord = 108;
    // The end-of-file record's type changed to a harmless one.
    QByteArray withoutEof = good;
    qToLittleEndian<quint32>(70, withoutEof.data() + good.size() - 20); // EMR_GDICOMMENT
    QByteArray noSize = good;
    for (qsizetype at = 8; at < 40; at += 4) // bounds and frame
        qToLittleEndian<quint32>(0, noSize.data() + at);
    const std::vector<DamagedCase> cases = {
        {"empty", QByteArray(), kInvalid},
        {"text", QByteArray(200, 'x'), kInvalid},
        {"headerCut", good.left(60), kInvalid},
        {"wrongSignature", patched(40, 0x12345678), kInvalid},
        {"notAHeaderRecord", patched(0, 2), kInvalid},
        {"headerLongerThanFile", patched(4, 100000), kInvalid},
        {"recordLongerThanFile", patched(firstRecord + 4, 0x7FFFFFF0), kInvalid},
        {"recordOfSizeZero", patched(firstRecord + 4, 0), kInvalid},
        {"noSizeAtAll", noSize, kInvalid},
        {"longerThanTheFile", patched(48, quint32(good.size() + 4)), kInvalid},
        {"shorterThanItsHeader", patched(48, 100), kInvalid},
        // A description of 65535 characters far beyond the file.
        {"descriptionOutside", patched(60, 0xFFFF, 64, 0x70797452), kInvalid},
        {"descriptionOverlappingTheFields", patched(60, 4, 64, 40), kInvalid},
        {"pixelFormatOutside", patched(88, 40, 92, 100), kInvalid},
        {"recordSizeNotInWords", patched(firstRecord + 4, 14), kInvalid},
        {"noEndOfFileRecord", withoutEof, kInvalid},
        {"hugeFrame", patched(32, 0x7FFFFFFF),
         QStringLiteral("Picture is too large to show (81164736 x 100 pixels)")},
    };
    ExpectRefused([](const QByteArray& data) { RenderEmf(data); }, cases);
}

// --- Through the loader -------------------------------------------------------------------

TEST(MetafileLoadTest, ExtensionsChooseTheRenderer) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        QByteArray content;
        QSize size;
    } cases[] = {
        {"a.wmf", TwoColourDrawing().placeable(0, 0, 1440, 720, 1440), {96, 48}},
        {"b.WMF", TwoColourDrawing().placeable(0, 0, 1440, 720, 1440), {96, 48}},
        {"c.emf", TwoColourEmf(), {200, 100}},
        {"d.Emf", TwoColourEmf(), {200, 100}},
    };
    for (const auto& c : cases) {
        QFile file(dir.filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();
        EXPECT_EQ(LoadPicture(file.fileName()).size(), c.size) << c.name;
    }
    // An EMF named .wmf is not a WMF.
    QFile swapped(dir.filePath(QStringLiteral("emf.wmf")));
    ASSERT_TRUE(swapped.open(QIODevice::WriteOnly));
    swapped.write(TwoColourEmf());
    swapped.close();
    EXPECT_EQ(ErrorOf([&] { LoadPicture(swapped.fileName()); }), kInvalid);
}

} // namespace
