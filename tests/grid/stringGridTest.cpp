/*
 * Pins the rules of StringGrid without a view, each test starting from a fresh 5 by 5 grid. Reads
 * outside the grid give empty values while writes there throw PairviewError and change nothing.
 * Shrinking a count drags the fixed count and the current cell along, so the current cell stays on
 * a non-fixed one. The grid's own methods take the column first, but the Qt model indexes take the
 * row first.
 */
#include "grid/stringGrid.h"

#include "util/errors.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The other tests lean on these defaults, above all on five columns and rows with one of each
// fixed.
TEST(StringGrid, StartsLikeTheClassicGrid) {
    StringGrid grid;
    EXPECT_EQ(grid.ColCount(), 5);
    EXPECT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(grid.FixedCols(), 1);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.ColWidths(4), 64);
    EXPECT_EQ(grid.DefaultRowHeight(), 24);
    EXPECT_EQ(grid.FontName(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(grid.FontSize(), 8);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_TRUE(grid.Visible());
}

// Both axes follow the same rules; the cases run on columns and on rows.
struct Axis {
    const char* name;
    // Member pointers let one test body serve both axes: (grid.*axis.count)() calls ColCount or
    // RowCount, depending on the parameter.
    int (StringGrid::*count)() const;
    void (StringGrid::*setCount)(int);
    int (StringGrid::*fixed)() const;
    void (StringGrid::*setFixed)(int);
    int (StringGrid::*current)() const;
};

// The order must follow the fields of Axis. Count, fixed and current have the same type, so a swap
// would compile and test the wrong getter.
const Axis Columns{"cols",
                   &StringGrid::ColCount,
                   &StringGrid::setColCount,
                   &StringGrid::FixedCols,
                   &StringGrid::setFixedCols,
                   &StringGrid::Col};
const Axis Rows{"rows",
                &StringGrid::RowCount,
                &StringGrid::setRowCount,
                &StringGrid::FixedRows,
                &StringGrid::setFixedRows,
                &StringGrid::Row};

// The first two numbers are inputs, the last two the expected result. The expected fixed count is
// the smaller of fixedBefore and count - 1.
struct CountCase {
    int fixedBefore;
    int assigned;
    int count;
    int fixed;
};

class StringGridCount : public ::testing::TestWithParam<std::tuple<Axis, CountCase>> {};

// The fixed count goes in first, while the grid still has five columns and rows, so fixedBefore
// must stay below 5. For {3, 2, 2, 1} the count drops to 2, the fixed count to 1, and the current
// cell can then only be at 1.
TEST_P(StringGridCount, IsAtLeastOneAndLowersTheFixedCountBelowIt) {
    const auto& [axis, c] = GetParam();
    StringGrid grid;
    (grid.*axis.setFixed)(c.fixedBefore);
    (grid.*axis.setCount)(c.assigned);
    EXPECT_EQ((grid.*axis.count)(), c.count);
    EXPECT_EQ((grid.*axis.fixed)(), c.fixed);
    EXPECT_GE((grid.*axis.current)(), c.fixed) << "current cell is never fixed";
    EXPECT_LT((grid.*axis.current)(), c.count);
}

// Two axes combined with nine cases give 18 tests.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringGridCount,
    ::testing::Combine(::testing::Values(Columns, Rows),
                       ::testing::Values(CountCase{1, 10, 10, 1}, CountCase{1, 2, 2, 1},
                                         CountCase{1, 1, 1, 0}, CountCase{1, 0, 1, 0},
                                         CountCase{1, -7, 1, 0}, CountCase{3, 3, 3, 2},
                                         CountCase{3, 2, 2, 1}, CountCase{0, 1, 1, 0},
                                         CountCase{4, 5, 5, 4})),
    [](const auto& info) {
        // GoogleTest names may not contain a minus sign, so it is spelled out: {1, -7} on columns
        // becomes cols_fixed1_assignminus7.
        const CountCase& c = std::get<1>(info.param);
        return std::string(std::get<0>(info.param).name) + "_fixed" +
               std::to_string(c.fixedBefore) + "_assign" +
               (c.assigned < 0 ? "minus" + std::to_string(-c.assigned)
                               : std::to_string(c.assigned));
    });

class StringGridFixedRange : public ::testing::TestWithParam<Axis> {};

TEST_P(StringGridFixedRange, OutsideZeroToCountMinusOneIsARangeError) {
    const Axis& axis = GetParam();
    StringGrid grid;
    (grid.*axis.setCount)(4);
    // With a count of 4 the highest legal value is 3, since one non-fixed column or row must
    // remain. The value 4 is therefore refused too, and the earlier fixed count of 1 survives.
    for (int bad : {-1, 4, 5, 1000}) {
        EXPECT_THROW((grid.*axis.setFixed)(bad), PairviewError) << bad;
        EXPECT_EQ((grid.*axis.fixed)(), 1);
    }
    // Going up to 3 pushes the current cell, which starts at 1, out of the fixed part.
    for (int good : {0, 3, 2}) {
        (grid.*axis.setFixed)(good);
        EXPECT_EQ((grid.*axis.fixed)(), good);
        EXPECT_GE((grid.*axis.current)(), good);
    }
}

INSTANTIATE_TEST_SUITE_P(Axes, StringGridFixedRange, ::testing::Values(Columns, Rows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StringGrid, CellsOutsideTheGridReadEmptyAndRefuseTexts) {
    StringGrid grid;
    // Each pair breaks one bound: -1 lies before the first index and 5 is one past the last.
    for (auto [col, row] : {std::pair{-1, 0}, {5, 0}, {0, -1}, {0, 5}}) {
        EXPECT_EQ(grid.Cells(col, row), QString());
        EXPECT_THROW(grid.setCells(col, row, QStringLiteral("x")), PairviewError);
    }
    EXPECT_THROW(grid.setColWidths(-1, 10), PairviewError);
    EXPECT_THROW(grid.setColWidths(5, 10), PairviewError);
    // Reading the width of a missing column gives 0, where setting it throws.
    EXPECT_EQ(grid.ColWidths(5), 0);
    EXPECT_THROW(grid.setCols(5, {QStringLiteral("x")}), PairviewError);
    EXPECT_THROW(grid.setRows(-1, {QStringLiteral("x")}), PairviewError);
    EXPECT_TRUE(grid.Cols(5).isEmpty());
    EXPECT_TRUE(grid.Rows(5).isEmpty());
}

// A view assignment copies the smaller of the two lengths. Two texts on a column of four leave c
// and d in place, and six lose their last two. Row 3 then shows "4" in column 2, left there by the
// column assignment before it. Clearing empties the texts but keeps the size.
TEST(StringGrid, ViewsCopyOnlyAsManyTextsAsBothHave) {
    StringGrid grid;
    grid.setRowCount(4);
    grid.setCols(2, {"a", "b", "c", "d"});
    grid.setCols(2, {"x", "y"});
    EXPECT_EQ(grid.Cols(2), (QStringList{"x", "y", "c", "d"}));
    grid.setCols(2, {"1", "2", "3", "4", "5", "6"});
    EXPECT_EQ(grid.Cols(2), (QStringList{"1", "2", "3", "4"}));

    grid.setRows(3, {"p", "q"});
    EXPECT_EQ(grid.Rows(3), (QStringList{"p", "q", "4", "", ""}));
    grid.clearRow(3);
    EXPECT_EQ(grid.Rows(3), QStringList(5, QString()));
    grid.clearCol(2);
    EXPECT_EQ(grid.Cols(2), QStringList(4, QString()));
}

// Cell (4, 4) is cut off at 3 by 3 and must come back empty, so dropped texts may not linger in
// storage. Cell (1, 1) lies inside both sizes.
TEST(StringGrid, ShrinkingDropsTextsAndGrowingAddsEmptyCells) {
    StringGrid grid;
    grid.setCells(4, 4, QStringLiteral("corner"));
    grid.setCells(1, 1, QStringLiteral("kept"));
    grid.setColCount(3);
    grid.setRowCount(3);
    grid.setColCount(5);
    grid.setRowCount(5);
    EXPECT_EQ(grid.Cells(4, 4), QString());
    EXPECT_EQ(grid.Cells(1, 1), QStringLiteral("kept"));
}

TEST(StringGrid, NewColumnsGetTheDefaultWidth) {
    StringGrid grid;
    grid.setColWidths(1, 100);
    grid.setDefaultColWidth(32);
    EXPECT_EQ(grid.ColWidths(1), 32) << "assigning the default resets every column";
    grid.setColCount(7);
    // Column 6 did not exist when the default was set, so its 32 shows that growth uses the
    // current default and not the initial 64.
    EXPECT_EQ(grid.ColWidths(6), 32);
}

// The final count of four signals comes from the move to (4, 4), the row pulled from 4 to 2, the
// column from 4 to 3, and the row from 2 to 1. The refused moves emit nothing, nor do
// setFixedCols(3) and setFixedRows(2), as the current cell already lies outside those fixed parts.
TEST(StringGrid, CurrentCellStaysOnANonFixedCell) {
    StringGrid grid;
    QSignalSpy moved(&grid, &StringGrid::currentCellChanged);
    grid.setCurrentCell(4, 4);
    EXPECT_EQ(moved.count(), 1);
    for (auto [col, row] : {std::pair{0, 2}, {2, 0}, {5, 2}, {2, 5}, {-1, -1}})
        EXPECT_THROW(grid.setCurrentCell(col, row), PairviewError);
    EXPECT_THROW(grid.setRow(0), PairviewError);
    EXPECT_THROW(grid.setCol(5), PairviewError);
    EXPECT_EQ(grid.Col(), 4);
    EXPECT_EQ(grid.Row(), 4);

    grid.setRowCount(3);
    EXPECT_EQ(grid.Row(), 2);
    grid.setFixedCols(3);
    grid.setColCount(4);
    EXPECT_EQ(grid.Col(), 3);
    grid.setFixedRows(2);
    grid.setRowCount(2); // lowers the fixed rows to 1
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(moved.count(), 4);
}

// FontName returns the requested name, even where drawing has to fall back on another font.
TEST(StringGrid, FontKeepsTheNameItWasGiven) {
    StringGrid grid;
    grid.setFontName(QStringLiteral("No Such Font Installed"));
    grid.setFontSize(12);
    EXPECT_EQ(grid.FontName(), QStringLiteral("No Such Font Installed"));
    EXPECT_EQ(grid.FontSize(), 12);
    grid.setFontSize(0);
    grid.setFontSize(-3);
    EXPECT_EQ(grid.FontSize(), 12) << "sizes that cannot be drawn are ignored";
}

// Sizes are compared with each other and not with pixel numbers, which depend on the fonts
// installed.
TEST(StringGrid, MeasuresInItsOwnFont) {
    StringGrid grid;
    const QString sample(10, QChar(0x0430));
    const int small = grid.TextWidth(sample);
    const int smallHeight = grid.TextHeight(QStringLiteral("Й"));
    grid.setFontSize(24);
    EXPECT_GT(grid.TextWidth(sample), small);
    EXPECT_GT(grid.TextHeight(QStringLiteral("Й")), smallHeight);
    EXPECT_GT(small, 0);
    EXPECT_GT(grid.ScreenWidth(), 0);
}

TEST(StringGrid, ModelShowsTextsAndNeverOffersEditing) {
    StringGrid grid;
    grid.setCells(2, 3, QStringLiteral("text"));
    // Column 2, row 3 is index(3, 2) in the model; mixing the two orders up would address another
    // cell.
    EXPECT_EQ(grid.data(grid.index(3, 2)).toString(), QStringLiteral("text"));
    EXPECT_EQ(grid.rowCount(), 5);
    EXPECT_EQ(grid.columnCount(), 5);
    EXPECT_FALSE(grid.flags(grid.index(3, 2)) & Qt::ItemIsEditable);
    EXPECT_TRUE(grid.flags(grid.index(3, 2)) & Qt::ItemIsSelectable);
    EXPECT_FALSE(grid.flags(grid.index(0, 2)) & Qt::ItemIsSelectable) << "fixed row";
    EXPECT_FALSE(grid.flags(grid.index(3, 0)) & Qt::ItemIsSelectable) << "fixed column";
}

// The grid starts visible, so the repeated false is no change and the two signals carry false,
// then true.
TEST(StringGrid, VisibleChangeIsSignalledOnce) {
    StringGrid grid;
    QSignalSpy spy(&grid, &StringGrid::visibleChanged);
    grid.setVisible(false);
    grid.setVisible(false);
    grid.setVisible(true);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_FALSE(spy.at(0).at(0).toBool());
    EXPECT_TRUE(spy.at(1).at(0).toBool());
}

} // namespace
