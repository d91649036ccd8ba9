// The main window's status bar: the shown picture's dimensions, its file's size and the date it
// was taken, and nothing while no picture is shown.
#include "form1TestSupport.h"

#include "support/photoFixtures.h"
#include "support/printers.h"
#include "widgets/pictureControl.h"

#include <QFile>
#include <QLabel>

namespace {

class StatusBar : public MainWindowTest {
protected:
    // Pads a picture file with bytes after its end, which no decoder reads, to an exact size.
    void padTo(const QString& file, qint64 size) {
        QFile padded(file);
        ASSERT_TRUE(padded.open(QIODevice::Append));
        ASSERT_LT(padded.size(), size);
        padded.write(QByteArray(int(size - padded.size()), '\0'));
    }

    QString statusAfterClick(int row) {
        clickItem(row);
        EXPECT_TRUE(eventually([this] { return !form->PhotoInfoLoading(); }));
        return form->Label_status->text();
    }
};

TEST_F(StatusBar, ShowsDimensionsSizeAndDateOfThePictureShown) {
    // 1.5 MB exactly; turned a quarter, so the picture shown is 48 wide.
    const QString turned =
        WriteTaggedPicture(path("a.jpg"), {{"Exif.Image.Orientation", "6"},
                                           {"Exif.Photo.DateTimeOriginal", "2024:07:14 18:03:27"}});
    padTo(turned, 1572864);
    const QString plain = WriteTaggedPicture(path("b.jpg"), {}, {}, QSize(300, 200));
    padTo(plain, 8704);
    openFolder(folder());

    EXPECT_EQ(form->Label_status->text(), QString()) << "nothing shown yet";
    EXPECT_EQ(statusAfterClick(0), QString::fromUtf8("48 × 64, 1,5 МБ, снято 14.07.2024 18:03"));
    EXPECT_EQ(statusAfterClick(1), QString::fromUtf8("300 × 200, 8,5 КБ"));
    clickItem(1, Qt::ControlModifier); // deselected: the picture is hidden
    EXPECT_TRUE(form->Image1->isHidden());
    EXPECT_EQ(form->Label_status->text(), QString());
    EXPECT_TRUE(dialogs.calls().empty());
}

// Damaged metadata is left out; the picture shows and nothing is reported.
TEST_F(StatusBar, DamagedMetadataLeavesThePictureAndItsSize) {
    // The Exif directory and IFD0 point at each other; the make's text lies beyond the end.
    const QByteArray bytes =
        JpegWithApp1(TiffBlock({{0x8769, 4, 1, 8}, {0x010F, 2, 64, 0x7FFFFFF0}}, 8));
    QFile file(path("damaged.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    padTo(path("damaged.jpg"), 2048);
    openFolder(folder());
    EXPECT_EQ(statusAfterClick(0), QString::fromUtf8("64 × 48, 2 КБ"));
    EXPECT_FALSE(form->Image1->isHidden());
    EXPECT_TRUE(dialogs.calls().empty());
}

// A picture that cannot be decoded has no status: what it would say is not known.
TEST_F(StatusBar, EmptyAfterAFailedLoad) {
    WriteTaggedPicture(path("a.jpg"), {{"Exif.Photo.DateTimeOriginal", "2024:07:14 18:03:27"}});
    QFile broken(path("b.jpg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("\xFF\xD8\xFF\xE0 not a JPEG");
    broken.close();
    openFolder(folder());
    EXPECT_FALSE(statusAfterClick(0).isEmpty());
    clickItem(1);
    EXPECT_TRUE(form->Image1->isHidden());
    EXPECT_EQ(form->Label_status->text(), QString());
}

} // namespace
