/*
 * Drives a StringGridView with simulated mouse and key input and checks the StringGrid behind it.
 * A user's move first calls OnSelectCell while the grid still holds the old cell; after that the
 * grid moves and the view's current index follows. If the handler throws, the grid stays where it
 * was and the message goes to the application's dialogs. Moves made directly on the grid reach the
 * view without asking the handler. The fixture's grid, view, scripted dialogs and list of recorded
 * moves are shared by the tests.
 */
#include "grid/stringGridView.h"

#include "app/application.h"
#include "grid/stringGrid.h"
#include "support/scriptedDialogs.h"
#include "util/errors.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The first pair is the cell asked for, the second the grid's current cell at the moment of the
// call.
struct Move {
    int col, row, colBefore, rowBefore;
    bool operator==(const Move& other) const {
        return col == other.col && row == other.row && colBefore == other.colBefore &&
               rowBefore == other.rowBefore;
    }
};

void PrintTo(const Move& move, std::ostream* os) {
    *os << "to " << move.col << "," << move.row << " from " << move.colBefore << ","
        << move.rowBefore;
}

// A 5 x 30 grid with one fixed row and column, shown in a view too small for all of it.
class StringGridViewTest : public ::testing::Test {
protected:
    // The rows are added before the texts, as setCells throws outside the grid. The cells need at
    // least 5 x 64 = 320 by 30 x 24 = 720 pixels, so a 300 by 200 view has to scroll both ways.
    void SetUp() override {
        grid.setRowCount(30);
        for (int col = 0; col < grid.ColCount(); ++col)
            for (int row = 0; row < grid.RowCount(); ++row)
                grid.setCells(col, row, QStringLiteral("c%1r%2").arg(col).arg(row));
        view = std::make_unique<StringGridView>(&grid);
        view->resize(300, 200);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // Reading the current cell inside the handler is what proves the order: had the grid moved
        // already, both halves of the Move would be equal.
        view->OnSelectCell = [this](int col, int row) {
            moves.push_back({col, row, grid.Col(), grid.Row()});
        };
        application()->setDialogs(&dialogs);
    }
    // The dialogs belong to the fixture but the application outlives it, so the pointer must be
    // taken back before they are destroyed.
    void TearDown() override { application()->setDialogs(nullptr); }

    // Gives null unless the test program runs under an Application, so a plain QApplication is not
    // enough for this fixture.
    static Application* application() { return qobject_cast<Application*>(qApp); }
    // The rectangle is in viewport coordinates and moves with scrolling. A cell has to be on
    // screen for a click at its centre to reach it.
    QPoint centre(int col, int row) const { return view->cellRect(col, row).center(); }
    void click(int col, int row) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre(col, row));
    }
    std::pair<int, int> current() const { return {grid.Col(), grid.Row()}; }

    // Declared before the view so that it is destroyed after it; the view holds a pointer to this
    // grid.
    StringGrid grid;
    ScriptedDialogs dialogs;
    std::unique_ptr<StringGridView> view;
    std::vector<Move> moves;
};

TEST_F(StringGridViewTest, SelectionHandlerRunsBeforeTheCurrentCellMoves) {
    // The grid starts at (1, 1), so the first record is {3, 2, 1, 1}, and the Down key then asks
    // for (3, 3) from (3, 2).
    click(3, 2);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], (Move{3, 2, 1, 1}));
    EXPECT_EQ(current(), std::pair(3, 2));
    EXPECT_EQ(view->currentIndex(), grid.index(2, 3));

    QTest::keyClick(view.get(), Qt::Key_Down);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[1], (Move{3, 3, 3, 2}));
    EXPECT_EQ(current(), std::pair(3, 3));
}

// A click asks the handler even when the cell stays the same, unlike a key that cannot move, which
// the key cases expect to be silent.
TEST_F(StringGridViewTest, ClickOnTheCurrentCellStillAsksTheHandler) {
    click(1, 1);
    EXPECT_EQ(moves, (std::vector<Move>{{1, 1, 1, 1}}));
}

enum class Way { Mouse, DoubleClick, ArrowKey, Tab };

class StringGridViewRefused : public StringGridViewTest,
                              public ::testing::WithParamInterface<Way> {};

TEST_P(StringGridViewRefused, ThrowingHandlerLeavesTheCurrentCellAndReportsTheError) {
    // From (2, 3) the mouse aims at (3, 5), Down at (2, 4) and Tab at (3, 3), so success by any of
    // these would show in the current cell.
    grid.setCurrentCell(2, 3);
    view->OnSelectCell = [](int, int) {
        throw PairviewError(QStringLiteral("Cannot open file /x/broken.jpg"));
    };
    QSignalSpy doubleClicks(view.get(), &StringGridView::DblClick);
    switch (GetParam()) {
    case Way::Mouse:
        click(3, 5);
        break;
    case Way::DoubleClick:
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre(3, 5));
        break;
    case Way::ArrowKey:
        QTest::keyClick(view.get(), Qt::Key_Down);
        break;
    case Way::Tab:
        QTest::keyClick(view.get(), Qt::Key_Tab);
        break;
    }
    EXPECT_EQ(current(), std::pair(2, 3));
    EXPECT_EQ(view->currentIndex(), grid.index(3, 2));
    // Comparing the whole list demands exactly one report, also for the double click, which
    // consists of several mouse events.
    EXPECT_EQ(dialogs.errors(), QStringList{QStringLiteral("Cannot open file /x/broken.jpg")});
    EXPECT_EQ(doubleClicks.count(), 0) << "a refused move ends the double click";
}

INSTANTIATE_TEST_SUITE_P(Ways, StringGridViewRefused,
                         ::testing::Values(Way::Mouse, Way::DoubleClick, Way::ArrowKey, Way::Tab));

TEST_F(StringGridViewTest, DoubleClickSignalsAndNeverEdits) {
    // Captured inside the signal, because checking after the double click could not tell whether
    // the move came before or after it.
    std::pair<int, int> currentWhenSignalled;
    QObject::connect(view.get(), &StringGridView::DblClick,
                     [this, &currentWhenSignalled] { currentWhenSignalled = current(); });
    QSignalSpy doubleClicks(view.get(), &StringGridView::DblClick);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre(2, 3));
    EXPECT_EQ(doubleClicks.count(), 1);
    // One entry only: the several mouse events of a double click must ask the handler a single
    // time.
    EXPECT_EQ(moves, (std::vector<Move>{{2, 3, 1, 1}}));
    EXPECT_EQ(currentWhenSignalled, std::pair(2, 3)) << "the double-clicked cell is current first";
    EXPECT_TRUE(view->findChildren<QLineEdit*>().isEmpty()) << "no editor opened";
    QTest::keyClicks(view.get(), QStringLiteral("typed"));
    EXPECT_EQ(grid.Cells(2, 3), QStringLiteral("c2r3"));
    EXPECT_EQ(current(), std::pair(2, 3)) << "typing does not jump to a matching cell";
}

struct KeyCase {
    const char* name;
    int col, row;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int toCol, toRow;
};

class StringGridViewKeys : public StringGridViewTest,
                           public ::testing::WithParamInterface<KeyCase> {};

// The cell is placed through the grid, which leaves moves empty; otherwise the expected counts of
// 1 and 0 would be off by one.
TEST_P(StringGridViewKeys, MoveTheCurrentCellWithinTheNonFixedCells) {
    const KeyCase& c = GetParam();
    grid.setCurrentCell(c.col, c.row);
    QTest::keyClick(view.get(), c.key, c.modifiers);
    EXPECT_EQ(current(), std::pair(c.toCol, c.toRow));
    const bool moved = c.col != c.toCol || c.row != c.toRow;
    EXPECT_EQ(moves.size(), moved ? 1u : 0u) << "the handler runs only for a real move";
}

// The non-fixed cells span columns 1 to 4 and rows 1 to 29. Tab runs through them row by row and
// wraps, so (4, 1) leads to (1, 2) and (4, 29) back to (1, 1). Arrows stop at the edges, and Home
// and End stay in the row unless Ctrl is held.
INSTANTIATE_TEST_SUITE_P(
    Keys, StringGridViewKeys,
    ::testing::Values(KeyCase{"tab", 1, 1, Qt::Key_Tab, {}, 2, 1},
                      KeyCase{"tabWrapsToNextRow", 4, 1, Qt::Key_Tab, {}, 1, 2},
                      KeyCase{"tabWrapsToTop", 4, 29, Qt::Key_Tab, {}, 1, 1},
                      KeyCase{"backtab", 3, 2, Qt::Key_Backtab, {}, 2, 2},
                      KeyCase{"backtabWraps", 1, 2, Qt::Key_Backtab, {}, 4, 1},
                      KeyCase{"right", 2, 3, Qt::Key_Right, {}, 3, 3},
                      KeyCase{"rightAtEnd", 4, 3, Qt::Key_Right, {}, 4, 3},
                      KeyCase{"upStopsAtFixedRow", 2, 1, Qt::Key_Up, {}, 2, 1},
                      KeyCase{"leftStopsAtFixedCol", 1, 4, Qt::Key_Left, {}, 1, 4},
                      KeyCase{"downAtLastRow", 2, 29, Qt::Key_Down, {}, 2, 29},
                      KeyCase{"home", 3, 5, Qt::Key_Home, {}, 1, 5},
                      KeyCase{"end", 2, 5, Qt::Key_End, {}, 4, 5},
                      KeyCase{"ctrlHome", 3, 5, Qt::Key_Home, Qt::ControlModifier, 1, 1},
                      KeyCase{"ctrlEnd", 3, 5, Qt::Key_End, Qt::ControlModifier, 4, 29},
                      KeyCase{"pageUpAtTop", 2, 1, Qt::Key_PageUp, {}, 2, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The exact step depends on the frame and scroll bar, so the test asks for a jump past row 3 that
// ends fully in sight. Page Up then has to stop at row 1, the first non-fixed one.
TEST_F(StringGridViewTest, PageKeysMoveByAScreenfulOfRows) {
    QTest::keyClick(view.get(), Qt::Key_PageDown);
    const int down = grid.Row();
    EXPECT_GT(down, 3);
    EXPECT_TRUE(view->viewport()->rect().contains(view->cellRect(1, down)));
    QTest::keyClick(view.get(), Qt::Key_PageUp);
    EXPECT_EQ(grid.Row(), 1);
}

TEST_F(StringGridViewTest, KeysTheGridDoesNotUseGoToTheWindow) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        // The event is built by hand because keyClick does not tell whether it was accepted.
        // Events start out accepted, so the view must explicitly ignore these keys for a parent
        // window to get them.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &press);
        EXPECT_FALSE(press.isAccepted()) << key;
    }
}

TEST_F(StringGridViewTest, FixedCellsNeverBecomeCurrent) {
    grid.setCurrentCell(2, 2);
    for (auto [col, row] : {std::pair{0, 0}, {3, 0}, {0, 4}})
        click(col, row);
    EXPECT_EQ(current(), std::pair(2, 2));

    // The shrink itself pulls the current column from 2 to 1. That is why (1, 2) is expected
    // below, although the click in the empty area does nothing.
    grid.setColCount(2); // leaves room right of the last column
    const QPoint pastTheCells(view->cellRect(1, 3).right() + 20, centre(1, 3).y());
    ASSERT_TRUE(view->viewport()->rect().contains(pastTheCells));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, pastTheCells);
    EXPECT_EQ(current(), std::pair(1, 2));
    // Covers the clicks on fixed cells too: they are dropped before the handler is asked.
    EXPECT_TRUE(moves.empty());
}

TEST_F(StringGridViewTest, FixedRowAndColumnStayInPlaceWhileScrolling) {
    // Five columns of 150 make 750 pixels, which leaves enough horizontal range in a 300 pixel
    // view for the 40 pixel scroll.
    grid.setDefaultColWidth(150);
    const QRect fixedRowCell = view->cellRect(2, 0);
    const QRect fixedColCell = view->cellRect(0, 6);
    const QRect corner = view->cellRect(0, 0);
    const QRect body = view->cellRect(2, 6);
    ASSERT_GT(view->verticalScrollBar()->maximum(), 50);
    ASSERT_GT(view->horizontalScrollBar()->maximum(), 50);

    // Different distances on the two axes keep a mix-up visible. The fixed row may shift by 40
    // sideways only, the fixed column by 50 upwards only, the corner not at all and a body cell by
    // both.
    view->verticalScrollBar()->setValue(50);
    view->horizontalScrollBar()->setValue(40);
    EXPECT_EQ(view->cellRect(0, 0), corner);
    EXPECT_EQ(view->cellRect(2, 0), fixedRowCell.translated(-40, 0));
    EXPECT_EQ(view->cellRect(0, 6), fixedColCell.translated(0, -50));
    EXPECT_EQ(view->cellRect(2, 6), body.translated(-40, -50));
    // Scrolled body cells now lie beneath the corner, so the hit test must look at the fixed cells
    // first.
    EXPECT_EQ(view->indexAt(corner.center()), grid.index(0, 0));
    EXPECT_TRUE(view->verticalScrollBar()->hasTracking());
}

TEST_F(StringGridViewTest, FollowsTheGridsCurrentCellAndScrollsToIt) {
    grid.setCurrentCell(4, 29);
    EXPECT_EQ(view->currentIndex(), grid.index(29, 4));
    const QRect shown = view->cellRect(4, 29);
    EXPECT_TRUE(view->viewport()->rect().contains(shown));
    // Lying inside the viewport is not enough, since the fixed row covers its top; the cell must
    // start at or below that row's lower edge.
    EXPECT_GE(shown.top(), view->cellRect(4, 0).bottom()) << "not under the fixed row";
    EXPECT_EQ(view->cellRect(4, 0).top(), 0);
}

TEST_F(StringGridViewTest, DraggingAColumnBorderInTheFixedRowResizesIt) {
    const QRect header = view->cellRect(2, 0);
    // One pixel right of the header cell is the grid line between columns 2 and 3, where the drag
    // begins.
    const QPoint border(header.right() + 1, header.center().y());
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, border);
    QTest::mouseMove(view->viewport(), border + QPoint(30, 0));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, border + QPoint(30, 0));
    EXPECT_EQ(grid.ColWidths(2), 64 + 30);
    // The old line position plus the 30 pixels of growth is the new line, and column 3 begins one
    // pixel after it.
    EXPECT_EQ(view->cellRect(3, 0).left(), header.right() + 1 + 30 + 1);
    EXPECT_TRUE(moves.empty());

    // In the body a press at the same x picks a cell instead.
    const QPoint bodyBorder(view->cellRect(3, 3).left() - 1, centre(3, 3).y());
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, bodyBorder);
    QTest::mouseMove(view->viewport(), bodyBorder + QPoint(30, 0));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, bodyBorder + QPoint(30, 0));
    // The width stays at 94, so the same drag below the fixed row does not resize.
    EXPECT_EQ(grid.ColWidths(2), 64 + 30);
}

TEST_F(StringGridViewTest, VisibilityFollowsTheGrid) {
    grid.setVisible(false);
    EXPECT_TRUE(view->isHidden());
    grid.setVisible(true);
    EXPECT_TRUE(view->isVisible());
}

TEST_F(StringGridViewTest, CurrentCellIsDrawnAsSelectedAndFixedCellsAsHeaders) {
    grid.setCurrentCell(2, 2);
    const QImage image = view->viewport()->grab().toImage();
    // Samples a point two pixels in from the lower right corner, inside the cell and clear of the
    // grid line.
    const auto colourNear = [&image, this](int col, int row) {
        return image.pixelColor(view->cellRect(col, row).bottomRight() - QPoint(2, 2));
    };
    EXPECT_EQ(colourNear(2, 2), view->palette().color(QPalette::Highlight));
    EXPECT_EQ(colourNear(3, 3), view->palette().color(QPalette::Base));
    // Fixed cells are only required to differ from the body colour, as the header shade depends on
    // the style.
    EXPECT_NE(colourNear(2, 0), view->palette().color(QPalette::Base));
    EXPECT_NE(colourNear(0, 2), view->palette().color(QPalette::Base));
}

// Without fixed cells the whole grid is open to the current cell, so Backtab from (0, 0) wraps to
// the very last cell, (4, 29).
TEST_F(StringGridViewTest, WorksWithoutFixedCells) {
    grid.setFixedCols(0);
    grid.setFixedRows(0);
    EXPECT_EQ(view->cellRect(0, 0).topLeft(), QPoint(0, 0));
    click(0, 0);
    EXPECT_EQ(current(), std::pair(0, 0));
    QTest::keyClick(view.get(), Qt::Key_Backtab);
    EXPECT_EQ(current(), std::pair(4, 29));
    EXPECT_FALSE(view->viewport()->grab().isNull());
}

TEST_F(StringGridViewTest, FollowsShrinkingAndGrowingGrids) {
    grid.setCurrentCell(4, 29);
    grid.setRowCount(3);
    grid.setColCount(2);
    // Three rows and two columns pull the current cell from (4, 29) to (1, 2), which is index(2,
    // 1) in the model. Three rows fit the view, so no vertical range is left.
    EXPECT_EQ(view->currentIndex(), grid.index(2, 1));
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(view->viewport()->grab().isNull());
    // Growing again must restore the scroll range and keep clicks landing on the right cell.
    grid.setRowCount(1000);
    EXPECT_GT(view->verticalScrollBar()->maximum(), 0);
    click(1, 2);
    EXPECT_EQ(current(), std::pair(1, 2));
}

// A damaged store can name any size and width; drawing must still work and stay bounded.
TEST_F(StringGridViewTest, PaintsAbsurdFontsAndSizes) {
    // Thirty rows of 2000000000 pixels make 60000000000, far more than an int can hold. The totals
    // must not wrap round to a negative scroll range, which the checks for a maximum above 0 would
    // catch.
    grid.setFontSize(2000000000);
    grid.setColWidths(2, 2000000000);
    grid.setDefaultRowHeight(2000000000);
    // Moving to the last cell makes the view scroll to the far end, where the offsets are largest,
    // before it paints.
    grid.setCurrentCell(4, 29);
    EXPECT_FALSE(view->viewport()->grab().isNull());
    EXPECT_GT(view->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(view->verticalScrollBar()->maximum(), 0);
}

} // namespace
