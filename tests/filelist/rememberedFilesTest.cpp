// The list of remembered files without any window: its rows, its store, its escaping.
#include "filelist/rememberedFiles.h"
#include "grid/gridStore.h"
#include "grid/stringGrid.h"
#include "support/printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class RememberedFilesTest : public ::testing::Test {
protected:
    QString store() const { return m_dir.filePath(QStringLiteral("ListFiles.dat")); }

    static RememberedFile file(const QString& name, qint64 size, const QString& note = {}) {
        return {QStringLiteral("/photos/"), name, size, note};
    }

    // The names of the file rows as another copy of the list reads them from the store.
    QStringList storedNames() const {
        RememberedFiles other(store());
        EXPECT_TRUE(other.load()) << "no usable store";
        QStringList names;
        for (int row = 1; row < other.grid().RowCount(); ++row)
            names << other.file(row).name;
        return names;
    }

    QTemporaryDir m_dir;
};

TEST_F(RememberedFilesTest, StartsEmptyWithItsHeaderAndWritesNothingUntilAChange) {
    RememberedFiles files(store());
    EXPECT_EQ(files.storePath(), store());
    EXPECT_FALSE(files.load());
    EXPECT_EQ(files.grid().ColCount(), RememberedFiles::ColumnCount);
    EXPECT_EQ(files.grid().RowCount(), 2);
    EXPECT_EQ(files.grid().Rows(0), RememberedFiles::headerTexts());
    EXPECT_FALSE(files.isFileRow(1));
    EXPECT_FALSE(QFile::exists(store()));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
}

TEST_F(RememberedFilesTest, AddFillsTheEmptyRowThenAppendsAndSavesEachTime) {
    RememberedFiles files(store());
    EXPECT_EQ(files.add(file(QStringLiteral("a.jpg"), 1234, QStringLiteral("roof"))), 1);
    EXPECT_EQ(storedNames(), QStringList({QStringLiteral("a.jpg")}));
    EXPECT_EQ(files.add(file(QStringLiteral("b.jpg"), 77)), 2);
    EXPECT_EQ(storedNames(), QStringList({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}));

    EXPECT_EQ(files.grid().Rows(1),
              QStringList({QStringLiteral("1"), QStringLiteral("a.jpg"), QStringLiteral("1234"),
                           QStringLiteral("roof"), QStringLiteral("/photos/")}));
    EXPECT_EQ(files.grid().Cells(RememberedFiles::NumberCol, 2), QStringLiteral("2"));
    EXPECT_EQ(files.path(2), QStringLiteral("/photos/b.jpg"));
    EXPECT_TRUE(files.isFileRow(2));
}

TEST_F(RememberedFilesTest, AddStartsFromTheStoreSoAnotherCopysRowsStay) {
    RememberedFiles first(store());
    RememberedFiles second(store());
    first.add(file(QStringLiteral("a.jpg"), 1));
    second.add(file(QStringLiteral("b.jpg"), 2));
    first.add(file(QStringLiteral("c.jpg"), 3));
    EXPECT_EQ(storedNames(), QStringList({QStringLiteral("a.jpg"), QStringLiteral("b.jpg"),
                                          QStringLiteral("c.jpg")}));
}

TEST_F(RememberedFilesTest, RemoveMovesTheRestUpAndTheOnlyFileRowIsCleared) {
    RememberedFiles files(store());
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        files.add(file(QString::fromLatin1(name), 5));
    files.remove(2);
    EXPECT_EQ(storedNames(), QStringList({QStringLiteral("a.jpg"), QStringLiteral("c.jpg")}));
    files.remove(1);
    files.remove(1);
    EXPECT_EQ(files.grid().RowCount(), 2);
    EXPECT_FALSE(files.isFileRow(1));
    EXPECT_EQ(storedNames(), QStringList({QString()}));
}

TEST_F(RememberedFilesTest, SetNoteAndClearAreSavedAtOnce) {
    RememberedFiles files(store());
    files.add(file(QStringLiteral("a.jpg"), 5, QStringLiteral("old")));
    files.add(file(QStringLiteral("b.jpg"), 6));
    files.setNote(2, QStringLiteral("new"));
    RememberedFiles other(store());
    ASSERT_TRUE(other.load());
    EXPECT_EQ(other.file(2).note, QStringLiteral("new"));
    EXPECT_EQ(other.file(1).note, QStringLiteral("old"));
    EXPECT_EQ(other.file(1).size, 5);

    files.clear();
    ASSERT_TRUE(other.load());
    EXPECT_EQ(other.grid().RowCount(), 2);
    EXPECT_EQ(other.grid().Rows(0), RememberedFiles::headerTexts());
    EXPECT_FALSE(other.isFileRow(1));
}

// Texts that would break the store's lines or end a column block come back whole, and the
// stored cells hold no line break.
class RecordTexts : public RememberedFilesTest, public ::testing::WithParamInterface<QString> {};

TEST_P(RecordTexts, ComeBackWholeThroughTheStore) {
    const QString text = GetParam();
    RememberedFiles files(store());
    files.add({text + QLatin1Char('/'), text, 9, text});
    for (int col = 0; col < RememberedFiles::ColumnCount; ++col) {
        EXPECT_FALSE(files.grid().Cells(col, 1).contains(QLatin1Char('\n')));
        EXPECT_FALSE(files.grid().Cells(col, 1).startsWith(GridColumnHeaderStart));
    }
    RememberedFiles other(store());
    ASSERT_TRUE(other.load());
    const RememberedFile back = other.file(1);
    EXPECT_EQ(back.folder, text + QLatin1Char('/'));
    EXPECT_EQ(back.name, text);
    EXPECT_EQ(back.note, text);
    EXPECT_EQ(back.size, 9);
    EXPECT_EQ(other.path(1), text + QLatin1Char('/') + text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RecordTexts,
    ::testing::Values(QStringLiteral("plain.jpg"), QStringLiteral("line\nbreak"),
                      QStringLiteral("carriage\rreturn\r\n"), QStringLiteral("[~~-^v-~COL_2]"),
                      QStringLiteral("[~~~COMMON]"), QStringLiteral("escape \u241Bn mark \u241B"),
                      QStringLiteral("\u241B\u241B\u241B["), QStringLiteral("Фото сада ВЁ"),
                      QStringLiteral("日本 🌸")));

} // namespace
