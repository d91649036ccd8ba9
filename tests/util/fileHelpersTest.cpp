/*
 * Pins down how file masks become Qt dialog filters and what counts as a file's size. FileTypeList
 * builds a "label|mask|label|mask" text from a mask or, without one, from a file name's extension;
 * FileTypeFilters turns such a text into Qt filter strings. Both are checked by tables of literal
 * cases. FileSizeOf is checked against real files made in a temporary folder, which goes away with
 * the fixture.
 */
#include "util/fileHelpers.h"
#include "support/fileFilters.h"
#include "support/printers.h"
#include "support/scriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// --- the type list ----------------------------------------------------------------------------

struct TypeListCase {
    const char* mask;
    // Counts when mask is empty: with "*.jpg" beside "photo.png" the mask wins.
    const char* fileNameBox;
    const char* list;
};

// GoogleTest finds this through argument-dependent lookup and names the case by it in failure
// messages, where it would otherwise dump the struct's bytes.
void PrintTo(const TypeListCase& c, std::ostream* os) {
    PrintTo(QString::fromUtf8(c.mask) + u'/' + QString::fromUtf8(c.fileNameBox), os);
}

class TypeList : public ::testing::TestWithParam<TypeListCase> {};

TEST_P(TypeList, IsBuiltFromMaskOrExtension) {
    const TypeListCase& c = GetParam();
    EXPECT_EQ(FileTypeList(QString::fromUtf8(c.mask), QString::fromUtf8(c.fileNameBox)),
              QString::fromUtf8(c.list));
}

// The dot in "/a.b/photo" belongs to the folder, so no extension is found and just the catch-all
// pair remains. The bar that ends "*.jpg|" is dropped; kept, it would shift the pairs after it.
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

// The text is read in label|mask pairs. A pair with an empty mask gives no filter, an empty label
// leaves the bare mask, and a label without a partner is dropped: "a|b|c" gives "a (b)" and loses
// c.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypeFilters,
    ::testing::Values(FilterCase{"Файлы типа|*.jpg|Все файлы|*.*", {JpgFilter, AllFilter}},
                      FilterCase{"Файлы типа *.png|*.png|Все файлы|*.*",
                                 {QStringLiteral("Файлы типа *.png (*.png)"), AllFilter}},
                      FilterCase{"Pictures|*.jpg; *.jpeg", {"Pictures (*.jpg *.jpeg)"}},
                      FilterCase{"|*.bmp", {"*.bmp"}}, FilterCase{"No mask||", {}},
                      FilterCase{"a|b|c", {"a (b)"}}, FilterCase{"", {}}));

// --- FileSizeOf -------------------------------------------------------------------------------

class FileSize : public ::testing::Test {
protected:
    // Checks with EXPECT because GoogleTest's ASSERT macros cannot be used in a function that
    // returns a value. The file is closed when the QFile goes out of scope, before the caller
    // measures it.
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
    // Opening a FIFO for reading waits until a writer appears, and none comes here, so a plain
    // open would hang the test.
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
    // 3221225477 bytes, above the signed 32-bit limit of 2147483647; a size passed through an int
    // would come back wrong.
    const qint64 size = 3LL * 1024 * 1024 * 1024 + 5;
    EXPECT_EQ(FileSizeOf(make("big.jpg", size)), size);
}

TEST_F(FileSize, UnreadableFileGivesZero) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    const QString path = make("locked.jpg", 10);
    // The file holds 10 bytes and its metadata can still be read, so a 0 shows that the result
    // depends on permission to read the content.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    EXPECT_EQ(FileSizeOf(path), 0);
}

} // namespace
