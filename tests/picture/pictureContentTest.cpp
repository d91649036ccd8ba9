// What a picture file may cost: no more memory than its content can fill, no more reading than
// the picture needs, and nothing but regular files opened at all.
#include "picture/pictureLoader.h"
#include "support/errorOf.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// cjpeg's output for a picture, with its arguments.
QByteArray Cjpeg(const QImage& picture, const QStringList& arguments) {
    QByteArray source;
    QBuffer buffer(&source);
    buffer.open(QIODevice::WriteOnly);
    const bool grey = picture.format() == QImage::Format_Grayscale8;
    EXPECT_TRUE(picture.save(&buffer, grey ? "PGM" : "PPM"));
    QProcess cjpeg;
    cjpeg.start(QStandardPaths::findExecutable("cjpeg"), arguments);
    EXPECT_TRUE(cjpeg.waitForStarted()) << "cjpeg is not installed";
    cjpeg.write(source);
    cjpeg.closeWriteChannel();
    EXPECT_TRUE(cjpeg.waitForFinished(120000));
    return cjpeg.readAllStandardOutput();
}

QImage Flat(int width, int height, QImage::Format format = QImage::Format_RGB32) {
    QImage picture(width, height, format);
    picture.fill(QColor(90, 140, 200));
    return picture;
}

// A small JPEG whose frame header is made to declare another size; what follows it is the small
// picture's data.
QByteArray JpegClaiming(int width, int height, const QStringList& arguments) {
    QByteArray bytes = Cjpeg(Flat(16, 16), arguments);
    for (qsizetype i = 2; i + 9 < bytes.size(); ++i) {
        const uchar marker = uchar(bytes[i + 1]);
        if (uchar(bytes[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            qToBigEndian<quint16>(quint16(height), bytes.data() + i + 5);
            qToBigEndian<quint16>(quint16(width), bytes.data() + i + 7);
            return bytes;
        }
    }
    ADD_FAILURE() << "no frame header";
    return bytes;
}

// A bitmap header declaring a size, with `body` as all of its pixel data.
QByteArray BitmapClaiming(qint32 width, qint32 height, quint16 bitsPerPixel, quint32 compression,
                          const QByteArray& body) {
    const int paletteBytes = bitsPerPixel <= 8 ? 4 << bitsPerPixel : 0;
    QByteArray bytes(54 + paletteBytes, '\0');
    char* p = bytes.data();
    p[0] = 'B';
    p[1] = 'M';
    qToLittleEndian<quint32>(quint32(bytes.size() + body.size()), p + 2);
    qToLittleEndian<quint32>(quint32(bytes.size()), p + 10);
    qToLittleEndian<quint32>(40, p + 14);
    qToLittleEndian<qint32>(width, p + 18);
    qToLittleEndian<qint32>(height, p + 22);
    qToLittleEndian<quint16>(1, p + 26);
    qToLittleEndian<quint16>(bitsPerPixel, p + 28);
    qToLittleEndian<quint32>(compression, p + 30);
    qToLittleEndian<quint32>(quint32(paletteBytes / 4), p + 46);
    return bytes + body;
}

QString TooLarge(int width, int height) {
    return QStringLiteral("Picture is too large to show (%1 x %2 pixels)").arg(width).arg(height);
}

class PictureContent : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

struct Claim {
    const char* name;
    const char* fileName;
    std::function<QByteArray()> content;
    QString expected;
};

void PrintTo(const Claim& claim, std::ostream* out) {
    *out << claim.name;
}

class DeclaredSize : public PictureContent, public ::testing::WithParamInterface<Claim> {};

// Each of these once took hundreds of megabytes, or a gigabyte, for a file of a few kilobytes.
TEST_P(DeclaredSize, FarBeyondWhatTheFileHoldsIsRefusedAsTooLarge) {
    const QString file = path(QString::fromLatin1(GetParam().fileName));
    WriteAll(file, GetParam().content());
    EXPECT_EQ(ErrorOf([&] { LoadPicture(file); }), GetParam().expected);
    EXPECT_EQ(ErrorOf([&] { LoadPicturePreview(file, QSize(300, 200)); }), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeclaredSize,
    ::testing::Values(
        Claim{"BaselineJpeg", "baseline.jpg", [] { return JpegClaiming(16000, 16000, {}); },
              TooLarge(16000, 16000)},
        Claim{"ProgressiveJpeg", "progressive.jpg",
              [] { return JpegClaiming(16000, 16000, {"-progressive"}); }, TooLarge(16000, 16000)},
        Claim{"GreyJpeg", "grey.jpg",
              [] {
                  return JpegClaiming(9000, 7000, {"-grayscale", "-progressive"});
              },
              TooLarge(9000, 7000)},
        Claim{"BitmapWithoutPixels", "empty.bmp",
              [] { return BitmapClaiming(5000, 5000, 24, 0, QByteArray(100, '\x7f')); },
              TooLarge(5000, 5000)},
        Claim{"TopDownBitmapWithoutPixels", "topdown.bmp",
              [] { return BitmapClaiming(5000, -5000, 32, 0, {}); }, TooLarge(5000, 5000)},
        Claim{"RunLengthBitmap", "rle.bmp",
              [] {
                  // One run of 255 pixels, then the end of the picture.
                  return BitmapClaiming(5000, 5000, 8, 1, QByteArray("\xFF\x01\x00\x01", 4));
              },
              TooLarge(5000, 5000)}),
    [](const ::testing::TestParamInfo<Claim>& info) { return info.param.name; });

// The flattest pictures a real encoder writes stay within the bound: one grey, progressive and
// optimized, the densest file cjpeg makes, well above the size where the bound starts.
TEST_F(PictureContent, FlattestRealJpegIsStillShown) {
    const QString file = path("flat.jpg");
    WriteAll(file, Cjpeg(Flat(6000, 6000, QImage::Format_Grayscale8),
                         {"-grayscale", "-progressive", "-optimize"}));
    QImage picture;
    EXPECT_EQ(ErrorOf([&] { picture = LoadPicture(file); }), "(no error)");
    EXPECT_EQ(picture.size(), QSize(6000, 6000));
}

// Bytes this process has read from files so far.
qint64 BytesRead() {
    QFile io("/proc/self/io");
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

struct Padded {
    const char* name;
    const char* fileName;
    std::function<QByteArray()> picture;
};

void PrintTo(const Padded& padded, std::ostream* out) {
    *out << padded.name;
}

class PaddedFile : public PictureContent, public ::testing::WithParamInterface<Padded> {};

// A tiny picture at the start of a 900 MB file (sparse: it takes no disk): only the picture is
// read, not the 900 MB after it.
TEST_P(PaddedFile, IsReadOnlyAsFarAsThePictureGoes) {
    const QString file = path(QString::fromLatin1(GetParam().fileName));
    WriteAll(file, GetParam().picture());
    ASSERT_EQ(::truncate(QFile::encodeName(file).constData(), qint64(900) << 20), 0);
    const qint64 before = BytesRead();
    ASSERT_GE(before, 0) << "/proc/self/io cannot be read";
    QImage picture;
    EXPECT_EQ(ErrorOf([&] { picture = LoadPicture(file); }), "(no error)");
    EXPECT_EQ(picture.size(), QSize(1, 1));
    EXPECT_LT(BytesRead() - before, qint64(4) << 20);
}

INSTANTIATE_TEST_SUITE_P(Cases, PaddedFile,
                         ::testing::Values(Padded{"Jpeg", "padded.jpg",
                                                  [] {
                                                      return Cjpeg(Flat(1, 1), {});
                                                  }},
                                           Padded{"ProgressiveJpeg", "padded-progressive.jpg",
                                                  [] {
                                                      return Cjpeg(Flat(1, 1), {"-progressive"});
                                                  }},
                                           Padded{"Bitmap", "padded.bmp",
                                                  [] {
                                                      QByteArray bytes;
                                                      QBuffer buffer(&bytes);
                                                      buffer.open(QIODevice::WriteOnly);
                                                      Flat(1, 1).save(&buffer, "BMP");
                                                      return bytes;
                                                  }}),
                         [](const ::testing::TestParamInfo<Padded>& info) {
                             return info.param.name;
                         });

// A named pipe would wait for a writer for ever, a device never ends: neither is opened, and the
// answer comes at once.
TEST_F(PictureContent, OnlyRegularFilesAreOpened) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.jpg")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", path("zero.jpg")));
    ASSERT_TRUE(QFile::link("/dev/urandom", path("random.bmp")));
    ASSERT_TRUE(QFile::link(path("gone.jpg"), path("dangling.jpg")));
    for (const char* name : {"pipe.jpg", "zero.jpg", "random.bmp", "dangling.jpg"}) {
        const QString file = path(QString::fromLatin1(name));
        EXPECT_EQ(ErrorOf([&] { LoadPicture(file); }), "Cannot open file " + file) << name;
    }
}

} // namespace
