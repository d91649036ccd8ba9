// Row editing, and every store function given a null grid.
#include "grid/gridStore.h"
#include "grid/stringGrid.h"

#include "util/errors.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(GridStoreFunctions, NullGridDoesNothing) {
    EXPECT_EQ(GridAppendRow(nullptr, true), 0);
    EXPECT_FALSE(GridDeleteRow(nullptr, 1));
    EXPECT_FALSE(GridSaveToFile(nullptr, QStringLiteral("/tmp/never-written.dat"), true));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/never-written.dat")));
    EXPECT_FALSE(GridLoadFromFile(nullptr, QStringLiteral("/tmp/never-written.dat")));
}

// Rows of a five-column list whose column 0 holds its row number and column 1 a name.
void fillRows(StringGrid& grid, int rows) {
    grid.setRowCount(rows);
    for (int row = 0; row < rows; ++row)
        grid.setRows(row,
                     {QString::number(row), QStringLiteral("file%1").arg(row),
                      QStringLiteral("size"), QStringLiteral("note"), QStringLiteral("/dir/")});
}

TEST(GridAppendRow, AddsAnEmptyLastRowEvenWhereTextsWereBefore) {
    StringGrid grid;
    fillRows(grid, 4);
    // Shrinking first matters: if the grid keeps the texts of removed rows, growing it again would
    // bring "file3" back unless the append clears the row.
    grid.setRowCount(3); // row 3 had texts
    EXPECT_EQ(GridAppendRow(&grid, false), 4);
    EXPECT_EQ(grid.Rows(3), QStringList(5, QString()));
    EXPECT_EQ(grid.Row(), 1) << "not made current";
    EXPECT_EQ(grid.Cells(1, 2), QStringLiteral("file2"));

    // The result is the new row count, so the row made current is one less: 5 rows, current row 4.
    EXPECT_EQ(GridAppendRow(&grid, true), 5);
    EXPECT_EQ(grid.Row(), 4);
}

struct DeleteCase {
    const char* name;
    int rows;
    int row;
    QStringList names; // column 1 afterwards
};

class GridDeleteRowTest : public ::testing::TestWithParam<DeleteCase> {};

// The list of names also checks the row count, since it has one entry for each row left.
TEST_P(GridDeleteRowTest, MovesTheRowsBelowUp) {
    const DeleteCase& c = GetParam();
    StringGrid grid;
    fillRows(grid, c.rows);
    EXPECT_TRUE(GridDeleteRow(&grid, c.row));
    EXPECT_EQ(grid.Cols(1), c.names);
    // Whole rows move: every row still holds its own number and texts, or is empty.
    for (int row = 0; row < grid.RowCount(); ++row) {
        const QString name = grid.Cells(1, row);
        // Rebuilds the row from its name: "file3" without its first four characters is "3", the
        // number it was filled with. After row 2 of five is deleted, row 2 must hold all the texts
        // of old row 3. An empty name marks the cleared row, as filled rows have a name.
        const QStringList expected =
            name.isEmpty() ? QStringList(5, QString())
                           : QStringList{name.mid(4), name, QStringLiteral("size"),
                                         QStringLiteral("note"), QStringLiteral("/dir/")};
        EXPECT_EQ(grid.Rows(row), expected) << "row " << row;
    }
}

// A row below the header always remains: with two rows the count stays 2 and row 1 is emptied,
// while with three or more the count drops by one.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridDeleteRowTest,
    ::testing::Values(DeleteCase{"onlyRowIsCleared", 2, 1, {"file0", ""}},
                      // With one non-fixed row, that row is cleared whatever row was asked for.
                      DeleteCase{"onlyRowWhateverAsked", 2, 0, {"file0", ""}},
                      DeleteCase{"firstOfThree", 3, 1, {"file0", "file2"}},
                      DeleteCase{"lastOfThree", 3, 2, {"file0", "file1"}},
                      DeleteCase{"middleOfFive", 5, 2, {"file0", "file1", "file3", "file4"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GridDeleteRow, HeaderOrMissingRowIsARangeError) {
    StringGrid grid;
    // Four rows, because with only one row below the header a request for row 0 is accepted and
    // clears that row. Here 1 to 3 are valid, and 4 is the first past the end.
    fillRows(grid, 4);
    const QList<QStringList> before = {grid.Cols(0), grid.Cols(1)};
    // The same grid serves each refused call, so a call that changed anything before throwing
    // would show in the comparison.
    for (int row : {-1, 0, 4, 50}) {
        EXPECT_THROW(GridDeleteRow(&grid, row), PairviewError) << row;
        EXPECT_EQ(grid.RowCount(), 4);
        EXPECT_EQ((QList<QStringList>{grid.Cols(0), grid.Cols(1)}), before);
    }
}

} // namespace
