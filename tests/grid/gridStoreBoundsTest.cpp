// How much of a store the loader keeps: the header and the cells its counts ask for, whatever
// else the file holds, and never a line too long for a cell.
#include "grid/gridStore.h"
#include "grid/gridStoreTestSupport.h"
#include "grid/storeLineReader.h"
#include "support/processStatus.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Starts the peak resident size again from the present one; false where the system cannot.
// Memory freed earlier is given back first, so that the load cannot grow into it unseen.
bool resetPeakMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1 && clear.flush();
}

// The list's header and its two file rows, declared as two file rows and the header row.
QByteArray listStore(int rows = 3) {
    return "[~~~COMMON]\r\nItsMe=~9977553311\r\nFileName=/p/ListFiles.dat\r\nFontName=Arial\r\n"
           "FontSize=8\r\nColCount=2\r\nRowCount=" +
           QByteArray::number(rows) +
           "\r\nFixedCols=0\r\nFixedRows=1\r\nDefaultRowHeight=16\r\nCOL_0=100\r\nCOL_1=100\r\n\r\n"
           "[~~-^v-~COL_0]\r\nФайл\r\na.jpg\r\nb.jpg\r\n\r\n"
           "[~~-^v-~COL_1]\r\nЗаметка\r\nкот\r\nпёс\r\n\r\n";
}

const QList<QStringList> ListColumns = {
    {QStringLiteral("Файл"), QStringLiteral("a.jpg"), QStringLiteral("b.jpg")},
    {QStringLiteral("Заметка"), QStringLiteral("кот"), QStringLiteral("пёс")}};

constexpr qint64 MiB = 1024 * 1024;

// Appends `bytes` of the line "a long line of a list nobody keeps" over and over, or of one line
// without a break when `oneLine`.
void appendFiller(QFile& file, qint64 bytes, bool oneLine) {
    const QByteArray line =
        oneLine ? QByteArray(64 * 1024, 'x') : QByteArray("a long line of a list nobody keeps\r\n");
    QByteArray piece;
    while (piece.size() < MiB)
        piece += line;
    for (qint64 written = 0; written < bytes; written += piece.size())
        ASSERT_EQ(file.write(piece), piece.size());
}

struct FillerCase {
    const char* name;
    // Writes the store with filler where the case puts it.
    std::function<void(QFile&, qint64)> write;
};

class GridStoreFiller : public ::testing::TestWithParam<FillerCase> {
protected:
    QTemporaryDir dir;
};

// A store of a few rows followed by tens of megabytes loads its few rows, and the load takes
// a small part of the file's size in memory: the lines past the counts are read, not kept.
TEST_P(GridStoreFiller, PastTheCountsCostsNoMemory) {
    const QString path = dir.filePath(QStringLiteral("ListFiles.dat"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        GetParam().write(file, 48 * MiB);
    }
    if (!resetPeakMemory())
        GTEST_SKIP() << "the peak resident size cannot be reset here";
    const qint64 before = ProcessStatusBytes("VmRSS");
    StringGrid grid;
    ASSERT_TRUE(GridLoadFromFile(&grid, path));
    const qint64 growth = ProcessStatusBytes("VmHWM") - before;

    EXPECT_EQ(GridState::of(grid).columns, ListColumns);
    EXPECT_LT(growth, 16 * MiB) << "the load took " << growth / MiB << " MiB";
}

INSTANTIATE_TEST_SUITE_P(Cases, GridStoreFiller,
                         ::testing::Values(FillerCase{"linesBelowTheLastColumn",
                                                      [](QFile& file, qint64 bytes) {
                                                          file.write(listStore());
                                                          appendFiller(file, bytes, false);
                                                      }},
                                           FillerCase{"aColumnBeyondTheCount",
                                                      [](QFile& file, qint64 bytes) {
                                                          file.write(listStore() +
                                                                     "[~~-^v-~COL_7]\r\n");
                                                          appendFiller(file, bytes, false);
                                                      }},
                                           FillerCase{"rowsBeyondTheCountInAColumn",
                                                      [](QFile& file, qint64 bytes) {
                                                          const QByteArray store = listStore();
                                                          const qsizetype secondBlock =
                                                              store.indexOf("[~~-^v-~COL_1]");
                                                          file.write(store.left(secondBlock - 2));
                                                          appendFiller(file, bytes, false);
                                                          file.write(store.mid(secondBlock - 2));
                                                      }},
                                           FillerCase{"oneEndlessLine",
                                                      [](QFile& file, qint64 bytes) {
                                                          file.write(listStore());
                                                          appendFiller(file, bytes, true);
                                                      }},
                                           FillerCase{"linesInTheHeaderWithoutKeys",
                                                      [](QFile& file, qint64 bytes) {
                                                          const QByteArray store = listStore();
                                                          const qsizetype keys =
                                                              store.indexOf("FileName=");
                                                          file.write(store.left(keys));
                                                          appendFiller(file, bytes, false);
                                                          file.write(store.mid(keys));
                                                      }}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LongLineCase {
    const char* name;
    QByteArray before, after; // around a line longer than a line may be
};

class GridStoreLongLine : public ::testing::TestWithParam<LongLineCase> {
protected:
    QTemporaryDir dir;
};

// A cell or header line too long for any real list makes the store unreadable: the grid stays
// as it was (and the list keeps the file aside instead of saving over it).
TEST_P(GridStoreLongLine, MakesTheStoreUnreadable) {
    const LongLineCase& c = GetParam();
    const QString path = dir.filePath(QStringLiteral("ListFiles.dat"));
    ASSERT_TRUE(
        writeBytes(path, c.before + QByteArray(StoreLineReader::MaxLineBytes + 1, 'x') + c.after));
    StringGrid grid;
    grid.setCells(1, 1, QStringLiteral("kept"));
    const GridState before = GridState::of(grid);

    EXPECT_FALSE(GridLoadFromFile(&grid, path));
    EXPECT_EQ(GridState::of(grid), before);
}

const QByteArray StoreStart = listStore().left(listStore().indexOf("FontName="));
const QByteArray StoreRest = listStore().mid(listStore().indexOf("FontName="));

INSTANTIATE_TEST_SUITE_P(
    Cases, GridStoreLongLine,
    ::testing::Values(LongLineCase{"cell", listStore().left(listStore().indexOf("кот")),
                                   listStore().mid(listStore().indexOf("кот"))},
                      LongLineCase{"headerValue", StoreStart + "FontName=", "\r\n" + StoreRest},
                      LongLineCase{"headerLineWithoutKey", StoreStart, "\r\n" + StoreRest},
                      LongLineCase{"lineBeforeTheHeader", "", "\r\n" + listStore()}),
    [](const auto& info) { return std::string(info.param.name); });

// The same line below the counts is no cell, and the store reads as if it were not there.
TEST(GridStoreLongLine, PastTheCountsIsIgnored) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ListFiles.dat"));
    const QByteArray longLine(StoreLineReader::MaxLineBytes + 1, 'x');
    ASSERT_TRUE(writeBytes(path, listStore().replace("пёс\r\n", "пёс\r\n" + longLine + "\r\n")));
    StringGrid grid;
    ASSERT_TRUE(GridLoadFromFile(&grid, path));
    EXPECT_EQ(GridState::of(grid).columns, ListColumns);
}

// The largest list the counts allow, in the list's five columns, loads whole.
TEST(GridStoreBounds, ListOfTheLargestRowCountLoads) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ListFiles.dat"));
    const int rows = MaxStoreRows;
    {
        StringGrid grid;
        grid.setColCount(5);
        grid.setRowCount(rows);
        const QString folder = QStringLiteral("/home/user/Фото/2024/Поездка на море/");
        for (int row = 1; row < rows; ++row)
            grid.setRows(row, {QString::number(row), QStringLiteral("IMG_%1.jpg").arg(row),
                               QString::number(1000000 + row), QString(), folder});
        ASSERT_TRUE(GridSaveToFile(&grid, path, true));
    }
    StringGrid grid;
    ASSERT_TRUE(GridLoadFromFile(&grid, path));
    EXPECT_EQ(grid.RowCount(), rows);
    EXPECT_EQ(grid.Rows(rows - 1),
              (QStringList{QString::number(rows - 1), QStringLiteral("IMG_%1.jpg").arg(rows - 1),
                           QString::number(1000000 + rows - 1), QString(),
                           QStringLiteral("/home/user/Фото/2024/Поездка на море/")}));
}

} // namespace
