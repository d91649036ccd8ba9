// Opening documents and starting programs with a file: what reaches the shell, what counts as
// accepted, and what the user is told when the shell refuses.
#include "app/launch.h"

#include "support/printers.h"
#include "support/scriptedDialogs.h"
#include "support/shellFakeProgram.h"
#include "support/shellScripted.h"
#include "system/shellQt.h"

#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Calls OpenDocument and RunProgramWithFile with a shell that returns chosen result codes and with
// dialogs that record what the user would see. This enum lets rules common to both routines run
// through one parameterised test, with Launch::call supplying fixed arguments. Separate tests
// cover where they differ: trimming, the working folder, the show command and the wording of a
// refusal. The last fixture uses the real shell and a fake program that records its arguments and
// folder.
enum class Routine { OpenDocument, RunProgramWithFile };

// GoogleTest finds PrintTo through the type's namespace, so it must stay beside the type; failures
// then name the routine instead of printing a number.
void PrintTo(Routine routine, std::ostream* os) {
    *os << (routine == Routine::OpenDocument ? "OpenDocument" : "RunProgramWithFile");
}

class Launch : public ::testing::Test {
protected:
    // Only the routine and the flag vary, so the outcome depends on the answer queued in the shell
    // beforehand.
    bool call(Routine routine, bool showError = true) {
        if (routine == Routine::OpenDocument)
            return OpenDocument(shell, dialogs, showError, &parent,
                                QStringLiteral("https://example.org/"), SW_SHOW);
        return RunProgramWithFile(shell, dialogs, showError, &parent, QStringLiteral("/opt/x"),
                                  QStringLiteral("/p/a.jpg"), SW_SHOWMAXIMIZED);
    }

    ScriptedShell shell;
    ScriptedDialogs dialogs;
    QWidget parent;
};

struct Boundary {
    ShellResult result;
    bool accepted;
};

void PrintTo(const Boundary& b, std::ostream* os) {
    *os << "result " << b.result;
}

class LaunchBoundary : public Launch,
                       public ::testing::WithParamInterface<std::tuple<Routine, Boundary>> {};

TEST_P(LaunchBoundary, OnlyResultsAbove32AreAccepted) {
    const auto [routine, boundary] = GetParam();
    shell.answer(boundary.result);
    EXPECT_EQ(call(routine), boundary.accepted);
    // One request even after a refusal: nothing is retried.
    ASSERT_EQ(shell.requests().size(), 1u);
    // A refusal is told exactly once; an accepted request says nothing.
    EXPECT_EQ(dialogs.calls().size(), boundary.accepted ? 0u : 1u);
}

// 32 and 33 are the two sides of the limit. 0xFFFFFFFF must be accepted, which fails if the result
// is ever compared as a signed number, where it would be -1. Two routines with seven results give
// 14 runs.
INSTANTIATE_TEST_SUITE_P(
    Results, LaunchBoundary,
    ::testing::Combine(::testing::Values(Routine::OpenDocument, Routine::RunProgramWithFile),
                       ::testing::Values(Boundary{0, false}, Boundary{2, false},
                                         Boundary{31, false}, Boundary{32, false},
                                         Boundary{33, true}, Boundary{42, true},
                                         Boundary{0xFFFFFFFFu, true})));

class LaunchQuiet : public Launch, public ::testing::WithParamInterface<Routine> {};

TEST_P(LaunchQuiet, RefusalWithTheFlagClearShowsNothingAndMakesNoSound) {
    shell.answer(SE_ERR_FNF);
    // The return value still reports the refusal; the flag silences only the dialog and the sound.
    EXPECT_FALSE(call(GetParam(), false));
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_EQ(shell.sounds(), 0);
}

INSTANTIATE_TEST_SUITE_P(Routines, LaunchQuiet,
                         ::testing::Values(Routine::OpenDocument, Routine::RunProgramWithFile));

TEST_F(Launch, OpenDocumentPassesTheDocumentAsGivenAndShowsZeroNormally) {
    // SW_HIDE is zero and is the one value replaced, by SW_SHOWNORMAL; the other three go through
    // unchanged.
    const struct {
        quint16 given;
        quint16 passed;
    } cases[] = {{SW_HIDE, SW_SHOWNORMAL},
                 {SW_SHOWNORMAL, SW_SHOWNORMAL},
                 {SW_SHOWMAXIMIZED, SW_SHOWMAXIMIZED},
                 {SW_SHOW, SW_SHOW}};
    // The outer spaces must survive, since OpenDocument does not trim, unlike RunProgramWithFile.
    const QString document = QStringLiteral("  https://example.org/a b  ");
    for (const auto& c : cases) {
        EXPECT_TRUE(OpenDocument(shell, dialogs, true, &parent, document, c.given));
        // Requests pile up over the loop, so the latest is at the back. With no answer queued, the
        // scripted shell accepts.
        const ScriptedShell::Request& request = shell.requests().back();
        EXPECT_EQ(request.showCommand, c.passed) << "given " << c.given;
        EXPECT_EQ(request.parent, &parent);
        EXPECT_EQ(request.file, document);
        EXPECT_TRUE(request.parameters.isEmpty());
        EXPECT_TRUE(request.directory.isEmpty());
    }
}

TEST_F(Launch, RunProgramWithFilePassesTheShowCommandUnchangedZeroIncluded) {
    // SW_HIDE stays zero here, in contrast to OpenDocument.
    for (const quint16 show : {SW_HIDE, SW_SHOWNORMAL, SW_SHOWMAXIMIZED, SW_SHOW}) {
        EXPECT_TRUE(RunProgramWithFile(shell, dialogs, true, &parent, QStringLiteral("/opt/x"),
                                       QStringLiteral("/p/a.jpg"), show));
        EXPECT_EQ(shell.requests().back().showCommand, show);
        EXPECT_EQ(shell.requests().back().parent, &parent);
    }
}

struct ProgramCase {
    // Program and file name as the caller gives them, outer spaces included; the three fields
    // below are what must come out.
    const char* program;
    const char* fileName;
    const char* path;      // what the shell is asked to start
    const char* parameter; // its parameter
    const char* folder;    // and the working folder
};

void PrintTo(const ProgramCase& c, std::ostream* os) {
    *os << '\'' << c.program << "' '" << c.fileName << '\'';
}

class LaunchProgram : public Launch, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(LaunchProgram, TrimsProgramAndFileAndRunsInTheProgramsFolder) {
    const ProgramCase& c = GetParam();
    EXPECT_TRUE(RunProgramWithFile(shell, dialogs, true, &parent, QString::fromUtf8(c.program),
                                   QString::fromUtf8(c.fileName), SW_SHOWMAXIMIZED));
    ASSERT_EQ(shell.requests().size(), 1u);
    const ScriptedShell::Request& request = shell.requests().front();
    EXPECT_EQ(request.file, QString::fromUtf8(c.path));
    EXPECT_EQ(request.parameters, QString::fromUtf8(c.parameter));
    EXPECT_EQ(request.directory, QString::fromUtf8(c.folder));
}

// The folder is the trimmed program path up to and including its last slash: "/opt/iv
// dir/i_view32.exe" gives "/opt/iv dir/", and "/viewer" gives "/". In the third case the leading
// tab is kept and only the final space goes, leaving the newline. A file name of spaces alone
// becomes an empty parameter, and the program is started all the same.
INSTANTIATE_TEST_SUITE_P(
    Texts, LaunchProgram,
    ::testing::Values(ProgramCase{"  /opt/iv dir/i_view32.exe  ", "  /p/a b.jpg  ",
                                  "/opt/iv dir/i_view32.exe", "/p/a b.jpg", "/opt/iv dir/"},
                      // A bare name has no folder: the shell's default applies.
                      ProgramCase{"mspaint.exe", "/p/a.jpg", "mspaint.exe", "/p/a.jpg", ""},
                      // No quotes are added, and only spaces are trimmed.
                      ProgramCase{"/opt/x", "\t\"it's\" a;$(b)\n ", "/opt/x", "\t\"it's\" a;$(b)\n",
                                  "/opt/"},
                      ProgramCase{"/opt/x", "   ", "/opt/x", "", "/opt/"},
                      ProgramCase{"/viewer", "Фото 日本.jpg", "/viewer", "Фото 日本.jpg", "/"}));

TEST_F(Launch, LongTextsArePassedWhole) {
    // The folder has 302 characters, the program path 314 and the file path 407, so a short fixed
    // buffer anywhere on the way would cut them. The repeated Cyrillic letter takes two bytes in
    // UTF-8, which makes the file path longer still in bytes.
    const QString folder = QStringLiteral("/") + QString(300, QLatin1Char('d')) + QLatin1Char('/');
    const QString program = folder + QStringLiteral("i_view32.exe");
    const QString file = QStringLiteral("/p/") + QString(400, QChar(0x0444)) + ".jpg";
    EXPECT_TRUE(RunProgramWithFile(shell, dialogs, true, &parent, program, file, SW_SHOW));
    ASSERT_EQ(shell.requests().size(), 1u);
    EXPECT_EQ(shell.requests().front().file, program);
    EXPECT_EQ(shell.requests().front().parameters, file);
    EXPECT_EQ(shell.requests().front().directory, folder);
}

TEST_F(Launch, OpenDocumentRefusalNamesTheDocumentInAPlainMessage) {
    shell.answer(SE_ERR_NOASSOC);
    EXPECT_FALSE(OpenDocument(shell, dialogs, true, &parent, QStringLiteral(" x:/y "), SW_SHOW));
    // Two spaces follow the colon: one belongs to the message, the other to the document, which is
    // shown as given. Unlike a refused program, this is a plain message with no code and no sound.
    EXPECT_EQ(dialogs.messages(),
              QStringList{QStringLiteral("Ошибка при открытии документа :  x:/y ")});
    EXPECT_TRUE(dialogs.errors().isEmpty());
    EXPECT_EQ(shell.sounds(), 0);
}

TEST_F(Launch, RunProgramRefusalSoundsAndShowsTheUntrimmedProgramWithItsCode) {
    // The code is expected in decimal. The values include both ends of the refused range, 0 and
    // 32.
    const struct {
        ShellResult result;
        const char* code;
    } cases[] = {{0, "0"}, {SE_ERR_FNF, "2"}, {SE_ERR_BADFORMAT, "11"}, {32, "32"}};
    // The message quotes the program untrimmed although the shell gets it trimmed. Its two leading
    // spaces join the one after the colon to make three, and its trailing space joins the two
    // before the bracket.
    const QString program = QStringLiteral("  /opt/iv/i_view32.exe ");
    for (const auto& c : cases) {
        // Clears the previous round's error, so each round compares a list of one. The shell's
        // sound count is not cleared, which is why it ends at four.
        dialogs.clear();
        shell.answer(c.result);
        EXPECT_FALSE(RunProgramWithFile(shell, dialogs, true, &parent, program,
                                        QStringLiteral("/p/a.jpg"), SW_SHOWMAXIMIZED));
        EXPECT_EQ(dialogs.errors(),
                  QStringList{QStringLiteral("ОШИБКА ЗАПУСКА :   /opt/iv/i_view32.exe   "
                                             "(КодОшибки=") +
                              QLatin1String(c.code) + QLatin1Char(')')});
        EXPECT_TRUE(dialogs.messages().isEmpty());
    }
    EXPECT_EQ(shell.sounds(), 4);
}

// Through the real shell: a program that records how it was started.
class LaunchStarted : public ::testing::Test {
protected:
    void SetUp() override {
        // Without both folders the paths built from them would mean nothing, so a failure here
        // stops the test before its body runs.
        ASSERT_TRUE(m_sandbox.isValid());
        ASSERT_TRUE(m_records.isValid());
    }

    QTemporaryDir m_sandbox;
    // Separate from the sandbox, so the record does not land among the files the test looks for
    // there.
    QTemporaryDir m_records;
    QtShell shell;
    ScriptedDialogs dialogs;
};

TEST_F(LaunchStarted, ProgramGetsTheTrimmedFileAsOneArgumentInItsOwnFolder) {
    // The folder name holds characters a command shell would act on, so the program's own path is
    // tested as well as its argument.
    const QString folder = m_sandbox.filePath(QStringLiteral("view ;$(x) dir"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString record = m_records.filePath(QStringLiteral("record"));
    FakeProgram::write(folder + QStringLiteral("/i_view32.exe"), record);
    const QString file = QStringLiteral("/photos/it's \"a\" b; $(touch pwned) `id`.jpg");

    // The added outer spaces must be gone from both paths when the program starts. There is no
    // parent window here.
    EXPECT_TRUE(RunProgramWithFile(shell, dialogs, true, nullptr,
                                   QStringLiteral("  ") + folder + QStringLiteral("/i_view32.exe "),
                                   QStringLiteral("  ") + file + QStringLiteral(" "),
                                   SW_SHOWMAXIMIZED));
    EXPECT_TRUE(dialogs.calls().empty());
    // The call returns once the start is accepted, not when the program has finished, so the
    // record is awaited.
    const auto run = FakeProgram::waitFor(record);
    ASSERT_TRUE(run) << "the program did not run";
    EXPECT_EQ(run->arguments, QStringList{file});
    // Compared in canonical form, because the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(run->folder, QDir(folder).canonicalPath());
    // The working folder is where the touch in the file name would have left its file, had the
    // name been run as a command.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/pwned")));
}

TEST_F(LaunchStarted, MissingProgramIsReportedWithFileNotFound) {
    // Nothing is written to this path, so the real shell has to refuse. It answers 2, the value of
    // SE_ERR_FNF, and the message carries that code.
    const QString program = m_sandbox.filePath(QStringLiteral("i_view32.exe"));
    EXPECT_FALSE(RunProgramWithFile(shell, dialogs, true, nullptr, program,
                                    QStringLiteral("/p/a.jpg"), SW_SHOWMAXIMIZED));
    EXPECT_EQ(dialogs.errors(), QStringList{QStringLiteral("ОШИБКА ЗАПУСКА : ") + program +
                                            QStringLiteral("  (КодОшибки=2)")});
}

} // namespace
