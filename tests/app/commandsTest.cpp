// The main window's commands: choosing the pair to compare, and handing files to the viewer and
// to the list of remembered files.
#include "form1TestSupport.h"

#include "util/programDir.h"

#include <QAction>

namespace {

class Commands : public MainWindowTest {
protected:
    // The files are made before the folder is opened, so rows 0 to 3 hold a.jpg to d.jpg; the
    // tests pick files by these row numbers. Nothing is selected yet.
    void SetUp() override {
        MainWindowTest::SetUp();
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
            makeJpeg(name, 64, 48);
        openFolder(folder());
        ASSERT_EQ(form->ListFile->count(), 4);
    }

    std::vector<ScriptedDialogs::Call> openFileCalls() const {
        return dialogs.callsOf(ScriptedDialogs::Kind::OpenFile);
    }

    // Runs `act`, closing every modal window it shows (with Cancel) and telling which.
    static QList<QWidget*> modalsShownBy(const std::function<void()>& act) {
        QList<QWidget*> shown;
        QTimer poll;
        poll.setInterval(10);
        // act() does not return while a modal dialog is open, but the dialog's own event loop
        // still runs this timer, which closes it. The polling therefore has to start before act().
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                shown << modal;
                modal->reject();
            }
        });
        poll.start();
        act();
        return shown;
    }
};

TEST_F(Commands, TwoOrMoreSelectedGiveTheFirstTwoInListOrder) {
    clickItem(3);
    clickItem(1, Qt::ControlModifier);
    clickItem(2, Qt::ControlModifier); // the focus mark ends on the third selected
    // Clicked in the order 3, 1, 2, the files still come out as rows 1 and 2: neither the order of
    // the clicks nor the focus mark counts.
    EXPECT_EQ(form->ChoosePair(), std::make_pair(path("b.jpg"), path("c.jpg")));
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(Commands, FolderEndingInASeparatorGetsNoSecondOne) {
    form->ListFile->setDirectory(folder() + "/"); // as for the root folder "/"
    clickItem(0);
    clickItem(3, Qt::ControlModifier);
    EXPECT_EQ(form->ChoosePair(), std::make_pair(path("a.jpg"), path("d.jpg")));
}

TEST_F(Commands, OneSelectedAsksForBothFilesStartingFromTheCurrentOne) {
    clickItem(1);
    // The scripted answers are used up in the order given, one for each dialog. The selected file
    // is not taken as half of the pair; it only sets the folder and name that the first dialog
    // proposes.
    dialogs.answerOpenFile(path("c.jpg"));
    dialogs.answerOpenFile(path("d.jpg"));
    EXPECT_EQ(form->ChoosePair(), std::make_pair(path("c.jpg"), path("d.jpg")));

    const auto calls = openFileCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].request.title, "Откройте файл N 1");
    EXPECT_EQ(calls[0].request.folder, folder());
    EXPECT_EQ(calls[0].request.fileName, "b.jpg");
    EXPECT_TRUE(calls[0].request.filters.first().contains("*.jpg"));
    EXPECT_EQ(calls[1].request.title, "Откройте файл N 2");
    EXPECT_EQ(calls[1].request.folder, folder());
    // The second dialog opens in the same folder but proposes no name, as b.jpg was already
    // offered by the first.
    EXPECT_EQ(calls[1].request.fileName, "");
}

TEST_F(Commands, SelectedItemWithoutTheFocusMarkProposesNoFile) {
    clickItem(1);
    clickItem(2, Qt::ControlModifier);
    clickItem(2, Qt::ControlModifier); // one selected, the focus mark on an unselected item
    // An empty name is what a cancelled dialog gives.
    dialogs.answerOpenFile("");
    dialogs.answerOpenFile("");
    form->ChoosePair();
    ASSERT_EQ(openFileCalls().size(), 2u);
    EXPECT_EQ(openFileCalls()[0].request.fileName, "");
}

TEST_F(Commands, NothingSelectedAsksTwiceEvenWhenTheFirstIsCancelled) {
    dialogs.answerOpenFile("");
    dialogs.answerOpenFile(path("d.jpg"));
    // The half that was cancelled stays empty and the other is kept; it is left to the caller to
    // refuse such a pair.
    EXPECT_EQ(form->ChoosePair(), std::make_pair(QString(), path("d.jpg")));
    EXPECT_EQ(openFileCalls().size(), 2u);
}

TEST_F(Commands, ViewerIsNotShownWhenEitherFileIsMissing) {
    for (const auto& [first, second] :
         {std::make_pair(QString(), path("d.jpg")), std::make_pair(path("c.jpg"), QString())}) {
        // With nothing selected the command asks for both files, so each round scripts two
        // answers, with the empty one first and then second. Clearing keeps the last round out of
        // the checks below.
        dialogs.clear();
        dialogs.answerOpenFile(first);
        dialogs.answerOpenFile(second);
        EXPECT_TRUE(modalsShownBy([&] { form->N7->trigger(); }).isEmpty());
        EXPECT_TRUE(dialogs.messages().isEmpty()) << "the viewer was not even asked";
        EXPECT_TRUE(dialogs.allAnswersUsed());
    }
}

TEST_F(Commands, MenuItemAndPopupItemShowTheViewerWithThePair) {
    clickItem(0);
    // Selects three rows, 0 to 2, of which the viewer gets the first two.
    clickItem(2, Qt::ShiftModifier);
    TDlg_View_2a* viewer = context.Dlg_View_2a;
    for (QAction* action : {form->N7, form->N5}) {
        SCOPED_TRACE(action->objectName().toStdString());
        // Emptied so that the second action cannot pass on the name that the first one left here.
        viewer->FileName_1.clear();
        EXPECT_EQ(modalsShownBy([&] { action->trigger(); }), QList<QWidget*>{viewer});
        EXPECT_EQ(viewer->FileName_1, path("a.jpg"));
        EXPECT_EQ(viewer->FileName_2, path("b.jpg"));
    }
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(Commands, ListCommandShowsTheListDialog) {
    EXPECT_EQ(modalsShownBy([&] { form->N10->trigger(); }), QList<QWidget*>{listFiles});
}

using InsertIntoList = Commands;

// The alias gives these tests a suite name of their own on the same fixture, with its four files.
TEST_F(InsertIntoList, DoesNothingWithoutACurrentItem) {
    ASSERT_EQ(form->ListFile->currentRow(), -1);
    form->N13->trigger();
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(InsertIntoList, AsksForAFileWhenTheFocusedItemIsNotSelected) {
    clickItem(1);
    // The Ctrl click takes the selection away but leaves the row current. Unlike in the test above
    // there is a current item, so the command asks for a file instead of doing nothing.
    clickItem(1, Qt::ControlModifier);
    dialogs.answerOpenFile("");
    form->N13->trigger();
    ASSERT_EQ(openFileCalls().size(), 1u);
    EXPECT_EQ(openFileCalls()[0].request.title, "Откройте файл");
}

TEST_F(InsertIntoList, AddsTheCurrentFileAskingOnlyForItsNote) {
    clickItem(2);
    // The note is the only answer scripted: the file itself comes from the selected row.
    dialogs.answerInput(QString("two roofs"));
    form->N13->trigger();
    EXPECT_TRUE(openFileCalls().empty());
    const auto inputs = dialogs.callsOf(ScriptedDialogs::Kind::Input);
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].caption, "Примечание к файлу");

    // The list has to be on disk as soon as the command returns. Just the name and the note are
    // looked for, so the layout of the file is left open.
    QFile store(path("ListFiles.dat"));
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(store.readAll());
    EXPECT_TRUE(text.contains("c.jpg")) << text.toStdString();
    EXPECT_TRUE(text.contains("two roofs")) << text.toStdString();
}

} // namespace
