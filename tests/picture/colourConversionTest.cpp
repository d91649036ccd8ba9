// Colour profiles: JPEGs tagged with profiles made here with Little CMS, their shown colours
// against Little CMS's own calculator, transicc, run on the numbers the file holds.
#include "picture/colourConversion.h"
#include "picture/conversionBeside.h"
#include "picture/pictureLoader.h"
#include "support/printers.h"
#include "support/testFiles.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>

#include <cstdio> // jpeglib.h needs FILE declared first
#include <cstdlib>
#include <functional>
#include <vector>

#include <jpeglib.h>
#include <lcms2.h>

namespace {

// --- Profiles made with Little CMS -----------------------------------------------------------

QByteArray Saved(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    EXPECT_TRUE(cmsSaveProfileToMem(profile, nullptr, &size));
    QByteArray bytes(qsizetype(size), '\0');
    EXPECT_TRUE(cmsSaveProfileToMem(profile, bytes.data(), &size));
    cmsCloseProfile(profile);
    return bytes;
}

QByteArray RgbProfile(cmsCIExyY white, cmsCIExyYTRIPLE primaries, cmsToneCurve* curve) {
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return Saved(profile);
}

const cmsCIExyY kD65{0.3127, 0.3290, 1.0};
const cmsCIExyY kD50{0.3457, 0.3585, 1.0};

// The sRGB curve as a parametric curve of type 4.
cmsToneCurve* SrgbCurve() {
    const cmsFloat64Number parameters[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    return cmsBuildParametricToneCurve(nullptr, 4, parameters);
}

QByteArray AdobeRgb() {
    return RgbProfile(kD65, {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}},
                      cmsBuildGamma(nullptr, 563.0 / 256));
}

QByteArray DisplayP3() {
    return RgbProfile(kD65, {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}}, SrgbCurve());
}

QByteArray ProPhoto() {
    return RgbProfile(kD50, {{0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}},
                      cmsBuildGamma(nullptr, 1.8));
}

// sRGB as Little CMS builds it.
QByteArray Srgb() {
    return Saved(cmsCreate_sRGBProfile());
}

// sRGB as the older profiles in cameras hold it: its curve as a table of 1024 values.
QByteArray SrgbAsTable() {
    cmsToneCurve* exact = SrgbCurve();
    std::vector<cmsUInt16Number> values(1024);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = cmsEvalToneCurve16(exact, cmsUInt16Number(i * 65535 / 1023));
    cmsFreeToneCurve(exact);
    return RgbProfile(kD65, {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}},
                      cmsBuildTabulatedToneCurve16(nullptr, 1024, values.data()));
}

QByteArray LinearGrey() {
    cmsToneCurve* line = cmsBuildGamma(nullptr, 1.0);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), line);
    cmsFreeToneCurve(line);
    return Saved(profile);
}

// --- Tagged JPEGs written with libjpeg ---------------------------------------------------------

// `picture` as a JPEG of quality 100 without subsampling, with `profile` embedded unless empty.
QByteArray EncodeJpeg(const QImage& picture, const QByteArray& profile, bool grey = false) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(rgb.width());
    cinfo.image_height = JDIMENSION(rgb.height());
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    if (grey)
        jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
    jpeg_set_quality(&cinfo, 100, TRUE);
    for (int ci = 0; ci < cinfo.num_components; ++ci) {
        cinfo.comp_info[ci].h_samp_factor = 1;
        cinfo.comp_info[ci].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    if (!profile.isEmpty())
        jpeg_write_icc_profile(&cinfo, reinterpret_cast<const JOCTET*>(profile.constData()),
                               unsigned(profile.size()));
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<uchar*>(rgb.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return bytes;
}

// Patches of colours a photo has: saturated primaries and secondaries, skin, sky, foliage,
// greys from black to white. 24 x 24 each, so the centre of each is flat after compression.
const QList<QRgb> kPatchColours{
    qRgb(255, 0, 0),     qRgb(0, 255, 0),     qRgb(0, 0, 255),     qRgb(255, 255, 0),
    qRgb(0, 255, 255),   qRgb(255, 0, 255),   qRgb(224, 172, 140), qRgb(96, 140, 200),
    qRgb(60, 110, 40),   qRgb(0, 0, 0),       qRgb(12, 12, 12),    qRgb(128, 128, 128),
    qRgb(250, 250, 250), qRgb(255, 255, 255), qRgb(200, 30, 60),   qRgb(20, 60, 120),
};
constexpr int kPatch = 24;

QImage Patches() {
    QImage picture(kPatch * 4, kPatch * 4, QImage::Format_RGB32);
    for (int i = 0; i < kPatchColours.size(); ++i) {
        for (int y = 0; y < kPatch; ++y) {
            for (int x = 0; x < kPatch; ++x)
                picture.setPixel(i % 4 * kPatch + x, i / 4 * kPatch + y, kPatchColours[i]);
        }
    }
    return picture;
}

QPoint PatchCentre(int i) {
    return {i % 4 * kPatch + kPatch / 2, i / 4 * kPatch + kPatch / 2};
}

// CIE76 colour difference of two sRGB colours.
double DeltaE(QRgb a, QRgb b) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab =
        cmsCreateTransform(srgb, TYPE_RGB_8, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    const uchar rgb[6] = {uchar(qRed(a)), uchar(qGreen(a)), uchar(qBlue(a)),
                          uchar(qRed(b)), uchar(qGreen(b)), uchar(qBlue(b))};
    cmsCIELab labs[2];
    cmsDoTransform(toLab, rgb, labs, 2);
    cmsDeleteTransform(toLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    return cmsDeltaE(&labs[0], &labs[1]);
}

class ColourProfileTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QString write(const QString& name, const QByteArray& bytes) {
        const QString file = path(name);
        EXPECT_TRUE(WriteWholeFile(file, bytes)) << file.toStdString();
        return file;
    }

    // What transicc makes of these colours in the profile: sRGB, relative colorimetric with
    // black-point compensation, as the program converts.
    QList<QRgb> transicc(const QByteArray& profile, const QList<QRgb>& colours, bool grey) {
        const QString profileFile = write(QStringLiteral("profile.icc"), profile);
        const QString program = QStandardPaths::findExecutable(QStringLiteral("transicc"));
        EXPECT_FALSE(program.isEmpty()) << "transicc is not installed (liblcms2-utils)";
        QProcess process;
        process.start(program, {"-i", profileFile, "-o", "*sRGB", "-t1", "-b", "-n"});
        QByteArray input;
        for (QRgb c : colours) {
            input += grey ? QByteArray::number(qGreen(c)) + '\n'
                          : QByteArray::number(qRed(c)) + ' ' + QByteArray::number(qGreen(c)) +
                                ' ' + QByteArray::number(qBlue(c)) + '\n';
        }
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(30000));
        QList<QRgb> result;
        const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
        for (const QByteArray& line : lines) {
            const QList<QByteArray> numbers = line.simplified().split(' ');
            if (numbers.size() != 3)
                continue;
            // transicc gives colours outside sRGB as they are; shown, they are clipped.
            const auto shown = [&numbers](int i) {
                return qBound(0, qRound(numbers[i].toDouble()), 255);
            };
            result << qRgb(shown(0), shown(1), shown(2));
        }
        EXPECT_EQ(result.size(), colours.size()) << process.readAllStandardError().toStdString();
        return result;
    }

    QTemporaryDir m_dir;
};

// --- Wide-gamut profiles, against transicc ----------------------------------------------------

struct ProfileCase {
    const char* name;
    std::function<QByteArray()> profile;
    bool grey;
};

void PrintTo(const ProfileCase& c, std::ostream* os) {
    *os << c.name;
}

class WideGamutTest : public ColourProfileTest,
                      public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(WideGamutTest, ShownColoursAreWhatLittleCmsMakesOfTheNumbers) {
    const ProfileCase& c = GetParam();
    const QByteArray profile = c.profile();
    const QString untagged = write(QStringLiteral("plain.jpg"), EncodeJpeg(Patches(), {}, c.grey));
    const QString tagged =
        write(QStringLiteral("tagged.jpg"), EncodeJpeg(Patches(), profile, c.grey));

    // The numbers in the file, as decoded without a profile.
    const QImage numbers = LoadPicture(untagged);
    QList<QRgb> stored;
    for (int i = 0; i < kPatchColours.size(); ++i)
        stored << numbers.pixel(PatchCentre(i));
    const QList<QRgb> expected = transicc(profile, stored, c.grey);
    ASSERT_EQ(expected.size(), stored.size());

    for (const ColourDepth depth : {ColourDepth::TrueColour, ColourDepth::Palette256}) {
        const QImage shown = LoadPicture(tagged, depth);
        bool moved = false;
        for (int i = 0; i < kPatchColours.size(); ++i) {
            const QRgb colour = shown.pixel(PatchCentre(i));
            moved = moved || (colour & 0xFFFFFF) != (stored[i] & 0xFFFFFF);
            // A palette of 256 for 16 patches holds each of them nearly exactly.
            const double limit = depth == ColourDepth::TrueColour ? 1.0 : 5.0;
            EXPECT_LE(DeltaE(colour, expected[i]), limit)
                << "patch " << i << ": " << std::hex << (colour & 0xFFFFFF) << ", transicc "
                << (expected[i] & 0xFFFFFF)
                << (depth == ColourDepth::TrueColour ? "" : " (palette)");
        }
        EXPECT_TRUE(moved) << "the profile changed nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, WideGamutTest,
                         ::testing::Values(ProfileCase{"adobeRgb", AdobeRgb, false},
                                           ProfileCase{"displayP3", DisplayP3, false},
                                           ProfileCase{"proPhoto", ProPhoto, false},
                                           ProfileCase{"linearGrey", LinearGrey, true}),
                         [](const ::testing::TestParamInfo<ProfileCase>& info) {
                             return std::string(info.param.name);
                         });

// Every pixel of a photo-like picture, not only flat patches: the fast path must agree with
// Little CMS for any combination of channels, ProPhoto's colours far outside sRGB included.
TEST_F(ColourProfileTest, EveryPixelAgreesWithLittleCmsItself) {
    for (const auto& profile : {AdobeRgb(), DisplayP3(), ProPhoto()}) {
        const auto conversion = ColourConversion::ToSrgb(profile, ColourInput::Rgb);
        ASSERT_TRUE(conversion);
        cmsHPROFILE in =
            cmsOpenProfileFromMem(profile.constData(), cmsUInt32Number(profile.size()));
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsHTRANSFORM reference =
            cmsCreateTransform(in, TYPE_BGRA_8, srgb, TYPE_BGRA_8, INTENT_RELATIVE_COLORIMETRIC,
                               cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOOPTIMIZE);
        std::vector<QRgb> pixels;
        quint32 seed = 7;
        for (int i = 0; i < 20000; ++i) {
            seed = seed * 1103515245u + 12345u;
            pixels.push_back(0xFF000000u | (seed >> 8));
        }
        std::vector<QRgb> expected(pixels.size());
        cmsDoTransform(reference, pixels.data(), expected.data(), cmsUInt32Number(pixels.size()));
        std::vector<QRgb> actual(pixels.size());
        conversion->convert(reinterpret_cast<const uchar*>(pixels.data()), actual.data(),
                            qsizetype(pixels.size()));
        int worst = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            worst = std::max({worst, qAbs(qRed(actual[i]) - qRed(expected[i])),
                              qAbs(qGreen(actual[i]) - qGreen(expected[i])),
                              qAbs(qBlue(actual[i]) - qBlue(expected[i]))});
        }
        EXPECT_LE(worst, 1);
        cmsDeleteTransform(reference);
        cmsCloseProfile(srgb);
        cmsCloseProfile(in);
    }
}

// --- The vector lanes against the tables ------------------------------------------------------

bool ProcessorHasAvx2() {
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

// A curve of 4096 entries that keeps only twelve levels: any matrix profile's channels still add
// up, but no smooth curve comes near it.
QByteArray Posterised() {
    std::vector<cmsUInt16Number> values(4096);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = cmsUInt16Number(i * 12 / values.size() * 65535 / 11);
    return RgbProfile(
        kD65, {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}},
        cmsBuildTabulatedToneCurve16(nullptr, cmsUInt32Number(values.size()), values.data()));
}

// Every grey, every value of each channel alone, and many colours at random with any alpha.
std::vector<QRgb> ManyColours() {
    std::vector<QRgb> colours;
    for (int v = 0; v < 256; ++v) {
        colours.push_back(qRgb(v, v, v));
        colours.push_back(qRgb(v, 0, 0));
        colours.push_back(qRgb(0, v, 0));
        colours.push_back(qRgb(0, 0, v));
        colours.push_back(qRgb(v, 255, 255));
    }
    quint32 seed = 99;
    for (int i = 0; i < 300000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        colours.push_back(seed ^ (seed >> 13));
    }
    return colours;
}

int LargestDifference(QRgb a, QRgb b) {
    return std::max(
        {qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))});
}

// The lanes compute the curves and sRGB's encoding instead of looking them up: within one level
// of the tables for every colour, alpha kept exactly.
TEST_F(ColourProfileTest, LanesAgreeWithTheTablesWithinOneLevel) {
    if (!ProcessorHasAvx2())
        GTEST_SKIP() << "no AVX2 and FMA here: the tables convert";
    const struct {
        const char* name;
        QByteArray profile;
    } cases[] = {
        {"Adobe RGB", AdobeRgb()},
        {"Display P3", DisplayP3()},
        {"ProPhoto", ProPhoto()},
        {"sRGB primaries, gamma 2.8",
         RgbProfile(kD65, {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}},
                    cmsBuildGamma(nullptr, 2.8))},
    };
    const std::vector<QRgb> colours = ManyColours();
    for (const auto& c : cases) {
        const auto conversion = ColourConversion::ToSrgb(c.profile, ColourInput::Rgb);
        ASSERT_TRUE(conversion) << c.name;
        ASSERT_EQ(conversion->method(), ColourConversion::Method::Lanes) << c.name;
        std::vector<QRgb> lanes(colours.size());
        std::vector<QRgb> tables(colours.size());
        const auto* in = reinterpret_cast<const uchar*>(colours.data());
        conversion->convert(in, lanes.data(), qsizetype(colours.size()));
        conversion->convertWithTables(in, tables.data(), qsizetype(colours.size()));
        int worst = 0;
        QRgb worstColour = 0;
        for (std::size_t i = 0; i < colours.size(); ++i) {
            ASSERT_EQ(qAlpha(lanes[i]), qAlpha(colours[i])) << c.name;
            const int difference = LargestDifference(lanes[i], tables[i]);
            if (difference > worst) {
                worst = difference;
                worstColour = colours[i];
            }
        }
        EXPECT_LE(worst, 1) << c.name << ", at " << std::hex << (worstColour & 0xFFFFFF);
    }
}

// A run that is not a whole number of eights, converted where it lies, ends as each of its
// pixels converted alone.
TEST_F(ColourProfileTest, ShortRunsInPlaceMatchSinglePixels) {
    const auto conversion = ColourConversion::ToSrgb(DisplayP3(), ColourInput::Rgb);
    ASSERT_TRUE(conversion);
    const std::vector<QRgb> colours = ManyColours();
    for (const qsizetype count : {qsizetype(1), qsizetype(7), qsizetype(8), qsizetype(13)}) {
        std::vector<QRgb> run(colours.begin() + 700, colours.begin() + 700 + count);
        conversion->convert(reinterpret_cast<const uchar*>(run.data()), run.data(), count);
        for (qsizetype i = 0; i < count; ++i)
            EXPECT_EQ(run[std::size_t(i)], conversion->convert(colours[std::size_t(700 + i)]))
                << "pixel " << i << " of " << count;
    }
}

// Which way a conversion goes: the lanes only where the curves fit and the processor has them.
TEST_F(ColourProfileTest, TheLanesAreTakenOnlyWhereTheyFit) {
    using Method = ColourConversion::Method;
    const Method smooth = ProcessorHasAvx2() ? Method::Lanes : Method::Tables;
    const struct {
        const char* name;
        QByteArray profile;
        ColourInput input;
        Method method;
    } cases[] = {
        {"Adobe RGB", AdobeRgb(), ColourInput::Rgb, smooth},
        {"a curve of twelve steps", Posterised(), ColourInput::Rgb, Method::Tables},
        {"grey", LinearGrey(), ColourInput::Grey, Method::Tables},
    };
    for (const auto& c : cases) {
        const auto conversion = ColourConversion::ToSrgb(c.profile, c.input);
        ASSERT_TRUE(conversion) << c.name;
        EXPECT_EQ(conversion->method(), c.method) << c.name;
    }

    // Where the tables stay, they still give what Little CMS gives.
    const QByteArray steps = Posterised();
    const auto conversion = ColourConversion::ToSrgb(steps, ColourInput::Rgb);
    const QList<QRgb> colours{qRgb(0, 0, 0), qRgb(40, 90, 200), qRgb(250, 10, 120),
                              qRgb(255, 255, 255)};
    const QList<QRgb> expected = transicc(steps, colours, false);
    ASSERT_EQ(expected.size(), colours.size());
    for (int i = 0; i < colours.size(); ++i)
        EXPECT_LE(LargestDifference(conversion->convert(colours[i]), expected[i]), 1)
            << "colour " << i;
}

// --- Pictures shown exactly as decoded ---------------------------------------------------------

TEST_F(ColourProfileTest, SrgbUntaggedAndUnusableProfilesLeaveTheDecodeUntouched) {
    QByteArray garbage(3000, '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char(i * 7 + 3);
    QByteArray cut = AdobeRgb();
    cut.truncate(cut.size() / 2);
    QByteArray badTags = AdobeRgb();
    badTags.replace(128, 4, "\xFF\xFF\xFF\xFF"); // the count of tags

    const struct {
        const char* name;
        QByteArray profile;
    } cases[] = {
        {"untagged", {}},
        {"sRGB as Little CMS writes it", Srgb()},
        {"sRGB with a curve of 1024 values", SrgbAsTable()},
        {"garbage", garbage},
        {"profile cut in half", cut},
        {"tag count far beyond the data", badTags},
        {"grey profile on a colour picture", LinearGrey()},
        {"header only", AdobeRgb().left(128)},
    };
    const QImage source = Patches();
    const QImage plain = LoadPicture(write(QStringLiteral("plain.jpg"), EncodeJpeg(source, {})));
    for (const auto& c : cases) {
        const QString file = write(QStringLiteral("case.jpg"), EncodeJpeg(source, c.profile));
        EXPECT_EQ(LoadPicture(file), plain) << c.name;
        EXPECT_EQ(LoadPicture(file, ColourDepth::Palette256),
                  LoadPicture(write(QStringLiteral("plain.jpg"), EncodeJpeg(source, {})),
                              ColourDepth::Palette256))
            << c.name;
    }
}

// The profile is applied before the picture is turned as its EXIF block asks, and in previews.
// The JPEG with an APP1 block saying orientation 6 (a quarter clockwise), little-endian.
QByteArray TurnedQuarterClockwise(const QByteArray& jpeg) {
    const QByteArray exif(
        "Exif\0\0II\x2A\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 32);
    const int length = int(exif.size()) + 2;
    return jpeg.left(2) + QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) +
           exif + jpeg.mid(2);
}

TEST_F(ColourProfileTest, TurnedAndPreviewPicturesAreConvertedToo) {
    const QByteArray jpeg = EncodeJpeg(Patches(), AdobeRgb());
    const QImage upright = LoadPicture(write(QStringLiteral("upright.jpg"), jpeg));
    EXPECT_EQ(LoadPicture(write(QStringLiteral("turned.jpg"), TurnedQuarterClockwise(jpeg))),
              upright.transformed(QTransform().rotate(90)));
    const QImage preview = LoadPicturePreview(write(QStringLiteral("p.jpg"), jpeg), QSize(12, 12));
    ASSERT_EQ(preview.size(), QSize(12, 12));
    // One eighth: each patch is 3 x 3 pixels of its colour.
    for (int i = 0; i < kPatchColours.size(); ++i)
        EXPECT_LE(DeltaE(preview.pixel(PatchCentre(i) / 8), upright.pixel(PatchCentre(i))), 1.0)
            << "patch " << i;
}

// --- Converted beside the decode ---------------------------------------------------------------

// Smooth gradients with a little texture, as a photo has, in every colour.
QImage PhotoLike(int width, int height) {
    QImage photo(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgb((x * 255) / width, (y * 255) / height, ((x + y) * 7 + (x ^ y)) & 0xFF);
    }
    return photo;
}

QImage ConvertedRowByRow(QImage picture, const ColourConversion& conversion) {
    for (int y = 0; y < picture.height(); ++y) {
        uchar* row = picture.scanLine(y);
        conversion.convert(row, reinterpret_cast<QRgb*>(row), picture.width());
    }
    return picture;
}

// A photo large enough to be converted on a second thread as it is decoded: every row exactly
// once, as the same file turned (converted a band at a time on the decode's thread) and the
// untagged file converted row by row afterwards show.
TEST_F(ColourProfileTest, PhotoConvertedBesideItsDecodeIsConvertedExactlyOnce) {
    const QImage photo = PhotoLike(1280, 900);
    const QByteArray jpeg = EncodeJpeg(photo, AdobeRgb());
    const QImage upright = LoadPicture(write(QStringLiteral("upright.jpg"), jpeg));
    const auto conversion = ColourConversion::ToSrgb(AdobeRgb(), ColourInput::Rgb);
    ASSERT_TRUE(conversion);
    const QImage untagged =
        LoadPicture(write(QStringLiteral("untagged.jpg"), EncodeJpeg(photo, {})));
    EXPECT_EQ(upright, ConvertedRowByRow(untagged, *conversion));
    EXPECT_NE(upright, untagged);

    EXPECT_EQ(LoadPicture(write(QStringLiteral("turned.jpg"), TurnedQuarterClockwise(jpeg))),
              upright.transformed(QTransform().rotate(90)));
}

// Rows handed over in uneven runs are each converted once; a decode that stops halfway leaves
// the rows it never handed over as they are.
TEST_F(ColourProfileTest, ConversionBesideTakesOnlyTheRowsHandedOver) {
    const auto conversion = ColourConversion::ToSrgb(ProPhoto(), ColourInput::Rgb);
    ASSERT_TRUE(conversion);
    const QImage photo = PhotoLike(300, 200);
    const QImage expected = ConvertedRowByRow(photo, *conversion);

    QImage whole = photo.copy();
    {
        ConversionBeside beside;
        ASSERT_TRUE(beside.start(*conversion, whole.bits(), whole.bytesPerLine(), whole.width()));
        for (int end : {1, 2, 19, 64, 65, 150, 199, 200})
            beside.rowsReady(end);
        beside.finish();
    }
    EXPECT_EQ(whole, expected);

    QImage halfway = photo.copy();
    {
        ConversionBeside beside;
        ASSERT_TRUE(
            beside.start(*conversion, halfway.bits(), halfway.bytesPerLine(), halfway.width()));
        beside.rowsReady(90);
    }
    EXPECT_EQ(halfway.copy(0, 90, 300, 110), photo.copy(0, 90, 300, 110));
}

} // namespace
