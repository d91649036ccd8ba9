// File names that a shell, a separator rule or an 8-bit code page would change: the main window
// lists them, shows them and hands them to the comparison viewer exactly as they are.
#include "form1TestSupport.h"

#include "viewer/paneWidgets.h"
#include "widgets/pictureControl.h"

#include "util/nativeNames.h"

#include <QLabel>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes small JPEGs under awkward names, opens their folder in the main window and checks that
// the same file comes out at every stage. A picture's size is tied to its index, so list text,
// path and shown size together identify the file. One fixture creates its files from QString
// names; the other writes raw bytes, because its names are not valid UTF-8. The viewer is examined
// inside the second callback of whileModal, which has to accept the dialog before the test can go
// on.
const char* const Names[] = {
    "two  spaces and a trailing one .jpg",
    " leading space.jpg",
    "it's \"quoted\".jpg",
    "semi;colon & pipe | amp.jpg",
    "$(touch pwned) `id` ${HOME}.jpg",
    "line\nbreak.jpg",
    "Снимок экрана ёЁ.jpg",
    "日本語 😀 ✓ ½.jpg", // none of these is in code page 1251
    "back\\slash c:colon.jpg",
    "-starts with a dash.jpg",
    "[brackets] *star* ?mark% 20.JPG",
    "tab\there.jpg",
};
// Taken from the array, so a name added above joins the listing and the pairing tests without
// further changes.
constexpr int NameCount = int(sizeof Names / sizeof *Names);

class HostileNames : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Each picture has its own size, so a file mixed up with another shows up at once.
        for (int i = 0; i < NameCount; ++i)
            makeJpeg(name(i), size(i).width(), size(i).height());
        // Opened only after the pictures are written, so the listing does not depend on the window
        // noticing files that appear later.
        openFolder(folder());
    }

    static QString name(int i) { return QString::fromUtf8(Names[i]); }
    // The width grows by one with each index, so no two sizes are equal: 40x30 for index 0, 51x52
    // for index 11.
    static QSize size(int i) { return QSize(40 + i, 30 + 2 * i); }

    // Finds the row by its exact text, since the list's order is not the order of Names. A missing
    // name gives -1, which callers must not click. EXPECT is used because ASSERT cannot appear in
    // a function that returns a value.
    int rowOf(int i) const {
        const QList<QListWidgetItem*> found = form->ListFile->findItems(name(i), Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1) << Names[i];
        return found.isEmpty() ? -1 : form->ListFile->row(found.first());
    }
};

TEST_F(HostileNames, AreListedAndShownUnchanged) {
    QStringList listed;
    for (int row = 0; row < form->ListFile->count(); ++row)
        listed << form->ListFile->item(row)->text();
    QStringList expected;
    for (int i = 0; i < NameCount; ++i)
        expected << name(i);
    // Both sides are sorted alike, so the list's own order does not matter, while a missing, extra
    // or doubled name still makes them differ.
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed, expected);

    for (int i = 0; i < NameCount; ++i) {
        SCOPED_TRACE(Names[i]);
        const int row = rowOf(i);
        // Ends the test before a row of -1 can be clicked.
        ASSERT_GE(row, 0);
        clickItem(row);
        EXPECT_EQ(form->ListFile->fileName(), path(name(i)));
        EXPECT_FALSE(form->Image1->isHidden());
        EXPECT_EQ(form->Image1->picture().size(), size(i));
    }
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(dialogs.calls().empty()) << dialogs.calls().front().text.toStdString();
}

TEST_F(HostileNames, ReachTheViewerUnchanged) {
    TDlg_View_2a* viewer = context.Dlg_View_2a;
    for (int i = 0; i < NameCount; i += 2) {
        // Pairs neighbours: 0 with 1, 2 with 3, up to 10 with 11. The remainder matters only for
        // an odd count, where the last name would be paired with the first.
        const int j = (i + 1) % NameCount;
        SCOPED_TRACE(std::string(Names[i]) + " and " + Names[j]);
        // The plain click drops the selection left by the previous pair, and the Ctrl+click adds
        // the second file to it. Swapping the two kinds of click would leave one file selected.
        clickItem(rowOf(i));
        clickItem(rowOf(j), Qt::ControlModifier);
        ASSERT_EQ(form->ListFile->selectedItems().size(), 2);
        // The viewer takes the two in list order.
        const bool inOrder = rowOf(i) < rowOf(j);
        // If name i is listed below name j, the viewer is expected to hold j on the first side and
        // i on the second.
        const int first = inOrder ? i : j;
        const int second = inOrder ? j : i;

        // The menu item, not its key: after the first comparison the offscreen platform never
        // hands the activation back to the main window, and keys are tested elsewhere.
        whileModal([&] { form->N7->trigger(); },
                   [&](QWidget* modal) {
                       EXPECT_EQ(modal, viewer);
                       EXPECT_EQ(viewer->FileName_1, path(name(first)));
                       EXPECT_EQ(viewer->FileName_2, path(name(second)));
                       // The label carries the bare name, whereas FileName_1 above holds the full
                       // path.
                       EXPECT_EQ(viewer->Label_fn_1->text(), name(first));
                       EXPECT_EQ(viewer->Label_fn_2->text(), name(second));
                       EXPECT_EQ(viewer->Image1->picture().size(), size(first));
                       EXPECT_EQ(viewer->Image2->picture().size(), size(second));
                       // Ends the modal loop, so that trigger() returns and the next pair can be
                       // opened.
                       viewer->accept();
                   });
    }
    EXPECT_TRUE(dialogs.calls().empty()) << dialogs.calls().front().text.toStdString();
}

// Names written by other systems, as their bytes: code page 1251, Latin-1, and a byte that no
// code page of theirs would write. Each is listed under the letters 1251 gives its bytes.
struct ForeignName {
    // The name as it lies on disk. It stays a byte string because a round trip through QString as
    // UTF-8 would lose it.
    const char* bytes;
    const char* shown; // UTF-8
};

// In the third name the first two odd bytes form a valid UTF-8 letter, but the last one does not.
// Three letters are expected for the three bytes, so one bad byte sends the whole name through
// 1251. A hex escape swallows any hex digits that follow it, so a name going on with a letter from
// a to f needs a split literal.
const ForeignName ForeignNames[] = {
    {"\xD4\xEE\xF2\xEE \xEE\xF2\xEF\xF3\xF1\xEA.jpg", "Фото отпуск.jpg"},
    {"caf\xE9.jpg", "cafй.jpg"},
    {"mixed \xD0\xB4\xFF.jpg", "mixed Рґя.jpg"},
};
constexpr int ForeignCount = int(sizeof ForeignNames / sizeof *ForeignNames);

class NotUtf8Names : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        for (int i = 0; i < ForeignCount; ++i)
            writeRaw(QFile::encodeName(folder()) + "/" + ForeignNames[i].bytes, jpegOf(size(i)));
        openFolder(folder());
    }

    static QSize size(int i) { return QSize(50 + i, 20 + 3 * i); }

    // Borrows makeJpeg for the encoding alone: the picture is written under a plain name, read
    // back and deleted, and the caller stores the bytes under the real name.
    QByteArray jpegOf(const QSize& size) {
        const QString file = makeJpeg("source.jpg", size.width(), size.height());
        QFile source(file);
        EXPECT_TRUE(source.open(QIODevice::ReadOnly));
        const QByteArray bytes = source.readAll();
        // Left in place, it would be listed too, and the count of files in the test below would be
        // one too high.
        source.remove();
        return bytes;
    }

    // Uses the system calls directly, so the name reaches the disk without any conversion by Qt. A
    // failed ASSERT leaves only this function, not the test that called it.
    static void writeRaw(const QByteArray& path, const QByteArray& bytes) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0) << path.constData();
        EXPECT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
    }

    int rowOf(int i) const {
        const QList<QListWidgetItem*> found =
            form->ListFile->findItems(QString::fromUtf8(ForeignNames[i].shown), Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1) << ForeignNames[i].shown;
        return found.isEmpty() ? -1 : form->ListFile->row(found.first());
    }
};

TEST_F(NotUtf8Names, AreListedAndOpenedByTheirOwnBytes) {
    ASSERT_EQ(form->ListFile->count(), ForeignCount);
    for (int i = 0; i < ForeignCount; ++i) {
        SCOPED_TRACE(ForeignNames[i].shown);
        const int row = rowOf(i);
        ASSERT_GE(row, 0);
        clickItem(row);
        // Compared as bytes: the displayed letters could be right while the path no longer led to
        // the file on disk.
        EXPECT_EQ(NativeName(form->ListFile->fileName()),
                  QFile::encodeName(folder()) + "/" + ForeignNames[i].bytes);
        EXPECT_FALSE(form->Image1->isHidden());
        EXPECT_EQ(form->Image1->picture().size(), size(i));
    }

    TDlg_View_2a* viewer = context.Dlg_View_2a;
    clickItem(rowOf(0));
    clickItem(rowOf(1), Qt::ControlModifier);
    const bool inOrder = rowOf(0) < rowOf(1);
    const int first = inOrder ? 0 : 1;
    const int second = inOrder ? 1 : 0;
    whileModal(
        [&] { form->N7->trigger(); },
        [&](QWidget* modal) {
            EXPECT_EQ(modal, viewer);
            EXPECT_EQ(viewer->Label_fn_1->text(), QString::fromUtf8(ForeignNames[first].shown));
            EXPECT_EQ(viewer->Label_fn_2->text(), QString::fromUtf8(ForeignNames[second].shown));
            EXPECT_EQ(viewer->Image1->picture().size(), size(first));
            EXPECT_EQ(viewer->Image2->picture().size(), size(second));
            viewer->accept();
        });
    EXPECT_TRUE(dialogs.calls().empty()) << dialogs.calls().front().text.toStdString();
}

TEST_F(NotUtf8Names, AFolderNamedIn1251IsListedAndOpened) {
    const QByteArray folderBytes = QFile::encodeName(folder()) + "/\xCF\xE0\xEF\xEA\xE0";
    ASSERT_EQ(::mkdir(folderBytes.constData(), 0700), 0);
    writeRaw(folderBytes + "/\xF1\xED\xE8\xEC\xEE\xEA.jpg", jpegOf(QSize(33, 44)));
    // SetUp has already listed this folder, before the subfolder existed, so it is opened again.
    openFolder(folder());
    const QList<QListWidgetItem*> found =
        form->ListDir->findItems(QString::fromUtf8("Папка"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    // The folder is taken from the list item rather than built from its text, which is only the
    // 1251 reading of the name.
    form->ListDir->setDirectory(DirectoryList::folderOf(found.first()));
    EXPECT_EQ(NativeName(form->ListDir->directory()), folderBytes);
    EXPECT_EQ(form->ListDir->currentItem()->text(), QString::fromUtf8("Папка"));
    // The pictures written by SetUp are in the parent folder, so a count of one shows that the
    // list has moved into the subfolder.
    ASSERT_EQ(form->ListFile->count(), 1);
    EXPECT_EQ(form->ListFile->item(0)->text(), QString::fromUtf8("снимок.jpg"));
    clickItem(0);
    EXPECT_EQ(form->Image1->picture().size(), QSize(33, 44));
}

} // namespace
