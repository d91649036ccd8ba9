// "Сведения о снимках": both photos' metadata side by side under the panes, the lines that
// differ marked.
#include "viewerFixture.h"

#include "support/photoFixtures.h"
#include "viewer/paneWidgets.h"
#include "viewer/photoInfoPanel.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

// Lines of the panel, as PhotoInfoRows orders them.
enum Line { Taken, Camera, Lens, Focal, Exposure, Aperture, Iso, Dimensions, FileSize };

// Each test starts with two freshly written JPEGs whose tags are chosen so that some lines of the
// panel differ, some match and some are unknown on both sides. A test opens the pair with
// showPair, whose lambda runs while the viewer is open, switches the panel on with showInfo, and
// then checks lines through values and marked.
class PhotoInfoTest : public ViewerTest {
protected:
    PhotoInfoTest() {
        // Orientation 8 means a quarter turn, so the stored 300 × 200 becomes 200 × 300 when
        // shown. Neither picture gets a lens or focal length tag, which leaves those lines unknown
        // on both sides.
        m_file1 = WriteTaggedPicture(m_dir.filePath(QStringLiteral("canon.jpg")),
                                     {{"Exif.Image.Make", "Canon"},
                                      {"Exif.Image.Model", "Canon EOS R6"},
                                      {"Exif.Image.Orientation", "8"},
                                      {"Exif.Photo.DateTimeOriginal", "2024:07:14 18:03:27"},
                                      {"Exif.Photo.ExposureTime", "1/250"},
                                      {"Exif.Photo.FNumber", "28/10"},
                                      {"Exif.Photo.ISOSpeedRatings", "400"}},
                                     {}, QSize(300, 200));
        // Against picture 1, the exposure is the same value in another fraction (10/2500 = 1/250)
        // and the ISO is equal, while the aperture differs: 8/1 is 8 and 28/10 is 2.8.
        m_file2 = WriteTaggedPicture(m_dir.filePath(QStringLiteral("nikon.jpg")),
                                     {{"Exif.Image.Make", "NIKON CORPORATION"},
                                      {"Exif.Image.Model", "NIKON D850"},
                                      {"Exif.Photo.DateTimeOriginal", "2024:07:15 09:12:01"},
                                      {"Exif.Photo.ExposureTime", "10/2500"},
                                      {"Exif.Photo.FNumber", "8/1"},
                                      {"Exif.Photo.ISOSpeedRatings", "400"}},
                                     {}, QSize(320, 240));
    }

    PhotoInfoPanel* panel() const { return m_view.Panel_info; }

    // Triggering toggles the item, so this shows the panel only if it was off; a second call would
    // hide it. Events are handled until reading ends or 20 seconds pass. A timeout is recorded as
    // a failure, but the test goes on.
    void showInfo() {
        action("ComparePhotoInfo")->trigger();
        QDeadlineTimer deadline(20000);
        while (panel()->reading() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        EXPECT_FALSE(panel()->reading());
    }

    // The enum value is used as the row index, so Line must keep the order of the panel's rows. A
    // missing row makes at() throw instead of reading past the end.
    std::pair<QString, QString> values(Line line) const {
        const PhotoInfoRow& row = panel()->rows().at(std::size_t(line));
        return {row.first, row.second};
    }

    // Returns the row's own flag and, on the way, checks that the cells on screen agree with it,
    // so EXPECT_FALSE(marked(...)) also proves that no cell is highlighted. The checks are EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    bool marked(Line line) const {
        const bool differs = panel()->rows().at(std::size_t(line)).differs;
        // What the user sees: bold values on the band, or neither.
        for (int side = 0; side < 3; ++side) {
            // Side 0 is the caption, 1 and 2 are the pictures' values; the caption is highlighted
            // together with them.
            const QLabel* cell = panel()->cell(line, side);
            EXPECT_EQ(cell->font().bold(), differs) << "line " << line << " side " << side;
            EXPECT_EQ(cell->palette().color(QPalette::Window) !=
                          panel()->palette().color(QPalette::Window),
                      differs)
                << "line " << line << " side " << side;
        }
        return differs;
    }
};

TEST_F(PhotoInfoTest, ShowsBothPhotosSideBySideAndMarksWhatDiffers) {
    QAction* item = action("ComparePhotoInfo");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QString::fromUtf8("Сведения о снимках"));
    EXPECT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());
    auto* compare = m_view.findChild<QMenu*>(QStringLiteral("CompareMenu"));
    ASSERT_NE(compare, nullptr);
    EXPECT_TRUE(compare->actions().contains(item));

    // A failed ASSERT inside the lambda leaves only the lambda, so the check after showPair still
    // runs.
    showPair(m_file1, m_file2, [&] {
        EXPECT_TRUE(panel()->isHidden());
        showInfo();
        ASSERT_TRUE(panel()->isVisible());
        EXPECT_TRUE(item->isChecked());

        EXPECT_EQ(values(Taken), std::make_pair(QStringLiteral("14.07.2024 18:03:27"),
                                                QStringLiteral("15.07.2024 09:12:01")));
        // The make is not repeated before the model: "NIKON CORPORATION" does not appear.
        EXPECT_EQ(values(Camera),
                  std::make_pair(QStringLiteral("Canon EOS R6"), QStringLiteral("NIKON D850")));
        // 10/2500 s is 1/250 s: one setting, written alike, not marked.
        EXPECT_EQ(values(Exposure),
                  std::make_pair(QString::fromUtf8("1/250 с"), QString::fromUtf8("1/250 с")));
        // The picture turned a quarter by its orientation is shown 200 wide.
        EXPECT_EQ(values(Dimensions),
                  std::make_pair(QString::fromUtf8("200 × 300"), QString::fromUtf8("320 × 240")));
        EXPECT_EQ(values(Lens), std::make_pair(QString::fromUtf8("—"), QString::fromUtf8("—")));
        // The expected text is computed from the file on disk, since the encoded size is not fixed
        // by the test.
        EXPECT_EQ(values(FileSize).first, FileSizeText(QFile(m_file1).size()));

        EXPECT_TRUE(marked(Taken));
        EXPECT_TRUE(marked(Camera));
        EXPECT_TRUE(marked(Aperture));
        EXPECT_TRUE(marked(Dimensions));
        EXPECT_FALSE(marked(Exposure));
        EXPECT_FALSE(marked(Iso));
        EXPECT_FALSE(marked(Lens)) << "unknown on both sides";

        // Picture 1's values under pane 1, picture 2's under pane 2, the captions readable
        // between them, and the panel between the panes and the bottom bar.
        const QLabel* caption = panel()->cell(Camera, 0);
        EXPECT_EQ(caption->text(), QString::fromUtf8("Камера"));
        // The label must be at least as wide as its text, or the text would be cut.
        EXPECT_GE(caption->contentsRect().width(),
                  caption->fontMetrics().horizontalAdvance(caption->text()));
        const QLabel* first = panel()->cell(Camera, 1);
        const QLabel* second = panel()->cell(Camera, 2);
        // QRect::right() is left + width - 1, so the bounds here and below let neighbouring cells
        // share at most one pixel column.
        EXPECT_LT(first->geometry().right(), caption->geometry().left() + 1);
        EXPECT_GT(second->geometry().left(), caption->geometry().right() - 1);
        EXPECT_GE(first->contentsRect().width(),
                  first->fontMetrics().horizontalAdvance(first->text()));
        EXPECT_LE(m_view.Panel3->geometry().bottom(), panel()->geometry().top());
        EXPECT_LE(panel()->geometry().bottom(), m_view.Panel1->geometry().top());

        item->trigger();
        EXPECT_TRUE(panel()->isHidden());
    });
    EXPECT_TRUE(m_dialogs.calls().empty());
}

// A file put into a pane is read for the panel; the mark follows.
TEST_F(PhotoInfoTest, FollowsAFileOpenedInAPane) {
    // Stored as 200 × 300 without an orientation, it matches picture 1 as shown, not as stored. It
    // has no date, so the Taken line will have a value on one side only.
    const QString same = WriteTaggedPicture(
        m_dir.filePath(QStringLiteral("canon2.jpg")),
        {{"Exif.Image.Make", "Canon"}, {"Exif.Image.Model", "Canon EOS R6"}}, {}, QSize(200, 300));
    // The answer has to be in place before the command in pane 2 asks for a file.
    m_dialogs.answerOpenFile(same);
    showPair(m_file1, m_file2, [&] {
        showInfo();
        EXPECT_TRUE(marked(Camera));
        action("N30")->trigger(); // "Открыть новый файл" in pane 2
        // Opening the file starts another reading, so the rows are checked only after it ends.
        QDeadlineTimer deadline(20000);
        while (panel()->reading() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        EXPECT_EQ(values(Camera),
                  std::make_pair(QStringLiteral("Canon EOS R6"), QStringLiteral("Canon EOS R6")));
        EXPECT_FALSE(marked(Camera));
        EXPECT_FALSE(marked(Dimensions));
        EXPECT_EQ(values(Taken).second, QString::fromUtf8("—"));
        // A date against a dash counts as a difference, unlike two dashes.
        EXPECT_TRUE(marked(Taken));
    });
}

// Damaged metadata costs the panel its values, never the comparison; the check stays on for
// the next comparison.
TEST_F(PhotoInfoTest, DamagedMetadataShowsWhatIsKnownAndTheCheckStays) {
    const QString damaged = m_dir.filePath(QStringLiteral("damaged.jpg"));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // IFD0 is its own next directory, and its make lies beyond the end.
    file.write(JpegWithApp1(TiffBlock({{0x010F, 2, 64, 0x7FFFFFF0}}, 8)));
    file.close();
    // This first comparison only switches the panel on. The next one must not call showInfo, which
    // would toggle it off again.
    showPair(m_file1, m_file2, [&] { showInfo(); });
    EXPECT_TRUE(action("ComparePhotoInfo")->isChecked());
    showPair(m_file1, damaged, [&] {
        EXPECT_TRUE(panel()->isVisible());
        QDeadlineTimer deadline(20000);
        while (panel()->reading() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        EXPECT_EQ(values(Camera).second, QString::fromUtf8("—"));
        // The damaged block holds only a make entry, so the dimensions cannot have come from it.
        EXPECT_EQ(values(Dimensions).second, QString::fromUtf8("64 × 48"));
        EXPECT_EQ(values(FileSize).second, FileSizeText(QFile(damaged).size()));
        EXPECT_FALSE(m_view.Image2->picture().isNull());
    });
    // Damaged metadata must not raise a dialog either.
    EXPECT_TRUE(m_dialogs.calls().empty());
}

} // namespace
