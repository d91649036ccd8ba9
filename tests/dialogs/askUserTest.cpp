/*
 * Checks two question helpers, AskFileName and AskInteger, without opening a real box. A test
 * queues the user's answers in ScriptedDialogs, calls the helper, then compares both the returned
 * value and the request that the fake recorded. Answers have to be queued before the call, because
 * the helper asks for them while it runs. Tables of cases drive the request rules and the number
 * parsing, and two single tests cover the trimmed result and the text the number box starts with.
 */
#include "dialogs/askUser.h"
#include "support/fileFilters.h"
#include "support/printers.h"
#include "support/scriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// --- AskFileName ------------------------------------------------------------------------------

struct AskFileCase {
    // Becomes the last part of the gtest name, so it must be unique within the table and hold just
    // ASCII letters and digits.
    const char* name;
    const char* initialFolder;
    const char* proposedName;
    const char* mask;
    const char* title;
    // the request the dialog receives
    const char* folder;
    // What the file-name box starts with: the bare name when an initial folder was given, the
    // proposed text with its folder when not.
    const char* fileName;
    QStringList filters;
    // Empty when the title was empty or made of spaces, which leaves the dialog its standard
    // caption.
    const char* caption;
};

// gtest finds this through the argument's type and prints the case's name on failure instead of
// the struct's raw bytes.
void PrintTo(const AskFileCase& c, std::ostream* os) {
    *os << c.name;
}

class AskFileNameRequests : public ::testing::TestWithParam<AskFileCase> {};

TEST_P(AskFileNameRequests, OpensTheDialogAsAsked) {
    const AskFileCase& c = GetParam();
    ScriptedDialogs dialogs;
    // An empty path stands for a cancelled dialog. The request is recorded all the same, and that
    // is what this test is about.
    dialogs.answerOpenFile({});
    const QString result =
        AskFileName(dialogs, QString::fromUtf8(c.initialFolder), QString::fromUtf8(c.proposedName),
                    QString::fromUtf8(c.mask), QString::fromUtf8(c.title));
    EXPECT_EQ(result, QString()); // cancelled
    const auto calls = dialogs.callsOf(ScriptedDialogs::Kind::OpenFile);
    // An assertion that stops the test, because front() on an empty list would be undefined
    // behaviour.
    ASSERT_EQ(calls.size(), 1u);
    const OpenFileRequest& request = calls.front().request;
    EXPECT_EQ(request.folder, QString::fromUtf8(c.folder));
    EXPECT_EQ(request.fileName, QString::fromUtf8(c.fileName));
    EXPECT_EQ(request.filters, c.filters);
    // An index into filters. Where the mask and the extension are both empty, the list holds
    // AllFilter alone and 0 points at that.
    EXPECT_EQ(request.selectedFilter, 0);
    EXPECT_EQ(request.title, QString::fromUtf8(c.caption));
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_TRUE(dialogs.errors().isEmpty());
}

// The first five texts of a case are its name and the four arguments, the rest is what must
// arrive. For example "/mnt/old/a.jpg" with the initial folder "/home/u/Фото/" opens there with
// "a.jpg", but with no initial folder it opens in "/mnt/old/" and keeps the full path as the file
// name. Spaces around an argument are dropped, while a tab counts as text and so survives as a
// folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, AskFileNameRequests,
    ::testing::Values(
        AskFileCase{"InitialFolderShowsOnlyTheName",
                    "/home/u/Фото/",
                    "/mnt/old/a.jpg",
                    "*.jpg",
                    "Откройте файл N 1",
                    "/home/u/Фото/",
                    "a.jpg",
                    {JpgFilter, AllFilter},
                    "Откройте файл N 1"},
        AskFileCase{"NoInitialFolderOpensInTheProposedFolder",
                    "",
                    "/mnt/old/a.jpg",
                    "*.jpg",
                    "Откройте файл N 1",
                    "/mnt/old/",
                    "/mnt/old/a.jpg",
                    {JpgFilter, AllFilter},
                    "Откройте файл N 1"},
        AskFileCase{"NoFolderAtAllUsesThePlatformDefault",
                    "",
                    "a.jpg",
                    "*.jpg",
                    "",
                    "",
                    "a.jpg",
                    {JpgFilter, AllFilter},
                    ""},
        AskFileCase{"ListDialogCall",
                    "/opt/pairview/",
                    "",
                    "*.jpg",
                    "Откройте файл",
                    "/opt/pairview/",
                    "",
                    {JpgFilter, AllFilter},
                    "Откройте файл"},
        AskFileCase{"ArgumentsAreTrimmed",
                    "  /home/u/  ",
                    "  /x/b.jpg  ",
                    "  *.jpg  ",
                    "  Откройте файл N 2  ",
                    "/home/u/",
                    "b.jpg",
                    {JpgFilter, AllFilter},
                    "Откройте файл N 2"},
        AskFileCase{"TitleOfSpacesKeepsStandardCaption",
                    "/d/",
                    "",
                    "*.jpg",
                    "    ",
                    "/d/",
                    "",
                    {JpgFilter, AllFilter},
                    ""},
        AskFileCase{"EmptyMaskUsesTheExtension",
                    "",
                    "photo.png",
                    "",
                    "",
                    "",
                    "photo.png",
                    {QStringLiteral("Файлы типа *.png (*.png)"), AllFilter},
                    ""},
        AskFileCase{"EmptyMaskWithoutExtension",
                    "",
                    "/p/photo",
                    " ",
                    "",
                    "/p/",
                    "/p/photo",
                    {AllFilter},
                    ""},
        // the extension is taken from what the file-name box shows, the name part only
        AskFileCase{"ExtensionOfTheShownName",
                    "/d/",
                    "/x.png/photo",
                    "",
                    "",
                    "/d/",
                    "photo",
                    {AllFilter},
                    ""},
        AskFileCase{"TabsAreNotTrimmed",
                    "\t",
                    "a.jpg",
                    "*.jpg",
                    "",
                    "\t",
                    "a.jpg",
                    {JpgFilter, AllFilter},
                    ""}),
    [](const ::testing::TestParamInfo<AskFileCase>& info) { return info.param.name; });

TEST(AskFileName, ResultIsTrimmed) {
    ScriptedDialogs dialogs;
    // The space inside the name has to survive; just the outer ones go. Answers are used up in the
    // order they were queued.
    dialogs.answerOpenFile(QStringLiteral("  /home/u/a b.jpg  "));
    dialogs.answerOpenFile(QStringLiteral("/home/u/c.jpg"));
    EXPECT_EQ(AskFileName(dialogs, "/home/u/", "", "*.jpg", "t"),
              QStringLiteral("/home/u/a b.jpg"));
    EXPECT_EQ(AskFileName(dialogs, "/home/u/", "", "*.jpg", "t"), QStringLiteral("/home/u/c.jpg"));
    EXPECT_TRUE(dialogs.allAnswersUsed());
}

// --- AskInteger -------------------------------------------------------------------------------

struct AskIntegerCase {
    // Cancelling and confirming an empty text are separate inputs, nullopt and QString(), though
    // both end in the default.
    std::optional<QString> typed; // nullopt: cancelled
    bool ok;
    // On failure this is the default, since the helper fills in the value even when it returns
    // false.
    int value;
};

void PrintTo(const AskIntegerCase& c, std::ostream* os) {
    PrintTo(c.typed, os);
}

class AskIntegerAnswers : public ::testing::TestWithParam<AskIntegerCase> {};

// Differs from every number the good cases expect (25, the lowest int, 31 and 0), so a default
// cannot pass for a parsed answer.
constexpr int Width = 100;

TEST_P(AskIntegerAnswers, GiveTheNumberOrTheDefault) {
    ScriptedDialogs dialogs;
    dialogs.answerInput(GetParam().typed);
    // No case expects -1, so a helper that left the variable alone would be caught.
    int value = -1;
    const bool ok = AskInteger(dialogs, "Прямоугольник", "Новая ширина", value, Width);
    EXPECT_EQ(ok, GetParam().ok);
    EXPECT_EQ(value, GetParam().value);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_TRUE(dialogs.errors().isEmpty());
}

// "$1F" is read as hexadecimal, 1 * 16 + 15 = 31. The lowest int is written as -2147483647 - 1
// because 2147483648 by itself does not fit an int. That same number typed in is one past the top
// of the range and gives the default. Spaces around a number are accepted, a trailing tab is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, AskIntegerAnswers,
    ::testing::Values(AskIntegerCase{QStringLiteral(" 25 "), true, 25},
                      AskIntegerCase{QStringLiteral("-2147483648"), true, -2147483647 - 1},
                      AskIntegerCase{QStringLiteral("$1F"), true, 31},
                      AskIntegerCase{QStringLiteral("0"), true, 0},
                      AskIntegerCase{QStringLiteral("abc"), false, Width},
                      AskIntegerCase{QString(), false, Width},
                      AskIntegerCase{QStringLiteral("   "), false, Width},
                      AskIntegerCase{QStringLiteral("2147483648"), false, Width},
                      AskIntegerCase{QStringLiteral("25\t"), false, Width},
                      AskIntegerCase{std::nullopt, false, Width}));

TEST(AskInteger, ShowsTheDefaultInDecimal) {
    ScriptedDialogs dialogs;
    dialogs.answerInput(std::nullopt);
    int value = 0;
    // The default -0x10 is -16 and must be offered as "-16". Cancelling then stores it in value,
    // replacing the 0.
    AskInteger(dialogs, "Квадраты", "Новая высота и ширина", value, -0x10);
    const auto calls = dialogs.callsOf(ScriptedDialogs::Kind::Input);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls.front().caption, QStringLiteral("Квадраты"));
    EXPECT_EQ(calls.front().prompt, QStringLiteral("Новая высота и ширина"));
    EXPECT_EQ(calls.front().text, QStringLiteral("-16"));
    EXPECT_EQ(calls.front().maxLength, 255);
    EXPECT_EQ(value, -16);
}

} // namespace
