// The picture loader against libjpeg's own command-line tools: fixtures are written with cjpeg
// at test time and the expected pixels come from djpeg.
#include "picture/pictureLoader.h"
#include "picture/jpegDecoder.h"
#include "picture/pictureErrors.h"
#include "picture/pictureFormats.h"
#include "support/errorOf.h"
#include "support/printers.h"
#include "util/errors.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <jerror.h>
#include <jpeglib.h>
#include <vector>

namespace {

// A failed open yields an empty array rather than a test failure, so the caller has to notice. The
// declared-size test does: an empty array has no frame header, the offset search gives -1, and its
// assertion stops the test.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The ASSERT macros return from the function they stand in, which is why this returns void. After
// a failure the test has a recorded error but its caller carries on. The QFile destructor closes
// the file, so the bytes are on disk before a loader opens it.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Runs one of libjpeg's tools and fails the test when it does not succeed.
void RunTool(const QString& tool, const QStringList& arguments) {
    // The search gives an empty string when the tool is not on the PATH. Checking that first
    // reports a missing tool by name instead of as a failed wait.
    const QString program = QStandardPaths::findExecutable(tool);
    ASSERT_FALSE(program.isEmpty()) << tool.toStdString() << " is not installed";
    QProcess process;
    process.start(program, arguments);
    // The wait of up to 60 seconds also returns false when the process could not be started, so
    // the exit code below is read only from a process that really ended.
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0)
        << tool.toStdString() << " " << arguments.join(' ').toStdString() << ": "
        << process.readAllStandardError().toStdString();
}

// A photo-like source: smooth gradients, a hard-edged checker and a ring, at a size that is
// no multiple of the JPEG block size so that partial blocks are decoded too.
QImage SourcePicture(int width, int height) {
    // Every pixel follows from its coordinates alone, so one size gives the same picture in every
    // test and run. At 203 x 131, for instance, neither side divides by 8 and the right and bottom
    // blocks are partial.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (x * y) % 256));
    }
    QPainter painter(&image);
    // The checker covers the top left quarter in squares of 4 pixels. Odd rows of squares start 4
    // pixels further right: y = 4 gives (4 / 4) % 2 * 4 = 4, y = 8 gives 0 again.
    for (int y = 0; y < height / 2; y += 4) {
        for (int x = (y / 4) % 2 * 4; x < width / 2; x += 8)
            painter.fillRect(x, y, 4, 4, Qt::white);
    }
    painter.setPen(QPen(Qt::darkMagenta, 3));
    painter.drawEllipse(QPoint(width * 2 / 3, height * 2 / 3), width / 5, height / 5);
    return image;
}

::testing::AssertionResult SamePixels(const QImage& actual, const QImage& expected) {
    // Sizes are compared first, because the loop below reads both images at the same coordinates
    // and a smaller expected image would be read out of range.
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure()
               << "size " << actual.width() << "x" << actual.height() << ", expected "
               << expected.width() << "x" << expected.height();
    }
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            // pixel() looks an index up in the colour table, so a palette image can be compared
            // with a true-colour one by the colours it shows.
            const QRgb a = actual.pixel(x, y);
            const QRgb e = expected.pixel(x, y);
            // Only the three colour channels count. Alpha is left out because the reference comes
            // from a BMP and may carry another value there.
            if (qRed(a) != qRed(e) || qGreen(a) != qGreen(e) || qBlue(a) != qBlue(e)) {
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << std::hex << (a & 0xFFFFFF)
                       << ", expected " << (e & 0xFFFFFF);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult CloseColour(QRgb actual, QRgb expected, int tolerance) {
    // Each channel is held to the tolerance by itself, limit included, so a tolerance of 0 demands
    // the exact colour.
    if (qAbs(qRed(actual) - qRed(expected)) <= tolerance &&
        qAbs(qGreen(actual) - qGreen(expected)) <= tolerance &&
        qAbs(qBlue(actual) - qBlue(expected)) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << std::hex << (actual & 0xFFFFFF)
                                         << ", expected " << (expected & 0xFFFFFF);
}

// GoogleTest builds a new fixture object for each test and each parameter, so every one starts
// with an empty directory and file names need to differ only within a test.
class PictureLoaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Only joins the name to the temporary directory; nothing is created, so tests also use it for
    // files that must be missing.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // The source picture as a PPM, which cjpeg reads.
    QString sourcePpm(int width = 97, int height = 61) {
        // The size is part of the name, so a test that asks for two sizes gets two files, and one
        // that asks again for the same size reuses the first.
        const QString name = path(QStringLiteral("source-%1x%2.ppm").arg(width).arg(height));
        if (!QFile::exists(name)) {
            // This has to be EXPECT, not ASSERT: a fatal assertion cannot stand in a function that
            // returns a value.
            EXPECT_TRUE(SourcePicture(width, height).save(name, "PPM"));
        }
        return name;
    }

    // The options go before the output and input names on the tool's command line. A second call
    // with the same name overwrites the earlier file, which the loops over encoder options rely
    // on.
    QString makeJpeg(const QString& name, const QStringList& cjpegArguments, int width = 97,
                     int height = 61) {
        const QString output = path(name);
        RunTool(QStringLiteral("cjpeg"),
                cjpegArguments + QStringList{"-outfile", output, sourcePpm(width, height)});
        // A failed assertion in RunTool leaves only RunTool, so the path comes back even when
        // cjpeg wrote nothing. The failure is on record by then.
        return output;
    }

    // libjpeg's own decode of a file, through a BMP that Qt reads back.
    QImage referenceDecode(const QString& jpeg, const QStringList& djpegArguments = {}) {
        // The name is derived from the JPEG's, so another decode of the same file replaces this
        // BMP. The image returned earlier is already in memory and keeps its pixels.
        const QString output = jpeg + QStringLiteral(".reference.bmp");
        RunTool(QStringLiteral("djpeg"),
                djpegArguments + QStringList{"-bmp", "-outfile", output, jpeg});
        // A BMP that is missing or unreadable gives a null image, which several callers assert
        // against before they compare.
        return QImage(output, "BMP");
    }

    // Deletes the directory with everything in it when the fixture is destroyed, so tests need no
    // cleanup of their own.
    QTemporaryDir m_dir;
};

// --- JPEG decoding, pixel for pixel against djpeg ------------------------------------------

struct JpegCase {
    // Serves as file name and as GoogleTest's parameter name, so it may hold only letters, digits
    // and underscores and must be unique in the suite.
    const char* name;
    QStringList cjpeg;
    QStringList djpeg; // the reference decode's options
    // Passed on only for a full decode. For a preview it still selects the checks, so preview
    // cases must say TrueColour.
    ColourDepth depth;
    // A default QSize is -1 x -1 and therefore invalid, so {} in the table means a full decode.
    QSize previewBound; // valid: decoded through LoadPicturePreview
};

// GoogleTest finds this by argument-dependent lookup, which requires it to sit in the type's own
// namespace. Without it a failing case would be printed as raw bytes.
void PrintTo(const JpegCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture already derives from testing::Test, so parameters are added through
// WithParamInterface; TestWithParam would bring in a second Test base.
class JpegDecodeTest : public PictureLoaderTest, public ::testing::WithParamInterface<JpegCase> {};

TEST_P(JpegDecodeTest, MatchesLibjpegsOwnDecode) {
    const JpegCase& c = GetParam();
    const QString jpeg = makeJpeg(QString::fromLatin1(c.name) + ".jpg", c.cjpeg, 203, 131);
    const QImage expected = referenceDecode(jpeg, c.djpeg);
    // Without this stop a failed reference decode would show up below as a size mismatch of the
    // loader.
    ASSERT_FALSE(expected.isNull());

    // A valid bound selects the preview path. The reference options in the same table row must
    // then name the scale that bound leads to, or the sizes differ.
    const QImage actual = c.previewBound.isValid() ? LoadPicturePreview(jpeg, c.previewBound)
                                                   : LoadPicture(jpeg, c.depth);

    if (c.depth == ColourDepth::Palette256) {
        ASSERT_EQ(actual.format(), QImage::Format_Indexed8);
        EXPECT_LE(actual.colorCount(), 256);
        EXPECT_GT(actual.colorCount(), 16); // a real palette, not a fixed cube
    } else {
        EXPECT_EQ(actual.format(), QImage::Format_RGB32);
        // RGB32 requires an opaque top byte in every pixel.
        EXPECT_EQ(qAlpha(actual.pixel(0, 0)), 255);
        // The last pixel is checked as well as the first, so a fill that misses the end of the
        // rows or the bottom of the picture is noticed.
        EXPECT_EQ(qAlpha(actual.pixel(actual.width() - 1, actual.height() - 1)), 255);
    }
    EXPECT_TRUE(SamePixels(actual, expected));
}

// At 1/8 a progressive file is decoded from the scans that scale needs: the DC scans, and every
// scan of a component subsampled both ways. The case of a progressive file written with these
// further options and previewed at 1/8.
JpegCase OneEighthPreview(const char* name, const QStringList& cjpeg) {
    // The bound of 10 x 10 leads to 1/8 because libjpeg rounds scaled sizes up: 203 x 131 becomes
    // 26 x 17, which covers it, and no smaller scale is used.
    return {name,
            QStringList{"-progressive"} + cjpeg,
            {"-scale", "1/8"},
            ColourDepth::TrueColour,
            QSize(10, 10)};
}

// The two-eighths case needs its bound of 40 x 20: at 1/8 the picture is 26 wide, too narrow,
// while 2/8 gives 51 x 33. The djpeg scale in each preview row has to be worked out this way when
// a bound changes. The lambda turns the case name into the test name.
INSTANTIATE_TEST_SUITE_P(
    Variants, JpegDecodeTest,
    ::testing::Values(
        JpegCase{"baseline420", {"-quality", "90"}, {}, ColourDepth::TrueColour, {}},
        JpegCase{"baseline444", {"-sample", "1x1"}, {}, ColourDepth::TrueColour, {}},
        JpegCase{"baseline422", {"-sample", "2x1"}, {}, ColourDepth::TrueColour, {}},
        JpegCase{"progressive", {"-progressive"}, {}, ColourDepth::TrueColour, {}},
        JpegCase{"arithmetic", {"-arithmetic"}, {}, ColourDepth::TrueColour, {}},
        JpegCase{"progressiveArithmetic",
                 {"-progressive", "-arithmetic"},
                 {},
                 ColourDepth::TrueColour,
                 {}},
        JpegCase{"greyscale", {"-grayscale"}, {}, ColourDepth::TrueColour, {}},
        JpegCase{"restartMarkers", {"-restart", "1"}, {}, ColourDepth::TrueColour, {}},
        JpegCase{"rgbColourSpace", {"-rgb"}, {}, ColourDepth::TrueColour, {}},
        JpegCase{"palette", {}, {"-colors", "256"}, ColourDepth::Palette256, {}},
        JpegCase{"paletteProgressive",
                 {"-progressive"},
                 {"-colors", "256"},
                 ColourDepth::Palette256,
                 {}},
        JpegCase{
            "paletteGreyscale", {"-grayscale"}, {"-colors", "256"}, ColourDepth::Palette256, {}},
        // 203x131 reduced to cover 60x20: 2/8 gives 51 wide, too narrow; 3/8 gives 77x50.
        JpegCase{
            "previewThreeEighths", {}, {"-scale", "3/8"}, ColourDepth::TrueColour, QSize(60, 20)},
        OneEighthPreview("previewOneEighth", {}),
        OneEighthPreview("previewOneEighth444", {"-sample", "1x1"}),
        OneEighthPreview("previewOneEighth422", {"-sample", "2x1"}),
        OneEighthPreview("previewOneEighthArithmetic", {"-arithmetic"}),
        OneEighthPreview("previewOneEighthGreyscale", {"-grayscale"}),
        OneEighthPreview("previewOneEighthRestartMarkers", {"-restart", "1"}),
        JpegCase{"previewTwoEighthsProgressive",
                 {"-progressive"},
                 {"-scale", "2/8"},
                 ColourDepth::TrueColour,
                 QSize(40, 20)}),
    [](const ::testing::TestParamInfo<JpegCase>& info) { return std::string(info.param.name); });

// --- Preview scale ------------------------------------------------------------------------

struct PreviewCase {
    const char* name;
    // Size of the flat picture that the test writes as a JPEG.
    QSize picture;
    // An empty bound asks for no reduction, as the last table row shows.
    QSize bound;
    // Size of the preview, which can exceed the bound, since the bound is to be covered and not
    // fitted into.
    QSize expected;
};

void PrintTo(const PreviewCase& c, std::ostream* os) {
    *os << c.name;
}

class PreviewScaleTest : public PictureLoaderTest,
                         public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(PreviewScaleTest, SmallestScaleThatCoversTheBound) {
    const PreviewCase& c = GetParam();
    // One flat colour is enough because only the size is compared, and it keeps encoding a 6000 x
    // 4000 picture cheap. Qt writes this file, so the test needs no command-line tool.
    QImage picture(c.picture, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString jpeg = path(QStringLiteral("big.jpg"));
    ASSERT_TRUE(picture.save(jpeg, "JPEG"));

    // The scale goes up in eighths until both sides reach the bound, and stops at full size. A
    // picture already smaller than the bound comes back unchanged.
    EXPECT_EQ(LoadPicturePreview(jpeg, c.bound).size(), c.expected);
}

// The rows sit on either side of a step. A width of 750 is met by 1/8 of 6000, but 751 needs 2/8
// and gives 1500 x 1000 although the height asked for is 1. A height of 1001 is just missed by 2/8
// of 4000, so 3/8 gives 2250 x 1500.
INSTANTIATE_TEST_SUITE_P(
    Bounds, PreviewScaleTest,
    ::testing::Values(PreviewCase{"listPanel", {6000, 4000}, {245, 300}, {750, 500}},
                      PreviewCase{"exactlyOneEighth", {6000, 4000}, {750, 500}, {750, 500}},
                      PreviewCase{"justBeyondOneEighth", {6000, 4000}, {751, 1}, {1500, 1000}},
                      PreviewCase{"heightDecides", {6000, 4000}, {10, 1001}, {2250, 1500}},
                      PreviewCase{
                          "boundAsLargeAsPicture", {6000, 4000}, {6000, 4000}, {6000, 4000}},
                      PreviewCase{"neverEnlarged", {100, 80}, {245, 300}, {100, 80}},
                      PreviewCase{"emptyBoundIsFullSize", {100, 80}, {}, {100, 80}}),
    [](const ::testing::TestParamInfo<PreviewCase>& info) { return std::string(info.param.name); });

// --- CMYK ---------------------------------------------------------------------------------

// Compresses a picture of `width` x `height` pixels of `components` samples each in
// `colourSpace` with libjpeg, every component at full resolution. `options` runs after libjpeg's
// defaults are set; `row` gives each scanline in turn, from the top.
QByteArray Compress(int width, int height, int components, J_COLOR_SPACE colourSpace,
                    const std::function<void(jpeg_compress_struct&)>& options,
                    const std::function<JSAMPROW(int y)>& row) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    // The error manager must be in place before jpeg_create_compress, which may already report
    // errors through it. The standard one ends the process on a fatal error, so a wrong setup here
    // stops the whole test program.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates the memory itself and enlarges it as needed. It keeps
    // the addresses of both variables, which hold their final values only after
    // jpeg_finish_compress.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = colourSpace;
    // The defaults are derived from in_color_space, so the input description has to be complete
    // before this call.
    jpeg_set_defaults(&cinfo);
    // Runs after the defaults because they would overwrite what it sets, and before the sampling
    // loop because jpeg_set_colorspace, which one caller uses, resets the sampling factors.
    options(cinfo);
    // Equal factors of 1 give every component full resolution. libjpeg's defaults would subsample
    // the chroma and blur colours across block edges.
    for (int ci = 0; ci < cinfo.num_components; ++ci) {
        cinfo.comp_info[ci].h_samp_factor = 1;
        cinfo.comp_info[ci].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, so the loop needs no counter and each row is
    // asked for once.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rowPointer = row(int(cinfo.next_scanline));
        jpeg_write_scanlines(&cinfo, &rowPointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The bytes are copied while the buffer still exists. jpeg_destroy_compress does not release a
    // buffer from jpeg_mem_dest; it comes from malloc and belongs to the caller, hence the free
    // below.
    QByteArray bytes(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return bytes;
}

// Writes a CMYK JPEG of four 16x16 blocks of the given inks (0..255 each) with libjpeg.
QByteArray EncodeCmyk(const QList<std::array<uchar, 4>>& inks, J_COLOR_SPACE stored, bool adobe) {
    // One row serves the whole picture, since every block is 16 pixels high and flat. Five inks
    // make a row of 80 pixels, or 320 bytes.
    std::vector<uchar> row(size_t(16 * inks.size() * 4));
    for (int i = 0; i < inks.size(); ++i) {
        for (int x = 0; x < 16; ++x) {
            for (int k = 0; k < 4; ++k) {
                // Adobe files hold 255 minus the ink.
                row[size_t((16 * i + x) * 4 + k)] = adobe ? uchar(255 - inks[i][k]) : inks[i][k];
            }
        }
    }
    // The input is declared as CMYK whatever the file is to store; for JCS_YCCK libjpeg does the
    // conversion. The row callback ignores its line number and hands out the same row 16 times.
    return Compress(
        int(16 * inks.size()), 16, 4, JCS_CMYK,
        [&](jpeg_compress_struct& cinfo) {
            jpeg_set_colorspace(&cinfo, stored);
            // At quality 100 the quantization steps are all 1, so the decoded inks differ from the
            // given ones by little more than rounding.
            jpeg_set_quality(&cinfo, 100, TRUE);
            // Has to follow jpeg_set_colorspace, which turns the Adobe marker on for CMYK and
            // YCCK. Set earlier, the plain case would still get a marker.
            cinfo.write_Adobe_marker = adobe ? TRUE : FALSE;
        },
        [&](int) { return row.data(); });
}

struct CmykCase {
    const char* name;
    // The colour space inside the file; the samples given to libjpeg are CMYK in either case.
    J_COLOR_SPACE stored;
    // Decides two things together: whether the marker is written and whether the samples are
    // inverted. The loader has to tell the two kinds of file apart by what the file says.
    bool adobe;
    ColourDepth depth;
};

void PrintTo(const CmykCase& c, std::ostream* os) {
    *os << c.name;
}

class CmykTest : public PictureLoaderTest, public ::testing::WithParamInterface<CmykCase> {};

TEST_P(CmykTest, ShowsTheInksColours) {
    const CmykCase& c = GetParam();
    // Inks on the corners of the colour cube, so a 4-level palette holds them exactly.
    const QList<std::array<uchar, 4>> inks{
        {255, 0, 0, 0}, {0, 255, 255, 0}, {0, 0, 0, 255}, {0, 0, 0, 0}, {255, 255, 0, 0}};
    // Each channel is 255 less its ink, and full black ink makes all three 0. The first block has
    // cyan 255 and the rest 0, which gives red 0, green 255 and blue 255.
    const QList<QRgb> expected{qRgb(0, 255, 255), qRgb(255, 0, 0), qRgb(0, 0, 0),
                               qRgb(255, 255, 255), qRgb(0, 0, 255)};
    const QString file = path(QStringLiteral("cmyk.jpg"));
    WriteAll(file, EncodeCmyk(inks, c.stored, c.adobe));

    const QImage image = LoadPicture(file, c.depth);
    ASSERT_EQ(image.size(), QSize(16 * int(inks.size()), 16));
    EXPECT_EQ(image.format(),
              c.depth == ColourDepth::Palette256 ? QImage::Format_Indexed8 : QImage::Format_RGB32);
    // Samples the middle of each block, so block 2 is read at x = 40. The tolerance of 6 leaves
    // room for rounding in the colour conversion and the transform, far less than the distance
    // between any two of these colours.
    for (int i = 0; i < inks.size(); ++i)
        EXPECT_TRUE(CloseColour(image.pixel(16 * i + 8, 8), expected[i], 6)) << "block " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CmykTest,
    ::testing::Values(CmykCase{"adobeYcck", JCS_YCCK, true, ColourDepth::TrueColour},
                      CmykCase{"adobeCmyk", JCS_CMYK, true, ColourDepth::TrueColour},
                      CmykCase{"plainCmyk", JCS_CMYK, false, ColourDepth::TrueColour},
                      CmykCase{"adobeYcckPalette", JCS_YCCK, true, ColourDepth::Palette256}),
    [](const ::testing::TestParamInfo<CmykCase>& info) { return std::string(info.param.name); });

// A photo-sized picture lives in its own page-aligned buffer rather than Qt's: it must decode
// the same, outlive the loader, and copy on write like any other image.
TEST_F(PictureLoaderTest, LargePictureMatchesLibjpegsOwnDecodeAndOwnsItsBuffer) {
    // 2400 x 1300 pixels at 4 bytes each come to 12,480,000 bytes.
    const QString jpeg = makeJpeg(QStringLiteral("large.jpg"), {"-quality", "85"}, 2400, 1300);
    const QImage expected = referenceDecode(jpeg);
    ASSERT_FALSE(expected.isNull());

    QImage actual = LoadPicture(jpeg);
    EXPECT_TRUE(SamePixels(actual, expected));

    // Copying a QImage shares the pixels. The write below must detach the written image first,
    // also when the pixels are in a buffer that Qt did not allocate.
    const QImage copy = actual;
    actual.setPixel(0, 0, qRgb(1, 2, 3));
    // Would show the new colour if setPixel had written into the shared buffer instead of a copy
    // of it.
    EXPECT_EQ(copy.pixel(0, 0), expected.pixel(0, 0));
    EXPECT_EQ(actual.pixel(0, 0), qRgb(1, 2, 3));
}

// --- Damaged and hostile JPEGs ------------------------------------------------------------

TEST_F(PictureLoaderTest, TruncatedJpegKeepsWhatWasDecoded) {
    for (const QStringList& options : {QStringList{}, QStringList{"-progressive"}}) {
        const QString whole = makeJpeg(QStringLiteral("whole.jpg"), options);
        // The loader's own full decode is the yardstick here, so the comparison measures only what
        // the cut changes.
        const QImage full = LoadPicture(whole);
        QByteArray bytes = ReadAll(whole);
        // Cuts inside the compressed image data: the headers, and with them the declared size,
        // stay whole.
        bytes.truncate(bytes.size() * 2 / 3);
        const QString cut = path(QStringLiteral("cut.jpg"));
        WriteAll(cut, bytes);

        QImage partial;
        ASSERT_NO_THROW(partial = LoadPicture(cut)) << options.join(' ').toStdString();
        // The picture keeps its declared size although data for the lower part is missing; it is
        // not cropped to the rows that arrived.
        ASSERT_EQ(partial.size(), full.size());
        // The top rows come before the cut: a baseline file has them exactly; a progressive
        // one at least in its first scans' quality.
        const int tolerance = options.isEmpty() ? 0 : 40;
        // Samples every seventh column of the top row. In a progressive file even that row lacks
        // the refinements of the later scans, which is why it gets the looser limit.
        for (int x = 0; x < full.width(); x += 7)
            EXPECT_TRUE(CloseColour(partial.pixel(x, 0), full.pixel(x, 0), tolerance)) << x;
    }
}

// Offset of the SOF0 marker's height field in a file written by cjpeg.
qsizetype SofDimensionsOffset(const QByteArray& jpeg) {
    // Searches the bytes for 0xFF 0xC0 (baseline) or 0xFF 0xC2 (progressive), starting after the
    // two bytes of the start-of-image marker. It does not step from segment to segment, so no
    // earlier segment may contain such a pair. The bound keeps the four dimension bytes in range.
    for (qsizetype i = 2; i + 9 < jpeg.size(); ++i) {
        // The height follows the marker (2 bytes), the segment length (2) and the sample precision
        // (1), hence i + 5. The width takes the two bytes after it.
        if (uchar(jpeg[i]) == 0xFF && (uchar(jpeg[i + 1]) == 0xC0 || uchar(jpeg[i + 1]) == 0xC2))
            return i + 5;
    }
    return -1;
}

TEST_F(PictureLoaderTest, AbsurdDeclaredSizeIsRefusedBeforeAllocating) {
    for (const QStringList& options : {QStringList{}, QStringList{"-progressive"}}) {
        QByteArray bytes = ReadAll(makeJpeg(QStringLiteral("small.jpg"), options));
        const qsizetype at = SofDimensionsOffset(bytes);
        // Stops on -1, which would otherwise be used as an index by the writes below.
        ASSERT_GT(at, 0);
        // 65000 x 65000: within what a JPEG header may declare, but 16 GiB of pixels.
        bytes[at] = char(0xFD);
        // Dimensions are stored high byte first: 0xFD 0xE8 is 253 * 256 + 232 = 65000, once for
        // the height and once for the width.
        bytes[at + 1] = char(0xE8);
        bytes[at + 2] = char(0xFD);
        bytes[at + 3] = char(0xE8);
        const QString file = path(QStringLiteral("absurd.jpg"));
        WriteAll(file, bytes);

        // The compressed data still belongs to the small picture, so the message shows that the
        // header alone led to the refusal. The palette depth must refuse as well, since its
        // smaller pixels still add up to gigabytes.
        EXPECT_EQ(ErrorOf([&] { LoadPicture(file); }),
                  QStringLiteral("Picture is too large to show (65000 x 65000 pixels)"));
        EXPECT_EQ(ErrorOf([&] { LoadPicture(file, ColourDepth::Palette256); }),
                  QStringLiteral("Picture is too large to show (65000 x 65000 pixels)"));
    }
}

// Calls the decoder directly because the limit is an option of DecodeJpeg; LoadPicture takes no
// such argument.
TEST_F(PictureLoaderTest, SizeBoundIsExact) {
    const QByteArray bytes = ReadAll(makeJpeg(QStringLiteral("b.jpg"), {}));
    const qint64 rgb32Bytes = 97 * 61 * 4;
    JpegDecodeOptions options;
    // 97 * 61 * 4 = 23668 bytes. A picture of exactly this size is accepted, and one byte less in
    // the limit refuses it.
    options.maxPictureBytes = rgb32Bytes;
    EXPECT_EQ(DecodeJpeg(bytes, options).size(), QSize(97, 61));
    options.maxPictureBytes = rgb32Bytes - 1;
    EXPECT_EQ(ErrorOf([&] { DecodeJpeg(bytes, options); }),
              QStringLiteral("Picture is too large to show (97 x 61 pixels)"));
    // The palette picture takes one byte a pixel, plus three for the quantizer's second pass.
    options.depth = ColourDepth::Palette256;
    // One byte for the index and three for the quantizer again make 4 bytes a pixel, so the same
    // 23668 is enough for the palette picture.
    options.maxPictureBytes = rgb32Bytes;
    EXPECT_EQ(DecodeJpeg(bytes, options).size(), QSize(97, 61));
}

// Writes `source` as a progressive JPEG following the given scan script, which may be longer
// than cjpeg accepts.
QByteArray EncodeWithScans(const QImage& source, const std::vector<jpeg_scan_info>& scans) {
    // RGB32 lies in memory as blue, green, red and an unused byte on a little-endian machine,
    // which is the order JCS_EXT_BGRX names. The rows can therefore go to libjpeg without a copy.
    const QImage rgb = source.convertToFormat(QImage::Format_RGB32);
    return Compress(
        rgb.width(), rgb.height(), 4, JCS_EXT_BGRX,
        [&](jpeg_compress_struct& cinfo) {
            // libjpeg keeps only the pointer to the script, so the vector must live until
            // compression ends. It does, because Compress finishes before this function returns.
            cinfo.scan_info = scans.data();
            cinfo.num_scans = int(scans.size());
        },
        [&](int y) { return const_cast<uchar*>(rgb.constScanLine(y)); });
}

TEST_F(PictureLoaderTest, ScanCountIsBounded) {
    // Every AC coefficient of every component in a scan of its own, first in one go (190
    // scans), then in two successive-approximation steps (379 scans): both valid files.
    std::vector<jpeg_scan_info> single{{3, {0, 1, 2, 0}, 0, 0, 0, 0}};
    // Both scripts share the opening scan, which carries the DC coefficients of all three
    // components.
    std::vector<jpeg_scan_info> refined = single;
    // The fields of a scan are the component count, the component indexes, the first and last
    // coefficient, then the previous and the current bit position. AC coefficients need a scan per
    // component, which gives 1 + 3 * 63 = 190 scans.
    for (int component = 0; component < 3; ++component) {
        for (int k = 1; k < 64; ++k) {
            single.push_back({1, {component, 0, 0, 0}, k, k, 0, 0});
            // The first pass leaves out the lowest bit of the coefficient (current position 1);
            // the matching scan in the next loop supplies it.
            refined.push_back({1, {component, 0, 0, 0}, k, k, 0, 1});
        }
        // A refinement must come after the first pass of the same coefficient. The second set of
        // 63 scans per component brings the total to 1 + 3 * 126 = 379.
        for (int k = 1; k < 64; ++k)
            refined.push_back({1, {component, 0, 0, 0}, k, k, 1, 0});
    }
    // A small picture is enough: what is tested is the number of scans, and every one of them runs
    // over the whole picture.
    const QImage source = SourcePicture(40, 24);
    const QString many = path(QStringLiteral("190.jpg"));
    WriteAll(many, EncodeWithScans(source, single));
    const QString tooMany = path(QStringLiteral("379.jpg"));
    WriteAll(tooMany, EncodeWithScans(source, refined));

    // 190 scans lie under the limit of 256, so the file must not just load but match djpeg
    // exactly. This guards against a limit that simply stops reading scans.
    EXPECT_TRUE(SamePixels(LoadPicture(many), referenceDecode(many)));
    EXPECT_EQ(ErrorOf([&] { LoadPicture(tooMany); }),
              QStringLiteral("JPEG file has more than 256 scans and is not shown"));
}

TEST_F(PictureLoaderTest, PreviewFollowsAnyScanScript) {
    // DC of each component in a scan of its own, refined only at the very end, and AC bands in
    // an order no encoder's default uses.
    std::vector<jpeg_scan_info> scans;
    // The last field is 1, so these scans hold the DC values without their lowest bit.
    for (int component = 0; component < 3; ++component)
        scans.push_back({1, {component, 0, 0, 0}, 0, 0, 0, 1});
    // Within each component the band 10 to 63 comes before 1 to 9, and the components come as 2,
    // 0, 1. A loader that counted on the usual order would pick the wrong scans.
    for (int component : {2, 0, 1}) {
        scans.push_back({1, {component, 0, 0, 0}, 10, 63, 0, 0});
        scans.push_back({1, {component, 0, 0, 0}, 1, 9, 0, 0});
    }
    // Supplies the lowest DC bit for all components as the very last scan. A preview that stopped
    // at the first AC scan would miss it and come out with slightly wrong block colours.
    scans.push_back({3, {0, 1, 2, 0}, 0, 0, 1, 0});
    const QString file = path(QStringLiteral("script.jpg"));
    WriteAll(file, EncodeWithScans(SourcePicture(203, 131), scans));

    EXPECT_TRUE(SamePixels(LoadPicturePreview(file, QSize(10, 10)),
                           referenceDecode(file, {"-scale", "1/8"})));
}

// --- Formats by extension, and the error texts ---------------------------------------------

TEST_F(PictureLoaderTest, ExtensionIsMatchedWithoutRegardToCase) {
    const QByteArray jpeg = ReadAll(makeJpeg(QStringLiteral("source.jpg"), {}));
    // 5 x 3 differs from the JPEG's 97 x 61, so the size alone tells which content was decoded.
    QImage small(5, 3, QImage::Format_RGB32);
    small.fill(qRgb(10, 200, 30));
    QByteArray bmp;
    // Saving to a device gives Qt no file name to take the format from, so the format is named in
    // the save call. The buffer has to be open for writing beforehand.
    QBuffer bmpBuffer(&bmp);
    bmpBuffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(small.save(&bmpBuffer, "BMP"));
    QByteArray ico;
    QBuffer icoBuffer(&ico);
    icoBuffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(small.save(&icoBuffer, "ICO"));

    const struct {
        const char* name;
        // A reference is enough, as the byte arrays above outlive the table.
        const QByteArray& content;
        QSize size;
    } cases[] = {
        {"a.jpg", jpeg, {97, 61}},     {"b.JPG", jpeg, {97, 61}}, {"c.Jpeg", jpeg, {97, 61}},
        {"d.JPEG", jpeg, {97, 61}},    {".jpg", jpeg, {97, 61}},  {"e.bmp", bmp, {5, 3}},
        {"f.BMP", bmp, {5, 3}},        {"g.ico", ico, {5, 3}},    {"h.IcO", ico, {5, 3}},
        {"x.tar.jpg", jpeg, {97, 61}},
    };
    // Besides the mixed case, the table has a name that is nothing but an extension (.jpg) and one
    // with two points, where only the last part counts.
    for (const auto& c : cases) {
        const QString file = path(QString::fromLatin1(c.name));
        WriteAll(file, c.content);
        QImage image;
        ASSERT_NO_THROW(image = LoadPicture(file)) << c.name;
        EXPECT_EQ(image.size(), c.size) << c.name;
        // Size 5 x 3 marks the BMP and ICO rows. Both formats store the colour without loss, so it
        // is compared exactly; the mask drops the alpha byte, which may differ between the
        // formats.
        if (c.size == QSize(5, 3)) {
            EXPECT_EQ(image.pixel(4, 2) & 0xFFFFFF, qRgb(10, 200, 30) & 0xFFFFFF) << c.name;
        }
    }
}

// Whatever offers files to the loader offers those of this list: each of them must reach a
// decoder, and nothing else may.
TEST_F(PictureLoaderTest, ListedExtensionsAreTheOnesTheLoaderOpens) {
    const QStringList extensions = PictureExtensions();
    // These two assertions also make sure that the list is not empty, in which case the loop below
    // would pass without testing anything.
    ASSERT_TRUE(extensions.contains(QStringLiteral("jpg")));
    ASSERT_TRUE(extensions.contains(QStringLiteral("jpeg")));
    // Equal counts together with the lookup in the loop mean one pattern for each extension and
    // none besides.
    EXPECT_EQ(PictureNamePatterns().size(), extensions.size());
    for (const QString& extension : extensions) {
        EXPECT_EQ(extension, extension.toLower());
        EXPECT_TRUE(PictureNamePatterns().contains(QStringLiteral("*.") + extension));
        // The list is in lower case, so looking up the upper-case form shows that the lookup
        // ignores case. ASSERT is used because the load below makes sense only for a known format.
        ASSERT_TRUE(PictureFormatOfExtension(extension.toUpper())) << extension.toStdString();
        // Not a picture of any kind: the decoder that was chosen says so in its own words.
        const QString file = path(QStringLiteral("garbage.") + extension.toUpper());
        WriteAll(file, QByteArray(64, 'x'));
        const QString error = ErrorOf([&] { LoadPicture(file); });
        EXPECT_FALSE(error.isEmpty()) << extension.toStdString();
        // Any other error text means the extension was accepted and the content was refused.
        EXPECT_FALSE(error.startsWith(QLatin1String("Unknown picture file extension")))
            << extension.toStdString();
    }
    // Near misses such as jpgx, xjpg and jp would slip through a lookup that compared only the
    // beginning or the end of the extension.
    for (const char* other : {"", "gif", "jpgx", "xjpg", "txt", "jp"})
        EXPECT_FALSE(PictureFormatOfExtension(QLatin1String(other))) << other;
}

TEST_F(PictureLoaderTest, ErrorTexts) {
    QImage png(4, 4, QImage::Format_RGB32);
    png.fill(Qt::red);
    QByteArray pngBytes;
    QBuffer buffer(&pngBytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(png.save(&buffer, "PNG"));
    // The point is in the directory name. The row x.d/file expects an empty extension, so the
    // search must not look beyond the last path separator.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("x.d")));
    // A directory with a picture's name exists but cannot be opened as a file, so it must give the
    // same message as a missing one.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("folder.jpg")));

    const struct {
        const char* name;
        // {} is a null array and leaves the file unwritten, while QByteArray("") is empty but not
        // null and creates a file of zero bytes. That is the difference between the missing and
        // the empty rows.
        QByteArray content; // written unless null
        QString expected;   // "%1" stands for the file's full path
    } cases[] = {
        {"a.gif", pngBytes, "Unknown picture file extension (.gif)"},
        {"b.GiF", pngBytes, "Unknown picture file extension (.GiF)"},
        {"noExtension", pngBytes, "Unknown picture file extension (.)"},
        {"x.d/file", pngBytes, "Unknown picture file extension (.)"},
        {"trailingPoint.", pngBytes, "Unknown picture file extension (.)"},
        {"missing.gif", {}, "Unknown picture file extension (.gif)"},
        {"missing.jpg", {}, "Cannot open file %1"},
        {"folder.jpg", {}, "Cannot open file %1"},
        {"png.jpg", pngBytes, QStringLiteral("JPEG error #%1").arg(JERR_NO_SOI)},
        {"empty.jpg", QByteArray(""), QStringLiteral("JPEG error #%1").arg(JERR_INPUT_EMPTY)},
        {"sof.jpg", QByteArray("\xFF\xD8\xFF\xD9", 4),
         QStringLiteral("JPEG error #%1").arg(JERR_NO_IMAGE)},
        {"png.bmp", pngBytes, "Bitmap image is not valid"},
        {"empty.bmp", QByteArray(""), "Bitmap image is not valid"},
        {"png.ico", pngBytes, "Icon image is not valid"},
    };
    // missing.gif expects the extension message, which fixes the order: the extension is judged
    // before the file is opened. The PNG rows show that the extension picks the decoder and not
    // the content.
    for (const auto& c : cases) {
        const QString file = path(QString::fromLatin1(c.name));
        if (!c.content.isNull())
            WriteAll(file, c.content);
        // Only the rows about opening still hold a %1 here; the JPEG rows filled theirs with the
        // error number when the table was built.
        const QString expected =
            c.expected.contains(QLatin1String("%1")) ? c.expected.arg(file) : c.expected;
        EXPECT_EQ(ErrorOf([&] { LoadPicture(file); }), expected) << c.name;
    }
}

TEST_F(PictureLoaderTest, DamagedBitmapHeaderIsRefused) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "BMP"));
    // Bits per pixel (offset 28) set to a value no bitmap has.
    bytes[28] = 7;
    const QString file = path(QStringLiteral("bad.bmp"));
    WriteAll(file, bytes);
    // Everything but the one byte is a valid bitmap, so the refusal comes from the bit count.
    EXPECT_EQ(ErrorOf([&] { LoadPicture(file); }), QStringLiteral("Bitmap image is not valid"));
}

// --- Loading a pair at once -----------------------------------------------------------------

TEST_F(PictureLoaderTest, PairGivesWhatTwoLoadsGive) {
    // The two files differ in size and coding, so results returned in the wrong order would not
    // compare equal.
    const QString first = makeJpeg(QStringLiteral("first.jpg"), {});
    const QString second = makeJpeg(QStringLiteral("second.jpg"), {"-progressive"}, 150, 90);
    for (ColourDepth depth : {ColourDepth::TrueColour, ColourDepth::Palette256}) {
        const auto [one, two] = LoadPicturePair(first, second, depth);
        // QImage equality covers size, format and shown colours, so the pair must match two single
        // loads in both depths.
        EXPECT_EQ(one, LoadPicture(first, depth));
        EXPECT_EQ(two, LoadPicture(second, depth));
    }
}

// First means first in argument order, not first in time. The same two failures are tried both
// ways round, and each time the text of the first argument is expected.
TEST_F(PictureLoaderTest, PairReportsTheFirstFailure) {
    const QString good = makeJpeg(QStringLiteral("good.jpg"), {});
    const QString missing = path(QStringLiteral("missing.jpg"));
    const QString unknown = path(QStringLiteral("unknown.gif"));
    const QString missingText = QStringLiteral("Cannot open file %1").arg(missing);
    const QString unknownText = QStringLiteral("Unknown picture file extension (.gif)");

    EXPECT_EQ(ErrorOf([&] { LoadPicturePair(missing, unknown); }), missingText);
    EXPECT_EQ(ErrorOf([&] { LoadPicturePair(unknown, missing); }), unknownText);
    // With one good file the failure must come through whichever position it has; the picture that
    // did load is not returned.
    EXPECT_EQ(ErrorOf([&] { LoadPicturePair(good, missing); }), missingText);
    EXPECT_EQ(ErrorOf([&] { LoadPicturePair(missing, good); }), missingText);
}

// --- EXIF orientation -----------------------------------------------------------------------

// An APP1 block: "Exif\0\0", a TIFF header in the given byte order, and a first image
// directory with the given entries (tag, type, count, value), then a next-directory offset.
struct IfdEntry {
    // Tags are written in the order given. The TIFF format wants them ascending, so callers list
    // them that way.
    quint16 tag;
    quint16 type;
    quint32 count;
    quint32 value; // a SHORT sits in the first two bytes of the value field
};

// Offsets inside the block count from the byte-order mark, not from the Exif prefix, so a position
// in the TIFF part lies 6 bytes further on in the returned array.
QByteArray ExifBlock(const std::vector<IfdEntry>& entries, bool bigEndian = false) {
    QByteArray tiff;
    const auto put16 = [&](quint16 v) {
        if (bigEndian)
            tiff.append(char(v >> 8)).append(char(v & 0xFF));
        else
            tiff.append(char(v & 0xFF)).append(char(v >> 8));
    };
    const auto put32 = [&](quint32 v) {
        // Takes the bytes from the top down for big-endian and from the bottom up otherwise: 8
        // becomes 00 00 00 08 or 08 00 00 00.
        for (int i = 0; i < 4; ++i)
            tiff.append(char(bigEndian ? v >> (24 - 8 * i) : v >> (8 * i)));
    };
    tiff.append(bigEndian ? "MM" : "II");
    put16(42);
    // The header is 8 bytes long (mark 2, magic number 2, this offset 4), so the directory follows
    // it directly.
    put32(8);
    put16(quint16(entries.size()));
    for (const IfdEntry& e : entries) {
        put16(e.tag);
        put16(e.type);
        put32(e.count);
        // A single SHORT is left-aligned in its four-byte field. Written as 32 bits in big-endian
        // order, a 6 would become 00 00 00 06 and a reader of the first two bytes would find 0.
        if (e.type == 3 && e.count == 1) {
            put16(quint16(e.value));
            put16(0);
        } else {
            put32(e.value);
        }
    }
    // Zero says that no further directory follows.
    put32(0);
    // The length is given because the prefix ends in two zero bytes, at which a plain string
    // constructor would stop.
    return QByteArray("Exif\0\0", 6) + tiff;
}

// Tag 0x0112 with one SHORT is the orientation. The resolution entry gives 0x100 as the place of
// its value, beyond the 38 bytes of this TIFF part, so the block is usable only by a reader that
// steps over entries it does not need.
QByteArray Orientation(quint16 value, bool bigEndian = false) {
    // A resolution tag before it, as cameras write, so the directory is walked.
    return ExifBlock({{0x011A, 5, 1, 0x100}, {0x0112, 3, 1, value}}, bigEndian);
}

// The file with these APP1 payloads put right after its start-of-image marker.
QByteArray WithApp1(const QByteArray& jpeg, const QList<QByteArray>& payloads) {
    // The first two bytes are the start-of-image marker, which must stay in front. With no
    // payloads the file comes back unchanged.
    QByteArray result = jpeg.left(2);
    for (const QByteArray& payload : payloads) {
        // A segment's length counts its own two bytes but not the marker. The 44-byte orientation
        // block gets 46, stored high byte first as 00 2E. A payload must leave the sum within 16
        // bits.
        const int length = int(payload.size()) + 2;
        result.append("\xFF\xE1", 2).append(char(length >> 8)).append(char(length & 0xFF));
        result.append(payload);
    }
    return result + jpeg.mid(2);
}

struct TurnCase {
    // The EXIF value, 1 to 8 in the table; 1 means that the picture is stored upright.
    int orientation;
    // Empty for orientation 1, where jpegtran merely copies the picture.
    QStringList jpegtran; // the same turn done losslessly by libjpeg's tool
};

void PrintTo(const TurnCase& c, std::ostream* os) {
    *os << "orientation" << c.orientation;
}

// A picture of flat 8 x 8 blocks, each of its own colour: every block holds its DC coefficient
// only, so its pixels come out the same whichever way the inverse DCT runs, and a lossless turn
// by jpegtran decodes to exactly the turned pixels.
QImage FlatBlocks(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Numbers the blocks row by row, which takes a width that is a multiple of 8. At a
            // width of 96, pixel (17, 9) is in block 1 * 12 + 2 = 14 and gets the colour (6, 250,
            // 230). As 37 is odd, the first 256 blocks all differ in red.
            const int block = (y / 8) * (width / 8) + x / 8;
            image.setPixel(x, y, qRgb(block * 37 % 256, block * 91 % 256, block * 53 % 256));
        }
    }
    return image;
}

// The reference for turning, made with Qt alone. Mirrors and quarter turns move whole pixels, so
// nothing is interpolated and an exact comparison holds.
QImage Turned(const QImage& image, int orientation) {
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    case 5:
        // The matrix swaps x and y, which mirrors the picture along its main diagonal.
        // transformed() drops any translation and fits the result to its new bounds.
        return image.transformed(QTransform(0, 1, 1, 0, 0, 0));
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7:
        // Swaps and negates both axes, the mirror along the other diagonal. The negative
        // coordinates need no correction, because transformed() moves the result back to the
        // origin.
        return image.transformed(QTransform(0, -1, -1, 0, 0, 0));
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

class ExifTurnTest : public PictureLoaderTest, public ::testing::WithParamInterface<TurnCase> {
protected:
    QString tagged(const QString& upright, int orientation, bool bigEndian = false) {
        // The byte order is part of the name, so the two variants of one picture do not overwrite
        // each other. The orientation is not, since each parameter runs in its own directory.
        const QString file = upright + QStringLiteral(".tagged%1.jpg").arg(int(bigEndian));
        WriteAll(file, WithApp1(ReadAll(upright), {Orientation(quint16(orientation), bigEndian)}));
        return file;
    }

    // With -perfect jpegtran fails on edge blocks it cannot turn instead of leaving them in place,
    // so the picture's sides must be multiples of the block size. -copy none drops extra markers,
    // so the result carries no orientation of its own.
    QImage turnedByJpegtran(const QString& jpeg, const QStringList& arguments) {
        const QString turned = jpeg + QStringLiteral(".turned.jpg");
        RunTool(QStringLiteral("jpegtran"),
                arguments + QStringList{"-perfect", "-copy", "none", "-outfile", turned, jpeg});
        return referenceDecode(turned);
    }
};

TEST_P(ExifTurnTest, ShowsWhatLosslessTurningShows) {
    const TurnCase& c = GetParam();
    const QString ppm = path(QStringLiteral("blocks.ppm"));
    ASSERT_TRUE(FlatBlocks(96, 64).save(ppm, "PPM"));
    // Colour without subsampling and greyscale: no chroma upsampling, whose rounding depends
    // on the direction it runs in.
    for (const QStringList& cjpeg : {QStringList{"-sample", "1x1"}, QStringList{"-grayscale"}}) {
        const QString upright = path(QStringLiteral("blocks.jpg"));
        RunTool(QStringLiteral("cjpeg"), cjpeg + QStringList{"-outfile", upright, ppm});
        // jpegtran works on the file without the tag, so the expected picture does not depend on
        // any reading of EXIF data.
        const QImage expected = turnedByJpegtran(upright, c.jpegtran);
        ASSERT_FALSE(expected.isNull());
        // Both byte orders describe the same orientation and so share one expected picture.
        for (const bool bigEndian : {false, true}) {
            const QString file = tagged(upright, c.orientation, bigEndian);
            EXPECT_TRUE(SamePixels(LoadPicture(file), expected))
                << cjpeg.join(' ').toStdString() << (bigEndian ? ", big-endian" : "");
        }
    }
}

TEST_P(ExifTurnTest, TurnsLibjpegsOwnDecodeOfAnyPicture) {
    const TurnCase& c = GetParam();
    // Partial blocks at both edges, subsampled chroma, a progressive file, a palette.
    const QStringList kinds[] = {{}, {"-progressive"}, {"-sample", "2x1"}};
    for (const QStringList& cjpeg : kinds) {
        const QString upright = makeJpeg(QStringLiteral("photo.jpg"), cjpeg, 203, 131);
        const QString file = tagged(upright, c.orientation);
        // Turning the pixels after the reference decode also works for partial blocks and
        // subsampled chroma, which the jpegtran comparison has to leave out.
        EXPECT_TRUE(SamePixels(LoadPicture(file), Turned(referenceDecode(upright), c.orientation)))
            << cjpeg.join(' ').toStdString();
    }
    // With dithering, which djpeg uses by default, the palette indexes depend on the order in
    // which rows are quantized. The expected picture is therefore quantized upright and turned
    // afterwards, and the loader must match that order.
    const QString upright = makeJpeg(QStringLiteral("palette.jpg"), {}, 203, 131);
    const QImage palette = LoadPicture(tagged(upright, c.orientation), ColourDepth::Palette256);
    EXPECT_TRUE(
        SamePixels(palette, Turned(referenceDecode(upright, {"-colors", "256"}), c.orientation)));
}

// Orientations 5 to 8 exchange width and height, the first four do not. Without a name generator
// the tests are numbered from 0, so orientation 6 runs as case 5.
INSTANTIATE_TEST_SUITE_P(
    AllEight, ExifTurnTest,
    ::testing::Values(TurnCase{1, {}}, TurnCase{2, {"-flip", "horizontal"}},
                      TurnCase{3, {"-rotate", "180"}}, TurnCase{4, {"-flip", "vertical"}},
                      TurnCase{5, {"-transpose"}}, TurnCase{6, {"-rotate", "90"}},
                      TurnCase{7, {"-transverse"}}, TurnCase{8, {"-rotate", "270"}}));

TEST_F(PictureLoaderTest, PreviewBoundIsForThePictureAsShown) {
    const QString upright = makeJpeg(QStringLiteral("odd.jpg"), {"-progressive"}, 203, 131);
    const QString tagged = path(QStringLiteral("odd-6.jpg"));
    WriteAll(tagged, WithApp1(ReadAll(upright), {Orientation(6)}));
    // 2/8 of 203 x 131, turned, is 33 x 51: the smallest that covers 30 x 50.
    const QImage preview = LoadPicturePreview(tagged, QSize(30, 50));
    // At 1/8 the turned picture is 17 x 26, too small. Had the bound been held against the stored
    // 203 x 131, a height of 50 would have led to 3/8 and a larger preview, so the size tells the
    // two readings apart.
    EXPECT_EQ(preview.size(), QSize(33, 51));
    EXPECT_TRUE(SamePixels(preview, Turned(referenceDecode(upright, {"-scale", "2/8"}), 6)));
}

TEST_F(PictureLoaderTest, DamagedOrUnusableExifLeavesThePictureAsStored) {
    // The sides differ, so a turn applied by mistake already shows in the size.
    const QString upright = makeJpeg(QStringLiteral("stored.jpg"), {}, 96, 64);
    const QByteArray jpeg = ReadAll(upright);
    const QImage expected = referenceDecode(upright);
    // The intact block from which most damaged ones are made. Orientation 6 would turn the
    // picture, so reading the tag in spite of the damage would be noticed.
    const QByteArray good = Orientation(6);
    // XMP also travels in APP1 segments, told apart from EXIF only by its leading text. The length
    // is explicit because that text ends in a zero byte.
    const QByteArray xmp = QByteArray("http://ns.adobe.com/xap/1.0/\0<x/>", 34);

    const struct {
        const char* name;
        // Positions in the block: byte order at 6, magic number at 8, directory offset at 10,
        // entry count at 14. Cutting to 10 bytes thus removes the directory offset, and the count
        // of 65535 is to be refused although the orientation entry itself is still in the block.
        QList<QByteArray> app1;
    } cases[] = {
        {"no EXIF block", {}},
        {"EXIF header only", {QByteArray("Exif\0\0", 6)}},
        {"TIFF header cut short", {good.left(10)}},
        {"unknown byte order", {QByteArray(good).replace(6, 2, "XI")}},
        {"wrong TIFF magic", {QByteArray(good).replace(8, 1, "\x2B")}},
        {"directory beyond the block",
         {ExifBlock({}).replace(10, 4, QByteArray("\xFF\xFF\0\0", 4))}},
        {"directory cut off before the tag", {good.left(good.size() - 14)}},
        {"entry count far beyond the block", {QByteArray(good).replace(14, 2, "\xFF\xFF")}},
        {"orientation 0", {Orientation(0)}},
        {"orientation 9", {Orientation(9)}},
        {"orientation 0xFFFF", {Orientation(0xFFFF)}},
        {"orientation as a LONG", {ExifBlock({{0x0112, 4, 1, 6}})}},
        {"orientation with two values", {ExifBlock({{0x0112, 3, 2, 6}})}},
        {"XMP only", {xmp}},
        {"not EXIF at all", {QByteArray("Exif")}},
    };
    for (const auto& c : cases) {
        const QString file = path(QStringLiteral("damaged.jpg"));
        WriteAll(file, WithApp1(jpeg, c.app1));
        // Unusable EXIF data is no reason to fail: the picture must load without an error and
        // exactly as stored.
        EXPECT_TRUE(SamePixels(LoadPicture(file), expected)) << c.name;
    }

    // An XMP block first does not hide the EXIF block after it.
    const QString file = path(QStringLiteral("xmpFirst.jpg"));
    WriteAll(file, WithApp1(jpeg, {xmp, good}));
    // 96 x 64 comes out as 64 x 96, so the tag in the second block was found and applied.
    EXPECT_EQ(LoadPicture(file).size(), QSize(64, 96));
}

// --- Stopping a decode ----------------------------------------------------------------------

TEST_F(PictureLoaderTest, DecodeAskedToStopThrowsNothingForTheErrorReport) {
    for (const QStringList& cjpeg : {QStringList{}, QStringList{"-progressive"}}) {
        const QString file = makeJpeg(QStringLiteral("stop.jpg"), cjpeg, 203, 131);
        // The flag is set before the load begins, so the outcome does not depend on timing or on
        // how fast the decode runs.
        const std::atomic<bool> stop{true};
        // A type of its own lets a caller tell a stopped load from a failed one. The macro fails
        // if nothing is thrown or if the exception is of an unrelated type.
        EXPECT_THROW(LoadPicture(file, ColourDepth::TrueColour, &stop), PictureLoadCancelled);
        const std::atomic<bool> go{false};
        // A flag that stays false must leave no trace in the result, so the picture equals one
        // loaded without a flag.
        EXPECT_EQ(LoadPicture(file, ColourDepth::TrueColour, &go), LoadPicture(file));
    }
}

} // namespace
