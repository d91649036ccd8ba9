// What the camera recorded, read from files whose tags are written at test time: with Exiv2's
// own writer for the tags a camera sets, and byte by byte for the damaged and hostile blocks
// that no writer makes.
#include "picture/photoInfo.h"
#include "picture/photoInfoText.h"
#include "support/photoFixtures.h"
#include "support/printers.h"
#include "util/nativeNames.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const PhotoTags CanonTags{
    {"Exif.Image.Make", "Canon"},
    {"Exif.Image.Model", "Canon EOS 5D Mark IV"},
    {"Exif.Photo.DateTimeOriginal", "2024:07:14 18:03:27"},
    {"Exif.Photo.DateTimeDigitized", "2024:07:14 18:03:28"},
    {"Exif.Photo.ExposureTime", "1/250"},
    {"Exif.Photo.FNumber", "28/10"},
    {"Exif.Photo.ISOSpeedRatings", "400"},
    {"Exif.Photo.FocalLength", "50/1"},
    {"Exif.Photo.LensModel", "EF50mm f/1.8 STM"},
};

struct TagCase {
    const char* name;
    const char* suffix;
    PhotoTags exif;
    PhotoTags xmp;
    // Expected, as the viewer writes them: Снято, Камера, Объектив, Фокусное расстояние,
    // Выдержка, Диафрагма, ISO, Размеры.
    std::vector<std::string> shown;
};

void PrintTo(const TagCase& tagCase, std::ostream* os) {
    *os << tagCase.name;
}

class PhotoInfoTags : public ::testing::TestWithParam<TagCase> {
protected:
    QTemporaryDir sandbox;
};

// Each case's values as the viewer's lines show them, so a wrong number and a wrong unit both
// show up; the file size is checked against the file itself.
TEST_P(PhotoInfoTags, AreReadAsTheCameraWroteThem) {
    const TagCase& tagCase = GetParam();
    const QString path = WriteTaggedPicture(
        sandbox.filePath(QStringLiteral("photo.") + QLatin1String(tagCase.suffix)), tagCase.exif,
        tagCase.xmp);
    ASSERT_FALSE(path.isEmpty()) << "no writer for " << tagCase.suffix;
    const PhotoInfo info = ReadPhotoInfo(path);
    EXPECT_EQ(info.fileSize, QFile(path).size());
    const std::vector<PhotoInfoRow> rows = PhotoInfoRows(info, PhotoInfo());
    ASSERT_EQ(tagCase.shown.size(), 8u);
    for (std::size_t i = 0; i < tagCase.shown.size(); ++i)
        EXPECT_EQ(rows[i].first, QString::fromStdString(tagCase.shown[i]))
            << rows[i].caption.toStdString();
}

const std::vector<std::string> CanonShown{"14.07.2024 18:03:27",
                                          "Canon EOS 5D Mark IV",
                                          "EF50mm f/1.8 STM",
                                          "50 мм",
                                          "1/250 с",
                                          "f/2,8",
                                          "400",
                                          "64 × 48"};

INSTANTIATE_TEST_SUITE_P(
    Files, PhotoInfoTags,
    ::testing::Values(
        TagCase{"JpegFromACamera", "jpg", CanonTags, {}, CanonShown},
        TagCase{"PngEXIfChunk", "png", CanonTags, {}, CanonShown},
        TagCase{"TiffOwnDirectory", "tif", CanonTags, {}, CanonShown},
        TagCase{"WebpExifChunk", "webp", CanonTags, {}, CanonShown},
        TagCase{"NoMetadataAtAll", "jpg", {}, {}, {"—", "—", "—", "—", "—", "—", "—", "64 × 48"}},
        // Turned a quarter: shown 48 wide, as the loader turns it.
        TagCase{"TurnedQuarter",
                "jpg",
                {{"Exif.Image.Orientation", "6"}},
                {},
                {"—", "—", "—", "—", "—", "—", "—", "48 × 64"}},
        TagCase{"MakerNotInModel",
                "jpg",
                {{"Exif.Image.Make", "Apple"},
                 {"Exif.Image.Model", "iPhone 15 Pro"},
                 {"Exif.Photo.FocalLength", "6765/1000"},
                 {"Exif.Photo.FocalLengthIn35mmFilm", "24"},
                 {"Exif.Photo.ExposureTime", "1/3"},
                 {"Exif.Photo.FNumber", "178/100"}},
                {},
                {"—", "Apple iPhone 15 Pro", "—", "6,8 мм (экв. 24 мм)", "0,3 с", "f/1,8", "—",
                 "64 × 48"}},
        // Older cameras write only the APEX values: time 2^-8 s, f-number 2^(5/2).
        TagCase{"ApexValuesOnly",
                "jpg",
                {{"Exif.Photo.ShutterSpeedValue", "8/1"}, {"Exif.Photo.ApertureValue", "5/1"}},
                {},
                {"—", "—", "—", "—", "1/256 с", "f/5,7", "—", "64 × 48"}},
        // A date the camera did not know is written as blanks; the digitised date stands in.
        TagCase{"BlankOriginalDate",
                "jpg",
                {{"Exif.Photo.DateTimeOriginal", "    :  :     :  :  "},
                 {"Exif.Photo.DateTimeDigitized", "2019:01:02 03:04:05"}},
                {},
                {"02.01.2019 03:04:05", "—", "—", "—", "—", "—", "—", "64 × 48"}},
        // 65535 means "that or more": the real value is in the newer tag.
        TagCase{"IsoBeyondTheOldTag",
                "jpg",
                {{"Exif.Photo.ISOSpeedRatings", "65535"},
                 {"Exif.Photo.SensitivityType", "2"},
                 {"Exif.Photo.RecommendedExposureIndex", "102400"}},
                {},
                {"—", "—", "—", "—", "—", "—", "102400", "64 × 48"}},
        // Exported pictures often keep only XMP; the clock time is kept, the zone dropped.
        TagCase{"XmpDateOnly",
                "jpg",
                {},
                {{"Xmp.exif.DateTimeOriginal", "2023-05-01T10:20:30+02:00"}},
                {"01.05.2023 10:20:30", "—", "—", "—", "—", "—", "—", "64 × 48"}},
        TagCase{"ImpossibleValues",
                "jpg",
                {{"Exif.Photo.FNumber", "0/0"},
                 {"Exif.Photo.ExposureTime", "1/0"},
                 {"Exif.Photo.FocalLength", "0/1"},
                 {"Exif.Photo.ISOSpeedRatings", "0"},
                 {"Exif.Photo.DateTimeOriginal", "2024:13:45 25:61:00"}},
                {},
                {"—", "—", "—", "—", "—", "—", "—", "64 × 48"}},
        // Names with control characters, a cut-off name and one in code page 1251.
        TagCase{"HostileAndOldNames",
                "jpg",
                {{"Exif.Image.Make", "\xD1\xEC\xE5\xED\xE0"},
                 {"Exif.Image.Model", "\x1b[31mZenit\r\n\t  ET"},
                 {"Exif.Photo.LensModel", std::string(500, 'L')}},
                {},
                {"—", "Смена [31mZenit ET", std::string(79, 'L') + "…", "—", "—", "—", "—",
                 "64 × 48"}}),
    [](const ::testing::TestParamInfo<TagCase>& info) { return info.param.name; });

// ---- Damaged and hostile blocks, built byte by byte ----

struct DamagedCase {
    const char* name;
    QByteArray bytes;
};

void PrintTo(const DamagedCase& damaged, std::ostream* os) {
    *os << damaged.name;
}

class PhotoInfoDamaged : public ::testing::TestWithParam<DamagedCase> {
protected:
    QTemporaryDir sandbox;
};

// Exiv2 throws on most of these and loops or overreads on none: what is left is the file size,
// and for a picture whose header is whole, its size.
TEST_P(PhotoInfoDamaged, GiveTheFileSizeAndNothingMadeUp) {
    const QString path = sandbox.filePath(QStringLiteral("damaged.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().bytes);
    file.close();
    const PhotoInfo info = ReadPhotoInfo(path);
    EXPECT_EQ(info.fileSize, GetParam().bytes.size());
    EXPECT_FALSE(info.taken.isValid());
    EXPECT_EQ(info.aperture, 0);
    EXPECT_EQ(info.iso, 0);
    EXPECT_TRUE(info.dimensions == QSize(64, 48) || info.dimensions.isEmpty())
        << info.dimensions.width() << "x" << info.dimensions.height();
}

// Tag numbers and types of the entries below.
constexpr quint16 kMake = 0x010F, kExifIfd = 0x8769, kFNumber = 0x829D, kIso = 0x8827;
constexpr quint16 kAscii = 2, kShort = 3, kLong = 4, kRational = 5;

INSTANTIATE_TEST_SUITE_P(
    Blocks, PhotoInfoDamaged,
    ::testing::Values(
        DamagedCase{"NotATiffHeader", JpegWithApp1(QByteArray("XX\x2A\0\x08\0\0\0", 8))},
        DamagedCase{"DirectoryBeyondTheEnd", JpegWithApp1(QByteArray("II*\0\xF0\xFF\0\0", 8))},
        // IFD0's next directory is IFD0 itself.
        DamagedCase{"DirectoryLoop", JpegWithApp1(TiffBlock({{kMake, kAscii, 4, 0x00414141}}, 8))},
        // The Exif directory points back at IFD0, which points at it.
        DamagedCase{"SubdirectoryLoop", JpegWithApp1(TiffBlock({{kExifIfd, kLong, 1, 8}}))},
        // Four thousand million rationals, far beyond the block.
        DamagedCase{"HugeCount", JpegWithApp1(TiffBlock({{kFNumber, kRational, 0xFFFFFFFF, 26}}))},
        DamagedCase{"ValueBeyondTheEnd",
                    JpegWithApp1(TiffBlock({{kMake, kAscii, 64, 0x7FFFFFF0}}))},
        DamagedCase{"WrongTypes", JpegWithApp1(TiffBlock({{kExifIfd, kAscii, 1, 0},
                                                          {kIso, kAscii, 4, 0x00303034}}))},
        DamagedCase{"EntryCountBeyondTheBlock",
                    JpegWithApp1(QByteArray("II*\0\x08\0\0\0\xFF\xFF", 10))},
        DamagedCase{"CutInsideTheExifSegment",
                    JpegWithApp1(TiffBlock({{kMake, kAscii, 6, 26}}, 0, "Canon\0")).left(30)},
        // A video's header under a picture's name: no picture parser, no video parser.
        DamagedCase{"VideoNamedJpeg",
                    QByteArray("RIFF\x40\0\0\0AVI LIST", 16) + QByteArray(48, '\xFF')},
        DamagedCase{"EmptyFile", QByteArray()},
        DamagedCase{"PlainText", QByteArray("not a picture at all\n")}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return info.param.name; });

TEST(PhotoInfoFiles, WhatIsNoFileGivesNoSize) {
    QTemporaryDir sandbox;
    EXPECT_EQ(ReadPhotoInfo(sandbox.filePath(QStringLiteral("missing.jpg"))).fileSize, -1);
    EXPECT_EQ(ReadPhotoInfo(sandbox.path()).fileSize, -1) << "a folder";
    EXPECT_EQ(ReadPhotoInfo(QString()).fileSize, -1);
}

// A name that is not UTF-8 is opened by its bytes.
TEST(PhotoInfoFiles, NameInAnOldCodePageIsRead) {
    QTemporaryDir sandbox;
    const QString utf8Name = WriteTaggedPicture(sandbox.filePath(QStringLiteral("a.jpg")),
                                                {{"Exif.Photo.ISOSpeedRatings", "800"}});
    const QString held =
        NameFromNative(NativeName(sandbox.path()) + QByteArray("/\xD4\xEE\xF2\xEE.jpg"));
    ASSERT_TRUE(QDir().rename(utf8Name, sandbox.filePath(QStringLiteral("b.jpg"))));
    ASSERT_EQ(::rename(QFile::encodeName(sandbox.filePath(QStringLiteral("b.jpg"))).constData(),
                       NativeName(held).constData()),
              0);
    EXPECT_EQ(ReadPhotoInfo(held).iso, 800);
    ::unlink(NativeName(held).constData()); // QTemporaryDir cannot name it
}

// ---- How the values are written ----

struct SizeCase {
    qint64 bytes;
    const char* text;
};

TEST(PhotoInfoText, FileSizesInThreeFiguresAtMost) {
    const SizeCase cases[] = {
        {-1, ""},
        {0, "0 байт"},
        {1023, "1023 байт"},
        {1024, "1 КБ"},
        {8704, "8,5 КБ"},
        {870400, "850 КБ"},
        {1047552, "1 МБ"}, // 1023 КБ would be four figures
        {7549747, "7,2 МБ"},
        {157286400, "150 МБ"},
        {qint64(1395864371), "1,3 ГБ"},
    };
    for (const SizeCase& sizeCase : cases)
        EXPECT_EQ(FileSizeText(sizeCase.bytes), QString::fromUtf8(sizeCase.text)) << sizeCase.bytes;
}

TEST(PhotoInfoText, ExposureApertureAndFocalLengthAsOnTheCamera) {
    struct Case {
        double exposure, aperture, focal;
        int focal35;
        const char *exposureText, *apertureText, *focalText;
    };
    const Case cases[] = {
        {1.0 / 8000, 1.4, 24, 0, "1/8000 с", "f/1,4", "24 мм"},
        {0.25, 2.0, 50, 50, "1/4 с", "f/2", "50 мм"},
        {0.3, 11, 4.3, 26, "0,3 с", "f/11", "4,3 мм (экв. 26 мм)"},
        {2.5, 22.0, 600, 0, "2,5 с", "f/22", "600 мм"},
        {30, 5.66, 18.0, 27, "30 с", "f/5,7", "18 мм (экв. 27 мм)"},
    };
    for (const Case& c : cases) {
        PhotoInfo info;
        info.exposureTime = c.exposure;
        info.aperture = c.aperture;
        info.focalLength = c.focal;
        info.focalLength35mm = c.focal35;
        const std::vector<PhotoInfoRow> rows = PhotoInfoRows(info, info);
        EXPECT_EQ(rows[3].first, QString::fromUtf8(c.focalText));
        EXPECT_EQ(rows[4].first, QString::fromUtf8(c.exposureText));
        EXPECT_EQ(rows[5].first, QString::fromUtf8(c.apertureText));
    }
}

TEST(PhotoInfoText, StatusBarLeavesOutWhatIsUnknown) {
    const QDateTime taken(QDate(2024, 7, 14), QTime(18, 3, 27));
    EXPECT_EQ(PhotoStatusText({6000, 4000}, 7549747, taken),
              QString::fromUtf8("6000 × 4000, 7,2 МБ, снято 14.07.2024 18:03"));
    EXPECT_EQ(PhotoStatusText({6000, 4000}, 7549747, {}), QString::fromUtf8("6000 × 4000, 7,2 МБ"));
    EXPECT_EQ(PhotoStatusText({}, -1, {}), QString());
}

// Values that read the same are not marked, whatever their numbers: two exposures both shown
// as 1/250 s are one setting to the user.
TEST(PhotoInfoText, RowsMarkWhatDiffersAsShown) {
    PhotoInfo first;
    first.camera = QStringLiteral("Canon EOS R6");
    first.exposureTime = 1.0 / 250;
    first.iso = 100;
    first.fileSize = 1000;
    PhotoInfo second = first;
    second.exposureTime = 0.003999; // still 1/250
    second.iso = 200;
    second.lens = QStringLiteral("RF 24-105mm F4 L IS USM");
    const std::vector<PhotoInfoRow> rows = PhotoInfoRows(first, second);
    std::vector<std::pair<QString, bool>> marks;
    for (const PhotoInfoRow& row : rows)
        marks.emplace_back(row.caption, row.differs);
    const std::vector<std::pair<QString, bool>> expected{
        {QString::fromUtf8("Снято"), false},
        {QString::fromUtf8("Камера"), false},
        {QString::fromUtf8("Объектив"), true},
        {QString::fromUtf8("Фокусное расстояние"), false},
        {QString::fromUtf8("Выдержка"), false},
        {QString::fromUtf8("Диафрагма"), false},
        {QStringLiteral("ISO"), true},
        {QString::fromUtf8("Размеры"), false},
        {QString::fromUtf8("Размер файла"), false},
    };
    EXPECT_EQ(marks, expected);
    EXPECT_EQ(rows[2].first, QString::fromUtf8("—"));
    EXPECT_EQ(rows[2].second, QStringLiteral("RF 24-105mm F4 L IS USM"));
    EXPECT_EQ(rows[0].first, QString::fromUtf8("—"));
}

} // namespace
