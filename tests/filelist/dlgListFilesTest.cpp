// The list of remembered files: its rows, its store, ShowList's answer and the preview.
#include "dlgListFilesTestSupport.h"

#include "support/fileSizeLimit.h"
#include "support/slowJpeg.h"
#include "util/errors.h"

#include "util/errors.h"
#include "util/paths.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The order fixes the column numbers used below: 0 number, 1 file name, 2 size, 3 note, 4 folder.
// Cells take the column first and the row second.
const QStringList Header{"Nп/п", "Файл", "Размер", "Примечание", "Папка"};

// Gives a row as one list, so that a single comparison covers all the columns and a failure prints
// the whole row.
QStringList row(const StringGrid& grid, int r) {
    return grid.Rows(r);
}

// Keys go where the user's keys would: to the widget with the focus.
void PressKey(QWidget& window, Qt::Key key) {
    // There may be no focused widget, for example when the window is not active; the key then goes
    // to the window itself.
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : &window, key);
}

// ---------------------------------------------------------------------------------------------
// The window

TEST_F(ListDialogTest, ControlsAndMenuAsTheUserSeesThem) {
    showDialog();
    EXPECT_EQ(dlg->objectName(), "Dlg_ListFiles");
    EXPECT_EQ(dlg->windowTitle(), "Список файлов");
    EXPECT_FALSE(dlg->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(dlg->windowFlags() & Qt::WindowMaximizeButtonHint);
    // Looked up as plain QObjects because the menu is not one of the window's visible controls.
    // The name is printed on failure, as the loop would not tell which one is absent.
    for (const char* name : {"Panel1", "OKBtn", "CancelBtn", "GroupBox1", "Splitter1", "PanelIm",
                             "Panel2", "CheckBox1", "ImageView", "PopupMenu1"})
        EXPECT_TRUE(dlg->findChild<QObject*>(name)) << name;
    EXPECT_EQ(dlg->Panel1->height(), 27);
    EXPECT_EQ(dlg->Panel2->height(), 21);
    EXPECT_EQ(dlg->PanelIm->width(), 245);
    EXPECT_TRUE(dlg->OKBtn->isDefault());
    EXPECT_EQ(dlg->CheckBox1->text(), "Показать");
    EXPECT_FALSE(dlg->CheckBox1->isChecked());
    EXPECT_TRUE(dlg->ImageView->isHidden());
    EXPECT_EQ(dlg->SG_Files->FixedRows(), 1);
    EXPECT_EQ(dlg->SG_Files->FixedCols(), 1);
    EXPECT_EQ(dlg->SG_FilesView->focusPolicy() & Qt::TabFocus, 0) << "not a tab stop";

    QStringList menu;
    // Flattens the menu into text, with "-" for a separator, so that order, object names and
    // captions are checked in one comparison.
    for (const QAction* action : dlg->PopupMenu1->actions())
        menu << (action->isSeparator() ? "-" : action->objectName() + "=" + action->text());
    EXPECT_EQ(menu, QStringList({"N1=Новая строка", "-", "N2=Удалить строку", "-",
                                 "N5=Очистить ВЕСЬ список"}));
}

TEST_F(ListDialogTest, DraggingTheSplitterWidensThePreviewAndResizingWidensTheGrid) {
    showDialog();
    const int panel = dlg->PanelIm->width();
    const int grid = dlg->SG_FilesView->width();
    // The extra 100 pixels must go to the grid alone. The result of the wait is dropped on
    // purpose: the comparison after it fails with the actual width, which says more than a
    // timeout.
    dlg->resize(dlg->width() + 100, dlg->height());
    (void)QTest::qWaitFor([&] { return dlg->SG_FilesView->width() == grid + 100; });
    EXPECT_EQ(dlg->SG_FilesView->width(), grid + 100);
    EXPECT_EQ(dlg->PanelIm->width(), panel);

    // Handle 0 of a QSplitter is hidden; handle 1 is the bar between the first and the second
    // widget.
    QSplitterHandle* handle = dlg->Splitter1->handle(1);
    const QPoint start = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    // Built by hand so that the move carries the left button as held down, which makes it a drag.
    // It goes 40 pixels to the left, and the preview on the right gains those 40.
    QMouseEvent move(QEvent::MouseMove, QPointF(start - QPoint(40, 0)),
                     handle->mapToGlobal(QPointF(start - QPoint(40, 0))), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, start - QPoint(40, 0));
    EXPECT_EQ(dlg->PanelIm->width(), panel + 40); // the bar moves as far as the mouse
}

// ---------------------------------------------------------------------------------------------
// ShowList

TEST_F(ListDialogTest, FirstUseShowsTheHeaderAndOneEmptyRowAndWritesNothing) {
    // The checks run inside the callback, while the list is on show. Enter then accepts the
    // dialog, but the current row holds no file, so the answer is still false and no store is
    // created.
    const bool chosen = showList([&] {
        EXPECT_EQ(dlg->SG_Files->ColCount(), 5);
        EXPECT_EQ(dlg->SG_Files->RowCount(), 2);
        EXPECT_EQ(row(*dlg->SG_Files, 0), Header);
        EXPECT_EQ(row(*dlg->SG_Files, 1), QStringList(5, QString()));
        PressKey(*dlg, Qt::Key_Return);
    });
    EXPECT_FALSE(chosen);
    EXPECT_TRUE(dlg->ChosenFile.isEmpty());
    EXPECT_FALSE(QFile::exists(store()));
}

// One way to close the list. The accepts flag tells whether that way counts as a choice; a path is
// returned only if the current row also names a file.
struct Closing {
    const char* name;
    bool accepts;
    std::function<void(TDlg_ListFiles&)> close;
};

void PrintTo(const Closing& closing, std::ostream* os) {
    *os << closing.name;
}

// Uses WithParamInterface rather than TestWithParam, because ListDialogTest already brings in the
// gtest base class and a second copy would make it ambiguous.
class ShowListClosing : public ListDialogTest, public ::testing::WithParamInterface<Closing> {};

TEST_P(ShowListClosing, GivesTheCurrentRowsPathOnlyForOkOnAFileRow) {
    const QString a = makeJpeg("a.jpg");
    add(a);
    add(path("gone.jpg")); // not there: it can still be chosen
    add(path("c.jpg"));
    // Clearing keeps the row and empties its cells, so the grid still has three rows below the
    // header. It is saved at once, because showList reads the store again.
    dlg->SG_Files->clearRow(3); // an empty row, as a store edited by hand may hold
    GridSaveToFile(dlg->SG_Files, store(), true);

    for (const auto& [target, expected] :
         {std::make_pair(1, a), std::make_pair(2, path("gone.jpg")),
          std::make_pair(3, QString())}) {
        SCOPED_TRACE(target);
        // Filled beforehand so that a refused or empty choice has to wipe the old path and cannot
        // merely leave it empty.
        dlg->ChosenFile = "left over";
        const bool chosen = showList([&] {
            clickCell(2, target);
            GetParam().close(*dlg);
        });
        // Both conditions are needed. Enter on row 2 gives the path of gone.jpg although no such
        // file exists; Enter on row 3 gives false and an empty path, as does Esc on any of the
        // three rows.
        const bool wanted = GetParam().accepts && !expected.isEmpty();
        EXPECT_EQ(chosen, wanted);
        EXPECT_EQ(dlg->ChosenFile, wanted ? expected : QString());
    }
    EXPECT_TRUE(dialogs.allAnswersUsed());
}

// Enter and Esc go through PressKey, so these two also check that the key reaches the dialog from
// whichever widget has the focus.
INSTANTIATE_TEST_SUITE_P(Ways, ShowListClosing,
                         ::testing::Values(Closing{"OkButton", true,
                                                   [](TDlg_ListFiles& d) {
                                                       QTest::mouseClick(d.OKBtn, Qt::LeftButton);
                                                   }},
                                           Closing{"Enter", true,
                                                   [](TDlg_ListFiles& d) {
                                                       PressKey(d, Qt::Key_Return);
                                                   }},
                                           Closing{"CancelButton", false,
                                                   [](TDlg_ListFiles& d) {
                                                       QTest::mouseClick(d.CancelBtn,
                                                                         Qt::LeftButton);
                                                   }},
                                           Closing{"Esc", false,
                                                   [](TDlg_ListFiles& d) {
                                                       PressKey(d, Qt::Key_Escape);
                                                   }},
                                           Closing{"CloseBox", false,
                                                   [](TDlg_ListFiles& d) {
                                                       d.close();
                                                   }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListDialogTest, RowZeroIsNeverChosenEvenWhenAStoreMakesItSelectable) {
    add(makeJpeg("a.jpg"));
    // The store is changed through a grid of the test's own, which leaves the dialog to find out
    // when it loads.
    StringGrid grid;
    ASSERT_TRUE(GridLoadFromFile(&grid, store()));
    grid.setFixedRows(0);
    // Row 0 is made to look like a complete file entry in a selectable row, so nothing but its
    // index can rule it out.
    grid.setRows(0, {"0", "z.jpg", "1", "", ProgramDir()});
    ASSERT_TRUE(GridSaveToFile(&grid, store(), true));

    const bool chosen = showList([&] {
        clickCell(1, 0);
        // Shows that the click did select row 0; without this the refusal below could come from
        // some other row.
        ASSERT_EQ(dlg->SG_Files->Row(), 0);
        QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
    });
    EXPECT_FALSE(chosen);
    EXPECT_TRUE(dlg->ChosenFile.isEmpty());
}

TEST_F(ListDialogTest, EveryShowReadsTheStoreAgain) {
    add(makeJpeg("a.jpg"), QString("first"));
    StringGrid grid;
    ASSERT_TRUE(GridLoadFromFile(&grid, store()));
    // Column 3 of row 1, the note. It replaces "first", which the dialog still holds in memory
    // from its own save.
    grid.setCells(3, 1, "changed on disk");
    grid.setRows(0, {"#", "Name", "Bytes", "Remark", "Where"}); // a header edited by hand
    ASSERT_TRUE(GridSaveToFile(&grid, store(), true));

    showList([&] {
        EXPECT_EQ(dlg->SG_Files->Cells(3, 1), "changed on disk");
        EXPECT_EQ(row(*dlg->SG_Files, 0), QStringList({"#", "Name", "Bytes", "Remark", "Where"}));
        dlg->reject();
    });
    // Adding a file saves the whole list again, and the header edited by hand has to survive that
    // save as well.
    add(makeJpeg("b.jpg"));
    EXPECT_EQ(row(*storedGrid(), 0), QStringList({"#", "Name", "Bytes", "Remark", "Where"}));
}

TEST_F(ListDialogTest, DamagedOrForeignStoreGivesTheDefaultLayoutAndStaysUntilTheNextSave) {
    // Has the outline of a store but names another owner. Its 3 columns and 9 rows must not be
    // taken over: the grid keeps the default header and one empty row.
    const QByteArray foreign = "[~~~COMMON]\r\nItsMe=someone else\r\nColCount=3\r\nRowCount=9\r\n";
    makeFile("ListFiles.dat", foreign);
    showList([&] {
        EXPECT_EQ(dlg->SG_Files->RowCount(), 2);
        EXPECT_EQ(row(*dlg->SG_Files, 0), Header);
        dlg->accept();
    });
    // Showing the list and closing it with OK writes nothing, so the foreign bytes are still in
    // place.
    EXPECT_EQ(storeBytes(), foreign);
    // Said once, naming the file, however often the list is shown.
    showList([&] { dlg->reject(); });
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().first().contains(store()))
        << dialogs.messages().first().toStdString();

    // The first save is the moment the foreign file is moved aside and a new store takes its
    // place.
    add(makeJpeg("a.jpg"));
    EXPECT_EQ(storedGrid()->Cells(1, 1), "a.jpg");
    // The foreign file is kept beside the new store.
    const QStringList aside =
        QDir(path("")).entryList({QStringLiteral("ListFiles.dat.damaged-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(path(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), foreign);
    // Still one message: the save that put the file aside did not announce it a second time.
    EXPECT_EQ(dialogs.messages().size(), 1);
}

// What the first box says will happen is what happens at the save: a file of its own is put
// aside, anything else in the store's place is left as it is and the save refused.
TEST_F(ListDialogTest, UnreadableStoreIsToldOnceWhatTheSaveWillDoWithIt) {
    // One kind of unreadable store. The putAside flag is the expected outcome, checked first in
    // the wording of the message and then in what the save does.
    struct Case {
        const char* name;
        std::function<void()> make;
        bool putAside;
    };
    const Case cases[] = {
        {"a foreign file", [&] { makeFile("ListFiles.dat", "[General]\nkeep=me\n"); }, true},
        {"a link to a foreign file",
         [&] {
             makeFile("settings.ini", "[General]\nkeep=me\n");
             ASSERT_TRUE(QFile::link(path("settings.ini"), store()));
         },
         false},
        {"a folder", [&] { ASSERT_TRUE(QDir(path("")).mkdir("ListFiles.dat")); }, false},
    };
    const QString picture = makeJpeg("a.jpg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away what the previous case left. A file or link goes with remove() and a folder
        // with rmdir(); whichever does not apply fails without harm. Removing a link leaves its
        // target alone.
        QFile::remove(store());
        QDir(path("")).rmdir("ListFiles.dat");
        // Copies put aside by an earlier case must go too. Otherwise the first case's copy would
        // make the link case look as if its store had been moved.
        for (const QString& aside :
             QDir(path("")).entryList({QStringLiteral("ListFiles.dat.damaged-*")}, QDir::Files))
            QFile::remove(path(aside));
        c.make();
        // Starts the message count at zero, so that the single message expected below belongs to
        // this case.
        dialogs.clear();
        showList([&] { dlg->reject(); });
        ASSERT_EQ(dialogs.messages().size(), 1);
        const QString told = dialogs.messages().first();
        // The two phrases exclude each other: the message promises either to put the file aside or
        // to leave it as it is.
        EXPECT_EQ(told.contains("отложен в сторону"), c.putAside) << told.toStdString();
        EXPECT_EQ(told.contains("останется как есть"), !c.putAside) << told.toStdString();

        QString refusal;
        // A refused save arrives here as an exception. Its text is kept so that the checks after
        // the block can treat both outcomes alike.
        try {
            add(picture);
        } catch (const PairviewError& error) {
            refusal = error.text();
        }
        const bool putAside =
            !QDir(path(""))
                 .entryList({QStringLiteral("ListFiles.dat.damaged-*")}, QDir::Files)
                 .isEmpty();
        EXPECT_EQ(putAside, c.putAside);
        // The two outcomes are opposites: either the old file was put aside and the save went
        // through, or nothing was moved and there is a refusal that names the store.
        EXPECT_EQ(refusal.isEmpty(), c.putAside) << refusal.toStdString();
        if (!c.putAside) {
            EXPECT_TRUE(refusal.startsWith("Список не сохранён : " + store()))
                << refusal.toStdString();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// AddFileToList

TEST_F(ListDialogTest, FirstFileFillsRowOneAndTheNextIsAppended) {
    // Plain bytes are enough here: adding a file looks at its size and does not need a picture
    // that can be decoded.
    const QString a = makeFile("a.jpg", QByteArray(1234, 'x'));
    const QString b = makeFile("b.jpg", QByteArray(77, 'y'));
    // The return value is the file's size in bytes, the same number that is stored as text in
    // column 2.
    EXPECT_EQ(add(a, QString("roof")), 1234);
    const auto inputs = dialogs.callsOf(ScriptedDialogs::Kind::Input);
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].caption, "Примечание к файлу");
    EXPECT_EQ(inputs[0].prompt, "Введите");
    EXPECT_EQ(inputs[0].text, "");
    EXPECT_EQ(inputs[0].maxLength, 255);
    EXPECT_TRUE(dialogs.callsOf(ScriptedDialogs::Kind::OpenFile).empty());

    auto stored = storedGrid();
    // A header and one row: the empty row of a new list is filled, not kept above the first file.
    EXPECT_EQ(stored->RowCount(), 2);
    EXPECT_EQ(row(*stored, 1), QStringList({"1", "a.jpg", "1234", "roof", ProgramDir()}));

    EXPECT_EQ(add(b), 77);
    // Read again from disk, since the earlier grid shows the store as it was before the second
    // file.
    stored = storedGrid();
    EXPECT_EQ(stored->RowCount(), 3);
    EXPECT_EQ(row(*stored, 2), QStringList({"2", "b.jpg", "77", "", ProgramDir()}));
    EXPECT_EQ(dlg->SG_Files->Row(), 2) << "the appended row becomes current";
    EXPECT_EQ(row(*stored, 0), Header);
}

TEST_F(ListDialogTest, CallersPathIsTrimmedInPlaceAndStoredWithoutTheSpaces) {
    const QString a = makeJpeg("a b.jpg");
    // A variable rather than a temporary, because AddFileToList takes the path by reference and
    // writes the trimmed form back.
    QString given = "  " + a + "   ";
    dialogs.answerInput(QString());
    dlg->AddFileToList(given);
    EXPECT_EQ(given, a);
    const auto stored = storedGrid();
    EXPECT_EQ(stored->Cells(1, 1), "a b.jpg");
    EXPECT_EQ(stored->Cells(4, 1), ProgramDir());
}

TEST_F(ListDialogTest, EmptyPathAsksForAFileAndWritesTheChoiceBack) {
    const QString a = makeJpeg("a.jpg");
    // The boxes come in this order: first the file, then its note. The second answer confirms an
    // empty note.
    dialogs.answerOpenFile(a);
    dialogs.answerInput(QString());
    // Spaces alone count as no path once trimmed, so the file dialog opens.
    QString given = "   ";
    EXPECT_GT(dlg->AddFileToList(given), 0);
    EXPECT_EQ(given, a);
    const auto asked = dialogs.callsOf(ScriptedDialogs::Kind::OpenFile);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].request.title, "Откройте файл");
    // Both sides go through cleanPath so that a trailing slash makes no difference.
    EXPECT_EQ(QDir::cleanPath(asked[0].request.folder), QDir::cleanPath(ProgramDir()));
    EXPECT_TRUE(asked[0].request.filters.first().contains("*.jpg"));
    EXPECT_EQ(storedGrid()->Cells(1, 1), "a.jpg");
}

TEST_F(ListDialogTest, CancelledFileChoiceAddsNothing) {
    dialogs.answerOpenFile("");
    QString given;
    // Zero means that nothing was added here, and the step ends before the note is asked for. An
    // empty file gives zero too, yet is added, so the return value alone cannot tell the two
    // apart.
    EXPECT_EQ(dlg->AddFileToList(given), 0);
    EXPECT_TRUE(given.isEmpty());
    EXPECT_TRUE(dialogs.callsOf(ScriptedDialogs::Kind::Input).empty());
    EXPECT_FALSE(QFile::exists(store()));
}

TEST_F(ListDialogTest, NoteIsTrimmedAndSpacesOrCancelLeaveItEmpty) {
    // Outer spaces go while the double space inside stays. The last case cuts 300 letters to 255;
    // the letter used takes two bytes in UTF-8, so the limit counts characters and not bytes.
    const struct {
        std::optional<QString> answer;
        QString note;
    } cases[] = {
        {QString("  tree  by the river "), "tree  by the river"},
        {QString("     "), ""},
        {std::nullopt, ""},
        {QString(300, QChar(0x0436)), QString(255, QChar(0x0436))},
    };
    int r = 0;
    for (const auto& c : cases) {
        // The counter is raised before each file is made, so the name f1.jpg goes with row 1,
        // f2.jpg with row 2 and so on.
        add(makeJpeg(QString("f%1.jpg").arg(++r)), c.answer);
        EXPECT_EQ(storedGrid()->Cells(3, r), c.note) << r;
    }
}

TEST_F(ListDialogTest, EmptyOrUnreadableFileIsAddedWithSizeZero) {
    const QString empty = makeFile("empty.jpg", {});
    EXPECT_EQ(add(empty), 0);
    // The file does not exist, yet it gets its row. A missing size is no reason to refuse the
    // entry.
    EXPECT_EQ(add(path("missing.jpg")), 0);
    const auto stored = storedGrid();
    EXPECT_EQ(row(*stored, 1), QStringList({"1", "empty.jpg", "0", "", ProgramDir()}));
    EXPECT_EQ(row(*stored, 2), QStringList({"2", "missing.jpg", "0", "", ProgramDir()}));
}

TEST_F(ListDialogTest, HeaderWithoutAFileNameIsNeverFilled) {
    StringGrid grid;
    // The header is the only row and its name cell is empty, so it resembles the free row that a
    // new list offers. The file must still go to a row of its own below it.
    grid.setColCount(5);
    grid.setRowCount(1);
    grid.setFixedRows(0);
    grid.setRows(0, {"N", "", "size", "note", "folder"});
    ASSERT_TRUE(GridSaveToFile(&grid, store(), true));
    add(makeJpeg("a.jpg"));
    const auto stored = storedGrid();
    EXPECT_EQ(row(*stored, 0), QStringList({"N", "", "size", "note", "folder"}));
    EXPECT_EQ(stored->Cells(1, 1), "a.jpg");
}

// ---------------------------------------------------------------------------------------------
// Names that a shell, a separator or a line-based store might take apart

TEST_F(ListDialogTest, HostileNamesComeBackWhole) {
    // The folder gets a quote, a semicolon and a line break as well, because folder and name are
    // stored in separate columns and both have to survive.
    ASSERT_TRUE(QDir().mkpath(path("odd \"folder\";\n$(x)")));
    // Two of these names look like section lines of the store, such as "[~~~COMMON]", and must
    // come back as data. The rest hold quotes, line breaks, shell characters and text outside
    // ASCII.
    const QStringList names = {
        "with spaces inside.jpg",
        "quotes \"double\" and 'single'.jpg",
        "semi;colon & pipe | star *.jpg",
        "$(rm -rf ~) `id`.jpg",
        "line\nbreak.jpg",
        "carriage\rreturn.jpg",
        "Фото сада.jpg",
        "日本 🌸 ünïcode.jpg",
        "[~~-^v-~COL_2]",
        "[~~~COMMON]",
        "escape ␛n mark ␛.jpg",
        "odd \"folder\";\n$(x)/inner.jpg",
    };
    // Every file contains its own name in UTF-8, which makes its size known in advance:
    // "[~~~COMMON]" is 11 bytes long, so adding it returns 11.
    QStringList files;
    for (const QString& name : names)
        files << makeFile(name, name.toUtf8());
    for (int i = 0; i < files.size(); ++i) {
        QString given = files[i];
        dialogs.answerInput(QString("note\nof " + NamePart(files[i])));
        EXPECT_EQ(dlg->AddFileToList(given), names[i].toUtf8().size()) << files[i].toStdString();
        EXPECT_EQ(given, files[i]);
    }

    const int rows = int(files.size()) + 1;
    const QList<QByteArray> lines = storeBytes().split('\n');
    // The last line break leaves one empty piece after the split, hence the - 1. With 12 names
    // there are 13 rows, so 11 + 5 + 5 * 15 = 91 lines are expected. A line break written out raw
    // would add to that. A lone carriage return would not show here, but it would in the round
    // trip below.
    EXPECT_EQ(lines.size() - 1, 11 + 5 + 5 * (rows + 2)) << "a text broke the store's lines";

    // Row 0 is the header, so row r belongs to files[r - 1]. The path is put together again from
    // the stored folder and name.
    for (int r = 1; r < rows; ++r) {
        SCOPED_TRACE(files[r - 1].toStdString());
        const bool chosen = showList([&] {
            clickCell(1, r);
            dlg->accept();
        });
        EXPECT_TRUE(chosen);
        EXPECT_EQ(dlg->ChosenFile, files[r - 1]);
    }

    // The note keeps its line break through the note box too.
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    dialogs.answerInput(std::nullopt);
    // Row 5 is files[4], the name with the line break. The box is cancelled, since only the text
    // it starts with matters here.
    doubleClickCell(3, 5);
    const auto inputs = dialogs.callsOf(ScriptedDialogs::Kind::Input);
    EXPECT_EQ(inputs.back().text, "note\nof line\nbreak.jpg");
}

// ---------------------------------------------------------------------------------------------
// Deleting and clearing

class ListWithThreeFiles : public ListDialogTest {
protected:
    // Every test starts with a.jpg, b.jpg and c.jpg in rows 1 to 3, each with a note naming its
    // file, and with the window open. Row r therefore matches files[r - 1] until a test changes
    // the list.
    void SetUp() override {
        ListDialogTest::SetUp();
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            files << makeJpeg(name);
        for (const QString& file : files)
            add(file, QString("note of " + NamePart(file)));
        showDialog();
    }

    // Reads the store and not the grid, so it shows what was really saved. The header cell is
    // taken off, which puts row 1 at index 0.
    QStringList storedColumn(int col) const {
        QStringList texts = storedGrid()->Cols(col);
        texts.removeFirst();
        return texts;
    }

    QStringList files;
};

TEST_F(ListWithThreeFiles, DeletingARowAsksThenMovesTheRestUpWithTheirNumbers) {
    clickCell(1, 1);
    // The first question is answered with no and the list must stay whole; the second attempt
    // shows that the same row can still be deleted.
    dialogs.answerConfirm(false);
    dlg->N2->trigger();
    EXPECT_EQ(storedColumn(1), QStringList({"a.jpg", "b.jpg", "c.jpg"}));

    dialogs.answerConfirm(true);
    dlg->N2->trigger();
    EXPECT_EQ(dialogs.callsOf(ScriptedDialogs::Kind::Confirm).back().text,
              "Вы желаете удалить эту строку ?");
    // The rows move up but keep the numbers they were given.
    EXPECT_EQ(storedColumn(0), QStringList({"2", "3"}));
    EXPECT_EQ(storedColumn(1), QStringList({"b.jpg", "c.jpg"}));
    EXPECT_EQ(storedColumn(3), QStringList({"note of b.jpg", "note of c.jpg"}));

    add(makeJpeg("d.jpg"));
    // A new number comes from the row's position: the file lands in row 3 and gets "3", although
    // c.jpg still carries a "3" from before. The column is therefore no key to a row.
    EXPECT_EQ(storedColumn(0), QStringList({"2", "3", "3"})) << "numbers are never redone";
}

TEST_F(ListWithThreeFiles, EmptyRowGoesWithoutAQuestionAndTheLastFileRowIsClearedNotRemoved) {
    // Emptied in the grid alone. The delete command then removes the row and saves, which is how
    // the change reaches the store.
    dlg->SG_Files->clearRow(2);
    clickCell(1, 2);
    dlg->N2->trigger();
    EXPECT_TRUE(dialogs.callsOf(ScriptedDialogs::Kind::Confirm).empty());
    EXPECT_EQ(storedColumn(1), QStringList({"a.jpg", "c.jpg"}));

    // Row 1 is deleted twice. The first time c.jpg moves up into its place; the second time it is
    // the last file row, so its cells are emptied and the grid keeps its two rows.
    for (int i = 0; i < 2; ++i) {
        clickCell(1, 1);
        dialogs.answerConfirm(true);
        dlg->N2->trigger();
    }
    const auto stored = storedGrid();
    EXPECT_EQ(stored->RowCount(), 2);
    EXPECT_EQ(row(*stored, 0), Header);
    EXPECT_EQ(row(*stored, 1), QStringList(5, QString()));
    EXPECT_TRUE(dialogs.allAnswersUsed());
}

TEST_F(ListWithThreeFiles, ClearingNeedsTwoOks) {
    const QByteArray before = storeBytes();
    // One refusal at each step: no to the first question, then yes to the first and no to the
    // second. Neither may touch the store or the grid.
    for (const auto& answers : {std::vector<bool>{false}, std::vector<bool>{true, false}}) {
        for (bool answer : answers)
            dialogs.answerConfirm(answer);
        dlg->N5->trigger();
        EXPECT_EQ(storeBytes(), before);
        EXPECT_EQ(dlg->SG_Files->RowCount(), 4);
    }
    dialogs.answerConfirm(true);
    dialogs.answerConfirm(true);
    dlg->N5->trigger();
    QStringList asked;
    for (const auto& call : dialogs.callsOf(ScriptedDialogs::Kind::Confirm))
        asked << call.text;
    // The two refused rounds asked 1 + 2 = 3 questions, so the texts of the final round start at
    // index 3.
    EXPECT_EQ(asked.mid(3), QStringList({"Вы желаете очистить ВЕСЬ список ?",
                                         "Последний раз спрашивю. Очистить ВЕСЬ список ?"}));
    const auto stored = storedGrid();
    EXPECT_EQ(stored->ColCount(), 5);
    EXPECT_EQ(stored->RowCount(), 2);
    EXPECT_EQ(row(*stored, 0), Header);
    EXPECT_EQ(row(*stored, 1), QStringList(5, QString()));
}

TEST_F(ListWithThreeFiles, DoubleClickEditsTheNoteAndSpacesRemoveIt) {
    dialogs.answerInput(QString("  new words "));
    // Column 2 is the size: a double click there edits the note of its row all the same.
    doubleClickCell(2, 2);
    auto inputs = dialogs.callsOf(ScriptedDialogs::Kind::Input);
    EXPECT_EQ(inputs.back().caption, "Примечание к файлу");
    EXPECT_EQ(inputs.back().text, "note of b.jpg");
    EXPECT_EQ(storedColumn(3), QStringList({"note of a.jpg", "new words", "note of c.jpg"}));

    const QByteArray before = storeBytes();
    // Cancelling keeps the note, unlike confirming a text of spaces, which removes it further
    // down.
    dialogs.answerInput(std::nullopt);
    doubleClickCell(2, 2);
    EXPECT_EQ(storeBytes(), before);

    dialogs.answerInput(QString("   "));
    doubleClickCell(2, 3);
    EXPECT_EQ(storedColumn(3), QStringList({"note of a.jpg", "new words", ""}));

    dlg->SG_Files->clearRow(1);
    // Counted before the double click, so that any box at all, not just a note box, would raise
    // the number and fail the test.
    const auto asked = dialogs.calls().size();
    doubleClickCell(2, 1);
    EXPECT_EQ(dialogs.calls().size(), asked) << "no note for an empty row";
}

TEST_F(ListWithThreeFiles, NewRowAddsTheChosenFileFitsAndShowsIt) {
    const QString wide = makeJpeg("a much longer name than the others.jpg");
    // Taken before the long name arrives. A wider column afterwards shows that the columns were
    // fitted to it.
    const int width = dlg->SG_Files->ColWidths(1);
    dialogs.answerOpenFile(wide);
    dialogs.answerInput(QString());
    dlg->N1->trigger();
    EXPECT_EQ(storedGrid()->Cells(1, 4), NamePart(wide));
    EXPECT_GT(dlg->SG_Files->ColWidths(1), width);
    EXPECT_TRUE(previewShown()) << "shown although Показать is not ticked";
    EXPECT_FALSE(dlg->CheckBox1->isChecked());
}

TEST_F(ListWithThreeFiles, NewRowOfAnEmptyFileNeitherFitsNorShows) {
    const int width = dlg->SG_Files->ColWidths(1);
    dialogs.answerOpenFile(makeFile("a much longer name than the others.jpg", {}));
    dialogs.answerInput(QString());
    dlg->N1->trigger();
    // Header, three files and the new one. The row is saved although the file is empty; the size
    // of zero only stops the steps that would follow, the fit and the preview.
    EXPECT_EQ(storedGrid()->RowCount(), 5);
    EXPECT_EQ(dlg->SG_Files->ColWidths(1), width);
    EXPECT_FALSE(previewShown());
    EXPECT_EQ(dlg->PanelIm->caption(), "...");
}

// ---------------------------------------------------------------------------------------------
// The preview

TEST_F(ListWithThreeFiles, PreviewFollowsTheRowAndTheBox) {
    // Row 2 still lists b.jpg after it is gone from the disk, which gives the missing-file caption
    // something to report.
    QFile::remove(files[1]);
    clickCell(1, 1);
    EXPECT_FALSE(previewShown()) << "Показать is off";

    setShow(true);
    EXPECT_TRUE(previewShown());
    EXPECT_EQ(dlg->PanelIm->caption(), "...");

    clickCell(1, 2);
    EXPECT_FALSE(previewShown());
    EXPECT_EQ(dlg->PanelIm->caption(), "Файл не найден ...");
    EXPECT_EQ(dlg->SG_Files->Row(), 2) << "a missing file's row can still be reached";

    // The "not found" caption belongs to the moment the row is entered. Moving along the same row
    // puts the neutral caption back.
    clickCell(3, 2); // another column of the same row
    EXPECT_EQ(dlg->PanelIm->caption(), "...");

    clickCell(1, 3);
    EXPECT_TRUE(previewShown());
    // A change of column alone must not drop or reload a picture that is already up.
    clickCell(4, 3);
    EXPECT_TRUE(previewShown()) << "the picture stays for another column of its row";

    setShow(false);
    EXPECT_FALSE(previewShown());
    EXPECT_EQ(dlg->PanelIm->caption(), "...");
}

TEST_F(ListWithThreeFiles, DeletingWithThePreviewOnShowsTheRowThatTakesItsPlace) {
    setShow(true);
    clickCell(1, 2);
    dialogs.answerConfirm(true);
    // c.jpg moves up into row 2. The row number does not change but the file in it does, so the
    // preview has to be refreshed even though the selection stayed at the same index.
    dlg->N2->trigger();
    EXPECT_EQ(dlg->SG_Files->Row(), 2);
    EXPECT_EQ(dlg->SG_Files->Cells(1, 2), "c.jpg");
    EXPECT_TRUE(previewShown());

    dialogs.answerConfirm(true);
    dlg->N2->trigger(); // the last row goes: row 1 takes over, and it is there
    EXPECT_EQ(dlg->SG_Files->Row(), 1);
    EXPECT_TRUE(previewShown());
}

TEST_F(ListWithThreeFiles, KeyboardMovesPreviewToo) {
    setShow(true);
    clickCell(1, 1);
    // Sent straight to the grid's view, so the test does not depend on which widget has the focus.
    QTest::keyClick(dlg->SG_FilesView, Qt::Key_Down);
    EXPECT_EQ(dlg->SG_Files->Row(), 2);
    EXPECT_TRUE(previewShown());
}

TEST_F(ListWithThreeFiles, UnreadablePictureIsReportedAndTheMoveDoesNotHappen) {
    // The first file is plain text. The second begins like a JPEG and then breaks off, so a check
    // of the first bytes alone would let it through.
    const QString cases[] = {makeFile("notes.txt", "plain text"),
                             makeFile("broken.jpg", "\xFF\xD8\xFF not really")};
    for (const QString& bad : cases) {
        SCOPED_TRACE(bad.toStdString());
        add(bad);
        // A new file goes to the end, so this is row 4 for the first file and row 5 for the
        // second, as the first one stays in the list.
        const int badRow = dlg->SG_Files->RowCount() - 1;
        dialogs.clear();

        // Row 1 is selected before the preview is switched on, so there is a good picture up and a
        // known row to stay on.
        clickCell(1, 1);
        setShow(true);
        ASSERT_TRUE(previewShown());
        clickCell(1, badRow);
        settle();
        EXPECT_EQ(dialogs.errors().size(), 1u);
        // The grid stays on the row it came from, but the old picture does not come back: the
        // panel is empty with its neutral caption.
        EXPECT_EQ(dlg->SG_Files->Row(), 1);
        EXPECT_FALSE(previewShown());
        EXPECT_EQ(dlg->PanelIm->caption(), "...");

        clickCell(1, 2); // other moves go on as before
        EXPECT_EQ(dlg->SG_Files->Row(), 2);
        EXPECT_TRUE(previewShown());

        // Without a preview nothing is decoded, so nothing can fail and the row is reachable, for
        // instance to delete it. It also leaves the preview off for the next round.
        setShow(false);
        clickCell(1, badRow); // with the preview off the row can be reached
        EXPECT_EQ(dlg->SG_Files->Row(), badRow);
    }
}

TEST_F(ListDialogTest, BigPhotoIsDecodedForThePanelOnly) {
    const QString big = makeJpeg("big.jpg", 3200, 2400);
    add(big);
    showDialog();
    setShow(true);
    clickCell(1, 1);
    ASSERT_TRUE(previewShown());
    const QSize shown = dlg->ImageView->size();
    const QSize decoded = dlg->ImageView->picture().size();
    // The decoded picture is smaller than the 3200 pixels of the file but at least as large as the
    // area it is shown in, so it is not blown up on screen.
    EXPECT_LT(decoded.width(), 3200);
    EXPECT_GE(decoded.width(), shown.width());
    EXPECT_GE(decoded.height(), shown.height());

    dlg->resize(dlg->width() + 1200, dlg->height() + 900);
    // Gives nearly all the new width to the preview. The picture decoded for the small panel is
    // now too coarse, so a larger one has to follow.
    dlg->Splitter1->setSizes({100, dlg->Splitter1->width() - 100});
    (void)QTest::qWaitFor(
        [&] { return dlg->ImageView->picture().width() >= dlg->ImageView->width(); });
    EXPECT_GE(dlg->ImageView->picture().width(), dlg->ImageView->width());
    EXPECT_GE(dlg->ImageView->picture().height(), dlg->ImageView->height());
}

// Rows: 1 a photo slow to decode, 2 a blue one, 3 a broken one, 4 a red one; the preview on,
// at row 4.
class ListWithSlowPhoto : public ListDialogTest {
protected:
    // The order of the calls fixes the row numbers. Row 4 is selected before the preview is
    // switched on, so that the slow photo in row 1 is not the first thing to be decoded.
    void SetUp() override {
        ListDialogTest::SetUp();
        add(WriteSlowJpeg(path("slow.jpg")));
        add(makeJpeg("blue.jpg", 64, 48, Blue));
        add(makeFile("broken.jpg", "\xFF\xD8\xFF not really"));
        add(makeJpeg("red.jpg", 64, 48, QColor(200, 30, 30)));
        showDialog();
        clickCell(1, 4);
        setShow(true);
        ASSERT_TRUE(previewShown());
    }

    // The red picture is also 64 by 48, so the colour has to decide. A difference below 8 allows
    // for JPEG's losses; the red one has a blue part of 30 against 160 here and fails clearly.
    bool showsBlue() const {
        return previewShown() && dlg->ImageView->picture().size() == QSize(64, 48) &&
               qAbs(qBlue(dlg->ImageView->picture().pixel(0, 0)) - Blue.blue()) < 8;
    }

    const QColor Blue{40, 90, 160};
};

TEST_F(ListWithSlowPhoto, QuickRowChangeShowsTheLastRowAndNothingOfTheOlderOne) {
    // The older row's decode is still under way when the next row is chosen: a long one, and one
    // that is to fail.
    for (const int older : {1, 3}) {
        SCOPED_TRACE(older);
        // Each round starts from the red picture, which showsBlue() cannot mistake for the blue
        // one.
        clickCell(1, 4);
        ASSERT_TRUE(previewShown());
        dialogs.clear();

        clickCell(1, older);
        // The older decode must still be pending at this point, or the next click would not
        // overtake anything.
        ASSERT_TRUE(dlg->PreviewLoading());
        clickCell(1, 2);
        EXPECT_TRUE(showsBlue());
        EXPECT_NE(dlg->cursor().shape(), Qt::BusyCursor);

        // Whatever the older decode came to has been let go: no picture, no error, no move.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->PreviewDecoding(); }, 60000));
        // Lets a late result that is still queued be delivered, so that a stale picture or error
        // would show up in the checks below.
        QCoreApplication::processEvents();
        EXPECT_TRUE(showsBlue());
        EXPECT_EQ(dlg->SG_Files->Row(), 2);
        // Row 3 is the broken file. Its error is not shown, because the user has already moved on
        // to another row.
        EXPECT_TRUE(dialogs.calls().empty());
    }
}

TEST_F(ListWithSlowPhoto, SlowPreviewKeepsTheWindowGoingAndShowsWorkUntilItComes) {
    clickCell(1, 1);
    ASSERT_TRUE(dlg->PreviewLoading());
    // The old picture is taken down as soon as the new row is chosen, so it cannot be taken for
    // the new file's picture.
    EXPECT_TRUE(dlg->ImageView->isHidden()) << "the older row's picture stays up";
    EXPECT_EQ(dlg->SG_Files->Row(), 1) << "the grid moved before the picture came";
    // The decode of this photo takes well over the cursor's delay.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return dlg->cursor().shape() == Qt::BusyCursor || !dlg->PreviewLoading(); }, 60000));
    // The wait also ends when loading does, so a preview that finished without the busy cursor
    // fails here at once and not after a minute.
    EXPECT_EQ(dlg->cursor().shape(), Qt::BusyCursor);
    ASSERT_TRUE(previewShown());
    EXPECT_NE(dlg->cursor().shape(), Qt::BusyCursor);
    EXPECT_LT(dlg->ImageView->picture().width(), 6000) << "decoded for the panel only";
}

TEST_F(ListWithSlowPhoto, ClosingWhileAPreviewDecodesLeavesNothingRunning) {
    // Cancelling, confirming and the close box all have to stop the preview, and each is tried on
    // a window shown afresh.
    const std::function<void()> closings[] = {
        [&] { dlg->reject(); }, [&] { dlg->accept(); }, [&] { dlg->close(); }, // the close box
    };
    for (const auto& close : closings) {
        showDialog();
        clickCell(1, 4);
        // The red picture has to be up first; the click on row 1 then starts the slow decode that
        // the closing interrupts.
        ASSERT_TRUE(previewShown());
        dialogs.clear();
        clickCell(1, 1);
        ASSERT_TRUE(dlg->PreviewLoading());
        close();
        // Checked straight after closing, before any events are processed: the close itself has to
        // bring the decode to an end and cannot leave that to a later event.
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_FALSE(dlg->PreviewLoading());
        EXPECT_FALSE(dlg->PreviewDecoding()) << "a decode runs on behind the closed window";
        EXPECT_NE(dlg->cursor().shape(), Qt::BusyCursor);
        // A result queued before the close would arrive now, and it must bring neither a picture
        // nor an error.
        QCoreApplication::processEvents();
        EXPECT_TRUE(dlg->ImageView->isHidden());
        EXPECT_EQ(dlg->PanelIm->caption(), "...");
        EXPECT_TRUE(dialogs.errors().isEmpty());
    }
}

// ---------------------------------------------------------------------------------------------
// Another copy of the program on the same store, and commands that arrive while it is read

TEST_F(ListWithThreeFiles, ChangesOverAnotherCopysChangeLandOnTheFreshListOrAreTold) {
    const QString changed = "Список изменён другой копией программы и прочитан заново.";
    // A second model on the same file plays the other copy of the program. What it changes reaches
    // the disk while the dialog's grid still shows the old rows.
    RememberedFiles other(store());
    ASSERT_TRUE(other.load());
    ASSERT_EQ(other.remove(1), RememberedFiles::Change::Made);

    // c.jpg moved up a row in the store; its note still reaches it.
    dialogs.answerInput(QString("moved"));
    // The grid shows c.jpg in row 3, but in the store it is now row 2. The note has to follow the
    // file and not the row number, and since that works there is nothing to tell.
    doubleClickCell(2, 3);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(storedColumn(1), QStringList({"b.jpg", "c.jpg"}));
    EXPECT_EQ(storedColumn(3), QStringList({"note of b.jpg", "moved"}));

    // A row the other copy removed cannot be deleted again: the user is told instead.
    other.load();
    other.remove(1);
    // Row 1 of the grid is still b.jpg, which the store no longer has. c.jpg, now in row 1 of the
    // store, must not be deleted in its place.
    clickCell(1, 1);
    dialogs.answerConfirm(true);
    dlg->N2->trigger();
    EXPECT_EQ(dialogs.messages(), QStringList{changed});
    EXPECT_EQ(storedColumn(1), QStringList({"c.jpg"}));
    EXPECT_EQ(dlg->SG_Files->RowCount(), 2) << "the fresh list is shown";

    // Rows the other copy added were never seen here: they are not cleared unasked.
    other.add({path(""), "theirs.jpg", 1, {}});
    // Both questions are answered with yes and still nothing is cleared: that consent was given
    // for the list on screen, which did not include theirs.jpg.
    dialogs.answerConfirm(true);
    dialogs.answerConfirm(true);
    dlg->N5->trigger();
    EXPECT_EQ(dialogs.messages(), QStringList({changed, changed}));
    EXPECT_EQ(storedColumn(1), QStringList({"c.jpg", "theirs.jpg"}));
    // Header, c.jpg and theirs.jpg: after the message the grid shows the rows it had not seen
    // before.
    EXPECT_EQ(dlg->SG_Files->RowCount(), 3);
}

TEST_F(ListWithThreeFiles, CommandsWhileTheListIsReadAreRefusedQuietlyAndNothingIsLost) {
    const QByteArray before = storeBytes();
    const QString d = makeJpeg("d.jpg");
    bool ran = false;
    // A timer of zero fires as soon as events are processed. Here that happens inside LoadList, so
    // the commands arrive in the middle of the read.
    QTimer::singleShot(0, dlg.get(), [&] {
        ran = true;
        ASSERT_TRUE(model->busy());
        QString nested = d;
        EXPECT_EQ(dlg->AddFileToList(nested), 0);
        EXPECT_FALSE(dlg->ShowList());
        // The questions get a yes in advance, so a command that was not refused would go all the
        // way and change the store. The answers may be left over, which is why allAnswersUsed() is
        // not checked.
        dialogs.answerConfirm(true);
        dlg->N2->trigger();
        dialogs.answerConfirm(true);
        dialogs.answerConfirm(true);
        dlg->N5->trigger();
        dialogs.answerInput(QString("nested note"));
        dlg->SG_FilesDblClick();
    });
    dlg->LoadList();
    // Without this the test could pass with no command ever having arrived during the read.
    ASSERT_TRUE(ran) << "the grid let no events run while reading";
    EXPECT_FALSE(model->busy());
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_TRUE(dialogs.errors().isEmpty());
    EXPECT_EQ(storeBytes(), before);
    EXPECT_EQ(dlg->SG_Files->RowCount(), 4);
    EXPECT_EQ(storedColumn(1), QStringList({"a.jpg", "b.jpg", "c.jpg"}));
}

// ---------------------------------------------------------------------------------------------
// A store that cannot be written

TEST_F(ListWithThreeFiles, UnwritableStoreIsReportedTheOldOneKeptAndTheCommandStops) {
    const QByteArray before = storeBytes();
    const QString d = makeJpeg("a much longer name than the others.jpg");
    // The same steps and checks serve both causes. They expect a grid of four rows at the start,
    // so the list has to be loaded again between the two runs.
    const auto addWhileUnwritable = [&](const char* how) {
        SCOPED_TRACE(how);
        dialogs.clear();
        dialogs.answerOpenFile(d);
        dialogs.answerInput(QString());
        const int width = dlg->SG_Files->ColWidths(1);
        dlg->N1->trigger();
        EXPECT_EQ(dialogs.errors().size(), 1u);
        EXPECT_EQ(storeBytes(), before);
        // Header, three files and the unsaved one. The failed save does not take the row back, so
        // grid and store differ until the next load.
        EXPECT_EQ(dlg->SG_Files->RowCount(), 5) << "the grid keeps the change in memory";
        EXPECT_EQ(dlg->SG_Files->ColWidths(1), width) << "no fit after the failed save";
        EXPECT_FALSE(previewShown());
    };
    {
        // The limit is the size of the present store. A list with one more row is longer than that
        // and cannot be written in full. The limit ends with this block.
        FileSizeLimit limit(before.size());
        addWhileUnwritable("a full disk");
    }
    dlg->LoadList();
    // Root is not held back by permission bits, so the read-only folder would not make the save
    // fail for it.
    if (geteuid() != 0) {
        const QString folder = path("");
        // Without the write bit no file can be created or replaced in the folder, while the store
        // in it can still be read.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        addWhileUnwritable("a read-only folder");
        // The write permission is given back so that the folder and its files can be removed after
        // the test.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    dlg->LoadList();
    EXPECT_EQ(dlg->SG_Files->RowCount(), 4) << "the next load drops the unsaved change";
}

} // namespace
