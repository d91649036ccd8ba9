// Decodes on worker threads: reuse while a file is unchanged, stopping what is no longer
// wanted, decoding ahead, and the picture buffers kept for the next picture.
#include "picture/pictureCache.h"
#include "picture/pictureBuffers.h"
#include "picture/pictureErrors.h"
#include "support/errorOf.h"
#include "support/slowJpeg.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class PictureCacheTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A small JPEG of one colour.
    QString makeJpeg(const QString& name, int width, int height, QColor colour = Qt::darkCyan) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        const QString file = path(name);
        EXPECT_TRUE(image.save(file, "JPG", 95));
        return file;
    }

    // A photo that takes a while to decode, so that it can be stopped half-way.
    QString makeBigJpeg(const QString& name) { return WriteSlowJpeg(path(name)); }

    PictureCache cache;

private:
    QTemporaryDir m_dir;
};

TEST_F(PictureCacheTest, UnchangedFileIsDecodedOnceWhileSomebodyHoldsIt) {
    const QString file = makeJpeg("a.jpg", 300, 200);
    const PictureHandle first = cache.request(file, ColourDepth::TrueColour);
    const QImage picture = WaitForPicture(first);
    EXPECT_EQ(picture.size(), QSize(300, 200));

    const PictureHandle again = cache.request(file, ColourDepth::TrueColour);
    EXPECT_EQ(again, first);
    EXPECT_EQ(WaitForPicture(again).cacheKey(), picture.cacheKey()) << "one copy of the pixels";
    // Another depth is another picture.
    EXPECT_NE(cache.request(file, ColourDepth::Palette256), first);
}

TEST_F(PictureCacheTest, FileChangedOnDiskIsDecodedAgain) {
    const QString file = makeJpeg("a.jpg", 300, 200, Qt::red);
    const PictureHandle before = cache.request(file, ColourDepth::TrueColour);
    ASSERT_EQ(WaitForPicture(before).pixelColor(0, 0).red() > 200, true);

    makeJpeg("a.jpg", 320, 200, Qt::blue); // another size
    const PictureHandle after = cache.request(file, ColourDepth::TrueColour);
    EXPECT_NE(after, before);
    EXPECT_EQ(WaitForPicture(after).size(), QSize(320, 200));

    // Same size, another modification time.
    makeJpeg("a.jpg", 320, 200, Qt::green);
    QFile touched(file);
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(5),
                                    QFileDevice::FileModificationTime));
    touched.close();
    const PictureHandle touchedAgain = cache.request(file, ColourDepth::TrueColour);
    EXPECT_NE(touchedAgain, after);
    EXPECT_GT(WaitForPicture(touchedAgain).pixelColor(0, 0).green(), 100);
}

TEST_F(PictureCacheTest, FailedDecodeIsTriedAgainAndReportsTheLoadersText) {
    const QString missing = path("missing.jpg");
    const QString text = QStringLiteral("Cannot open file %1").arg(missing);
    const PictureHandle first = cache.request(missing, ColourDepth::TrueColour);
    EXPECT_EQ(ErrorOf([&] { WaitForPicture(first); }), text);
    const PictureHandle second = cache.request(missing, ColourDepth::TrueColour);
    EXPECT_NE(second, first);
    EXPECT_EQ(ErrorOf([&] { WaitForPicture(second); }), text);
    EXPECT_EQ(
        ErrorOf([&] { WaitForPicture(cache.request(path("x.gif"), ColourDepth::TrueColour)); }),
        QStringLiteral("Unknown picture file extension (.gif)"));
}

TEST_F(PictureCacheTest, DecodeNobodyHoldsStopsAndReportsNothing) {
    const QString big = makeBigJpeg("big.jpg");
    PictureHandle handle = cache.request(big, ColourDepth::TrueColour);
    QFuture<PictureResult> decode = handle->future();
    handle.reset();
    decode.waitForFinished();
    EXPECT_TRUE(decode.result().cancelled);
    EXPECT_FALSE(decode.result().error);
    EXPECT_TRUE(decode.result().image.isNull());

    // A second holder keeps it going.
    PictureHandle one = cache.request(big, ColourDepth::TrueColour);
    const PictureHandle two = cache.request(big, ColourDepth::TrueColour);
    one.reset();
    EXPECT_EQ(WaitForPicture(two).size(), QSize(6000, 4000));
}

TEST_F(PictureCacheTest, DecodedAheadIsTakenAsItIsAndLetGoWhenNoLongerAhead) {
    const QString a = makeJpeg("a.jpg", 300, 200);
    const QString b = makeJpeg("b.jpg", 300, 200);
    const QString c = makeJpeg("c.jpg", 300, 200);
    cache.decodeAhead({a, b}, ColourDepth::TrueColour);
    EXPECT_EQ(cache.aheadFiles(), (QStringList{a, b}));
    const PictureHandle fromAhead = cache.request(a, ColourDepth::TrueColour);
    cache.waitForIdle();
    EXPECT_TRUE(fromAhead->hasPicture());

    // b leaves the look-ahead and, held by nobody, goes; a stays with its holder.
    cache.decodeAhead({c}, ColourDepth::TrueColour);
    EXPECT_EQ(cache.aheadFiles(), QStringList{c});
    EXPECT_EQ(cache.request(a, ColourDepth::TrueColour), fromAhead);
    cache.dropAhead({a});
    EXPECT_TRUE(cache.aheadFiles().isEmpty());

    // A file that has gone is not decoded ahead; while paused, nothing is.
    cache.decodeAhead({path("gone.jpg"), b}, ColourDepth::TrueColour);
    EXPECT_EQ(cache.aheadFiles(), QStringList{b});
    {
        AheadPause pause(cache);
        cache.decodeAhead({c}, ColourDepth::TrueColour);
        EXPECT_EQ(cache.aheadFiles(), QStringList{b});
    }
    cache.decodeAhead({c}, ColourDepth::TrueColour);
    EXPECT_EQ(cache.aheadFiles(), QStringList{c});
}

TEST_F(PictureCacheTest, NothingRunsOnceTheCacheIsGone) {
    const QString big = makeBigJpeg("big.jpg");
    const QString other = makeBigJpeg("other.jpg");
    QFuture<PictureResult> held;
    PictureHandle holder;
    {
        PictureCache own;
        holder = own.request(big, ColourDepth::TrueColour);
        held = holder->future();
        own.decodeAhead({other}, ColourDepth::TrueColour);
    }
    EXPECT_TRUE(held.isFinished());
    EXPECT_TRUE(held.result().cancelled) << "stopped, though still held";
}

TEST(PictureBuffers, PhotoBufferLetGoIsTheNextPhotosBuffer) {
    ReleaseSpareBuffers();
    const uchar* first = nullptr;
    {
        QImage photo = NewPictureImage(3000, 2000, QImage::Format_RGB32);
        ASSERT_FALSE(photo.isNull());
        first = photo.constBits();
    }
    EXPECT_GE(SpareBufferBytes(), qint64(3000) * 2000 * 4);
    // A somewhat smaller photo takes it; a tiny picture does not.
    EXPECT_FALSE(NewPictureImage(40, 30, QImage::Format_RGB32).isNull());
    QImage next = NewPictureImage(2900, 2000, QImage::Format_RGB32);
    EXPECT_EQ(next.constBits(), first);
    EXPECT_EQ(SpareBufferBytes(), 0);

    // A much smaller photo does not pin a big spare.
    next = QImage();
    QImage small = NewPictureImage(1200, 1000, QImage::Format_RGB32);
    EXPECT_NE(small.constBits(), first);
    ReleaseSpareBuffers();
    EXPECT_EQ(SpareBufferBytes(), 0);

    // A photo-sized picture made once, such as a reduction, leaves no spare behind.
    EXPECT_FALSE(NewUnkeptPictureImage(3000, 2000, QImage::Format_RGB32).isNull());
    EXPECT_EQ(SpareBufferBytes(), 0);
}

} // namespace
