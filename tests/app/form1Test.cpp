// The main window: the current file, showing the picture, the view settings, the commands and
// their shortcuts.
#include "form1TestSupport.h"

#include "util/programDir.h"
#include "viewer/paneWidgets.h"
#include "widgets/bevelPanel.h"
#include "widgets/driveComboBox.h"
#include "widgets/navySplitter.h"
#include "widgets/pictureControl.h"
#include "widgets/scrollBox.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitterHandle>

namespace {

// Adds nothing to the shared fixture but a suite name. The decode tests at the end stand outside
// the unnamed namespace and still use this class.
class MainWindow : public MainWindowTest {};

// Qt keeps the current row and the selection apart, and fileName() needs both: the current row
// gives the name, but only while that row is selected.
TEST_F(MainWindow, CurrentFileIsTheFocusedItemOnlyWhileItIsSelected) {
    makeJpeg("a.jpg", 10, 10);
    makeJpeg("b.jpg", 10, 10);
    makeJpeg("c.jpg", 10, 10);
    openFolder(folder());
    FileList* list = form->ListFile;
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->fileName(), "") << "no current item";

    clickItem(1);
    EXPECT_EQ(list->fileName(), path("b.jpg"));
    clickItem(1, Qt::ControlModifier); // deselects it; the focus mark stays
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(list->fileName(), "");
    clickItem(0);
    // Selects rows 0 to 2 and makes row 2 current, so the name is that of the last clicked row and
    // not of the first selected.
    clickItem(2, Qt::ShiftModifier);
    EXPECT_EQ(list->fileName(), path("c.jpg"));

    list->setDirectory(folder() + "/"); // no second slash
    // Setting the row from code selects it as well; otherwise the name would be empty here.
    list->setCurrentRow(0);
    EXPECT_EQ(list->fileName(), path("a.jpg"));
}

TEST_F(MainWindow, ClickedFileIsShownAtNaturalSizeWithScrollRange) {
    makeJpeg("big.jpg", 1200, 900);
    openFolder(folder());
    EXPECT_TRUE(form->Image1->isHidden());
    clickItem(0);
    ASSERT_FALSE(form->Image1->isHidden());
    // The control sits 2 pixels in from the corner of the scrolled area, so the content is 1202 x
    // 902. The largest scroll position is that less the visible size, which is checked below.
    EXPECT_EQ(form->Image1->geometry(), QRect(2, 2, 1200, 900));
    const QSize client = form->ScrollBox1->clientSize();
    EXPECT_EQ(form->ScrollBox1->horzScrollBar()->maximum(), 1202 - client.width());
    EXPECT_EQ(form->ScrollBox1->vertScrollBar()->maximum(), 902 - client.height());
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(MainWindow, EveryChangeByMouseOrKeyboardShowsTheFileOnceAndRereadingNever) {
    makeJpeg("a.jpg", 10, 10);
    makeJpeg("b.jpg", 10, 10);
    makeJpeg("c.jpg", 10, 10);
    openFolder(folder());
    // The signal stands for one change by the user, however many signals Qt sends for it. A missed
    // one would leave the wrong picture on view, a doubled one would load the file twice.
    QSignalSpy changes(form->ListFile, &FileList::userChanged);
    clickItem(0); // selection and current item change together
    EXPECT_EQ(changes.count(), 1);
    clickItem(0); // changes nothing
    EXPECT_EQ(changes.count(), 1);
    QTest::keyClick(form->ListFile, Qt::Key_Down);
    EXPECT_EQ(changes.count(), 2);
    // Row 2 becomes current and row 1 stays selected with it; extending the selection is one
    // change as well.
    QTest::keyClick(form->ListFile, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(changes.count(), 3);
    // A key press does not wait for the decode it starts, so the picture is awaited before its
    // size is read.
    waitForPicture();
    EXPECT_EQ(form->Image1->picture().size(), QSize(10, 10));

    // Rereading the folder and setting the row from code are not the user's doing, so the count
    // stays at 3.
    form->ListFile->setDirectory(folder());
    form->ListFile->setCurrentRow(2);
    EXPECT_EQ(changes.count(), 3);
}

TEST_F(MainWindow, FileGoneSinceTheListWasReadHidesThePictureWithoutAMessage) {
    makeJpeg("a.jpg", 300, 200);
    makeJpeg("b.jpg", 300, 200);
    openFolder(folder());
    clickItem(0);
    ASSERT_FALSE(form->Image1->isHidden());
    // The file goes just before the click, so its row is still in the list when it is clicked.
    ASSERT_TRUE(QFile::remove(path("b.jpg")));
    clickItem(1);
    EXPECT_TRUE(form->Image1->isHidden());
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(MainWindow, PictureThatCannotBeLoadedGoesToTheErrorReportAndStaysHidden) {
    makeJpeg("a.jpg", 300, 200);
    QFile broken(path("b.jpg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Unlike a file that is gone, one that exists but cannot be decoded is reported, and just
    // once.
    broken.write("this is no JPEG file");
    broken.close();
    openFolder(folder());
    clickItem(0);
    clickItem(1);
    EXPECT_TRUE(form->Image1->isHidden());
    ASSERT_EQ(dialogs.errors().size(), 1);
    // Only the beginning is compared, so the error's number and wording are left open.
    EXPECT_TRUE(dialogs.errors().first().startsWith("JPEG error #"))
        << dialogs.errors().first().toStdString();

    // The window goes on working.
    clickItem(0);
    EXPECT_FALSE(form->Image1->isHidden());
}

TEST_F(MainWindow, CtrlClickThatDeselectsTheFocusedItemHidesThePicture) {
    makeJpeg("a.jpg", 300, 200);
    openFolder(folder());
    clickItem(0);
    ASSERT_FALSE(form->Image1->isHidden());
    // Without a selection fileName() is empty, so the window has no file to show although the row
    // is still current.
    clickItem(0, Qt::ControlModifier);
    EXPECT_TRUE(form->Image1->isHidden());
    EXPECT_TRUE(dialogs.calls().empty());
}

// Keeping the scroll position from one picture to the next.
enum class Next { LargeEnough, JustLarger, AfterFailedLoad, AfterFailureNotYetShown, KeepOff };

// `next` picks the branch of the test to run; `name` becomes the end of the test's name, so it has
// to be unique and made of letters, digits or underscores.
struct KeepCase {
    Next next;
    const char* name;
};

// GoogleTest finds this by the argument's type. Without it a failing case would be printed as raw
// bytes, which say nothing and include a pointer.
void PrintTo(const KeepCase& c, std::ostream* os) {
    *os << c.name;
}

class KeepPosition : public MainWindowTest, public ::testing::WithParamInterface<KeepCase> {};

// Scrolls a large picture to (300, 200), shows another file and checks where the view ends up. The
// cases differ in what comes next and in whether the keep box is checked.
TEST_P(KeepPosition, FromOnePictureToTheNext) {
    makeJpeg("1.jpg", 2000, 1500);
    openFolder(folder());
    clickItem(0);
    const QSize client = form->ScrollBox1->clientSize(); // beside both scroll bars
    makeJpeg("2.jpg", 1800, 1400);
    // The size is built from the visible area so that the limits do not depend on the window. With
    // the picture's 2-pixel offset the largest positions are 100 + 2 = 102 and 50 + 2 = 52, below
    // the 300 and 200 scrolled to.
    makeJpeg("3.jpg", client.width() + 100, client.height() + 50);
    QFile broken(path("4.jpg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("broken");
    broken.close();
    openFolder(folder()); // reads the new files; the picture stays
    ASSERT_EQ(form->ListFile->count(), 4);
    form->CheckBox3->setChecked(GetParam().next != Next::KeepOff);
    // Set only after the folder is reread, and within the range of the 2000 x 1500 picture, so
    // these positions are really reached.
    form->ScrollBox1->setHorzPosition(300);
    form->ScrollBox1->setVertPosition(200);

    QPoint expected;
    switch (GetParam().next) {
    case Next::LargeEnough:
        clickItem(1);
        expected = QPoint(300, 200);
        break;
    case Next::JustLarger: // limited to the largest positions the smaller picture allows
        clickItem(2);
        expected = QPoint(102, 52);
        break;
    case Next::AfterFailedLoad: // the hidden picture had no position to keep
        clickItem(3);
        ASSERT_TRUE(form->Image1->isHidden());
        // The picture shown before the failure was scrolled to (300, 200), but that position must
        // not come back once a failed load has hidden it.
        clickItem(1);
        expected = QPoint(0, 0);
        break;
    case Next::AfterFailureNotYetShown: // the next file is asked for before the failure is shown
        QTest::mouseClick(form->ListFile->viewport(), Qt::LeftButton, {}, itemRect(3).center());
        if (form->PendingPicture()) // else its failure was already shown, as above
            QFuture<PictureResult>(form->PendingPicture()->future()).waitForFinished();
        clickItem(1);
        expected = QPoint(0, 0);
        break;
    case Next::KeepOff:
        clickItem(1);
        expected = QPoint(0, 0);
        break;
    }
    ASSERT_FALSE(form->Image1->isHidden());
    // The 102 and 52 hold only while both scroll bars stay, so a changed visible area is told
    // apart from a wrong position.
    ASSERT_EQ(form->ScrollBox1->clientSize(), client);
    EXPECT_EQ(QPoint(form->ScrollBox1->horzPosition(), form->ScrollBox1->vertPosition()), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeepPosition,
                         ::testing::Values(KeepCase{Next::LargeEnough, "LargeEnough"},
                                           KeepCase{Next::JustLarger, "JustLarger"},
                                           KeepCase{Next::AfterFailedLoad, "AfterFailedLoad"},
                                           KeepCase{Next::AfterFailureNotYetShown,
                                                    "AfterFailureNotYetShown"},
                                           KeepCase{Next::KeepOff, "KeepOff"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindow, RightClickOpensThePopupMenuWithoutChangingTheSelection) {
    makeJpeg("a.jpg", 10, 10);
    makeJpeg("b.jpg", 10, 10);
    openFolder(folder());
    clickItem(0);
    QSignalSpy changes(form->ListFile, &FileList::userChanged);
    clickItem(1, {}, Qt::RightButton);
    const QPoint at = form->ListFile->viewport()->mapToGlobal(itemRect(1).center());
    // The simulated click sends button events alone, so the event that asks for the menu is sent
    // separately, at the same place.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, itemRect(1).center(), at);
    QApplication::sendEvent(form->ListFile->viewport(), &menuEvent);

    EXPECT_TRUE(QTest::qWaitFor([&] { return form->PopupMenu1->isVisible(); }));
    form->PopupMenu1->hide();
    // The menu opens over row 1, yet row 0 must stay both current and selected: a right click is
    // no choice of a file.
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(form->ListFile->currentRow(), 0);
    EXPECT_EQ(form->ListFile->selectedItems().size(), 1);
    EXPECT_TRUE(form->ListFile->item(0)->isSelected());
}

TEST_F(MainWindow, OpeningAnotherFolderKeepsThePictureOnView) {
    makeJpeg("a.jpg", 300, 200);
    ASSERT_TRUE(QDir(folder()).mkdir("sub"));
    makeJpeg("sub/x.jpg", 10, 10);
    makeJpeg("sub/y.JPG", 10, 10);
    openFolder(folder());
    clickItem(0);

    // The folder entry is opened by a double click.
    DirectoryList* dirs = form->ListDir;
    const QList<QListWidgetItem*> found = dirs->findItems("sub", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    const QPoint at = dirs->visualItemRect(found.first()).center();
    // The first click must leave both lists as they are; otherwise passing over an entry would
    // already change the folder.
    QTest::mouseClick(dirs->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(dirs->directory(), folder()) << "a single click only marks the entry";
    QTest::mouseDClick(dirs->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(dirs->directory(), folder() + "/sub");
    EXPECT_EQ(form->ListFile->directory(), folder() + "/sub");
    // Both x.jpg and y.JPG are listed, so the ending is matched without regard to case.
    EXPECT_EQ(form->ListFile->count(), 2);
    // The new folder's list has no selection, but that comes from opening the folder and not from
    // the user deselecting, so the picture stays.
    EXPECT_FALSE(form->Image1->isHidden());
    EXPECT_EQ(form->Image1->picture().size(), QSize(300, 200));

    // Enter on the parent's entry goes back up.
    dirs->setFocus();
    // The entries run from the root down to the open folder and on to its subfolders. `sub` has
    // none, so it is the last entry and its parent the one before it.
    dirs->setCurrentRow(dirs->count() - 2);
    QTest::keyClick(dirs, Qt::Key_Return);
    EXPECT_EQ(dirs->directory(), folder());
}

TEST_F(MainWindow, FolderTreeShowsTheAncestorsThenTheSubfolders) {
    ASSERT_TRUE(QDir(folder()).mkpath("b/deeper"));
    ASSERT_TRUE(QDir(folder()).mkdir("a"));
    openFolder(folder());
    QStringList shown;
    for (int row = 0; row < form->ListDir->count(); ++row)
        shown << DirectoryList::folderOf(form->ListDir->item(row));
    QStringList expected{"/"};
    QString step;
    // Adds one path for each level: for /tmp/x that is /tmp and then /tmp/x, the open folder
    // itself. Its subfolders follow in order of name, and b/deeper is not expected as just one
    // level below is shown.
    for (const QString& part : folder().split('/', Qt::SkipEmptyParts))
        expected << (step += "/" + part);
    expected << folder() + "/a" << folder() + "/b";
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(DirectoryList::folderOf(form->ListDir->currentItem()), folder());
}

TEST_F(MainWindow, ChoosingAFileSystemGoesBackToTheFolderLastUsedOnIt) {
    ASSERT_TRUE(QDir(folder()).mkdir("sub"));
    openFolder(folder() + "/sub");
    const QString root = form->DriveComboBox1->currentRoot();
    ASSERT_FALSE(root.isEmpty());
    // Goes up and back again, so the folder last used on this file system is `sub` and differs
    // from both the root and the parent.
    form->ListDir->setDirectory(folder());
    form->ListDir->setDirectory(folder() + "/sub");
    // Emitted by hand because setting the index from code does not count as a choice by the user.
    // Choosing the entry that is already current must not lead to the root.
    emit form->DriveComboBox1->activated(form->DriveComboBox1->currentIndex());
    EXPECT_EQ(form->ListDir->directory(), folder() + "/sub");
    EXPECT_EQ(form->ListFile->directory(), folder() + "/sub");
}

// The Autosize and Stretch boxes, clicked by the user one after the other.
TEST_F(MainWindow, AutosizeAndStretchFollowTheirClicks) {
    makeJpeg("a.jpg", 800, 600);
    openFolder(folder());
    clickItem(0);
    PictureControl* image = form->Image1;
    ScrollBox* box = form->ScrollBox1;

    enum class Bounds { ClientArea, Unchanged, PictureAtOrigin };
    // `box` is clicked and the other fields are what must hold afterwards. The steps build on each
    // other, each starting from the state the one before it left, so their order matters.
    struct Step {
        QCheckBox* box;
        bool autosizeBox, stretchBox;
        PictureControl::Align align;
        bool autoSize, stretch;
        Bounds bounds;
    };
    const Step steps[] = {
        {form->CheckBox2, false, true, PictureControl::Align::Client, true, true,
         Bounds::ClientArea},
        {form->CheckBox2, true, false, PictureControl::Align::Client, true, false,
         Bounds::ClientArea},
        // Autosize unchecked: the control keeps its size and place.
        {form->CheckBox1, false, true, PictureControl::Align::None, false, false,
         Bounds::Unchanged},
        // Autosize checked while auto-size was off: the picture's size at the present place.
        {form->CheckBox1, true, false, PictureControl::Align::None, true, false,
         Bounds::PictureAtOrigin},
    };
    int number = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(++number);
        const QRect before = image->geometry();
        // The click lands on the check mark near the left edge. A real click also gives the box
        // the focus, which setChecked() does not, and the boxes act for the user alone.
        QTest::mouseClick(step.box, Qt::LeftButton, {}, QPoint(6, step.box->height() / 2));
        EXPECT_EQ(form->CheckBox1->isChecked(), step.autosizeBox);
        EXPECT_EQ(form->CheckBox2->isChecked(), step.stretchBox);
        EXPECT_EQ(image->align(), step.align);
        EXPECT_EQ(image->autoSize(), step.autoSize);
        EXPECT_EQ(image->stretch(), step.stretch);
        switch (step.bounds) {
        case Bounds::ClientArea:
            EXPECT_EQ(image->geometry(), QRect(QPoint(0, 0), box->clientSize()));
            // A stretched or aligned control fills exactly what is visible, so nothing is left to
            // scroll and no scroll bar takes up room.
            EXPECT_EQ(box->range(), QSize(0, 0));
            break;
        case Bounds::Unchanged:
            EXPECT_EQ(image->geometry(), before);
            break;
        case Bounds::PictureAtOrigin:
            // The alignment had moved the control to (0, 0) and it stays there. The 2-pixel offset
            // of a freshly shown picture does not return, so the range is 800 x 600 and not 802 x
            // 602.
            EXPECT_EQ(image->geometry(), QRect(0, 0, 800, 600));
            EXPECT_EQ(box->range(), QSize(800, 600));
            break;
        }
    }
}

TEST_F(MainWindow, AutosizeCheckedAfterStretchKeepsTheStretchedDrawing) {
    makeJpeg("a.jpg", 800, 600);
    makeJpeg("b.jpg", 500, 400);
    openFolder(folder());
    clickItem(0);
    QTest::mouseClick(form->CheckBox2, Qt::LeftButton, {}, QPoint(6, 8)); // Stretch on
    QTest::mouseClick(form->CheckBox1, Qt::LeftButton, {}, QPoint(6, 8)); // Autosize on
    EXPECT_FALSE(form->CheckBox2->isChecked());
    EXPECT_EQ(form->Image1->align(), PictureControl::Align::None);
    // The box is clear but the drawing stays stretched: checking Autosize does not take the
    // control's stretch off.
    EXPECT_TRUE(form->Image1->stretch());
    EXPECT_EQ(form->Image1->size(), form->ScrollBox1->clientSize()) << "auto-size was still on";
    clickItem(1);
    // The next picture brings the size up to date, since auto-size then fits the control to the
    // 500 x 400 it is given.
    EXPECT_EQ(form->Image1->size(), QSize(500, 400));
}

TEST_F(MainWindow, BoxesChangedByCodeOrWithoutFocusChangeNothingElse) {
    makeJpeg("a.jpg", 800, 600);
    openFolder(folder());
    clickItem(0);
    // The focus is put on the list, so none of the changes below can pass for a click on a box.
    form->ListFile->setFocus();
    form->CheckBox2->setChecked(true);
    form->CheckBox1->setChecked(true);
    form->CheckBox1->setChecked(false);
    // The boxes no longer tell how the picture is drawn: Stretch is checked while the control does
    // not stretch, and Autosize is clear while auto-size is on. Setting one box does not clear the
    // other here either.
    EXPECT_TRUE(form->CheckBox2->isChecked());
    EXPECT_EQ(form->Image1->align(), PictureControl::Align::None);
    EXPECT_FALSE(form->Image1->stretch());
    EXPECT_TRUE(form->Image1->autoSize());
    EXPECT_EQ(form->Image1->geometry(), QRect(2, 2, 800, 600));
}

// Shortcut routing alone: the handlers are taken off the actions first.
class Shortcuts : public MainWindowTest {
protected:
    int triggersOf(QAction* action, QWidget* focus, const QKeySequence& keys) {
        // Taking the handlers off keeps the commands from opening dialogs or programs. This has to
        // come before the spy is made, as it would cut off the spy too, and it lasts for the rest
        // of the test.
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        QSignalSpy spy(action, &QAction::triggered);
        focus->setFocus();
        EXPECT_TRUE(focus->hasFocus());
        // The keys go to the window and not to `focus`, so it is Qt's shortcut handling that
        // decides, from where the focus is, whether the action fires.
        QTest::keySequence(form.get(), keys);
        return spy.count();
    }
};

TEST_F(Shortcuts, CtrlIWorksOnlyInTheFileList) {
    makeJpeg("a.jpg", 10, 10);
    openFolder(folder());
    EXPECT_EQ(triggersOf(form->N13, form->ListFile, QKeySequence("Ctrl+I")), 1);
    EXPECT_EQ(triggersOf(form->N13, form->CheckBox3, QKeySequence("Ctrl+I")), 0);
    EXPECT_EQ(triggersOf(form->N13, form->ListDir, QKeySequence("Ctrl+I")), 0);
}

TEST_F(Shortcuts, MenuKeysWorkAnywhereInTheWindow) {
    for (QWidget* focus :
         {static_cast<QWidget*>(form->ListFile), static_cast<QWidget*>(form->CheckBox3)}) {
        SCOPED_TRACE(focus->objectName().toStdString());
        EXPECT_EQ(triggersOf(form->N7, focus, Qt::Key_F3), 1);
        EXPECT_EQ(triggersOf(form->N2, focus, Qt::Key_F6), 1);
        EXPECT_EQ(triggersOf(form->mspaintexe2, focus, Qt::Key_F7), 1);
        EXPECT_EQ(triggersOf(form->N10, focus, QKeySequence("Ctrl+F1")), 1);
    }
}

TEST_F(MainWindow, MenusCarryTheirNamesCaptionsAndKeys) {
    // `name` is the object name the action is looked up by. Empty `keys` mean that the action must
    // have no shortcut.
    struct Item {
        const char* name;
        const char* caption;
        const char* keys;
    };
    const Item items[] = {
        {"N7", "Смотреть два файла синхронно", "F3"},
        {"N2", "Открыть в  программе  i_view32.exe", "F6"},
        {"mspaintexe2", "Открыть в программе mspaint.exe", "F7"},
        {"N10", "Открыть список отобранных файлов", "Ctrl+F1"},
        {"N14", "?", ""},
        {"N5", "Смотреть два файла синхронно", ""},
        {"N13", "Вставить этот файл в список файлов", "Ctrl+I"},
        {"iview32exe1", "Открыть файл в  программе  i_view32.exe", ""},
        {"mspaintexe1", "Открыть файл в программе mspaint.exe", ""},
        {"ShowAllPictures", "Показывать все изображения", ""},
    };
    for (const Item& item : items) {
        const auto* action = form->findChild<QAction*>(item.name);
        ASSERT_TRUE(action) << item.name;
        // Captions are compared character by character, so the double spaces in some of them
        // count.
        EXPECT_EQ(action->text(), QString::fromUtf8(item.caption)) << item.name;
        EXPECT_EQ(action->shortcut(), QKeySequence(item.keys)) << item.name;
    }
    QStringList popup;
    for (const QAction* action : form->PopupMenu1->actions())
        popup << (action->isSeparator() ? "-" : action->objectName());
    // The popup menu's items are checked for their order and for the separators between the
    // groups.
    EXPECT_EQ(popup, QStringList({"N5", "-", "N13", "-", "iview32exe1", "mspaintexe1", "-",
                                  "ShowAllPictures"}));
    EXPECT_EQ(form->MainMenu1->actions().last(), form->N14) << "an item of the bar itself";
}

TEST_F(MainWindow, TimerMaximisesTheWindowOnceOnly) {
    // The window has to start out not maximised, or the wait below would pass at once and prove
    // nothing.
    form->showNormal();
    ASSERT_TRUE(form->FirstTick);
    form->Timer1->start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(form->windowState() & Qt::WindowMaximized); }));
    EXPECT_FALSE(form->FirstTick);
    EXPECT_EQ(form->Timer1->interval(), 1000);
    EXPECT_TRUE(form->Timer1->isActive());

    // The ticks are called directly, so there is no second's wait for each. With FirstTick cleared
    // they must leave alone a window that was made smaller again.
    form->showNormal();
    form->Timer1Timer();
    form->Timer1Timer();
    EXPECT_FALSE(form->windowState() & Qt::WindowMaximized);
}

TEST_F(MainWindow, ClosingAlwaysSucceeds) {
    EXPECT_TRUE(form->close());
}

TEST_F(MainWindow, CreationSetsTheProgramFolder) {
    // The value ends in a slash, so a file name can be appended to it as it is.
    EXPECT_EQ(ProgramDir(), QCoreApplication::applicationDirPath() + "/");
}

// A splitter of the main window: the part before its handle keeps its size when the window is
// resized, the part after it takes the change.
struct SplitterCase {
    // The three names are object names in the window, by which the test finds the splitter and the
    // parts on either side of it.
    const char* splitter;
    const char* kept;
    const char* growing;
    // Length of the kept part in a new window, in pixels along the direction the splitter divides.
    int start;
};

void PrintTo(const SplitterCase& splitter, std::ostream* os) {
    *os << splitter.splitter;
}

class MainWindowSplitter : public MainWindowTest,
                           public ::testing::WithParamInterface<SplitterCase> {};

// Resizes the window first and then drags the handle three times, each drag going on from where
// the last one ended.
TEST_P(MainWindowSplitter, DragResizesTheKeptPartWithinLimitsAndTheWindowTheOther) {
    const SplitterCase& param = GetParam();
    auto* splitter = form->findChild<NavySplitter*>(param.splitter);
    ASSERT_TRUE(splitter);
    auto* kept = form->findChild<QWidget*>(param.kept);
    auto* growing = form->findChild<QWidget*>(param.growing);
    ASSERT_TRUE(kept && growing);
    // The direction is read from the splitter, so one test serves both: widths count when the
    // parts are side by side, heights when they are one above the other.
    const bool across = splitter->orientation() == Qt::Horizontal;
    const auto length = [across](const QWidget* widget) {
        return across ? widget->width() : widget->height();
    };
    EXPECT_EQ(length(kept), param.start);
    EXPECT_EQ(splitter->handleWidth(), 3);

    const int before = length(growing);
    form->resize(form->size() + (across ? QSize(100, 0) : QSize(0, 100)));
    (void)QTest::qWaitFor([&] { return length(growing) == before + 100; });
    // The wait before this may run out without failing by itself; this check then reports the
    // length that was really reached.
    EXPECT_EQ(length(growing), before + 100);
    EXPECT_EQ(length(kept), param.start);

    QSplitterHandle* handle = splitter->handle(1);
    // A drag only moves room from one part to the other, so this sum holds for all the drags
    // below.
    const int total = length(kept) + length(growing);
    const auto drag = [&](int by) {
        const QPoint grip = handle->rect().center();
        const QPoint to = grip + (across ? QPoint(by, 0) : QPoint(0, by));
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        // Built by hand so that the move carries the held left button, without which the handle
        // would not take it for a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(handle->mapToGlobal(to)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
    };
    drag(40);
    // For Splitter1 the kept part goes from 215 to 255, and the other part gives up the same 40
    // pixels.
    EXPECT_EQ(length(kept), param.start + 40);
    EXPECT_EQ(length(growing), total - param.start - 40);
    drag(-1000);
    // Dragged far past the edge, the part stops at 30 pixels and does not collapse to nothing, as
    // the parts of a QSplitter may by default.
    EXPECT_EQ(length(kept), 30);
    drag(5000);
    EXPECT_EQ(length(growing), 30) << "the other part keeps room";
    EXPECT_EQ(length(kept), total - 30);
}

INSTANTIATE_TEST_SUITE_P(BothSplitters, MainWindowSplitter,
                         ::testing::Values(SplitterCase{"Splitter1", "Panel4", "Panel3", 215},
                                           SplitterCase{"Splitter3", "ListDir", "ListFile", 69}),
                         [](const ::testing::TestParamInfo<SplitterCase>& info) {
                             return info.param.splitter;
                         });

TEST_F(MainWindow, AboutBoxShowsItsVersionEachTimeItOpens) {
    TAboutBox* about = context.AboutBox;
    // A text that cannot be right, so the check below passes only if opening the box writes the
    // version anew.
    about->Version->setText("stale");
    // trigger() returns only once the box is closed, so the checks run from inside while it is
    // open, and the key press at their end is what lets the test go on.
    whileModal([&] { form->N14->trigger(); },
               [&](QWidget* modal) {
                   EXPECT_EQ(modal, about);
                   EXPECT_EQ(about->Version->text(), "Version 1.01  (28.05.2006)");
                   QTest::keyClick(about, Qt::Key_Return); // the default button
               });
    EXPECT_FALSE(about->isVisible());
    EXPECT_EQ(about->result(), QDialog::Accepted);
}

} // namespace

// --- Pictures decoded off the window's thread -----------------------------------------------

TEST_F(MainWindow, NewerFileStopsTheOlderDecodeWhichReportsNothing) {
    // Large enough to be still decoding when the second file is clicked.
    makeBigJpeg("a.jpg");
    makeJpeg("b.jpg", 300, 200);
    openFolder(folder());
    // No waiting between the clicks: the first photo is still being decoded.
    QTest::mouseClick(form->ListFile->viewport(), Qt::LeftButton, {}, itemRect(0).center());
    ASSERT_TRUE(form->PictureLoading());
    // Kept here because the second click makes the window forget this decode; the future still
    // gives its result.
    QFuture<PictureResult> first = pendingDecode();
    clickItem(1);
    // The picture of b.jpg can be on view before the older decode has stopped, so its end is
    // awaited before the result is read.
    first.waitForFinished();
    EXPECT_TRUE(first.result().cancelled);
    EXPECT_FALSE(form->Image1->isHidden());
    EXPECT_EQ(form->Image1->picture().size(), QSize(300, 200));
    // Being cancelled is no failure, so unlike a broken file it puts up no error.
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(MainWindow, WindowStaysUsableWhileAPictureDecodes) {
    makeBigJpeg("a.jpg");
    openFolder(folder());
    QTest::mouseClick(form->ListFile->viewport(), Qt::LeftButton, {}, itemRect(0).center());
    // If the decode ran on the window's thread, it would be over by the time the click returns and
    // nothing would be loading.
    ASSERT_TRUE(form->PictureLoading());
    EXPECT_TRUE(form->Image1->isHidden());
    // The click handler came back before the decode ended.
    waitForPicture();
    EXPECT_FALSE(form->Image1->isHidden());
    EXPECT_EQ(form->Image1->picture().size(), QSize(6000, 4000));
    // With the picture shown, the busy cursor has to be gone too.
    EXPECT_NE(form->cursor().shape(), Qt::BusyCursor);
}

TEST_F(MainWindow, NeighboursAreDecodedAheadAndShownWithoutDecodingAgain) {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
        makeJpeg(name, 300, 200);
    openFolder(folder());
    clickItem(1);
    // Down first, the way the user went.
    EXPECT_TRUE(eventually([&] {
        // The order of the names is part of the check: the file the user is likely to want next is
        // decoded first.
        return context.pictures.aheadFiles() == (QStringList{path("c.jpg"), path("a.jpg")});
    }));
    // Both neighbours have to be finished, or the key press below might find c.jpg half decoded
    // and have to wait for it.
    context.pictures.waitForIdle();
    QTest::keyClick(form->ListFile, Qt::Key_Down);
    EXPECT_FALSE(form->PictureLoading()) << "shown straight from the decode made ahead";
    EXPECT_FALSE(form->Image1->isHidden());
    EXPECT_TRUE(eventually([&] {
        // From c.jpg the neighbours are d.jpg and b.jpg, so a.jpg, now two rows away, is dropped.
        return context.pictures.aheadFiles() == (QStringList{path("d.jpg"), path("b.jpg")});
    }));

    // Going up now, the file above comes first.
    QTest::keyClick(form->ListFile, Qt::Key_Up);
    // Needed here because nothing has waited for b.jpg to be decoded ahead, so it may still be
    // loading after the key press.
    waitForPicture();
    EXPECT_TRUE(eventually([&] {
        return context.pictures.aheadFiles() == (QStringList{path("a.jpg"), path("c.jpg")});
    }));
}

TEST_F(MainWindow, NeighbourChangedOnDiskSinceItWasDecodedAheadIsDecodedAgain) {
    makeJpeg("a.jpg", 300, 200);
    makeJpeg("b.jpg", 300, 200);
    openFolder(folder());
    clickItem(0);
    EXPECT_TRUE(
        eventually([&] { return context.pictures.aheadFiles() == QStringList{path("b.jpg")}; }));
    // The old content must be fully decoded before the file is replaced, or the new one could be
    // read in the first place.
    context.pictures.waitForIdle();
    // The new size differs, so a stale picture would show up as 300 x 200.
    makeJpeg("b.jpg", 310, 210);
    QTest::keyClick(form->ListFile, Qt::Key_Down);
    waitForPicture();
    EXPECT_EQ(form->Image1->picture().size(), QSize(310, 210));
}

TEST_F(MainWindow, LookAheadKeepsWithinItsMemoryBudget) {
    // The argument is the size of a decoded picture in bytes, four to a pixel. About 4 and 48
    // million bytes allow both neighbours, 96 million just one and 201 million none. Two is the
    // most, however small the picture. The cast on the first factor makes the whole product
    // 64-bit.
    EXPECT_EQ(TForm1::AheadCount(qint64(1224) * 816 * 4), 2);
    EXPECT_EQ(TForm1::AheadCount(qint64(4240) * 2832 * 4), 2);
    EXPECT_EQ(TForm1::AheadCount(qint64(6000) * 4000 * 4), 1);
    EXPECT_EQ(TForm1::AheadCount(qint64(8688) * 5792 * 4), 0);
}

TEST_F(MainWindow, PhotoTakenUprightIsShownTurned) {
    makeJpeg("portrait.jpg", 300, 200);
    // The camera's orientation tag 6: turned a quarter clockwise for showing.
    QFile file(path("portrait.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    // The data holds zero bytes, so its length is given; without it the array would end at the
    // first of them.
    const QByteArray exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0",
                          32);
    // The block goes in right behind the two bytes that start a JPEG file and before everything
    // else in it.
    bytes.insert(2, QByteArray("\xFF\xE1\0\x22", 4) + exif);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    openFolder(folder());
    clickItem(0);
    // Width and height change places, and the control takes the size of the turned picture, not
    // the one stored in the file.
    EXPECT_EQ(form->Image1->picture().size(), QSize(200, 300));
    EXPECT_EQ(form->Image1->geometry(), QRect(2, 2, 200, 300));
}

TEST_F(MainWindow, ComparingTheShownFileTakesItsPictureAsItIs) {
    makeJpeg("a.jpg", 300, 200);
    makeJpeg("b.jpg", 320, 200);
    openFolder(folder());
    clickItem(0);
    clickItem(1, Qt::ControlModifier); // both selected, b current and shown
    // Copies that share their pixels have the same key, while a second decode of the file would
    // get a new one. Equal keys thus show that the viewer uses the window's own picture.
    const qint64 shown = form->Image1->picture().cacheKey();
    whileModal([&] { form->N7->trigger(); },
               [&](QWidget* modal) {
                   auto* viewer = qobject_cast<TDlg_View_2a*>(modal);
                   ASSERT_TRUE(viewer);
                   EXPECT_EQ(viewer->Image2->picture().cacheKey(), shown) << "one copy";
                   EXPECT_EQ(viewer->Image1->picture().size(), QSize(300, 200));
                   // Pictures decoded ahead for the list are let go while the viewer is open.
                   EXPECT_TRUE(context.pictures.aheadFiles().isEmpty());
                   // Closes the viewer; otherwise trigger() would not return and the test would
                   // hang.
                   viewer->reject();
               });
}

TEST_F(MainWindow, ClosingLeavesNoDecodeRunning) {
    makeBigJpeg("a.jpg");
    makeJpeg("b.jpg", 300, 200);
    openFolder(folder());
    QTest::mouseClick(form->ListFile->viewport(), Qt::LeftButton, {}, itemRect(0).center());
    // Taken before closing, since the window lets go of its decode when it closes.
    QFuture<PictureResult> decode = pendingDecode();
    form->close();
    EXPECT_FALSE(form->PictureLoading());
    EXPECT_TRUE(context.pictures.aheadFiles().isEmpty());
    // Closing does not itself wait for the decode to stop. The result must say cancelled, so the
    // decode was cut short and did not run to its end.
    decode.waitForFinished();
    EXPECT_TRUE(decode.result().cancelled);
}
