// A pane's own file commands and the moves back to the start.
#include "viewerFixture.h"

#include "filelist/dlgListFiles.h"
#include "filelist/rememberedFiles.h"
#include "grid/gridStore.h"
#include "grid/stringGrid.h"
#include "grid/stringGridView.h"
#include "util/programDir.h"
#include "viewer/paneWidgets.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

using PaneCommandTest = ViewerTest;

// The readout of a pane whose picture is at home. Integer division matches the viewer's own
// rounding for odd sizes.
QPoint HalfOf(const QWidget* panel) {
    return {panel->width() / 2, panel->height() / 2};
}

TEST_F(PaneCommandTest, NewFileKeepsTheDraggedPlaceAndTheReadoutTellsThePointUnderTheCentre) {
    const QString third = makePicture(QStringLiteral("third.jpg"), {300, 200});
    showPair(m_file1, m_file2, [&] {
        m_view.Image1MouseDown(Qt::LeftButton, 0, 0);
        // The drag runs from 0, 0 to -302, -202 and the picture starts at 2, 2, so it ends at
        // -300, -200.
        m_view.Image1MouseMove(Qt::NoModifier, -302, -202);
        m_view.Image1MouseUp();
        ASSERT_EQ(m_view.Image1->pos(), QPoint(-300, -200));
        // Taken before the command, to show later that loading a file leaves the frame and the
        // other pane alone.
        const QRect frame1 = m_view.Bevel1->geometry();
        const QString readout2 = m_view.Label_XY_2->text();

        // The answer has to be queued before the trigger, because the dialog is asked for while
        // trigger() is still running.
        m_dialogs.answerOpenFile(third);
        action("N29")->trigger();
        EXPECT_EQ(m_view.FileName_1, third);
        EXPECT_EQ(m_view.Label_fn_1->text(), QStringLiteral("third.jpg"));
        // At this place the 300 by 200 picture lies wholly outside the pane, ending at its top
        // left corner. The place is kept all the same, neither reset nor limited to the visible
        // area.
        EXPECT_EQ(m_view.Image1->geometry(), QRect(-300, -200, 300, 200));
        EXPECT_EQ(m_view.Label_Im1->geometry(), m_view.Image1->geometry());
        // The picture's corner is 302, 202 left of and above home.
        EXPECT_EQ(QPoint(m_view.Pos_X_1, m_view.Pos_Y_1), HalfOf(m_view.Panel4) + QPoint(302, 202));
        EXPECT_EQ(m_view.Bevel1->geometry(), frame1);
        EXPECT_EQ(m_view.Label_XY_2->text(), readout2);
        EXPECT_EQ(m_view.FileName_2, m_file2);
        EXPECT_TRUE(m_dialogs.errors().isEmpty());
    });
}

TEST_F(PaneCommandTest, OpenFileDialogStartsFromThePanesFile) {
    showPair(m_file1, m_file2, [&] {
        m_dialogs.answerOpenFile(QString()); // cancelled
        action("N30")->trigger();
        const auto asked = m_dialogs.callsOf(ScriptedDialogs::Kind::OpenFile);
        // The scripted dialogs record a request even when the answer is a cancel, so what the
        // viewer asked for can be checked without loading anything.
        ASSERT_EQ(asked.size(), 1u);
        const OpenFileRequest& request = asked[0].request;
        EXPECT_EQ(request.title, QStringLiteral("Откройте файл N 2"));
        EXPECT_EQ(request.folder, m_dir.path() + QLatin1Char('/'));
        EXPECT_EQ(request.fileName, QStringLiteral("second.bmp"));
        // The filter index is used right after this, so an empty list has to stop the steps first.
        ASSERT_FALSE(request.filters.isEmpty());
        EXPECT_TRUE(request.filters.at(request.selectedFilter).contains(QStringLiteral("*.jpg")));
        // Cancelled: nothing changes.
        EXPECT_EQ(m_view.FileName_2, m_file2);
        EXPECT_EQ(m_view.Image2->size(), QSize(640, 480));
    });
}

// One way for a load to fail. With create set, the file is written first, so the failure comes
// from its type and not from its absence; errorPart is the piece of the message to look for.
struct FailedLoadCase {
    const char* name;
    const char* file;
    bool create;
    const char* errorPart;
};

void PrintTo(const FailedLoadCase& failedCase, std::ostream* os) {
    *os << failedCase.name;
}

class FailedLoadTest : public ViewerTest, public ::testing::WithParamInterface<FailedLoadCase> {};

TEST_P(FailedLoadTest, ReportsTheErrorAndKeepsTheOldPictureUnderTheNewPath) {
    const FailedLoadCase& c = GetParam();
    const QString bad = m_dir.filePath(QLatin1String(c.file));
    // The file object ends with this block, which closes it and writes the text out before the
    // viewer tries to load it.
    if (c.create) {
        QFile file(bad);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("text");
    }
    showPair(m_file1, m_file2, [&] {
        m_view.Image1MouseDown(Qt::LeftButton, 0, 0);
        // Moves the picture away from home to 17, 27, so that a failed load which reset the
        // position would be noticed.
        m_view.Image1MouseMove(Qt::NoModifier, 15, 25);
        m_view.Image1MouseUp();
        const QRect picture = m_view.Image1->geometry();
        const QString readout = m_view.Label_XY_1->text();

        m_dialogs.answerOpenFile(bad);
        action("N29")->trigger();
        // Exactly one error is reported, and the ASSERT protects the calls to first() below.
        ASSERT_EQ(m_dialogs.errors().size(), 1);
        EXPECT_TRUE(m_dialogs.errors().first().contains(QLatin1String(c.errorPart)))
            << m_dialogs.errors().first().toStdString();
        // The path changes although the load fails, while the picture, its place, the name label
        // and the readout still belong to the old file. After a failure FileName_1 and the display
        // therefore differ.
        EXPECT_EQ(m_view.FileName_1, bad);
        EXPECT_FALSE(m_view.Image1->picture().isNull());
        EXPECT_EQ(m_view.Image1->geometry(), picture);
        EXPECT_EQ(m_view.Label_Im1->geometry(), picture);
        EXPECT_EQ(m_view.Label_fn_1->text(), QStringLiteral("first.bmp"));
        EXPECT_EQ(m_view.Label_XY_1->text(), readout);

        // The next open starts from the path that failed.
        m_dialogs.answerOpenFile(QString());
        action("N29")->trigger();
        const auto asked = m_dialogs.callsOf(ScriptedDialogs::Kind::OpenFile);
        // The recorded calls pile up over the whole test, so the second opening is at index 1.
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[1].request.fileName, QLatin1String(c.file));
    });
}

// The last argument names each case after its name field. GoogleTest wants such names to be plain
// letters and digits, without spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Files, FailedLoadTest,
                         ::testing::Values(FailedLoadCase{"missing", "deleted.jpg", false,
                                                          "Cannot open file"},
                                           FailedLoadCase{"unknownExtension", "notes.txt", true,
                                                          "Unknown picture file extension (.txt)"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaneCommandTest, MoveToStartBringsOnePaneHome) {
    showPair(m_file1, m_file2, [&] {
        m_view.Image2MouseDown(Qt::LeftButton, 0, 0);
        // With Ctrl held, a drag in one pane moves both pictures, so each goes from 2, 2 to -48,
        // -28.
        m_view.Image2MouseMove(Qt::ControlModifier, -50, -30);
        m_view.Image2MouseUp();
        const QRect picture1 = m_view.Image1->geometry();
        const QString readout1 = m_view.Label_XY_1->text();
        // Makes sure that the first picture did move; otherwise the checks that it stays put could
        // not tell the one-pane command from the one for both.
        ASSERT_NE(picture1.topLeft(), QPoint(2, 2));

        action("N35")->trigger();
        EXPECT_EQ(m_view.Image2->geometry(), QRect(2, 2, 640, 480));
        EXPECT_EQ(m_view.Label_Im2->geometry(), m_view.Image2->geometry());
        EXPECT_EQ(QPoint(m_view.Pos_X_2, m_view.Pos_Y_2), HalfOf(m_view.Panel5));
        EXPECT_EQ(m_view.Image1->geometry(), picture1);
        EXPECT_EQ(m_view.Label_XY_1->text(), readout1);
    });
}

TEST_F(PaneCommandTest, CtrlZeroBringsBothPanesHome) {
    showPair(m_file1, m_file2, [&] {
        m_view.Image1MouseDown(Qt::LeftButton, 0, 0);
        m_view.Image1MouseMove(Qt::ControlModifier, 40, -30);
        m_view.Image1MouseUp();
        // The drag took place in the first pane, and the second followed from 2, 2 to 42, -28, so
        // both have somewhere to return from.
        ASSERT_EQ(m_view.Image2->pos(), QPoint(42, -28));

        // The command is given by its shortcut here, and that needs an active window.
        m_view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_view));
        QTest::keyClick(&m_view, Qt::Key_0, Qt::ControlModifier);
        EXPECT_EQ(m_view.Image1->pos(), QPoint(2, 2));
        EXPECT_EQ(m_view.Image2->pos(), QPoint(2, 2));
        EXPECT_EQ(m_view.Label_Im1->geometry(), m_view.Image1->geometry());
        EXPECT_EQ(m_view.Label_Im2->geometry(), m_view.Image2->geometry());
        EXPECT_EQ(QPoint(m_view.Pos_X_1, m_view.Pos_Y_1), HalfOf(m_view.Panel4));
        EXPECT_EQ(QPoint(m_view.Pos_X_2, m_view.Pos_Y_2), HalfOf(m_view.Panel5));
        EXPECT_EQ(m_view.Label_XY_2->text(),
                  QStringLiteral("X=%1   Y=%2").arg(m_view.Pos_X_2).arg(m_view.Pos_Y_2));
    });
}

// The pane commands that go through the list of remembered files, with the list's store in the
// sandbox.
class PaneListTest : public ViewerTest {
protected:
    PaneListTest() {
        // The program folder is shared by the whole process, so the old value is kept and put back
        // by the destructor; otherwise later tests would use this test's folder.
        m_oldProgramDir = ProgramDir();
        SetProgramDir(m_dir.path() + QLatin1Char('/'));
        m_view.setFileList(&m_list);
    }
    ~PaneListTest() override { SetProgramDir(m_oldProgramDir); }

    // Rows of the stored list as (name, note, folder).
    std::vector<QStringList> storedRows() const {
        StringGrid grid;
        std::vector<QStringList> rows;
        // A list that was never saved gives no rows, so callers compare sizes first and only then
        // look at single rows.
        if (!GridLoadFromFile(&grid, m_dir.filePath(QStringLiteral("ListFiles.dat"))))
            return rows;
        // Entries start at row 1, so a grid with two entries has a RowCount of 3.
        for (int row = 1; row < grid.RowCount(); ++row)
            rows.push_back({grid.Cells(1, row), grid.Cells(3, row), grid.Cells(4, row)});
        return rows;
    }

    // Runs a pane command that shows the list; once the list is up, `row` is clicked and the
    // list closed with OK, or with Cancel for row 0.
    void takeFromList(const char* command, int row) {
        // Set once the list has been dealt with. It keeps later timer ticks from clicking again
        // and tells at the end whether the list was shown at all.
        bool seen = false;
        QTimer poll;
        poll.setInterval(10);
        // The command does not return while the list is open, so the clicks have to come from a
        // timer that runs inside the list's own event loop.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (seen || QApplication::activeModalWidget() != &m_list)
                return;
            // Set before the clicks, because the list may close while they are being handled and
            // the timer can fire again.
            seen = true;
            if (row == 0) {
                QTest::mouseClick(m_list.CancelBtn, Qt::LeftButton);
                return;
            }
            StringGridView* view = m_list.SG_FilesView;
            // The row is scrolled into view first, since the click goes to a point of the
            // viewport. Mind the argument order: index takes the row first, cellRect the column.
            view->scrollTo(m_list.SG_Files->index(row, 1));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              view->cellRect(1, row).center());
            QTest::mouseClick(m_list.OKBtn, Qt::LeftButton);
        });
        // The timer must already be running when the command starts, as nothing after trigger()
        // runs until the list is closed.
        poll.start();
        action(command)->trigger();
        EXPECT_TRUE(seen) << command << " showed no list";
    }

    // The store lies in the folder that the constructor sets as the program folder. It is declared
    // before the dialog because the dialog is built with it.
    RememberedFiles m_files{m_dir.filePath(QStringLiteral("ListFiles.dat"))};
    TDlg_ListFiles m_list{m_dialogs, m_files, &m_view};
    QString m_oldProgramDir;
};

TEST_F(PaneListTest, FileTakenFromTheListReplacesThePanesPictureInPlace) {
    const QString third = makePicture(QStringLiteral("third.jpg"), {300, 200});
    m_dialogs.answerInput(QStringLiteral("roof"));
    // A copy is handed over, so `third` stays as it was for the comparisons further down.
    QString listed = third;
    m_list.AddFileToList(listed);

    showPair(m_file1, m_file2, [&] {
        m_view.Image2MouseDown(Qt::LeftButton, 0, 0);
        m_view.Image2MouseMove(Qt::NoModifier, -40, 25);
        m_view.Image2MouseUp();
        const QString readout1 = m_view.Label_XY_1->text();

        // Cancelling comes first, while the pane still shows its own file, so that a change made
        // by mistake would be visible.
        takeFromList("N45", 0); // closed without a choice: nothing changes
        EXPECT_EQ(m_view.FileName_2, m_file2);
        EXPECT_EQ(m_view.Image2->size(), QSize(640, 480));

        takeFromList("N45", 1);
        EXPECT_EQ(m_view.FileName_2, third);
        EXPECT_EQ(m_view.Label_fn_2->text(), QStringLiteral("third.jpg"));
        // The drag moved the picture from 2, 2 to -38, 27, and the new one takes over that place.
        // The readout moves the opposite way: 40 more across and 25 less down.
        EXPECT_EQ(m_view.Image2->geometry(), QRect(-38, 27, 300, 200));
        EXPECT_EQ(m_view.Label_Im2->geometry(), m_view.Image2->geometry());
        EXPECT_EQ(QPoint(m_view.Pos_X_2, m_view.Pos_Y_2), HalfOf(m_view.Panel5) + QPoint(40, -25));
        EXPECT_EQ(m_view.FileName_1, m_file1);
        EXPECT_EQ(m_view.Label_XY_1->text(), readout1);
        EXPECT_TRUE(m_dialogs.errors().isEmpty());
    });
}

TEST_F(PaneListTest, EntryWhoseFileIsGoneIsReportedAndItsPathCanBeListedAgain) {
    const QString gone = makePicture(QStringLiteral("gone.jpg"), {50, 50});
    m_dialogs.answerInput(QStringLiteral("old"));
    QString listed = gone;
    m_list.AddFileToList(listed);
    // The file is removed only after it was listed, which leaves an entry that points to nothing.
    ASSERT_TRUE(QFile::remove(gone));

    showPair(m_file1, m_file2, [&] {
        takeFromList("N41", 1);
        ASSERT_EQ(m_dialogs.errors().size(), 1);
        EXPECT_TRUE(m_dialogs.errors().first().contains(QStringLiteral("Cannot open file")));
        EXPECT_EQ(m_view.Label_fn_1->text(), QStringLiteral("first.bmp"));
        EXPECT_EQ(m_view.Image1->size(), QSize(600, 500));

        // The pane now holds the missing file's path, and that is what goes into the list.
        m_dialogs.answerInput(QStringLiteral("again"));
        // Adding goes by the pane's path alone. The file no longer exists, yet it gets a second
        // row, after the first one and with its own note.
        action("N40")->trigger();
    });
    const auto rows = storedRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], QStringList({QStringLiteral("gone.jpg"), QStringLiteral("again"),
                                    m_dir.path() + QLatin1Char('/')}));
}

TEST_F(PaneListTest, PuttingAPanesFileInTwiceGivesTwoRowsAndTrimsThePanesPath) {
    showPair(m_file1, m_file2, [&] {
        m_dialogs.answerInput(QStringLiteral("first look"));
        action("N44")->trigger();
        // Blanks are put around the path by hand. The command trims the pane's own field as well
        // as the entry, which the next comparison and the second row show.
        m_view.FileName_2 = QStringLiteral("  ") + m_file2 + QStringLiteral(" ");
        m_dialogs.answerInput(QStringLiteral("second look"));
        action("N44")->trigger();
        EXPECT_EQ(m_view.FileName_2, m_file2);
        // The display is left as it was.
        EXPECT_EQ(m_view.Label_fn_2->text(), QStringLiteral("second.bmp"));
        EXPECT_EQ(m_view.Image2->size(), QSize(640, 480));
    });
    const QString folder = m_dir.path() + QLatin1Char('/');
    const auto rows = storedRows();
    // The same file may be listed more than once; the rows differ only in their notes and keep the
    // order in which they were added.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0],
              QStringList({QStringLiteral("second.bmp"), QStringLiteral("first look"), folder}));
    EXPECT_EQ(rows[1],
              QStringList({QStringLiteral("second.bmp"), QStringLiteral("second look"), folder}));
    // Every queued note was asked for, so neither command skipped its input box.
    EXPECT_TRUE(m_dialogs.allAnswersUsed());
}

// The viewer is never shown here, as the command needs only the pane's path. With an empty path it
// stops before asking for a note, and no list file is created.
TEST_F(PaneListTest, EmptyPanePathPutsNothingIntoTheList) {
    m_view.FileName_1.clear();
    action("N40")->trigger();
    EXPECT_TRUE(m_dialogs.calls().empty());
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("ListFiles.dat"))));
}

} // namespace
