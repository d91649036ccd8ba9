// The decode helper: pictures come back as they are decoded in-process, and a helper that a
// hostile file takes over (crashes, is killed, hangs, lies, eats memory, reaches out) costs an
// error, never the test process, and leaves nothing running. The hostile helper is the real one
// with its decode replaced for files that begin with "PAIRVIEW-TEST ".
#include "picture/decodeHelper.h"
#include "picture/pictureBuffers.h"
#include "picture/pictureErrors.h"
#include "picture/pictureFileDecoder.h"
#include "support/errorOf.h"
#include "support/printers.h"
#include "support/testFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <atomic>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The processes this one has started and not reaped yet.
QStringList Children() {
    QStringList children;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    // The kernel keeps a children list for each thread, so every thread's list is read. A helper
    // started from a pool thread would be missing from the main thread's list.
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile list(tasks.filePath(task) + QStringLiteral("/children"));
        if (list.open(QIODevice::ReadOnly))
            children += QString::fromLatin1(list.readAll()).split(' ', Qt::SkipEmptyParts);
    }
    return children;
}

// Whether some helper has its request: it locks itself in once it has, before it decodes.
bool AHelperIsAtWork() {
    for (const QString& child : Children()) {
        QFile status(QStringLiteral("/proc/%1/status").arg(child));
        // /proc prints the field name, a tab and the value. A helper started ahead that still
        // waits for a request has not set the flag yet, so it does not count as working.
        if (status.open(QIODevice::ReadOnly) && status.readAll().contains("NoNewPrivs:\t1"))
            return true;
    }
    return false;
}

class DecodeHelperTest : public ::testing::Test {
protected:
    // The canonical path is taken after the write because Qt returns an empty string for a file
    // that does not exist.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = m_folder.filePath(name);
        EXPECT_TRUE(WriteWholeFile(path, bytes)) << path.toStdString();
        return QFileInfo(path).canonicalFilePath();
    }

    // Decodes `path` through `helper`: the picture, or the error's text.
    QImage decode(DecodeHelper& helper, const QString& path, PictureFormat format,
                  QString* error = nullptr, const std::atomic<bool>* cancel = nullptr) {
        // The descriptor stays this function's own: it is opened here, lent to the helper for the
        // call and closed below. O_CLOEXEC keeps it from being inherited across an exec by
        // accident.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        PictureDecodeLimits limits;
        limits.cancel = cancel;
        QImage picture;
        // ErrorOf turns the decoder's exception into text. PictureLoadCancelled is expected to
        // come through to the caller instead, as CancelKillsTheHelperAtWork catches it.
        const QString text = ErrorOf([&] {
            picture =
                helper.decode(fd, QFileInfo(path).size(), format, QStringLiteral("x"), limits);
        });
        ::close(fd);
        if (error)
            *error = text;
        // Null after an error, since the assignment inside the lambda is never reached when decode
        // throws.
        return picture;
    }

    // A file the hostile helper acts on.
    QString command(const QByteArray& words) {
        // Each call overwrites the same hostile.png, so a test that sends two commands must finish
        // the first decode before it writes the second.
        return write(QStringLiteral("hostile.png"), "PAIRVIEW-TEST " + words + "\n");
    }

    QTemporaryDir m_folder;
};

QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

// Odd widths and every kind of pixel the helper hands back: opaque, transparent, a palette
// (converted on the way), one bit per pixel.
QImage Sample(QImage::Format format) {
    // Drawn in ARGB32 first, because setPixel on an indexed image takes a palette index and not a
    // colour. The odd width makes padded rows: 37 one-byte pixels take 40 bytes, as QImage aligns
    // rows to four. Blue may pass 255 and wraps: x = 36, y = 19 gives 55 * 5 = 275, stored as 19.
    QImage image(37, 23, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y,
                           qRgba(x * 7, y * 11, (x ^ y) * 5,
                                 format == QImage::Format_ARGB32 ? (x * 13) % 256 : 255));
    return image.convertToFormat(format);
}

struct RoundTrip {
    const char* name;
    // The format name QImageWriter is given; it has to agree with `format`, which tells the
    // decoder what to expect.
    const char* writer;
    PictureFormat format;
    // The pixels before encoding. The decoded picture may come back in another format.
    QImage::Format pixels;
};

// GoogleTest finds this overload by the argument's type; without it a failing case would be
// printed as raw bytes.
void PrintTo(const RoundTrip& trip, std::ostream* os) {
    *os << trip.name;
}

class DecodeHelperRoundTrip : public DecodeHelperTest,
                              public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(DecodeHelperRoundTrip, GivesWhatTheDecoderGivesInProcess) {
    const RoundTrip trip = GetParam();
    const QString path =
        write(QStringLiteral("picture"), Encoded(Sample(trip.pixels), trip.writer));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The reference is decoded from the same file in this process, so the test compares the two
    // routes with each other and not with the drawn sample.
    const QImage expected = DecodePictureFile(file, file.size(), trip.format);

    DecodeHelper helper(DecodeHelper::DefaultExecutable());
    QString error;
    const QImage picture = decode(helper, path, trip.format, &error);
    ASSERT_FALSE(picture.isNull()) << error.toStdString();
    // QImage's comparison also fails on differing formats, and the helper may convert a palette on
    // the way, so both sides are brought to ARGB32 first.
    EXPECT_EQ(picture.convertToFormat(QImage::Format_ARGB32),
              expected.convertToFormat(QImage::Format_ARGB32));
    // The conversion above would hide a picture handed back at one bit per pixel, so the depth is
    // checked on the picture itself.
    EXPECT_GE(picture.depth(), 8);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DecodeHelperRoundTrip,
    ::testing::Values(RoundTrip{"transparentPng", "png", PictureFormat::Png, QImage::Format_ARGB32},
                      RoundTrip{"opaqueTiff", "tiff", PictureFormat::Tiff, QImage::Format_RGB32},
                      RoundTrip{"paletteBitmap", "bmp", PictureFormat::Bitmap,
                                QImage::Format_Indexed8},
                      RoundTrip{"oneBitBitmap", "bmp", PictureFormat::Bitmap, QImage::Format_Mono}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return info.param.name; });

TEST_F(DecodeHelperTest, DamagedFileGivesTheFormatsOwnError) {
    DecodeHelper helper(DecodeHelper::DefaultExecutable());
    QString error;
    // Sixty bytes keep the 8-byte signature and the 25-byte IHDR chunk, so the file still starts
    // as a PNG but breaks off soon after.
    decode(helper,
           write(QStringLiteral("cut.png"), Encoded(Sample(QImage::Format_RGB32), "png").left(60)),
           PictureFormat::Png, &error);
    EXPECT_EQ(error, QStringLiteral("PNG image is not valid"));
}

TEST_F(DecodeHelperTest, HelperThatCannotStartIsAnErrorToShow) {
    DecodeHelper helper(m_folder.filePath(QStringLiteral("no-such-helper")));
    QString error;
    decode(helper, write(QStringLiteral("a.png"), Encoded(Sample(QImage::Format_RGB32), "png")),
           PictureFormat::Png, &error);
    // Just the start is compared, which leaves room for a reason after it. The x is the display
    // name the fixture's decode passes in.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot open file x"))) << error.toStdString();
}

// The memory file a picture's pixels are mapped from, by its inode; 0 when they are not.
quint64 MemoryFileOf(const QImage& picture) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return 0;
    // constBits, not bits: bits would detach a shared picture, and the copy would lie at another
    // address than the mapping looked for.
    const quintptr start = quintptr(picture.constBits());
    for (const QByteArray& line : maps.readAll().split('\n')) {
        // A line holds address range, permissions, offset, device, inode and path. For
        // "7f10000-7f20000 rw-s 0 00:01 4711 /memfd:a (deleted)" the start is 0x7f10000 and the
        // result 4711. Anonymous mappings have no path and so fewer than six fields. The picture
        // must begin exactly where the mapping does.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields[5].startsWith("/memfd:") &&
            fields[0].split('-').value(0).toULongLong(nullptr, 16) == start)
            return fields[4].toULongLong();
    }
    return 0;
}

// Photo-sized pictures (the helper decodes those into memory files) that differ everywhere.
QImage Photo(int seed) {
    // 1600 x 1500 pixels of four bytes make 9,600,000 bytes. qRgb keeps the low eight bits of each
    // channel, so the products wrap and different seeds give different pictures.
    QImage photo(1600, 1500, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            row[x] = qRgb(x * seed, y + seed, (x ^ y) * (seed + 1));
    }
    return photo;
}

TEST_F(DecodeHelperTest, PictureLetGoLendsItsMemoryToTheNextPhotoAndALiveOneKeepsIts) {
    // Spare buffers are shared by the whole process, so those left by earlier tests are dropped
    // before memory is compared.
    ReleaseSpareBuffers();
    const QImage first = Photo(3);
    const QImage second = Photo(7);
    const QString firstPath = write(QStringLiteral("first.png"), Encoded(first, "png"));
    const QString secondPath = write(QStringLiteral("second.png"), Encoded(second, "png"));
    DecodeHelper helper(DecodeHelper::DefaultExecutable());
    QString error;

    // Held until the end of the test, so its memory must never be lent out; the later comparisons
    // with `first` would show it being overwritten.
    QImage kept = decode(helper, firstPath, PictureFormat::Png, &error);
    ASSERT_FALSE(kept.isNull()) << error.toStdString();
    const quint64 keptMemory = MemoryFileOf(kept);
    EXPECT_NE(keptMemory, 0U);
    QImage next = decode(helper, secondPath, PictureFormat::Png, &error);
    ASSERT_FALSE(next.isNull()) << error.toStdString();
    EXPECT_NE(MemoryFileOf(next), keptMemory);
    EXPECT_EQ(kept, first);
    EXPECT_EQ(next, second);

    // The inode has to be read before the next line, which drops the last reference to the picture
    // and gives its memory back.
    const quint64 letGoMemory = MemoryFileOf(next);
    next = QImage();
    EXPECT_GE(SpareBufferBytes(), first.sizeInBytes());
    // A small picture in between leaves the memory for the next photo.
    const QImage small = decode(
        helper, write(QStringLiteral("small.png"), Encoded(Sample(QImage::Format_RGB32), "png")),
        PictureFormat::Png, &error);
    ASSERT_FALSE(small.isNull()) << error.toStdString();
    // The first photo is decoded into memory that last held the second, so pixels left over from
    // the earlier picture would fail the comparison below.
    const QImage again = decode(helper, firstPath, PictureFormat::Png, &error);
    ASSERT_FALSE(again.isNull()) << error.toStdString();
    EXPECT_EQ(MemoryFileOf(again), letGoMemory);
    EXPECT_EQ(again, first);
    EXPECT_EQ(kept, first);
}

struct HostileCase {
    const char* name;
    const char* command;
    const char* error; // a regular expression for the whole text
};

void PrintTo(const HostileCase& hostile, std::ostream* os) {
    *os << hostile.name;
}

class DecodeHelperHostile : public DecodeHelperTest,
                            public ::testing::WithParamInterface<HostileCase> {};

TEST_P(DecodeHelperHostile, CostsAnErrorAndLeavesNothingRunning) {
    const HostileCase hostile = GetParam();
    const QString path = command(hostile.command);
    QString error;
    {
        // The helper lives in its own block so that its destructor has run before the children are
        // counted.
        DecodeHelper helper(QStringLiteral(PAIRVIEW_HOSTILE_DECODE_HELPER));
        // The hanging command never answers by itself, so this deadline is what ends that case.
        helper.setDeadline(1000);
        decode(helper, path, PictureFormat::Png, &error);
        if (error == QStringLiteral("no address-space limit"))
            GTEST_SKIP() << "built with AddressSanitizer, which needs the address space free";
        // The helper that was started ahead for the next decode ends with its owner.
    }
    // The pattern is anchored at both ends: a text with anything added before or after the
    // expected words fails.
    EXPECT_TRUE(
        QRegularExpression(QRegularExpression::anchoredPattern(QLatin1String(hostile.error)))
            .match(error)
            .hasMatch())
        << error.toStdString();
    // A process that has ended but was not reaped is still listed, so an empty list means both
    // ended and reaped.
    EXPECT_EQ(Children(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Helpers, DecodeHelperHostile,
    ::testing::Values(HostileCase{"crash", "crash", "Cannot open file x"},
                      HostileCase{"killed", "killed", "Cannot open file x"},
                      HostileCase{"hangsPastItsDeadline", "hang", "Cannot open file x"},
                      HostileCase{"describesMorePixelsThanItHandsOver", "lie",
                                  "Cannot open file x"},
                      HostileCase{"asksForMoreMemoryThanItsLimit", "hog",
                                  "Not enough memory to decode the picture"}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

TEST_F(DecodeHelperTest, CancelKillsTheHelperAtWork) {
    const QString path = command("hang");
    DecodeHelper helper(QStringLiteral(PAIRVIEW_HOSTILE_DECODE_HELPER));
    std::atomic<bool> cancel{false};
    // decode blocks until the helper answers or is cancelled, so it runs on a pool thread while
    // this one watches and sets the flag.
    QFuture<QString> decoding = QtConcurrent::run([&] {
        QString error = QStringLiteral("(no error)");
        try {
            decode(helper, path, PictureFormat::Png, &error, &cancel);
        } catch (const PictureLoadCancelled&) {
            error = QStringLiteral("cancelled");
        }
        return error;
    });
    // Waiting until the helper has its request makes the cancel strike a decode under way; set
    // earlier, the flag could stop it before any helper was at work.
    ASSERT_TRUE(QTest::qWaitFor(AHelperIsAtWork, 30000));
    cancel = true;
    EXPECT_EQ(decoding.result(), QStringLiteral("cancelled"));
    // The helper object is still alive and may keep a process started ahead, so the check is for
    // one at work and not for no children at all.
    EXPECT_FALSE(AHelperIsAtWork());
}

struct Probe {
    const char* name;
    const char* command; // "%1" stands for a file in the test's folder
    // Also picks the file put in for "%1": the existing second.jpg when true, the path not yet
    // written when false.
    bool needsLandlock;
    // The name the helper reports in its answer, as in "refused open: ".
    const char* call;
};

void PrintTo(const Probe& probe, std::ostream* os) {
    *os << probe.name;
}

class DecodeHelperLockdown : public DecodeHelperTest,
                             public ::testing::WithParamInterface<Probe> {};

TEST_P(DecodeHelperLockdown, RefusesTheCallAndSaysSo) {
    const Probe probe = GetParam();
    DecodeHelper helper(QStringLiteral(PAIRVIEW_HOSTILE_DECODE_HELPER));
    QString lockdown;
    // A first decode asks the helper which locks the kernel granted, so that a missing kernel
    // feature skips the probe instead of failing it.
    decode(helper, command("lockdown"), PictureFormat::Png, &lockdown);
    if (lockdown.contains(QStringLiteral("seccomp=0")))
        GTEST_SKIP() << "this kernel refuses seccomp filters";
    if (probe.needsLandlock && lockdown.contains(QStringLiteral("landlock=0")))
        GTEST_SKIP() << "this kernel has no Landlock";

    // The file exists and is readable by this user, so a failed open comes from the lockdown and
    // not from a missing file.
    const QString second = write(QStringLiteral("second.jpg"), "a photo of the user's");
    const QString target = m_folder.filePath(QStringLiteral("written"));
    QString error;
    QString words = QString::fromLatin1(probe.command);
    words.replace(QStringLiteral("%1"), probe.needsLandlock ? second : target);
    decode(helper, command(words.toUtf8()), PictureFormat::Png, &error);
    EXPECT_TRUE(error.startsWith(QStringLiteral("refused %1: ").arg(QLatin1String(probe.call))))
        << error.toStdString();
    // The helper's own words are not enough for the write probe: the file must not have appeared
    // either. The other probes never name this path.
    EXPECT_FALSE(QFile::exists(target));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, DecodeHelperLockdown,
    ::testing::Values(Probe{"readsASecondFile", "read %1", true, "open"},
                      Probe{"writesAFile", "write %1", false, "open"},
                      Probe{"opensAnInternetSocket", "internet", false, "socket"},
                      Probe{"opensALocalSocket", "local", false, "socket"},
                      Probe{"runsAProgram", "exec", false, "execve"},
                      Probe{"startsAProcess", "fork", false, "fork"},
                      Probe{"signalsTheProgram", "signal", false, "kill"}),
    [](const ::testing::TestParamInfo<Probe>& info) { return info.param.name; });

} // namespace
