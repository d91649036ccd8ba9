#include "util/fileHelpers.h"
#include "printers.h"
#include "support/scriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString JpgFilter = QStringLiteral("Файлы типа (*.jpg)");
const QString AllFilter = QStringLiteral("Все файлы (*)");

// --- the type list ----------------------------------------------------------------------------

struct TypeListCase {
    const char* mask;
    const char* fileNameBox;
    const char* list;
};

void PrintTo(const TypeListCase& c, std::ostream* os) {
    PrintTo(QString::fromUtf8(c.mask) + u'/' + QString::fromUtf8(c.fileNameBox), os);
}

class TypeList : public ::testing::TestWithParam<TypeListCase> {};

TEST_P(TypeList, IsBuiltFromMaskOrExtension) {
    const TypeListCase& c = GetParam();
    EXPECT_EQ(FileTypeList(QString::fromUtf8(c.mask), QString::fromUtf8(c.fileNameBox)),
              QString::fromUtf8(c.list));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypeList,
    ::testing::Values(TypeListCase{"*.jpg", "", "Файлы типа|*.jpg|Все файлы|*.*"},
                      TypeListCase{"*.jpg", "photo.png", "Файлы типа|*.jpg|Все файлы|*.*"},
                      TypeListCase{"", "photo.png", "Файлы типа *.png|*.png|Все файлы|*.*"},
                      TypeListCase{"", "/a.b/photo", "Все файлы|*.*"},
                      TypeListCase{"", "", "Все файлы|*.*"},
                      TypeListCase{"*.jpg|", "", "Файлы типа|*.jpg|Все файлы|*.*"}));

struct FilterCase {
    const char* list;
    QStringList filters;
};

void PrintTo(const FilterCase& c, std::ostream* os) {
    PrintTo(QString::fromUtf8(c.list), os);
}

class TypeFilters : public ::testing::TestWithParam<FilterCase> {};

TEST_P(TypeFilters, FollowQtSyntax) {
    EXPECT_EQ(FileTypeFilters(QString::fromUtf8(GetParam().list)), GetParam().filters);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypeFilters,
    ::testing::Values(FilterCase{"Файлы типа|*.jpg|Все файлы|*.*", {JpgFilter, AllFilter}},
                      FilterCase{"Файлы типа *.png|*.png|Все файлы|*.*",
                                 {QStringLiteral("Файлы типа *.png (*.png)"), AllFilter}},
                      FilterCase{"Pictures|*.jpg; *.jpeg", {"Pictures (*.jpg *.jpeg)"}},
                      FilterCase{"|*.bmp", {"*.bmp"}}, FilterCase{"No mask||", {}},
                      FilterCase{"a|b|c", {"a (b)"}}, FilterCase{"", {}}));

// A real file dialog given these filters shows upper-case ".JPG" files, and with "all files"
// names without a point too.
TEST(TypeFilters, RealDialogMatchesCaseAndNamesWithoutPoint) {
    QTemporaryDir dir;
    for (const char* name : {"a.jpg", "B.JPG", "c.Jpg", "d.png", "noext"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QStringList filters = FileTypeFilters(FileTypeList("*.jpg", ""));
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(dir.path());
    dialog.setNameFilters(filters);
    dialog.show();
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(view, nullptr);
    const auto shown = [view] {
        QStringList names;
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            names << view->model()->index(row, 0, view->rootIndex()).data().toString();
        names.sort();
        return names;
    };
    const QStringList jpgs{"B.JPG", "a.jpg", "c.Jpg"};
    dialog.selectNameFilter(filters.at(0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == jpgs; }))
        << shown().join(' ').toStdString();
    const QStringList all{"B.JPG", "a.jpg", "c.Jpg", "d.png", "noext"};
    dialog.selectNameFilter(filters.at(1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == all; })) << shown().join(' ').toStdString();
}

// --- AskFileName ------------------------------------------------------------------------------

struct AskFileCase {
    const char* name;
    const char* initialFolder;
    const char* proposedName;
    const char* mask;
    const char* title;
    // the request the dialog receives
    const char* folder;
    const char* fileName;
    QStringList filters;
    const char* caption;
};

void PrintTo(const AskFileCase& c, std::ostream* os) {
    *os << c.name;
}

class AskFileNameRequests : public ::testing::TestWithParam<AskFileCase> {};

TEST_P(AskFileNameRequests, OpensTheDialogAsAsked) {
    const AskFileCase& c = GetParam();
    ScriptedDialogs dialogs;
    dialogs.answerOpenFile({});
    const QString result =
        AskFileName(dialogs, QString::fromUtf8(c.initialFolder), QString::fromUtf8(c.proposedName),
                    QString::fromUtf8(c.mask), QString::fromUtf8(c.title));
    EXPECT_EQ(result, QString()); // cancelled
    const auto calls = dialogs.callsOf(ScriptedDialogs::Kind::OpenFile);
    ASSERT_EQ(calls.size(), 1u);
    const OpenFileRequest& request = calls.front().request;
    EXPECT_EQ(request.folder, QString::fromUtf8(c.folder));
    EXPECT_EQ(request.fileName, QString::fromUtf8(c.fileName));
    EXPECT_EQ(request.filters, c.filters);
    EXPECT_EQ(request.selectedFilter, 0);
    EXPECT_EQ(request.title, QString::fromUtf8(c.caption));
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_TRUE(dialogs.errors().isEmpty());
}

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
    dialogs.answerOpenFile(QStringLiteral("  /home/u/a b.jpg  "));
    dialogs.answerOpenFile(QStringLiteral("/home/u/c.jpg"));
    EXPECT_EQ(AskFileName(dialogs, "/home/u/", "", "*.jpg", "t"),
              QStringLiteral("/home/u/a b.jpg"));
    EXPECT_EQ(AskFileName(dialogs, "/home/u/", "", "*.jpg", "t"), QStringLiteral("/home/u/c.jpg"));
    EXPECT_TRUE(dialogs.allAnswersUsed());
}

// --- FileSizeOf -------------------------------------------------------------------------------

class FileSize : public ::testing::Test {
protected:
    QString make(const QString& name, qint64 size) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size)); // sparse: large sizes cost no disk space
        return path;
    }
    QTemporaryDir m_dir;
};

TEST_F(FileSize, FailuresGiveZero) {
    const QString folder = m_dir.filePath("folder");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString fifo = m_dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {QString(), QStringLiteral("   "), folder, folder + u'/',
                                m_dir.filePath("missing.jpg"), fifo, make("empty", 0)}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(FileSizeOf(path), 0); // the FIFO must not block either
    }
}

TEST_F(FileSize, TrueSizeWithSpacesAroundThePath) {
    const QString path = make("a b.jpg", 52114);
    EXPECT_EQ(FileSizeOf(path), 52114);
    EXPECT_EQ(FileSizeOf(QStringLiteral("  ") + path + QStringLiteral("  ")), 52114);
    EXPECT_EQ(FileSizeOf(QStringLiteral("\t") + path), 0); // a tab is part of the name
}

TEST_F(FileSize, SizesBeyond32BitsComeBackWhole) {
    const qint64 size = 3LL * 1024 * 1024 * 1024 + 5;
    EXPECT_EQ(FileSizeOf(make("big.jpg", size)), size);
}

TEST_F(FileSize, UnreadableFileGivesZero) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    const QString path = make("locked.jpg", 10);
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    EXPECT_EQ(FileSizeOf(path), 0);
}

// --- AskInteger -------------------------------------------------------------------------------

struct AskIntegerCase {
    std::optional<QString> typed; // nullopt: cancelled
    bool ok;
    int value;
};

void PrintTo(const AskIntegerCase& c, std::ostream* os) {
    PrintTo(c.typed, os);
}

class AskIntegerAnswers : public ::testing::TestWithParam<AskIntegerCase> {};

constexpr int Width = 100;

TEST_P(AskIntegerAnswers, GiveTheNumberOrTheDefault) {
    ScriptedDialogs dialogs;
    dialogs.answerInput(GetParam().typed);
    int value = -1;
    const bool ok = AskInteger(dialogs, "Прямоугольник", "Новая ширина", value, Width);
    EXPECT_EQ(ok, GetParam().ok);
    EXPECT_EQ(value, GetParam().value);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_TRUE(dialogs.errors().isEmpty());
}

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
