// PNG, TIFF and WebP: small files written by ImageMagick at test time, decoded through the
// loader to the pixels they were made from.
#include "picture/colourConversion.h"
#include "picture/pictureErrors.h"
#include "picture/pictureLoader.h"
#include "support/errorOf.h"
#include "support/printers.h"
#include "support/processStatus.h"
#include "support/testFiles.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTransform>
#include <QtEndian>

#include <gtest/gtest.h>

#include <lcms2.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// A file that cannot be opened gives an empty array, just as an empty file does.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because gtest's ASSERT_ macros need a void function. A failed assertion leaves only
// this function: the test is marked as failed, but its body carries on with whatever file is or
// isn't there.
void Convert(const QStringList& arguments) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("convert"));
    ASSERT_FALSE(program.isEmpty()) << "ImageMagick's convert is not installed";
    QProcess process;
    process.start(program, arguments);
    // The limit is in milliseconds, so one minute. This is also false when the program could not
    // be started, so the exit code below belongs to a process that really ran.
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << arguments.join(' ').toStdString() << ": "
                                     << process.readAllStandardError().toStdString();
}

// Gradients, a checker and a ring, 61 x 37: odd sizes, so that no row length is a multiple of
// anything a format rounds to, and no two turns of it look alike.
QImage Source() {
    QImage image(61, 37, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        // Red ends at 60 * 4 = 240 and green at 36 * 6 = 216, so neither overflows its byte. Blue
        // does wrap: at (60, 36) the product 2160 leaves 2160 % 256 = 112.
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 6, (x * y) % 256));
    }
    QPainter painter(&image);
    // The white corner and the off-centre ring break the picture's symmetry, so a wrong turn or
    // mirroring cannot pass for the right one.
    painter.fillRect(0, 0, 8, 5, Qt::white);
    painter.setPen(QPen(Qt::darkMagenta, 2));
    painter.drawEllipse(QPoint(40, 20), 10, 8);
    return image;
}

::testing::AssertionResult Near(const QImage& actual, const QImage& expected, int tolerance) {
    // Sizes must agree first, because the loops below read both images at the same coordinates.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure()
               << "size " << actual.width() << "x" << actual.height() << ", expected "
               << expected.width() << "x" << expected.height();
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const QRgb e = expected.pixel(x, y);
            // The tolerance covers the colour channels only; alpha has to match exactly. An RGB32
            // image reports alpha 255, so an opaque picture compares equal whichever format holds
            // it.
            if (qAbs(qRed(a) - qRed(e)) > tolerance || qAbs(qGreen(a) - qGreen(e)) > tolerance ||
                qAbs(qBlue(a) - qBlue(e)) > tolerance || qAlpha(a) != qAlpha(e))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                                     << std::hex << a << ", expected " << e;
        }
    }
    return ::testing::AssertionSuccess();
}

// Gives the upright picture for a file whose stored pixels are `image` and whose TIFF orientation
// tag is `orientation`. 1, like any value outside 2 to 8, leaves it as it is. 5 to 8 swap the
// sides, so 61 x 37 becomes 37 x 61.
QImage Turned(const QImage& image, int orientation) {
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    case 5:
        // Swaps x and y, a mirroring about the main diagonal: the pixel at (3, 5) moves to (5, 3).
        return image.transformed(QTransform(0, 1, 1, 0, 0, 0));
    case 6:
        // Clockwise on screen, because y grows downwards in Qt.
        return image.transformed(QTransform().rotate(90));
    case 7:
        // Mirrors about the other diagonal. The matrix alone gives negative coordinates, but
        // transformed() shifts the result back to start at zero, so in a 61 x 37 picture (x, y)
        // lands on (36 - y, 60 - x) and (3, 5) on (31, 57).
        return image.transformed(QTransform(0, -1, -1, 0, 0, 0));
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

// Builds the ICC profile in memory with Little CMS, so the tests need no profile file of their
// own. Its primaries and its gamma of 563 / 256, about 2.2, differ from sRGB's, so a loader that
// ignored the profile would give visibly other pixels.
QByteArray AdobeRgbProfile() {
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 563.0 / 256);
    // All three channels share one curve, so it is freed once, not three times. The profile keeps
    // its own copies, which is why the curve can go before the profile is saved.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    cmsUInt32Number size = 0;
    // With no buffer this call only reports the size needed; the second one fills an array of that
    // size.
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(qsizetype(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// The CRC-32 that PNG chunks end with.
quint32 Crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        // Without the cast, a byte of 0x80 or more would be sign-extended where char is signed,
        // and would disturb the upper 24 bits of the sum.
        crc ^= uchar(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

// Each test gets a fresh fixture and so its own temporary directory, which is deleted with
// everything in it when the test ends. File names therefore need to be unique only within one
// test.
class OtherFormatsTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // The source picture (or `picture`) written by ImageMagick with these options.
    QString make(const QString& name, const QStringList& options, const QImage& picture = {}) {
        // The input has a name of its own, so that making "a.png" does not write over the picture
        // it is made from.
        const QString source = path(name + QStringLiteral(".source.png"));
        // A null `picture`, the default, stands for Source().
        EXPECT_TRUE((picture.isNull() ? Source() : picture).save(source, "PNG"));
        const QString file = path(name);
        // ImageMagick applies options in order, so these act on the picture already read and on
        // how it is written. The extension of `name` chooses the output format.
        Convert(QStringList{source} + options + QStringList{file});
        return file;
    }

    QTemporaryDir m_dir;
};

// --- Pixels of each kind --------------------------------------------------------------------

struct KindCase {
    const char* name;
    const char* fileName;
    QStringList convert;
    // A lossy file is compared with ImageMagick's own decode of it, within this; a lossless one
    // with the picture it was made from, exactly.
    int lossyTolerance;
};

// gtest finds this by argument lookup and shows the case's name in messages instead of the
// struct's raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

class KindTest : public OtherFormatsTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(KindTest, DecodesToThePixelsItWasMadeFrom) {
    const KindCase& c = GetParam();
    const QString file = make(QString::fromLatin1(c.fileName), c.convert);
    QImage expected = Source();
    // Besides the lossy formats this covers the palette case: cutting the picture to 200 colours
    // changes its pixels before PNG stores them, so Source() is no longer the right answer.
    if (c.lossyTolerance > 0) {
        const QString reference = file + QStringLiteral(".reference.png");
        Convert({file, "-depth", "8", reference});
        // The reference may load as an indexed or other format; RGB32 brings it to the form the
        // loader is expected to return.
        expected = QImage(reference).convertToFormat(QImage::Format_RGB32);
    }
    QImage image;
    ASSERT_NO_THROW(image = LoadPicture(file));
    // Sixteen-bit and palette files must also arrive as plain opaque 32-bit pixels.
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_TRUE(Near(image, expected, qMax(c.lossyTolerance, 0)));
}

// Some extensions are in capitals so that recognising a file does not depend on case. The 16-bit
// cases can still be exact: an 8-bit 200 (0xC8) is stored as 0xC8C8 and comes back as 200. The
// names become part of the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, KindTest,
    ::testing::Values(
        KindCase{"png8", "a.png", {"-depth", "8"}, 0},
        KindCase{"png16", "b.PNG", {"-depth", "16"}, 0},
        KindCase{"pngPalette", "c.png", {"-colors", "200", "-define", "png:color-type=3"}, 1},
        KindCase{"pngInterlaced", "d.png", {"-interlace", "PNG"}, 0},
        KindCase{"tiffPlain", "e.tif", {"-compress", "None"}, 0},
        KindCase{"tiffLzw", "f.tiff", {"-compress", "LZW"}, 0},
        KindCase{"tiffDeflate16", "g.TIF", {"-compress", "Zip", "-depth", "16"}, 0},
        KindCase{"tiffJpeg", "h.tif", {"-compress", "JPEG", "-quality", "95"}, 2},
        KindCase{"webpLossless", "i.webp", {"-define", "webp:lossless=true"}, 0},
        KindCase{"webpLossy", "j.WEBP", {"-quality", "95"}, 2}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST_F(OtherFormatsTest, GreyPicturesComeOutGrey) {
    for (const char* name : {"grey.png", "grey.tif", "grey.webp"}) {
        const QString file = make(QString::fromLatin1(name), {"-colorspace", "Gray"});
        const QImage image = LoadPicture(file);
        ASSERT_EQ(image.size(), Source().size()) << name;
        // Samples 13 pixels of row 18. Only the equality of the channels is checked, not their
        // level, which depends on how ImageMagick weighs the colours.
        for (int x = 0; x < image.width(); x += 5) {
            const QRgb pixel = image.pixel(x, image.height() / 2);
            EXPECT_EQ(qRed(pixel), qGreen(pixel)) << name;
            EXPECT_EQ(qBlue(pixel), qGreen(pixel)) << name;
        }
    }
}

// --- Transparency -----------------------------------------------------------------------------

TEST_F(OtherFormatsTest, TransparentPicturesKeepTheirAlphaForThePaneColourBeneath) {
    // Row 0 is fully transparent, row 1 is half-transparent red and the rest is opaque. The clear
    // pixels are black because premultiplying by alpha 0 loses any other colour, which could then
    // not be compared.
    QImage picture(20, 10, QImage::Format_ARGB32);
    picture.fill(qRgba(200, 100, 50, 255));
    for (int x = 0; x < 20; ++x) {
        picture.setPixel(x, 0, qRgba(0, 0, 0, 0));
        picture.setPixel(x, 1, qRgba(255, 0, 0, 128));
    }
    for (const char* name : {"alpha.png", "alpha16.png", "alpha.tif", "alpha.webp"}) {
        // WebP has to be lossless here, or its compression would shift colours by more than the
        // tolerance of 1.
        const QStringList options = QString::fromLatin1(name) == QLatin1String("alpha16.png")
                                        ? QStringList{"-depth", "16"}
                                    : QString::fromLatin1(name).endsWith(QLatin1String("webp"))
                                        ? QStringList{"-define", "webp:lossless=true"}
                                        : QStringList{};
        const QImage image = LoadPicture(make(QString::fromLatin1(name), options, picture));
        EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied) << name;
        // Going to premultiplied and back can round a colour by a step, hence the tolerance; Near
        // still wants the alpha exact.
        EXPECT_TRUE(Near(image.convertToFormat(QImage::Format_ARGB32), picture, 1)) << name;
    }
    // An alpha channel that hides nothing: shown as any opaque picture.
    QImage opaque = picture;
    opaque.fill(qRgba(10, 20, 30, 255));
    // Colour type 6 is RGB with alpha. It is forced so that the file really carries the channel,
    // which ImageMagick could otherwise drop from an opaque picture.
    const QImage image =
        LoadPicture(make(QStringLiteral("opaque.png"), {"-define", "png:color-type=6"}, opaque));
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_EQ(image.pixel(3, 3), qRgb(10, 20, 30));
}

// --- Orientation --------------------------------------------------------------------------------

TEST_F(OtherFormatsTest, TiffIsTurnedAsItsOrientationTagSays) {
    // In the order of the tag's values, so orientation 1 is at index 0.
    const char* names[] = {"TopLeft", "TopRight", "BottomRight", "BottomLeft",
                           "LeftTop", "RightTop", "RightBottom", "LeftBottom"};
    for (int orientation = 1; orientation <= 8; ++orientation) {
        // -orient sets the tag and leaves the stored pixels alone, so the turning has to come from
        // the loader.
        const QString file = make(QStringLiteral("turned%1.tif").arg(orientation),
                                  {"-orient", QString::fromLatin1(names[orientation - 1])});
        EXPECT_TRUE(Near(LoadPicture(file), Turned(Source(), orientation), 0))
            << "orientation " << orientation;
    }
}

// --- Colour profiles ----------------------------------------------------------------------------

TEST_F(OtherFormatsTest, EmbeddedProfilesAreConverted) {
    const QString profile = path(QStringLiteral("adobe.icc"));
    EXPECT_TRUE(WriteWholeFile(profile, AdobeRgbProfile())) << profile.toStdString();
    const auto conversion = ColourConversion::ToSrgb(AdobeRgbProfile(), ColourInput::Rgb);
    ASSERT_TRUE(conversion);
    // The profile is attached without changing pixel values, so the expected result is the
    // source's own values put through the same conversion. Each row is converted in place, as both
    // input and output.
    QImage expected = Source();
    for (int y = 0; y < expected.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(expected.scanLine(y));
        conversion->convert(reinterpret_cast<const uchar*>(row), row, expected.width());
    }
    for (const char* name : {"tagged.png", "tagged.tif", "tagged.webp"}) {
        const QStringList lossless = QString::fromLatin1(name).endsWith(QLatin1String("webp"))
                                         ? QStringList{"-define", "webp:lossless=true"}
                                         : QStringList{};
        const QString file =
            make(QString::fromLatin1(name), QStringList{"-profile", profile} + lossless);
        EXPECT_TRUE(Near(LoadPicture(file), expected, 0)) << name;
    }
    // gAMA and cHRM with sRGB's values, as ImageMagick writes into every PNG, change nothing.
    const QString plain =
        make(QStringLiteral("plain.png"), {"-gamma", "1", "-set", "gamma", "0.45455"});
    EXPECT_TRUE(Near(LoadPicture(plain), Source(), 0));
}

// --- Damaged and hostile files ------------------------------------------------------------------

TEST_F(OtherFormatsTest, DamagedFilesAreReportedInTheirFormatsWords) {
    // An empty file and plain text hold no trace of a format, yet each must give the error of the
    // format in its name.
    const struct {
        const char* fileName;
        QStringList convert;
        QString text;
    } kinds[] = {
        {"x.png", {}, QStringLiteral("PNG image is not valid")},
        {"x.tif", {"-compress", "LZW"}, QStringLiteral("TIFF image is not valid")},
        {"x.webp", {}, QStringLiteral("WebP image is not valid")},
    };
    for (const auto& kind : kinds) {
        const QString name = QString::fromLatin1(kind.fileName);
        const QByteArray whole = ReadAll(make(name, kind.convert));
        const QString file = path(QStringLiteral("damaged-") + name);
        // In turn: an empty file, the first third, the first 20 bytes, 40 bytes overwritten in the
        // middle, and text. The overwriting works on a copy and keeps the length, so everything
        // after the damage stays at its offset.
        for (const QByteArray& bytes :
             {QByteArray(), whole.left(whole.size() / 3), whole.left(20),
              QByteArray(whole).replace(whole.size() / 2, 40, QByteArray(40, '\xFF')),
              QByteArray("not a picture at all")}) {
            EXPECT_TRUE(WriteWholeFile(file, bytes)) << file.toStdString();
            // Stays empty if the load succeeds, which is how the check below tells the two
            // outcomes apart. An exception of another type is not caught and fails the test.
            QString error;
            QImage image;
            try {
                image = LoadPicture(file);
            } catch (const PairviewError& e) {
                error = e.text();
            }
            // A damaged middle may still give a picture, with damage to see; anything else is
            // the format's error.
            if (error.isEmpty())
                EXPECT_EQ(image.size(), Source().size()) << kind.fileName << " " << bytes.size();
            else
                EXPECT_EQ(error, kind.text) << kind.fileName << " " << bytes.size();
        }
    }
}

TEST_F(OtherFormatsTest, DeclaredSizeBeyondTheFileIsRefusedBeforeReading) {
    const QString tooLarge = QStringLiteral("Picture is too large to show (%1 x %2 pixels)");
    // A PNG header of 12000 x 12000 (within the size bound) over the source's few kilobytes of
    // pixels.
    QByteArray png = ReadAll(make(QStringLiteral("s.png"), {"-depth", "8"}));
    // The PNG signature takes 8 bytes and the header chunk's length and type 8 more, so width is
    // at 16 and height at 20, both big-endian.
    qToBigEndian<quint32>(12000, png.data() + 16);
    qToBigEndian<quint32>(12000, png.data() + 20);
    // The check covers the chunk's type and its 13 data bytes, 17 from offset 12, and sits right
    // after them at 29. It must be computed after both sizes are written, or the header would be
    // rejected as corrupt before its size counted.
    qToBigEndian<quint32>(Crc32(png.mid(12, 17)), png.data() + 29); // the header's own check
    // An uncompressed TIFF's width and height tags set to 12000.
    const QString tiff = make(QStringLiteral("s.tif"), {"-compress", "None"});
    QByteArray tiffBytes = ReadAll(tiff);
    // A TIFF begins with "II" if its numbers are little-endian and "MM" if big-endian. Every read
    // and write below has to follow that order.
    const bool little = tiffBytes.startsWith("II");
    // Bytes 4 to 7 hold the offset of the first directory: a 16-bit count, then entries of 12
    // bytes each, with the tag at 0, the type at 2 and the value at 8.
    const quint32 ifd = little ? qFromLittleEndian<quint32>(tiffBytes.constData() + 4)
                               : qFromBigEndian<quint32>(tiffBytes.constData() + 4);
    const quint16 entries = little ? qFromLittleEndian<quint16>(tiffBytes.constData() + ifd)
                                   : qFromBigEndian<quint16>(tiffBytes.constData() + ifd);
    for (int i = 0; i < entries; ++i) {
        char* entry = tiffBytes.data() + ifd + 2 + 12 * i;
        const quint16 tag =
            little ? qFromLittleEndian<quint16>(entry) : qFromBigEndian<quint16>(entry);
        const quint16 type =
            little ? qFromLittleEndian<quint16>(entry + 2) : qFromBigEndian<quint16>(entry + 2);
        if (tag != 256 && tag != 257)
            continue;
        // Type 3 is a 16-bit value, kept in the first two bytes of the four-byte field. In a
        // big-endian file, a 32-bit write would leave zero in those two bytes.
        if (type == 3)
            little ? qToLittleEndian<quint16>(12000, entry + 8)
                   : qToBigEndian<quint16>(12000, entry + 8);
        else
            little ? qToLittleEndian<quint32>(12000, entry + 8)
                   : qToBigEndian<quint32>(12000, entry + 8);
    }
    // A lossy WebP's frame header says 16000 x 16000.
    QByteArray webp = ReadAll(make(QStringLiteral("s.webp"), {"-quality", "50"}));
    // The offsets below hold only if the frame chunk comes straight after the 12-byte RIFF header,
    // as in the simple lossy layout.
    ASSERT_EQ(webp.mid(12, 4), QByteArray("VP8 "));
    // The frame starts at 20, and a 3-byte tag and a 3-byte start code put width at 26 and height
    // at 28. Each has 14 bits with two scaling bits above; 16000 is below 16384, so those stay
    // zero.
    qToLittleEndian<quint16>(16000, webp.data() + 26);
    qToLittleEndian<quint16>(16000, webp.data() + 28);

    const struct {
        const char* name;
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"png.png", png, tooLarge.arg(12000).arg(12000)},
        {"tiff.tif", tiffBytes, tooLarge.arg(12000).arg(12000)},
        {"webp.webp", webp, tooLarge.arg(16000).arg(16000)},
    };
    for (const auto& c : cases) {
        const QString file = path(QString::fromLatin1(c.name));
        EXPECT_TRUE(WriteWholeFile(file, c.bytes)) << file.toStdString();
        EXPECT_EQ(ErrorOf([&] { LoadPicture(file); }), c.expected) << c.name;
    }
}

// Found by fuzzing: 232 bytes whose text chunk declares nearly two gigabytes made libpng
// reserve a gigabyte and spend seconds on it.
TEST_F(OtherFormatsTest, PngChunkLongerThanItsFileIsRefusedBeforeLibpngSeesIt) {
    QByteArray png = ReadAll(make(QStringLiteral("t.png"), {"-depth", "8"}));
    // A chunk's four-byte length stands before its type, so this is where the closing chunk
    // begins. If the type were not found, the result would be -5, which the assertion catches.
    const qsizetype end = png.indexOf("IEND") - 4;
    ASSERT_GT(end, 0);
    // The first four bytes are the declared length, 0x71742E67 or 1903439463, while only 8 bytes
    // of text follow the type. The size of 16 is given because the zero byte inside would
    // otherwise end the string.
    const QByteArray text = QByteArray("\x71\x74\x2E\x67tEXtdate\0now", 16);
    const QString file = path(QStringLiteral("long.png"));
    EXPECT_TRUE(WriteWholeFile(file, png.left(end) + text + png.mid(end))) << file.toStdString();
#if defined(__GLIBC__)
    // Hands freed heap memory back to the system. Otherwise the load could reuse pages still
    // resident from earlier work, and its use would not show as growth.
    malloc_trim(0);
#endif
    // On Linux, writing 5 here resets the peak resident size to the current one; without it, an
    // earlier test's peak would be counted. The flush matters because QFile buffers the write.
    // This must come before the measurement and the load.
    QFile clearPeak(QStringLiteral("/proc/self/clear_refs"));
    if (!clearPeak.open(QIODevice::WriteOnly) || clearPeak.write("5") != 1 || !clearPeak.flush())
        GTEST_SKIP() << "the peak resident size cannot be reset here";
    const qint64 before = ProcessStatusBytes("VmRSS");
    EXPECT_EQ(ErrorOf([&] { LoadPicture(file); }), QStringLiteral("PNG image is not valid"));
    // The peak is compared, not the size afterwards, because memory taken and released during the
    // load would no longer show.
    const qint64 growth = ProcessStatusBytes("VmHWM") - before;
    EXPECT_LT(growth, qint64(64) << 20) << "the load took " << (growth >> 20) << " MiB";
}

TEST_F(OtherFormatsTest, DecodeNoLongerWantedStopsWithoutAnError) {
    const QString file = make(QStringLiteral("stop.png"), {});
    // Set before the load starts, so the outcome does not depend on timing or a second thread. The
    // file is sound, so the exception can only come from the flag.
    const std::atomic<bool> stop{true};
    EXPECT_THROW(LoadPicture(file, ColourDepth::TrueColour, &stop), PictureLoadCancelled);
}

} // namespace
