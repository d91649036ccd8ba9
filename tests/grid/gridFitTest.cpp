/*
 * Checks the functions that fit a grid's column widths and default row height to its texts, using
 * a grid whose font and screen sizes are set by the test, so that expected pixels can be worked
 * out by hand. A column's width comes from a character count, which is limited, raised by one and
 * measured as copies of one character, then held against the screen width. The parameterized
 * suites cover the arithmetic, the limits and the hiding of the grid. The later tests cover the
 * combined call, event processing during the work and a null grid.
 */
#include "grid/gridStoreTestSupport.h"
#include "grid/stringGridView.h"

#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

const QChar HeightChar(0x0419); // "Й"
const QChar WidthChar(0x0430);  // "а"

// A grid that measures with a font of known size: every character `charWidth` pixels wide and
// `charHeight` high, on a screen `screenWidth` pixels wide. `measure` overrides the width.
class MeasuredGrid : public StringGrid {
public:
    int charWidth{6};
    int charHeight{13};
    int screenWidth{800};
    // Left empty, it makes TextWidth count characters. A test sets it to fix the width in pixels
    // or to see which text is measured.
    std::function<int(const QString&)> measure;

    int TextWidth(const QString& text) const override {
        if (measure)
            return measure(text);
        // Counts code points, not UTF-16 units, so a surrogate pair is one character wide.
        return static_cast<int>(text.toUcs4().size()) * charWidth;
    }
    // Ignores its text, so the height results here depend on charHeight alone, not on the
    // character passed in.
    int TextHeight(const QString&) const override { return charHeight; }
    int ScreenWidth() const override { return screenWidth; }
};

struct WidthCase {
    const char* name;
    QStringList texts; // column 1, row 0 first
    // Zero in both means no limits; a maximum counts only when it is above the minimum.
    int minChars, maxChars;
    int chars; // returned, and times 6 pixels the width
};

class GridFitColWidthTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(GridFitColWidthTest, MeasuresTheLongestTextPlusOne) {
    const WidthCase& c = GetParam();
    MeasuredGrid grid;
    // The longest result, 101 characters or 606 pixels, is over half of the default 800 and would
    // be cut to 600. This screen keeps that rule out of the way.
    grid.screenWidth = 10000;
    grid.setRowCount(static_cast<int>(c.texts.size()));
    grid.setCols(1, c.texts);
    // Longer than any text in column 1, so measuring the wrong column would change the result.
    grid.setCols(2, {QString(300, QLatin1Char('x'))}); // other columns do not count
    EXPECT_EQ(GridFitColWidth(&grid, 1, c.minChars, c.maxChars, WidthChar), c.chars);
    EXPECT_EQ(grid.ColWidths(1), c.chars * 6);
    EXPECT_EQ(grid.ColWidths(0), 64) << "other columns keep their width";
}

// The longest length is at least 1, is raised to the minimum, lowered to an effective maximum and
// capped at 100, then one is added. Three empty texts give 1 + 1 = 2, "abc" with minimum 10 gives
// 11, 20 characters with maximum 5 give 6, and a minimum of 150 is still capped, giving 101.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridFitColWidthTest,
    ::testing::Values(WidthCase{"allEmpty", {"", "", ""}, 0, 0, 2},
                      WidthCase{"oneChar", {"", "a"}, 0, 0, 2},
                      WidthCase{"fixedRowCounts", {"Примечание", "x", ""}, 0, 0, 11},
                      WidthCase{"spacesCount", {"  ab  ", "abc"}, 0, 0, 7},
                      WidthCase{"surrogatePairIsOneChar", {"😀😀"}, 0, 0, 3},
                      WidthCase{"ninetyNine", {QString(99, 'w')}, 0, 0, 100},
                      WidthCase{"hundred", {QString(100, 'w')}, 0, 0, 101},
                      WidthCase{"beyondHundred", {"", QString(250, 'w')}, 0, 0, 101},
                      WidthCase{"minRaises", {"abc"}, 10, 0, 11},
                      WidthCase{"minBelowLength", {"abcdef"}, 3, 0, 7},
                      WidthCase{"maxLimits", {QString(20, 'w')}, 0, 5, 6},
                      WidthCase{"maxAboveMin", {QString(20, 'w')}, 2, 5, 6},
                      // A maximum that is not above the minimum limits nothing.
                      WidthCase{"maxBelowMin", {QString(20, 'w')}, 8, 4, 21},
                      WidthCase{"maxEqualsMin", {QString(20, 'w')}, 8, 8, 21},
                      WidthCase{"minAboveHundred", {"a"}, 150, 0, 101}),
    [](const auto& info) { return std::string(info.param.name); });

struct ScreenCase {
    int screen;
    int measured;
    int width;
};

class GridFitScreenRule : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(GridFitScreenRule, ColumnWiderThanHalfTheScreenGetsThreeQuarters) {
    const ScreenCase& c = GetParam();
    MeasuredGrid grid;
    grid.screenWidth = c.screen;
    // Returns the same width for whatever text is measured, so the case sets the pixels directly,
    // without the character count playing a part.
    grid.measure = [&c](const QString&) {
        return c.measured;
    };
    GridFitColWidth(&grid, 0, 0, 0, WidthChar);
    EXPECT_EQ(grid.ColWidths(0), c.width);
}

// Exactly half the screen is still kept: of 800, 400 stays and 401 becomes 600. With an odd width
// the results are whole pixels: of 1001, 500 stays, and 501 becomes 750, from 750.75 rounded down.
INSTANTIATE_TEST_SUITE_P(Cases, GridFitScreenRule,
                         ::testing::Values(ScreenCase{800, 400, 400}, ScreenCase{800, 401, 600},
                                           ScreenCase{800, 5000, 600}, ScreenCase{800, 12, 12},
                                           ScreenCase{1001, 500, 500}, ScreenCase{1001, 501, 750}));

// The cell's text only supplies the count. What is measured is a string of 4 + 1 width characters,
// so the result does not depend on how wide the real letters are.
TEST(GridFitColWidth, MeasuresCopiesOfTheWidthChar) {
    MeasuredGrid grid;
    QString measured;
    grid.measure = [&measured](const QString& text) {
        measured = text;
        return 1;
    };
    grid.setCells(3, 2, QStringLiteral("abcd"));
    EXPECT_EQ(GridFitColWidth(&grid, 3, 0, 0, WidthChar), 5);
    EXPECT_EQ(measured, QString(5, WidthChar));
}

TEST(GridFitColWidth, ColumnOutsideTheGridDoesNothing) {
    MeasuredGrid grid;
    // A new grid has five columns, so 5 is the first index past the end. The returned 0 cannot be
    // mistaken for a fitted column, whose smallest count is 2.
    for (int col : {-1, 5, 100}) {
        EXPECT_EQ(GridFitColWidth(&grid, col, 0, 0, WidthChar), 0);
    }
    for (int col = 0; col < grid.ColCount(); ++col)
        EXPECT_EQ(grid.ColWidths(col), 64);
}

struct HideCase {
    bool hide;
    bool visibleBefore;
    QList<bool> changes; // visibleChanged signals while fitting
};

// Hiding may show up only as a pair of signals, off and then on, and only for a grid that was
// visible and was asked to hide. A grid that was already hidden must not be shown at the end.
class GridFitHiding : public ::testing::TestWithParam<HideCase> {};

TEST_P(GridFitHiding, HidesWhileWorkingAndRestoresVisibility) {
    const HideCase& c = GetParam();
    MeasuredGrid grid;
    grid.setVisible(c.visibleBefore);
    QList<bool> changes;
    // Connected after setVisible, so the change made in preparation is not recorded.
    QObject::connect(&grid, &StringGrid::visibleChanged,
                     [&changes](bool visible) { changes.append(visible); });

    EXPECT_EQ(GridFitColWidths(&grid, c.hide, WidthChar), 5);
    EXPECT_EQ(changes, c.changes);
    EXPECT_EQ(grid.Visible(), c.visibleBefore);
    // The row height call hides and restores by itself, so its signals are compared separately
    // from those of the widths.
    changes.clear();
    GridFitRowHeight(&grid, 0, c.hide, HeightChar);
    EXPECT_EQ(changes, c.changes);
    EXPECT_EQ(grid.Visible(), c.visibleBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, GridFitHiding,
                         ::testing::Values(HideCase{true, true, {false, true}},
                                           HideCase{false, true, {}}, HideCase{true, false, {}},
                                           HideCase{false, false, {}}));

// The call returns the number of columns, not of characters. Row 1 gives 2 * 6 = 12 and 9 * 6 =
// 54; the 200 characters are capped to 100, measured as 101 * 6 = 606, and then reduced by the
// screen rule.
TEST(GridFitColWidths, FitsEveryColumn) {
    MeasuredGrid grid;
    grid.setColCount(3);
    grid.setRows(1, {"a", "abcdefgh", QString(200, 'w')});
    EXPECT_EQ(GridFitColWidths(&grid, true, WidthChar), 3);
    EXPECT_EQ(grid.ColWidths(0), 12);
    EXPECT_EQ(grid.ColWidths(1), 54);
    EXPECT_EQ(grid.ColWidths(2), 600); // 606 is more than half of 800
}

struct HeightCase {
    int rowHeight;
    int charHeight;
    // Zero or less stands for the row height the grid has now, so the height can then only grow.
    int minRowHeight;
    int result;
};

class GridFitRowHeightTest : public ::testing::TestWithParam<HeightCase> {};

TEST_P(GridFitRowHeightTest, SetsCharHeightPlusAnEighthButNotBelowTheMinimum) {
    const HeightCase& c = GetParam();
    MeasuredGrid grid;
    grid.setDefaultRowHeight(c.rowHeight);
    grid.charHeight = c.charHeight;
    EXPECT_EQ(GridFitRowHeight(&grid, c.minRowHeight, true, HeightChar), 0);
    EXPECT_EQ(grid.DefaultRowHeight(), c.result);
}

// The eighth is a whole-number division: 24 + 24 / 8 = 27, and 13 + 13 / 8 = 14. In the last case
// the explicit minimum 5 is below 14, so the height drops from 30 to 14.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridFitRowHeightTest,
    ::testing::Values(HeightCase{18, 13, 0, 18},  // 13 + 1 = 14 stays below 18
                      HeightCase{18, 24, 0, 27},  // grows
                      HeightCase{18, 16, 0, 18},  // 16 + 2 = 18
                      HeightCase{10, 16, -4, 18}, // a negative minimum is the current height
                      HeightCase{30, 13, 20, 20}, // an explicit minimum may lower it
                      HeightCase{30, 13, 5, 14}));

TEST(GridFit, FitsWidthsThenHeight) {
    MeasuredGrid grid;
    grid.charHeight = 24;
    grid.setCells(2, 2, QStringLiteral("abc"));
    EXPECT_TRUE(GridFit(&grid, true, 0, HeightChar, WidthChar));
    // Three characters plus one, at 6 pixels each.
    EXPECT_EQ(grid.ColWidths(2), 24);
    EXPECT_EQ(grid.DefaultRowHeight(), 27);
}

// The list dialog's fitting of the documented example's list: the widths its store carries.
TEST(GridFit, FitsTheListToItsTexts) {
    MeasuredGrid grid;
    fillListGrid(grid, QStringLiteral("D:/Photos/"));
    grid.setDefaultRowHeight(18);
    ASSERT_TRUE(GridFit(&grid, true, 0, HeightChar, WidthChar));
    // At 6 pixels a character these are 5, 6, 7, 11 and 11 characters, so the longest texts have
    // 4, 5, 6, 10 and 10. The folder given above has 10.
    EXPECT_EQ((QList<int>{grid.ColWidths(0), grid.ColWidths(1), grid.ColWidths(2),
                          grid.ColWidths(3), grid.ColWidths(4)}),
              (QList<int>{30, 36, 42, 66, 66}));
    EXPECT_EQ(grid.DefaultRowHeight(), 18);
}

// Waiting events get through after each column.
TEST(GridFit, PendingEventsRunWhileFitting) {
    StringGrid grid;
    bool ran = false;
    // A zero timer fires only when events are processed. The test runs no event loop of its own,
    // so the flag can be set only from inside the fitting call.
    QTimer::singleShot(0, [&ran] { ran = true; });
    GridFitColWidths(&grid, false, WidthChar);
    EXPECT_TRUE(ran);
}

TEST(GridFit, NullGridDoesNothing) {
    EXPECT_FALSE(GridFit(nullptr, true, 0, HeightChar, WidthChar));
    EXPECT_EQ(GridFitColWidths(nullptr, true, WidthChar), 0);
    EXPECT_EQ(GridFitColWidth(nullptr, 0, 0, 0, WidthChar), 0);
    // 0 is also what a successful call returns, so this result does not tell the two apart.
    EXPECT_EQ(GridFitRowHeight(nullptr, 0, true, HeightChar), 0);
}

} // namespace
