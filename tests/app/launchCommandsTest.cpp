// The main window's commands that hand the current file to the paint program and to the viewer
// beside the program, and the About box's link.
#include "app/form1TestSupport.h"

#include "support/shellFakeProgram.h"
#include "support/shellScripted.h"
#include "system/shellQt.h"
#include "util/programDir.h"

#include <QAction>
#include <QDir>
#include <QLabel>

namespace {

// Runs the main window's launch commands against a scripted shell that records each request and
// returns prepared answers, so most tests start no real program. The fixture supplies two pictures
// and a program folder, and leaves the viewer out until a test calls makeViewer. Four menu actions
// share one set of parameterised tests, which differ only in the program and working folder
// expected. One later test swaps in the real shell to see the file name arrive in a running
// process, and the last covers the link in the About box.
class LaunchCommands : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        context.shell = &shell;
        for (const char* name : {"a.jpg", "b c.jpg"})
            makeJpeg(name, 16, 12);
        openFolder(folder());
        ASSERT_EQ(form->ListFile->count(), 2);
        ASSERT_TRUE(QDir().mkpath(programDir()));
        // The viewer is looked for in this folder. It has to be set before a command is triggered.
        SetProgramDir(programDir());
    }

    // The space checks that the folder is passed on unbroken. The closing slash is needed because
    // viewer() appends the file name directly.
    QString programDir() const { return folder() + QStringLiteral("/program dir/"); }
    QString viewer() const { return programDir() + QStringLiteral("i_view32.exe"); }
    // Puts a program at the viewer's path that writes its arguments and folder to viewer.record
    // when run. With the scripted shell only its presence counts.
    void makeViewer() { FakeProgram::write(viewer(), path(QStringLiteral("viewer.record"))); }

    ScriptedShell shell;
};

struct Command {
    // Object name of the action. findChild returns null for a name that no action has.
    const char* action;
    bool viewer; // i_view32.exe beside the program, else the paint program
};

void PrintTo(const Command& c, std::ostream* os) {
    *os << c.action;
}

class LaunchCommand : public LaunchCommands, public ::testing::WithParamInterface<Command> {
protected:
    void trigger() { form->findChild<QAction*>(QString::fromLatin1(GetParam().action))->trigger(); }
    // What the shell should be asked to start, and in which folder.
    QString program() const { return GetParam().viewer ? viewer() : QStringLiteral("mspaint.exe"); }
    // The paint program is given by bare name, so no working folder is expected with it.
    QString programFolder() const { return GetParam().viewer ? programDir() : QString(); }
};

TEST_P(LaunchCommand, StartsTheProgramWithTheCurrentFileMaximised) {
    makeViewer();
    // Row 1 is "b c.jpg"; its space shows that the path is passed without added quotes.
    clickItem(1);
    trigger();
    ASSERT_EQ(shell.requests().size(), 1u);
    const ScriptedShell::Request& request = shell.requests().front();
    EXPECT_EQ(request.parent, form.get());
    EXPECT_EQ(request.file, program());
    EXPECT_EQ(request.parameters, path(QStringLiteral("b c.jpg")));
    EXPECT_EQ(request.directory, programFolder());
    EXPECT_EQ(request.showCommand, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_P(LaunchCommand, FocusedItemNotSelectedStartsTheProgramWithoutAFile) {
    makeViewer();
    clickItem(0);
    // The Ctrl+click takes the selection away but leaves the row current, which separates
    // "current" from "selected": the program starts, with an empty parameter.
    clickItem(0, Qt::ControlModifier);
    ASSERT_EQ(form->ListFile->currentRow(), 0);
    trigger();
    ASSERT_EQ(shell.requests().size(), 1u);
    EXPECT_EQ(shell.requests().front().file, program());
    EXPECT_EQ(shell.requests().front().parameters, QString());
}

TEST_P(LaunchCommand, DoesNothingWithoutACurrentItem) {
    // No viewer either: not even its presence is checked.
    ASSERT_EQ(form->ListFile->currentRow(), -1);
    trigger();
    EXPECT_TRUE(shell.requests().empty());
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_P(LaunchCommand, RefusalIsReportedWithTheProgramAndItsCode) {
    makeViewer();
    clickItem(0);
    // Queued before the trigger. SE_ERR_NOASSOC is 31, the code expected in the text below.
    shell.answer(SE_ERR_NOASSOC);
    trigger();
    EXPECT_EQ(dialogs.errors(), QStringList{QStringLiteral("ОШИБКА ЗАПУСКА : ") + program() +
                                            QStringLiteral("  (КодОшибки=31)")});
    EXPECT_EQ(shell.sounds(), 1);
}

INSTANTIATE_TEST_SUITE_P(Items, LaunchCommand,
                         ::testing::Values(Command{"N2", true}, Command{"iview32exe1", true},
                                           Command{"mspaintexe2", false},
                                           Command{"mspaintexe1", false}));

TEST_F(LaunchCommands, MissingViewerIsReportedAndNothingStarts) {
    clickItem(0);
    // The order matters: the folder made in the second round stays, so the round without it has to
    // come first.
    for (const bool folderInItsPlace : {false, true}) {
        SCOPED_TRACE(folderInItsPlace ? "a folder of that name" : "no such file");
        dialogs.clear();
        if (folderInItsPlace) {
            ASSERT_TRUE(QDir().mkpath(viewer()));
        }
        form->N2->trigger();
        EXPECT_EQ(dialogs.messages(),
                  QStringList{QStringLiteral("Программа  не найдена : ") + viewer()});
        // The check comes before the shell is involved, hence no request and no sound, and a plain
        // message instead of an error.
        EXPECT_TRUE(shell.requests().empty());
        EXPECT_EQ(shell.sounds(), 0);
    }
}

TEST_F(LaunchCommands, ViewerReallyStartsWithTheFileInTheProgramsFolder) {
    const QString name = QStringLiteral("it's \"a\" b; $(touch pwned) Ж.jpg");
    makeJpeg(name, 8, 8);
    // SetUp listed the folder before this picture existed.
    openFolder(folder());
    const QList<QListWidgetItem*> found = form->ListFile->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    clickItem(form->ListFile->row(found.first()));
    makeViewer();
    QtShell realShell;
    // Replaces the recording shell, so the key press below really starts the fake viewer.
    context.shell = &realShell;

    QTest::keyClick(form.get(), Qt::Key_F6);

    // The viewer is a separate process, so its record has to be waited for.
    const auto run = FakeProgram::waitFor(path(QStringLiteral("viewer.record")));
    ASSERT_TRUE(run) << "the viewer did not start";
    EXPECT_EQ(run->arguments, QStringList{path(name)});
    EXPECT_EQ(run->folder, QDir(programDir()).canonicalPath());
    EXPECT_TRUE(dialogs.calls().empty());
    // Had a command shell read the name, the touch inside it would have left this file in the
    // working folder.
    EXPECT_FALSE(QFile::exists(programDir() + QStringLiteral("pwned")));
}

TEST_F(LaunchCommands, AboutLinkOpensItsAddressAndTheBoxStaysOpen) {
    // Answers are used up in order: the left press is accepted, the right one refused.
    shell.answer(ShellAccepted);
    shell.answer(SE_ERR_NOASSOC);
    whileModal([&] { form->N14->trigger(); },
               [&](QWidget* modal) {
                   TAboutBox* about = context.AboutBox;
                   EXPECT_EQ(modal, about);
                   const QString address = about->Label_http->text();
                   for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton})
                       QTest::mousePress(about->Label_http, button);

                   EXPECT_EQ(shell.requests().size(), 2u);
                   for (const ScriptedShell::Request& request : shell.requests()) {
                       EXPECT_EQ(request.parent, about);
                       EXPECT_EQ(request.file, address);
                       EXPECT_TRUE(request.parameters.isEmpty());
                       EXPECT_TRUE(request.directory.isEmpty());
                       EXPECT_EQ(request.showCommand, SW_SHOW);
                   }
                   // Only the refused second press says so.
                   EXPECT_EQ(
                       dialogs.messages(),
                       QStringList{QStringLiteral("Ошибка при открытии документа : ") + address});
                   EXPECT_TRUE(about->isVisible());
                   about->accept();
               });
}

} // namespace
