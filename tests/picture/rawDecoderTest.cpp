// Camera raw files: no raw sample ships with Debian, so the tests write DNG files themselves
// (a TIFF with a colour-filter mosaic, with or without a JPEG preview); a development is compared
// with LibRaw's own dcraw_emu, a preview with the JPEG it holds.
#include "picture/rawDecoder.h"
#include "picture/jpegDecoder.h"
#include "picture/pictureErrors.h"
#include "picture/pictureLoader.h"
#include "support/errorOf.h"
#include "support/printers.h"
#include "support/testFiles.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTransform>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// --- A small little-endian TIFF writer --------------------------------------------------------

enum TiffType : quint16 { Byte = 1, Ascii = 2, Short = 3, Long = 4, Rational = 5, SRational = 10 };

// One directory entry before its place in the file is known. Directory decides from the size of
// `value` whether the bytes go into the entry or after the directory.
struct TiffEntry {
    quint16 tag;
    quint16 type;
    quint32 count;
    QByteArray value; // little-endian, `count` values of `type`
};

TiffEntry Shorts(quint16 tag, std::initializer_list<quint16> values) {
    QByteArray bytes;
    for (quint16 v : values) {
        char raw[2];
        qToLittleEndian(v, raw);
        bytes.append(raw, 2);
    }
    return {tag, Short, quint32(values.size()), bytes};
}

TiffEntry Longs(quint16 tag, std::initializer_list<quint32> values) {
    QByteArray bytes;
    for (quint32 v : values) {
        char raw[4];
        qToLittleEndian(v, raw);
        bytes.append(raw, 4);
    }
    return {tag, Long, quint32(values.size()), bytes};
}

TiffEntry Bytes(quint16 tag, std::initializer_list<quint8> values) {
    QByteArray bytes;
    for (quint8 v : values)
        bytes.append(char(v));
    return {tag, Byte, quint32(values.size()), bytes};
}

TiffEntry Text(quint16 tag, const char* text) {
    const QByteArray bytes = QByteArray(text) + '\0';
    return {tag, Ascii, quint32(bytes.size()), bytes};
}

TiffEntry Rationals(quint16 tag, TiffType type, std::initializer_list<double> values) {
    QByteArray bytes;
    for (double v : values) {
        // A value becomes a numerator over 10000: -1.5372 is stored as -15372 / 10000. The same
        // bytes serve both rational types as long as the unsigned one is given no negative value.
        char raw[8];
        qToLittleEndian(qint32(qRound(v * 10000)), raw);
        qToLittleEndian(quint32(10000), raw + 4);
        bytes.append(raw, 8);
    }
    return {tag, type, quint32(values.size()), bytes};
}

// An image directory written at `at`, its values beyond four bytes after it.
QByteArray Directory(std::vector<TiffEntry> entries, quint32 at) {
    // TIFF wants entries in ascending tag order; sorting the copy here lets callers join tag lists
    // in any order.
    std::sort(entries.begin(), entries.end(),
              [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
    QByteArray ifd;
    QByteArray extra;
    // The entry count takes 2 bytes, an entry 12 and the link to the next directory 4, so 14
    // entries put the outside values at `at` + 174.
    const quint32 extraAt = at + 2 + 12 * quint32(entries.size()) + 4;
    char raw[4];
    qToLittleEndian(quint16(entries.size()), raw);
    ifd.append(raw, 2);
    for (const TiffEntry& e : entries) {
        qToLittleEndian(e.tag, raw);
        ifd.append(raw, 2);
        qToLittleEndian(e.type, raw);
        ifd.append(raw, 2);
        qToLittleEndian(e.count, raw);
        ifd.append(raw, 4);
        if (e.value.size() <= 4) {
            ifd.append(e.value.leftJustified(4, '\0'));
        } else {
            qToLittleEndian(quint32(extraAt + extra.size()), raw);
            ifd.append(raw, 4);
            extra.append(e.value);
            // TIFF values start at even offsets. The padding is not part of the count, and it also
            // keeps the result's length even, so whatever follows a directory at an even `at` is
            // aligned too.
            if (extra.size() % 2)
                extra.append('\0');
        }
    }
    ifd.append(4, '\0'); // no next directory
    return ifd + extra;
}

// The tags every DNG reader wants in its first directory: a camera whose colours are linear
// sRGB's, lit by D65, white balanced as shot.
std::vector<TiffEntry> DngMainTags(int orientation) {
    return {Bytes(50706, {1, 4, 0, 0}),
            Text(271, "Pairview"),
            Text(272, "Test Camera"),
            Text(50708, "Pairview Test Camera"),
            Shorts(274, {quint16(orientation)}),
            Rationals(50721, SRational,
                      {3.2406, -1.5372, -0.4986, -0.9689, 1.8758, 0.0415, 0.0557, -0.2040, 1.0570}),
            Shorts(50778, {21}),
            Rationals(50728, Rational, {1, 1, 1})};
}

// A colour-filter mosaic (red, green / green, blue) of `picture`, 12 bits in 16.
QByteArray Mosaic(const QImage& picture) {
    QByteArray samples;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            // Even rows alternate red and green, odd rows green and blue, starting at the left
            // edge; this must agree with the pattern 0, 1, 1, 2 in RawTags.
            const int value = y % 2 == 0 ? (x % 2 == 0 ? qRed(p) : qGreen(p))
                                         : (x % 2 == 0 ? qGreen(p) : qBlue(p));
            char raw[2];
            // Eight bits become twelve: 255 gives 4080, just under the white level of 4095 that
            // RawTags states, so no sample is clipped.
            qToLittleEndian(quint16(value * 16), raw);
            samples.append(raw, 2);
        }
    }
    return samples;
}

// Describes one uncompressed strip holding all rows, two bytes a sample: 96 x 64 pixels take 12288
// bytes. `stripAt` counts from the start of the file and must be where the caller puts the output
// of Mosaic.
std::vector<TiffEntry> RawTags(const QImage& picture, quint32 stripAt) {
    return {Longs(254, {0}),
            Longs(256, {quint32(picture.width())}),
            Longs(257, {quint32(picture.height())}),
            Shorts(258, {16}),
            Shorts(259, {1}),
            Shorts(262, {32803}),
            Longs(273, {stripAt}),
            Shorts(277, {1}),
            Longs(278, {quint32(picture.height())}),
            Longs(279, {quint32(picture.width() * picture.height() * 2)}),
            Shorts(284, {1}),
            Shorts(33421, {2, 2}),
            Bytes(33422, {0, 1, 1, 2}),
            Longs(50717, {4095})};
}

QByteArray TiffHeader(quint32 firstDirectory) {
    QByteArray header("II\x2A\0", 4);
    char raw[4];
    qToLittleEndian(firstDirectory, raw);
    return header.append(raw, 4);
}

// A DNG holding only the raw mosaic of `scene`.
QByteArray DngWithoutPreview(const QImage& scene, int orientation) {
    const QByteArray samples = Mosaic(scene);
    // The header comes first but points to the directory at the end, so the offset is worked out
    // before the parts are joined: 8 + 12288 = 12296 for the default scene.
    const quint32 ifdAt = 8 + quint32(samples.size());
    std::vector<TiffEntry> tags = RawTags(scene, 8);
    const std::vector<TiffEntry> main = DngMainTags(orientation);
    tags.insert(tags.end(), main.begin(), main.end());
    return TiffHeader(ifdAt) + samples + Directory(tags, ifdAt);
}

// A DNG whose first directory is a JPEG preview, the raw mosaic of `scene` in its sub-directory.
QByteArray DngWithPreview(const QImage& scene, const QByteArray& previewJpeg,
                          const QSize& previewSize, int orientation) {
    const QByteArray samples = Mosaic(scene);
    QByteArray jpeg = previewJpeg;
    if (jpeg.size() % 2)
        jpeg.append('\0');
    const quint32 jpegAt = 8 + quint32(samples.size());
    const quint32 rawIfdAt = jpegAt + quint32(jpeg.size());
    // The raw directory is built first since its length fixes where the main one starts, and the
    // main one points back to it with tag 330.
    const QByteArray rawIfd = Directory(RawTags(scene, 8), rawIfdAt);
    const quint32 mainAt = rawIfdAt + quint32(rawIfd.size());
    std::vector<TiffEntry> main = DngMainTags(orientation);
    // Tag 254 is 1 here and 0 in RawTags: the first marks a reduced picture, the second the full
    // one. Orientation is stated only in the main directory, beside the preview.
    const std::vector<TiffEntry> preview{Longs(254, {1}),
                                         Longs(256, {quint32(previewSize.width())}),
                                         Longs(257, {quint32(previewSize.height())}),
                                         Shorts(258, {8, 8, 8}),
                                         Shorts(259, {7}),
                                         Shorts(262, {6}),
                                         Longs(273, {jpegAt}),
                                         Shorts(277, {3}),
                                         Longs(278, {quint32(previewSize.height())}),
                                         Longs(279, {quint32(previewJpeg.size())}),
                                         Longs(330, {rawIfdAt})};
    main.insert(main.end(), preview.begin(), preview.end());
    return TiffHeader(mainAt) + samples + jpeg + rawIfd + Directory(main, mainAt);
}

// --- The scenes --------------------------------------------------------------------------------

// Grey to the left, dark to the right, a red block at the top left: each turn puts the block
// in another corner.
QImage Scene(int width = 96, int height = 64) {
    QImage scene(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            scene.setPixel(x, y, x < width / 2 ? qRgb(160, 160, 160) : qRgb(40, 40, 40));
    }
    for (int y = 0; y < height / 4; ++y) {
        for (int x = 0; x < width / 4; ++x)
            scene.setPixel(x, y, qRgb(220, 20, 20));
    }
    return scene;
}

QByteArray Jpeg(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; a failed
    // save is recorded and whatever was written is returned.
    EXPECT_TRUE(picture.save(&buffer, "JPEG", 90));
    return bytes;
}

QImage Turned(const QImage& image, int orientation) {
    // The values are those of the EXIF orientation tag: 3 is a half turn, 6 a quarter turn
    // clockwise, 8 one anticlockwise. The mirrored orientations are not handled and give the image
    // back as it is.
    switch (orientation) {
    case 3:
        return image.transformed(QTransform().rotate(180));
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

// Where the red block is: 0 top left, 1 top right, 2 bottom right, 3 bottom left.
int RedCorner(const QImage& picture) {
    const int w = picture.width();
    const int h = picture.height();
    // The probes sit a sixteenth of the side in from the edges, (6, 4) in a 96 x 64 picture, away
    // from the borders of the block, where colours may blur.
    const QPoint corners[] = {{w / 16, h / 16},
                              {w - 1 - w / 16, h / 16},
                              {w - 1 - w / 16, h - 1 - h / 16},
                              {w / 16, h - 1 - h / 16}};
    for (int i = 0; i < 4; ++i) {
        const QRgb p = picture.pixel(corners[i]);
        // Red must exceed twice the others by more than 30: the block's 220 passes against 2 * 20
        // + 30 = 70, grey fails with 160 against 350 and dark with 40 against 110.
        if (qRed(p) > 2 * qGreen(p) + 30 && qRed(p) > 2 * qBlue(p) + 30)
            return i;
    }
    return -1;
}

// Gives each test its own temporary directory, removed with its contents when the test ends,
// including the TIFF files that dcraw_emu leaves there.
class RawTest : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes) {
        const QString file = m_dir.filePath(name);
        EXPECT_TRUE(WriteWholeFile(file, bytes)) << file.toStdString();
        return file;
    }

    // LibRaw's own development of a file with the program's settings (camera white balance,
    // sRGB, 8 bits), as a TIFF that Qt reads.
    QImage dcrawEmu(const QString& file) {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dcraw_emu"));
        EXPECT_FALSE(program.isEmpty()) << "dcraw_emu is not installed (libraw-bin)";
        QProcess process;
        process.start(program, {"-w", "-o", "1", "-T", file});
        EXPECT_TRUE(process.waitForFinished(120000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        // dcraw_emu writes beside its input and adds the extension to the full name, as in
        // plain1.dng.tiff. RGB32 is also the format the test expects of LoadPicture.
        return QImage(file + QStringLiteral(".tiff")).convertToFormat(QImage::Format_RGB32);
    }

    QTemporaryDir m_dir;
};

// --- Development and preview --------------------------------------------------------------------

TEST_F(RawTest, FileWithoutPreviewIsDevelopedAsLibRawDevelopsIt) {
    for (const int orientation : {1, 6, 3, 8}) {
        const QString file = write(QStringLiteral("plain%1.dng").arg(orientation),
                                   DngWithoutPreview(Scene(), orientation));
        QImage developed;
        ASSERT_NO_THROW(developed = LoadPicture(file)) << orientation;
        EXPECT_EQ(developed.format(), QImage::Format_RGB32);
        const QImage reference = dcrawEmu(file);
        // Must stop the test on a mismatch, because the loop reads the reference at the developed
        // picture's coordinates.
        ASSERT_EQ(developed.size(), reference.size());
        int worst = 0;
        for (int y = 0; y < developed.height(); ++y) {
            for (int x = 0; x < developed.width(); ++x) {
                const QRgb a = developed.pixel(x, y);
                const QRgb e = reference.pixel(x, y);
                worst = std::max({worst, qAbs(qRed(a) - qRed(e)), qAbs(qGreen(a) - qGreen(e)),
                                  qAbs(qBlue(a) - qBlue(e))});
            }
        }
        EXPECT_EQ(worst, 0) << "orientation " << orientation;
        // Indexed by orientation; entries other than 1, 3, 6 and 8 are fillers. A quarter turn
        // clockwise (6) takes the block from top left to top right, corner 1.
        const int corner[] = {0, 0, 0, 2, 0, 0, 1, 0, 3};
        EXPECT_EQ(RedCorner(developed), corner[orientation]) << "orientation " << orientation;
    }
}

TEST_F(RawTest, FullSizePreviewIsShownTurnedAsTheRawFileSays) {
    // The preview is the camera's own rendering: here visibly not the raw data's.
    QImage rendering = Scene().mirrored(false, true);
    const QByteArray jpeg = Jpeg(rendering);
    JpegDecodeOptions asStored;
    // The turn must come from Turned alone, so the preview is decoded as stored. It starts from
    // the same JPEG bytes as the file, so compression losses do not upset the exact comparison.
    asStored.applyExifOrientation = false;
    const QImage preview = DecodeJpeg(jpeg, asStored);
    for (const int orientation : {1, 6, 3, 8}) {
        const QString file = write(QStringLiteral("preview%1.dng").arg(orientation),
                                   DngWithPreview(Scene(), jpeg, rendering.size(), orientation));
        QImage shown;
        ASSERT_NO_THROW(shown = LoadPicture(file)) << orientation;
        EXPECT_EQ(shown, Turned(preview, orientation)) << "orientation " << orientation;
    }
}

TEST_F(RawTest, ThumbnailTooSmallToCompareOnIsPassedOverForTheRawData) {
    // The preview is 24 x 16 against a mosaic of 96 x 64, so the size of the result tells which of
    // them was used.
    const QImage thumbnail = Scene().scaled(Scene().size() / 4);
    const QString file = write(QStringLiteral("thumb.dng"),
                               DngWithPreview(Scene(), Jpeg(thumbnail), thumbnail.size(), 1));
    const QImage shown = LoadPicture(file);
    EXPECT_EQ(shown.size(), Scene().size());
    EXPECT_EQ(RedCorner(shown), 0);
}

// --- Damaged and hostile files ------------------------------------------------------------------

TEST_F(RawTest, DamagedFilesGiveLibRawsReason) {
    const QByteArray whole = DngWithoutPreview(Scene(), 1);
    // The lone header points to offset 12296, past its own end. The last case keeps all samples
    // but just 20 bytes of the directory: the entry count, one entry and half of the second.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"a TIFF header only", whole.left(8)},
        {"garbage", QByteArray(5000, 'x')},
        {"directory cut off", whole.left(8 + 96 * 64 * 2 + 20)},
    };
    for (const auto& c : cases) {
        const QString file = write(QStringLiteral("damaged.dng"), c.bytes);
        // Only the opening words are compared, as the rest is LibRaw's own text. The second load,
        // for the message, runs only when the check fails.
        EXPECT_TRUE(ErrorOf([&] {
                        LoadPicture(file);
                    }).startsWith(QLatin1String("Raw image is not valid: ")))
            << c.name << ": " << ErrorOf([&] { LoadPicture(file); }).toStdString();
    }
    // The samples cut short: LibRaw fills what is missing, as a camera's own viewer does.
    const QByteArray scene = DngWithoutPreview(Scene(), 1);
    QByteArray cut = scene;
    // Zeros replace the second half of the samples, rows 32 to 63, at equal length, so the
    // directory stays where the header points.
    cut.replace(8 + 96 * 64, 96 * 64, QByteArray(96 * 64, '\0'));
    EXPECT_EQ(LoadPicture(write(QStringLiteral("cut.dng"), cut)).size(), QSize(96, 64));
}

TEST_F(RawTest, DeclaredSizeBeyondTheBoundIsRefusedBeforeUnpacking) {
    const QByteArray bytes = DngWithoutPreview(Scene(), 1);
    PictureDecodeLimits limits;
    // The raw samples (2 bytes each), LibRaw's 4 channels of 16 bits, its picture and ours.
    limits.maxPictureBytes = 96 * 64 * (2 + 8 + 3 + 4) - 1;
    EXPECT_EQ(ErrorOf([&] { DecodeRaw(bytes, limits); }),
              QStringLiteral("Picture is too large to show (96 x 64 pixels)"));
    // The bound is inclusive: 6144 pixels at 17 bytes need 104448, so 104447 is refused and one
    // byte more is accepted.
    limits.maxPictureBytes += 1;
    EXPECT_EQ(DecodeRaw(bytes, limits).size(), QSize(96, 64));
}

TEST_F(RawTest, DevelopmentNoLongerWantedStopsWithoutAnError) {
    // Set before decoding starts, so the outcome does not depend on timing. `limits` is given a
    // pointer to the flag, which must therefore outlive the call.
    const std::atomic<bool> stop{true};
    PictureDecodeLimits limits;
    limits.cancel = &stop;
    EXPECT_THROW(DecodeRaw(DngWithoutPreview(Scene(), 1), limits), PictureLoadCancelled);
}

} // namespace
