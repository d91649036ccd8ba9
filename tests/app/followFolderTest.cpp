// The main window follows its folder: files that come and go are listed without touching the
// picture shown or the selection, and the shown file, changed on disk, is shown again in place.
#include "form1TestSupport.h"

#include "support/printers.h"
#include "widgets/pictureControl.h"
#include "widgets/scrollBox.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>

namespace {

class FollowFolder : public MainWindowTest {
protected:
    QStringList names() const {
        QStringList shown;
        for (int row = 0; row < form->ListFile->count(); ++row)
            shown << form->ListFile->item(row)->text();
        return shown;
    }

    // Replaces a file's content the way an editor saving in place does.
    void overwrite(const QString& name, const QByteArray& bytes) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    static QByteArray jpegBytes(int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(200, 60, 30));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
        return bytes;
    }

    QSize shownSize() const {
        return form->Image1->isHidden() ? QSize() : form->Image1->picture().size();
    }
};

TEST_F(FollowFolder, FilesComeAndGoWhileThePictureAndSelectionStay) {
    makeJpeg("b.jpg", 400, 300);
    makeJpeg("c.jpg", 10, 10);
    openFolder(folder());
    clickItem(0);
    ASSERT_EQ(shownSize(), QSize(400, 300));

    makeJpeg("a.jpg", 20, 20);
    makeJpeg("a.jpeg", 20, 20); // not "*.jpg": not listed
    ASSERT_TRUE(eventually([&] { return names() == QStringList({"a.jpg", "b.jpg", "c.jpg"}); }));
    EXPECT_EQ(form->ListFile->fileName(), path("b.jpg"));
    ASSERT_TRUE(QFile::rename(path("c.jpg"), path("d.jpg")));
    ASSERT_TRUE(eventually([&] { return names() == QStringList({"a.jpg", "b.jpg", "d.jpg"}); }));
    ASSERT_TRUE(QFile::remove(path("a.jpg")));
    ASSERT_TRUE(eventually([&] { return names() == QStringList({"b.jpg", "d.jpg"}); }));

    EXPECT_EQ(form->ListFile->fileName(), path("b.jpg"));
    EXPECT_EQ(shownSize(), QSize(400, 300));
    EXPECT_FALSE(form->PictureLoading()) << "the picture shown was not decoded again";
    EXPECT_TRUE(dialogs.calls().empty());
}

// Saved over by an editor, in place or through a new file renamed over it, the picture is shown
// again at the same scroll position, and its status with it.
TEST_F(FollowFolder, ChangedShownFileIsShownAgainInPlace) {
    makeJpeg("photo.jpg", 1200, 900);
    makeJpeg("other.jpg", 10, 10);
    openFolder(folder());
    clickItem(1);
    ASSERT_EQ(shownSize(), QSize(1200, 900));
    form->ScrollBox1->setHorzPosition(300);
    form->ScrollBox1->setVertPosition(200);

    overwrite("photo.jpg", jpegBytes(1300, 1000));
    ASSERT_TRUE(eventually([&] { return shownSize() == QSize(1300, 1000); }));
    EXPECT_EQ(form->ScrollBox1->horzPosition(), 300);
    EXPECT_EQ(form->ScrollBox1->vertPosition(), 200);
    ASSERT_TRUE(eventually([&] { return !form->PhotoInfoLoading(); }));
    EXPECT_TRUE(form->Label_status->text().startsWith(QString::fromUtf8("1300 × 1000, ")))
        << form->Label_status->text().toStdString();

    QFile replacement(path(".photo.jpg.tmp"));
    ASSERT_TRUE(replacement.open(QIODevice::WriteOnly));
    replacement.write(jpegBytes(1250, 950));
    replacement.close();
    ASSERT_EQ(::rename(QFile::encodeName(path(".photo.jpg.tmp")).constData(),
                       QFile::encodeName(path("photo.jpg")).constData()),
              0);
    ASSERT_TRUE(eventually([&] { return shownSize() == QSize(1250, 950); }));
    EXPECT_EQ(form->ScrollBox1->horzPosition(), 300);

    // And it is still followed after the replacement.
    overwrite("photo.jpg", jpegBytes(1210, 910));
    ASSERT_TRUE(eventually([&] { return shownSize() == QSize(1210, 910); }));
    EXPECT_EQ(form->ListFile->fileName(), path("photo.jpg"));
    EXPECT_TRUE(dialogs.calls().empty());
}

// Half written, the file cannot be read: nothing is reported, and once it is whole it shows.
// Removed, its picture stays on view, as a file gone from the list does.
TEST_F(FollowFolder, UnreadableChangeIsNotReportedAndRemovalKeepsThePicture) {
    makeJpeg("photo.jpg", 300, 200);
    openFolder(folder());
    clickItem(0);
    ASSERT_EQ(shownSize(), QSize(300, 200));

    const QByteArray whole = jpegBytes(320, 240);
    overwrite("photo.jpg", whole.left(20));
    ASSERT_TRUE(eventually([&] { return form->Image1->isHidden() && !form->PictureLoading(); }));
    EXPECT_EQ(form->Label_status->text(), QString());
    overwrite("photo.jpg", whole);
    ASSERT_TRUE(eventually([&] { return shownSize() == QSize(320, 240); }));

    ASSERT_TRUE(QFile::remove(path("photo.jpg")));
    ASSERT_TRUE(eventually([&] { return form->ListFile->count() == 0; }));
    EXPECT_EQ(shownSize(), QSize(320, 240));
    EXPECT_TRUE(dialogs.calls().empty());
}

} // namespace
