// The list of remembered files without any window: its rows, its store, its escaping.
#include "filelist/rememberedFiles.h"
#include "grid/gridStore.h"
#include "grid/storeLineReader.h"
#include "grid/stringGrid.h"
#include "support/printers.h"
#include "support/testFiles.h"
#include "util/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

// Drives a saved file list through its public calls and checks mostly what reached the disk, by
// loading the same path into another RememberedFiles. A record built by file() goes through add,
// which saves at once, and storedNames reads it back. The plain tests start from an empty folder;
// later ones first put unusable bytes, a link or another copy's changes in the store's place.
// Changes that depend on what the caller last saw answer Made, Stale or Refused, and these
// overloads give those answers readable names in failed checks.
void PrintTo(RememberedFiles::Change change, std::ostream* os) {
    switch (change) {
    case RememberedFiles::Change::Made:
        *os << "Made";
        break;
    case RememberedFiles::Change::Stale:
        *os << "Stale";
        break;
    case RememberedFiles::Change::Refused:
        *os << "Refused";
        break;
    }
}

namespace {

using Change = RememberedFiles::Change;

// A new fixture is built for every test, so each starts with an empty folder and no store.
class RememberedFilesTest : public ::testing::Test {
protected:
    QString store() const { return m_dir.filePath(QStringLiteral("ListFiles.dat")); }

    // The folder ends in a slash because path() joins folder and name as they stand, giving
    // "/photos/b.jpg" for b.jpg.
    static RememberedFile file(const QString& name, qint64 size, const QString& note = {}) {
        return {QStringLiteral("/photos/"), name, size, note};
    }

    // The names of the file rows as another copy of the list reads them from the store.
    QStringList storedNames() const {
        // A new object for each call, so the answer comes from the disk and not from rows a test's
        // own object still holds.
        RememberedFiles other(store());
        EXPECT_TRUE(other.load()) << "no usable store";
        QStringList names;
        // Row 0 is the header. A list without files still has its blank row 1, so it yields one
        // empty name, not an empty list.
        for (int row = 1; row < other.grid().RowCount(); ++row)
            names << other.file(row).name;
        return names;
    }

    QTemporaryDir m_dir;
};

TEST_F(RememberedFilesTest, StartsEmptyWithItsHeaderAndWritesNothingUntilAChange) {
    RememberedFiles files(store());
    EXPECT_EQ(files.storePath(), store());
    // A store that doesn't exist yet makes load() return false, yet the grid is still usable with
    // its header in place.
    EXPECT_FALSE(files.load());
    EXPECT_EQ(files.grid().ColCount(), RememberedFiles::ColumnCount);
    // The header and one blank row; isFileRow tells that blank row from a real file.
    EXPECT_EQ(files.grid().RowCount(), 2);
    EXPECT_EQ(files.grid().Rows(0), RememberedFiles::headerTexts());
    EXPECT_FALSE(files.isFileRow(1));
    EXPECT_FALSE(QFile::exists(store()));
    // Counts everything in the folder, so a helper file left behind by loading would fail here
    // too.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
}

TEST_F(RememberedFilesTest, AddFillsTheEmptyRowThenAppendsAndSavesEachTime) {
    RememberedFiles files(store());
    // add returns the row the file landed in: 1 for the blank row it fills, then 2 for the first
    // appended row.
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

// Neither object calls load(); add itself has to read the store first. If it saved only its own
// rows, second would write b.jpg alone, and a.jpg would be lost.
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
    // From a, b, c this leaves a, c. The next remove(1) leaves c in row 1, and the last one blanks
    // that row instead of deleting it, so the grid never drops below two rows.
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
    // Loading again into the same object must replace the two file rows it already holds.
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
    // One text serves as folder, name and note, so each of these columns is tested. The slash
    // added to the folder keeps it distinct from the name.
    files.add({text + QLatin1Char('/'), text, 9, text});
    for (int col = 0; col < RememberedFiles::ColumnCount; ++col) {
        // The grid holds the escaped form of a text, and file() turns it back, which is why the
        // cells are checked here and the records below.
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

// Besides line breaks and texts that look like section headers, the values include U+241B at the
// end, repeated, and before "n" or "[", since text that already holds this character must not be
// changed by the round trip. The last two check that text outside Latin survives.
INSTANTIATE_TEST_SUITE_P(
    Texts, RecordTexts,
    ::testing::Values(QStringLiteral("plain.jpg"), QStringLiteral("line\nbreak"),
                      QStringLiteral("carriage\rreturn\r\n"), QStringLiteral("[~~-^v-~COL_2]"),
                      QStringLiteral("[~~~COMMON]"), QStringLiteral("escape \u241Bn mark \u241B"),
                      QStringLiteral("\u241B\u241B\u241B["), QStringLiteral("Фото сада ВЁ"),
                      QStringLiteral("日本 🌸")));

} // namespace

namespace {

// ---------------------------------------------------------------------------------------------
// What is in the store's place, and what a save does to it

QByteArray ReadAll(const QString& path) {
    // A file that can't be opened gives the same empty result as an empty one.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns bare names, which the caller must join to the folder before opening them.
QStringList Damaged(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("ListFiles.dat.damaged-*")}, QDir::Files);
}

// Stores the list cannot use. Each is reported once, by name, and kept aside before a new list is
// saved.
struct UnreadableCase {
    const char* name;
    QByteArray bytes;
};

// Has to stay in the namespace of its type, where GoogleTest finds it by argument lookup;
// otherwise the case would be printed as raw bytes.
void PrintTo(const UnreadableCase& c, std::ostream* os) {
    *os << c.name;
}

// Builds a store whose counts the case chooses, followed by one column block with the cells x and
// y. The longest-cell case below replaces the x line, so that line must remain unique.
QByteArray Header(const QByteArray& counts) {
    return "[~~~COMMON]\r\nItsMe=~9977553311\r\n" + counts + "\r\n\r\n[~~-^v-~COL_1]\r\nx\r\ny\r\n";
}

class UnreadableStore : public RememberedFilesTest,
                        public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableStore, IsReportedOnceAndKeptAsideBeforeANewListIsSaved) {
    ASSERT_TRUE(WriteWholeFile(store(), GetParam().bytes));
    RememberedFiles files(store());
    QStringList reports;
    files.setUnreadableReport([&](const QString& path) { reports << path; });
    EXPECT_FALSE(files.load());
    // The second load fails as well but must stay silent: the report is given once per object, not
    // once per attempt.
    EXPECT_FALSE(files.load());
    EXPECT_EQ(reports, QStringList{store()});
    EXPECT_EQ(files.grid().Rows(0), RememberedFiles::headerTexts());
    EXPECT_EQ(ReadAll(store()), GetParam().bytes) << "loading changed the file";

    // Row 1 shows that nothing from the unusable store was carried into the new list. Only this
    // save may move the old bytes aside; both loads had to leave them in place.
    EXPECT_EQ(files.add(file(QStringLiteral("a.jpg"), 5)), 1);
    const QStringList aside = Damaged(m_dir.path());
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(ReadAll(m_dir.filePath(aside.first())), GetParam().bytes);
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("a.jpg")});
    EXPECT_EQ(reports.size(), 1);
}

// Several cases sit right at a limit: FixedRows=2 equals RowCount=2 and so leaves no row for
// files, FixedCols is just below zero, and the long cell is one byte over MaxLineBytes. Two
// columns are too few because a row of this list needs five.
INSTANTIATE_TEST_SUITE_P(
    Stores, UnreadableStore,
    ::testing::Values(
        UnreadableCase{"another program's settings", "[General]\nvolume=3\n"},
        UnreadableCase{"counts over the limits",
                       Header("ColCount=5\r\nRowCount=2000000\r\nFixedCols=1\r\nFixedRows=1")},
        UnreadableCase{"FixedRows not below RowCount",
                       Header("ColCount=5\r\nRowCount=2\r\nFixedCols=1\r\nFixedRows=2")},
        UnreadableCase{"FixedCols below 0",
                       Header("ColCount=5\r\nRowCount=2\r\nFixedCols=-1\r\nFixedRows=1")},
        UnreadableCase{"too few columns",
                       Header("ColCount=2\r\nRowCount=2\r\nFixedCols=1\r\nFixedRows=1")},
        UnreadableCase{
            "a cell longer than any list's",
            Header("ColCount=5\r\nRowCount=2\r\nFixedCols=1\r\nFixedRows=1")
                .replace("\r\nx\r\n",
                         "\r\n" + QByteArray(StoreLineReader::MaxLineBytes + 1, 'x') + "\r\n")}));

// Zero bytes hold nothing worth keeping, so unlike the stores above this file is simply replaced,
// with no copy set aside.
TEST_F(RememberedFilesTest, EmptyFileInTheStoresPlaceIsNoLossAndNotReported) {
    ASSERT_TRUE(WriteWholeFile(store(), {}));
    RememberedFiles files(store());
    int reports = 0;
    files.setUnreadableReport([&](const QString&) { ++reports; });
    files.add(file(QStringLiteral("a.jpg"), 5));
    EXPECT_EQ(reports, 0);
    EXPECT_TRUE(Damaged(m_dir.path()).isEmpty());
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("a.jpg")});
}

// A link in the store's place is followed only to a store; anything else it points to is left
// alone and the save refused.
struct LinkCase {
    const char* name;
    // A function, because the cases are created before any fixture has its folder. It makes the
    // target where one is needed and returns its path.
    std::function<QString(const QTemporaryDir&)> target;
};

void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.name;
}

class LinkedStore : public RememberedFilesTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkedStore, ThatIsNotAStoreIsNeverWrittenThrough) {
    const QString target = GetParam().target(m_dir);
    // Only a regular file has contents to compare; the device, the folder and the missing target
    // are not read.
    const QByteArray before = QFileInfo(target).isFile() ? ReadAll(target) : QByteArray();
    ASSERT_TRUE(QFile::link(target, store()));
    RememberedFiles files(store());
    QStringList reports;
    files.setUnreadableReport([&](const QString& path) { reports << path; });
    files.load();
    // Even a link to nothing is reported, with the path of the link and not of its target.
    EXPECT_EQ(reports, QStringList{store()});
    try {
        // add has to throw here; returning normally is the failure.
        files.add(file(QStringLiteral("a.jpg"), 5));
        ADD_FAILURE() << "the save went through";
    } catch (const PairviewError& error) {
        EXPECT_TRUE(error.text().contains(store())) << error.text().toStdString();
    }
    // The link must also survive the refused save: replacing it with a regular file would spare
    // the target but lose the link.
    EXPECT_TRUE(QFileInfo(store()).isSymLink());
    EXPECT_EQ(QFileInfo(store()).symLinkTarget(), target);
    if (QFileInfo(target).isFile()) {
        EXPECT_EQ(ReadAll(target), before);
    }
    // Unlike an unusable regular file, a link is not moved aside either.
    EXPECT_TRUE(Damaged(m_dir.path()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Targets, LinkedStore,
    ::testing::Values(LinkCase{"a settings file",
                               [](const QTemporaryDir& dir) {
                                   const QString path =
                                       dir.filePath(QStringLiteral("settings.ini"));
                                   WriteWholeFile(path, "[General]\nkeep=me\n");
                                   return path;
                               }},
                      LinkCase{"a device",
                               [](const QTemporaryDir&) {
                                   return QStringLiteral("/dev/null");
                               }},
                      LinkCase{"a folder",
                               [](const QTemporaryDir& dir) {
                                   QDir(dir.path()).mkdir(QStringLiteral("folder"));
                                   return dir.filePath(QStringLiteral("folder"));
                               }},
                      LinkCase{"nothing", [](const QTemporaryDir& dir) {
                                   // This path is never created, so the link dangles.
                                   return dir.filePath(QStringLiteral("missing"));
                               }}));

TEST_F(RememberedFilesTest, StoreReachedThroughALinkIsUpdatedInPlace) {
    const QString real = m_dir.filePath(QStringLiteral("real.dat"));
    RememberedFiles(real).add(file(QStringLiteral("a.jpg"), 5));
    ASSERT_TRUE(QFile::link(real, store()));
    RememberedFiles files(store());
    files.add(file(QStringLiteral("b.jpg"), 6));
    EXPECT_TRUE(QFileInfo(store()).isSymLink());
    EXPECT_EQ(storedNames(), QStringList({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}));
    // Read by its real name, the file has the header and two files, which shows that the save went
    // into the target.
    RememberedFiles direct(real);
    ASSERT_TRUE(direct.load());
    EXPECT_EQ(direct.grid().RowCount(), 3);
}

// ---------------------------------------------------------------------------------------------
// Two copies of the program on one store

class TwoCopies : public RememberedFilesTest {
protected:
    // Afterwards the store holds a, b, c and theirs.jpg, while mine still shows only a, b and c.
    // Each test below starts from that difference.
    void SetUp() override {
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            mine.add(file(QString::fromLatin1(name), 5));
        ASSERT_TRUE(mine.load());
        // The other copy adds a row after this one read the list.
        other.add(file(QStringLiteral("theirs.jpg"), 7));
    }

    // Both initialisers call store(), which works because the base class has already built m_dir.
    RememberedFiles mine{store()};
    RememberedFiles other{store()};
};

TEST_F(TwoCopies, RemovingARowKeepsTheOtherCopysRow) {
    // Row 2 is b.jpg in both lists. Saving mine's own rows after the removal would have dropped
    // theirs.jpg.
    EXPECT_EQ(mine.remove(2), Change::Made);
    EXPECT_EQ(storedNames(), QStringList({QStringLiteral("a.jpg"), QStringLiteral("c.jpg"),
                                          QStringLiteral("theirs.jpg")}));
}

TEST_F(TwoCopies, NoteGoesToTheSameFilesRowInTheFreshList) {
    other.remove(1); // and a row above moved up
    // In mine, c.jpg is row 3, but in the store it has moved to row 2 and row 3 is theirs.jpg. The
    // row number serves only to look up the file in mine; the note then follows that file.
    EXPECT_EQ(mine.setNote(3, QStringLiteral("mine")), Change::Made);
    RememberedFiles fresh(store());
    ASSERT_TRUE(fresh.load());
    EXPECT_EQ(fresh.file(2).name, QStringLiteral("c.jpg"));
    EXPECT_EQ(fresh.file(2).note, QStringLiteral("mine"));
    EXPECT_EQ(fresh.file(3).name, QStringLiteral("theirs.jpg"));
}

TEST_F(TwoCopies, ChangeToARowTheOtherCopyRemovedIsRefusedAndTheFreshListShown) {
    RememberedFiles third(store());
    ASSERT_TRUE(third.load());
    third.remove(4); // the other copy's row, which `mine` never saw
    other.load();
    // The store now holds a and c, while mine and third both still show b.jpg in row 2.
    other.remove(2);
    EXPECT_EQ(mine.remove(2), Change::Stale);
    EXPECT_EQ(third.setNote(2, QStringLiteral("lost")), Change::Stale);
    EXPECT_EQ(mine.grid().RowCount(), 3);
    // The stale answer also reloaded mine, so row 2 is now c.jpg. Going by row number alone would
    // have removed that file instead.
    EXPECT_EQ(mine.file(2).name, QStringLiteral("c.jpg"));
    EXPECT_EQ(storedNames(), QStringList({QStringLiteral("a.jpg"), QStringLiteral("c.jpg")}));
}

TEST_F(TwoCopies, ClearingIsRefusedWhileTheOtherCopysRowsAreUnseen) {
    // Clearing would also drop theirs.jpg, which mine has not shown. The refusal loads the current
    // rows into mine, so the same call succeeds the second time.
    EXPECT_EQ(mine.clear(), Change::Stale);
    EXPECT_EQ(storedNames().size(), 4);
    EXPECT_EQ(mine.clear(), Change::Made) << "once seen, the list may be cleared";
    EXPECT_EQ(storedNames(), QStringList{QString()});
}

// ---------------------------------------------------------------------------------------------
// Commands that arrive while the store is being read (the grid lets events run between columns)

TEST_F(RememberedFilesTest, ChangesAskedForWhileTheStoreIsReadAreRefusedAndNothingIsLost) {
    RememberedFiles files(store());
    for (int i = 0; i < 200; ++i)
        files.add(file(QStringLiteral("%1.jpg").arg(i), i));
    const QByteArray stored = ReadAll(store());

    int nestedAdd = 0;
    // These start at values other than the expected ones, so the checks below fail if the timer
    // never fires.
    Change nestedRemove = Change::Made, nestedClear = Change::Made;
    // A zero timer waits until events are processed, and here that happens inside load(), so the
    // calls arrive in the middle of the read.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(files.busy());
        nestedAdd = files.add(file(QStringLiteral("nested.jpg"), 1));
        nestedRemove = files.remove(5);
        nestedClear = files.clear();
    });
    ASSERT_TRUE(files.load());
    EXPECT_EQ(nestedAdd, -1);
    EXPECT_EQ(nestedRemove, Change::Refused);
    EXPECT_EQ(nestedClear, Change::Refused);
    // The busy state must end with the load, or later changes would be refused too.
    EXPECT_FALSE(files.busy());
    EXPECT_EQ(ReadAll(store()), stored);
    // The header plus 200 files; counting from 0 puts 199.jpg in row 200, so the interrupted read
    // still reached the last row.
    EXPECT_EQ(files.grid().RowCount(), 201);
    EXPECT_EQ(files.file(200).name, QStringLiteral("199.jpg"));
}

} // namespace
