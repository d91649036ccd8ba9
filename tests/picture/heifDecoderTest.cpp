// HEIF and AVIF: files encoded here with libheif (lossless, so every pixel is known, with the
// orientation, profile and transparency under test) and with its heif-enc tool, whose lossy files
// are compared with libheif's own heif-convert.
#include "picture/heifDecoder.h"
#include "picture/colourConversion.h"
#include "picture/pictureErrors.h"
#include "picture/pictureLoader.h"
#include "support/errorOf.h"
#include "support/printers.h"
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
#include <libheif/heif.h>

namespace {

// The ASSERT macros return from this function alone, which is why it must be void. A tool that is
// missing or fails marks the test as failed, and the caller still goes on to its next line.
void RunTool(const QString& tool, const QStringList& arguments) {
    const QString program = QStandardPaths::findExecutable(tool);
    ASSERT_FALSE(program.isEmpty()) << tool.toStdString() << " is not installed";
    QProcess process;
    process.start(program, arguments);
    // The wait comes before the exit code is read, because the code means something only once the
    // process has ended. Two minutes bound a tool that hangs.
    ASSERT_TRUE(process.waitForFinished(120000));
    ASSERT_EQ(process.exitCode(), 0)
        << tool.toStdString() << ": " << process.readAllStandardError().toStdString();
}

// 64 x 48 with gradients, a checker and a ring; no two of its turns alike.
QImage Source(bool transparent = false) {
    // Red reaches 63 * 4 = 252 and green 47 * 5 = 235, so neither wraps; blue wraps at 256. With
    // transparency, alpha climbs from 0 to 248 over columns 0 to 31 and starts again at column 32,
    // so both clear and nearly opaque pixels occur.
    QImage image(64, 48, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y,
                           qRgba(x * 4, y * 5, (x * y) % 256, transparent ? (x * 8) % 256 : 255));
    }
    QPainter painter(&image);
    // The white block sits in one corner only and the ring lies off centre, so a picture mirrored
    // or turned the wrong way cannot pass for the right one. Both are painted opaque, also over
    // the transparent columns.
    painter.fillRect(0, 0, 10, 6, QColor(255, 255, 255, 255));
    painter.setPen(QPen(QColor(128, 0, 128, 255), 2));
    painter.drawEllipse(QPoint(40, 26), 12, 9);
    return image;
}

// Gives the upright picture that a viewer should show for `image` stored with an EXIF orientation
// from 1 to 8. Orientations 5 to 8 swap the sides, so 64 x 48 becomes 48 x 64; 1 and all other
// numbers leave the picture as it is.
QImage Turned(const QImage& image, int orientation) {
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    case 5:
        // This matrix takes (x, y) to (y, x), a flip about the main diagonal.
        return image.transformed(QTransform(0, 1, 1, 0, 0, 0));
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7:
        // This one takes (x, y) to (-y, -x), and `transformed` moves the result back to start at
        // zero: in a 64 x 48 picture the pixel (0, 0) lands on (47, 63).
        return image.transformed(QTransform(0, -1, -1, 0, 0, 0));
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

::testing::AssertionResult Near(const QImage& actual, const QImage& expected, int tolerance) {
    // The sizes are compared first, since the loop reads both pictures at the same coordinates and
    // would otherwise run outside the smaller one.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure()
               << "size " << actual.width() << "x" << actual.height() << ", expected "
               << expected.width() << "x" << expected.height();
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const QRgb e = expected.pixel(x, y);
            // The tolerance holds for each channel by itself, alpha included, and 0 asks for equal
            // pixels. The first pixel beyond it ends the comparison.
            if (qAbs(qRed(a) - qRed(e)) > tolerance || qAbs(qGreen(a) - qGreen(e)) > tolerance ||
                qAbs(qBlue(a) - qBlue(e)) > tolerance || qAbs(qAlpha(a) - qAlpha(e)) > tolerance)
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                                     << std::hex << a << ", expected " << e;
        }
    }
    return ::testing::AssertionSuccess();
}

heif_error WriteToArray(heif_context*, const void* data, size_t size, void* userdata) {
    // `userdata` is the byte array that EncodeLossless hands to heif_context_write. Appending
    // keeps the file whole however many pieces it arrives in.
    static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
    return {heif_error_Ok, heif_suberror_Unspecified, ""};
}

// What a test file is to be like. The defaults, which `{}` gives, describe an upright HEVC picture
// in sRGB without an ICC profile.
struct Encoding {
    heif_compression_format format{heif_compression_HEVC};
    int orientation{1};
    QByteArray iccProfile;
    int primaries{1}; // H.273 colour primaries and transfer of the nclx box
    int transfer{13};
};

// `picture` encoded losslessly in RGB (4:4:4, identity matrix): it decodes to its pixels within a
// unit (x265 rounds in its colour conversion).
QByteArray EncodeLossless(const QImage& picture, const Encoding& encoding) {
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    // A trip through RGB32 sets every alpha to 255, so the picture changes only if some pixel was
    // not opaque. An ARGB32 picture that is opaque throughout, such as Source(), is thus encoded
    // without an alpha channel, which the tests of the decoded format rely on.
    const bool alpha = argb.hasAlphaChannel() && !argb.convertToFormat(QImage::Format_RGB32)
                                                      .convertToFormat(QImage::Format_ARGB32)
                                                      .
                                                      operator==(argb);
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    // EXPECT is used here because ASSERT returns without a value, which a function that returns
    // the bytes cannot do.
    EXPECT_EQ(heif_context_get_encoder_for_format(context, encoding.format, &encoder).code,
              heif_error_Ok);
    heif_encoder_set_lossless(encoder, 1);
    // Being lossless does not by itself rule out chroma subsampling. With 4:2:0, neighbouring
    // pixels would share their colour and the decoded picture would differ from the source by far
    // more than a unit.
    heif_encoder_set_parameter(encoder, "chroma", "444");
    heif_image* image = nullptr;
    heif_image_create(argb.width(), argb.height(), heif_colorspace_RGB,
                      alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, argb.width(), argb.height(), 8);
    int stride = 0;
    // libheif may pad its rows, so each row is found through `stride` rather than by counting on
    // from the end of the row before.
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < argb.height(); ++y) {
        uint8_t* to = plane + y * stride;
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            *to++ = uint8_t(qRed(p));
            *to++ = uint8_t(qGreen(p));
            *to++ = uint8_t(qBlue(p));
            if (alpha)
                *to++ = uint8_t(qAlpha(p));
        }
    }
    // The ICC profile is added beside the nclx description set below, not in its place, so a file
    // with a profile carries both.
    if (!encoding.iccProfile.isEmpty())
        heif_image_set_raw_color_profile(image, "prof", encoding.iccProfile.constData(),
                                         std::size_t(encoding.iccProfile.size()));
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    heif_nclx_color_profile_set_matrix_coefficients(nclx, 0);
    heif_nclx_color_profile_set_color_primaries(nclx, uint16_t(encoding.primaries));
    heif_nclx_color_profile_set_transfer_characteristics(nclx, uint16_t(encoding.transfer));
    // Full range keeps all 256 levels. Limited range would squeeze them into the 220 codes from 16
    // to 235, and the exact values would be lost.
    nclx->full_range_flag = 1;
    heif_image_set_nclx_color_profile(image, nclx);
    heif_encoding_options* options = heif_encoding_options_alloc();
    // The options only point at `nclx`, so it has to live until the encoding is done; it is freed
    // separately at the end.
    options->output_nclx_profile = nclx;
    // Written as phones write them: one coded picture with its size and colour boxes, not the
    // grid and the profile-less file libheif makes for an older decoder by default.
    options->macOS_compatibility_workaround = 0;
    options->macOS_compatibility_workaround_no_nclx_profile = 0;
    // The orientation is only written into the file. The coded pixels stay as given, and turning
    // them is left to the decoding.
    options->image_orientation = heif_orientation(encoding.orientation);
    EXPECT_EQ(heif_context_encode_image(context, image, encoder, options, nullptr).code,
              heif_error_Ok);
    QByteArray bytes;
    heif_writer writer{1, &WriteToArray};
    heif_context_write(context, &writer, &bytes);
    heif_encoding_options_free(options);
    heif_nclx_color_profile_free(nclx);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return bytes;
}

QByteArray DisplayP3Profile() {
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};
    // Gamma, a, b, c and d of the sRGB curve: (a * x + b) ^ gamma from d upwards and c * x below
    // it. At x = 1 the sum is (1 + 0.055) / 1.055 = 1, so white stays white; at d both branches
    // give about 0.0031.
    const cmsFloat64Number parameters[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, parameters);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    // The three entries are one and the same curve, so it is freed once, and only after the
    // profile has been built from it.
    cmsFreeToneCurve(curve);
    cmsUInt32Number size = 0;
    // Without a buffer the call only reports the size needed; the second call fills an array of
    // that size.
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(qsizetype(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// The picture is taken by value, so the caller's copy stays unchanged. Each row is input and
// output at once, which works because a pixel takes four bytes on both sides.
QImage ConvertedBy(const ColourConversion& conversion, QImage picture) {
    picture = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        conversion.convert(reinterpret_cast<const uchar*>(row), row, picture.width());
    }
    return picture;
}

// Each test gets a directory of its own that is removed with the fixture, so file names have to
// differ only within one test.
class HeifTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString write(const QString& name, const QByteArray& bytes) {
        const QString file = path(name);
        EXPECT_TRUE(WriteWholeFile(file, bytes)) << file.toStdString();
        return file;
    }
    QTemporaryDir m_dir;
};

// --- Pixels and orientation -----------------------------------------------------------------

struct TurnCase {
    heif_compression_format format;
    const char* fileName;
    int orientation;
};

// googletest finds this function through the namespace of TurnCase and uses it to name the case in
// a failure; it must stay in the same namespace.
void PrintTo(const TurnCase& c, std::ostream* os) {
    *os << c.fileName << " orientation " << c.orientation;
}

class HeifTurnTest : public HeifTest, public ::testing::WithParamInterface<TurnCase> {};

// libheif writes the orientation as the file's rotation and mirror boxes, which it applies.
TEST_P(HeifTurnTest, LosslessFileDecodesToItsPixelsTurnedAsItSays) {
    const TurnCase& c = GetParam();
    Encoding encoding;
    encoding.format = c.format;
    encoding.orientation = c.orientation;
    const QString file = write(QString::fromLatin1(c.fileName), EncodeLossless(Source(), encoding));
    QImage image;
    ASSERT_NO_THROW(image = LoadPicture(file));
    // An opaque file must come out in the format without alpha. The comparison below also checks
    // the size, so a turn left out or made twice fails for orientation 6, where 48 x 64 is
    // expected.
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_TRUE(
        Near(image, Turned(Source(), c.orientation).convertToFormat(QImage::Format_RGB32), 1));
}

// HEVC goes through all eight orientations and AV1 through an upright and a turned one. The names
// also vary the extension and its case, as LoadPicture is given nothing but the path.
INSTANTIATE_TEST_SUITE_P(Orientations, HeifTurnTest,
                         ::testing::Values(TurnCase{heif_compression_HEVC, "a.heic", 1},
                                           TurnCase{heif_compression_HEVC, "b.HEIC", 2},
                                           TurnCase{heif_compression_HEVC, "c.heif", 3},
                                           TurnCase{heif_compression_HEVC, "d.hif", 4},
                                           TurnCase{heif_compression_HEVC, "e.heic", 5},
                                           TurnCase{heif_compression_HEVC, "f.heic", 6},
                                           TurnCase{heif_compression_HEVC, "g.heic", 7},
                                           TurnCase{heif_compression_HEVC, "h.heic", 8},
                                           TurnCase{heif_compression_AV1, "i.avif", 1},
                                           TurnCase{heif_compression_AV1, "j.AVIF", 6}));

TEST_F(HeifTest, TransparencyIsKeptForThePaneBeneath) {
    const QImage source = Source(true);
    const QString file = write(QStringLiteral("alpha.heic"), EncodeLossless(source, {}));
    const QImage image = LoadPicture(file);
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    // Compared as drawn, premultiplied: a hidden pixel's colour is of no account.
    const QImage expected = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(image.size(), expected.size());
    int worst = 0;
    for (int y = 0; y < image.height(); ++y) {
        // The rows are read raw because `pixel` would undo the premultiplication and blow up
        // rounding differences where alpha is low. The shifts 0, 8, 16 and 24 pick blue, green,
        // red and alpha.
        const auto* a = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const auto* e = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            for (int shift : {0, 8, 16, 24})
                worst =
                    qMax(worst, qAbs(int((a[x] >> shift) & 0xFF) - int((e[x] >> shift) & 0xFF)));
        }
    }
    EXPECT_LE(worst, 1);
}

// Files made by heif-enc from a PNG, lossy: what the program shows is what libheif's own
// converter writes.
TEST_F(HeifTest, LossyFilesMatchLibheifsOwnConverter) {
    const QString png = path(QStringLiteral("source.png"));
    // Saved as RGB32 so that the PNG, and the files made from it, have no alpha channel.
    ASSERT_TRUE(Source().convertToFormat(QImage::Format_RGB32).save(png));
    const struct {
        const char* name;
        QStringList options;
    } cases[] = {
        {"lossy.heic", {"-q", "80"}},
        {"lossy.avif", {"-A", "-q", "80"}},
    };
    for (const auto& c : cases) {
        const QString file = path(QString::fromLatin1(c.name));
        RunTool(QStringLiteral("heif-enc"), c.options + QStringList{"-o", file, png});
        // heif-convert picks its output format by the extension, so the reference becomes a
        // lossless PNG.
        const QString reference = file + QStringLiteral(".png");
        RunTool(QStringLiteral("heif-convert"), {file, reference});
        // No tolerance is needed although the files are lossy: both sides decode the same file, so
        // the coding loss is the same in both.
        EXPECT_TRUE(
            Near(LoadPicture(file), QImage(reference).convertToFormat(QImage::Format_RGB32), 0))
            << c.name;
    }
}

// --- Colour -----------------------------------------------------------------------------------

TEST_F(HeifTest, ProfilesAndColourDescriptionsAreConverted) {
    const auto p3 = ColourConversion::ToSrgb(DisplayP3Profile(), ColourInput::Rgb);
    ASSERT_TRUE(p3);
    const QImage source = Source().convertToFormat(QImage::Format_RGB32);
    // The numbers the files hold: the same picture with sRGB's primaries (1) and curve (13).
    const QImage numbers =
        LoadPicture(write(QStringLiteral("srgb.heic"), EncodeLossless(source, {})));
    // Later expectations start from `numbers` and not from `source`, so the encoder's rounding is
    // already in them and does not count against the conversion.
    ASSERT_TRUE(Near(numbers, source, 1));

    Encoding icc;
    icc.iccProfile = DisplayP3Profile();
    // This file also carries the default nclx description of sRGB, so the expectation holds only
    // if the ICC profile takes precedence; by the nclx alone the numbers would come back
    // unconverted.
    EXPECT_TRUE(Near(LoadPicture(write(QStringLiteral("icc.heic"), EncodeLossless(source, icc))),
                     ConvertedBy(*p3, numbers), 0));

    // The same colour space told as primaries (Display P3: 12) and the sRGB curve (13); the
    // primaries come as floats, hence a unit.
    Encoding nclx;
    nclx.primaries = 12;
    EXPECT_TRUE(Near(LoadPicture(write(QStringLiteral("nclx.heic"), EncodeLossless(source, nclx))),
                     ConvertedBy(*p3, numbers), 1));

    // A curve for high dynamic range (16, PQ) that sRGB cannot show as meant: the numbers as
    // they are.
    Encoding pq;
    pq.transfer = 16;
    EXPECT_EQ(LoadPicture(write(QStringLiteral("pq.heic"), EncodeLossless(source, pq))), numbers);
}

// --- Damaged and hostile files ------------------------------------------------------------------

TEST_F(HeifTest, DamagedFilesGiveLibheifsReason) {
    // The damage ranges from no bytes at all, through a file cut in half or after 30 bytes and a
    // bare brand without a box size, to 60 bytes overwritten from offset 40. `replace` changes its
    // array in place, hence the copy of `whole`.
    const QByteArray whole = EncodeLossless(Source(), {});
    for (const QByteArray& bytes :
         {QByteArray(), whole.left(whole.size() / 2), whole.left(30), QByteArray("ftypheic"),
          QByteArray(whole).replace(40, 60, QByteArray(60, '\xFF'))}) {
        const QString file = write(QStringLiteral("damaged.heic"), bytes);
        // Only the start of the message is compared, because the rest is libheif's own wording.
        EXPECT_TRUE(ErrorOf([&] {
                        LoadPicture(file);
                    }).startsWith(QLatin1String("HEIF image is not valid: ")))
            << bytes.size();
    }
}

TEST_F(HeifTest, DeclaredSizeBeyondTheBoundOrTheFileIsRefused) {
    QImage flat(16, 16, QImage::Format_RGB32);
    flat.fill(qRgb(90, 140, 200));
    const QByteArray small16 = EncodeLossless(flat, {});
    ASSERT_LT(small16.size(), 3000);
    // The ispe box's width and height made larger: 10000 x 10000 is within the size bound but
    // a hundred million pixels from a few hundred bytes; 20000 x 20000 is beyond the bound.
    for (const int side : {10000, 20000}) {
        QByteArray bytes = small16;
        // `indexOf` finds the box's type. Four bytes of type and four of version and flags come
        // before the width, which puts it at +8 and the height at +12, both big-endian.
        const qsizetype ispe = bytes.indexOf("ispe");
        ASSERT_GT(ispe, 0);
        qToBigEndian<quint32>(quint32(side), bytes.data() + ispe + 8);
        qToBigEndian<quint32>(quint32(side), bytes.data() + ispe + 12);
        const QString file = write(QStringLiteral("claims.heic"), bytes);
        EXPECT_EQ(ErrorOf([&] { LoadPicture(file); }),
                  QStringLiteral("Picture is too large to show (%1 x %1 pixels)").arg(side));
    }

    PictureDecodeLimits small;
    // The limit is one byte short of ten bytes a pixel: 64 * 48 * 10 = 30720, so 30719 is refused.
    // Adding the byte back below lets the same picture through, which shows that the bound itself
    // is allowed.
    small.maxPictureBytes = 64 * 48 * 10 - 1;
    EXPECT_EQ(ErrorOf([&] { DecodeHeif(EncodeLossless(Source(), {}), small); }),
              QStringLiteral("Picture is too large to show (64 x 48 pixels)"));
    small.maxPictureBytes += 1;
    EXPECT_EQ(DecodeHeif(EncodeLossless(Source(), {}), small).size(), QSize(64, 48));
}

TEST_F(HeifTest, DecodeNoLongerWantedStopsWithoutAnError) {
    // The flag is set before decoding starts, so no second thread or timing is involved. The
    // limits hold only its address, so it must outlive the call.
    const std::atomic<bool> stop{true};
    PictureDecodeLimits limits;
    limits.cancel = &stop;
    EXPECT_THROW(DecodeHeif(EncodeLossless(Source(), {}), limits), PictureLoadCancelled);
}

} // namespace
