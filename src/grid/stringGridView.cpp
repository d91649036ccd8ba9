/*
 * Draws a StringGrid as a scrolling table, turns mouse and key input into moves of its current
 * cell, and fits columns and rows to their texts. Nearly all horizontal geometry rests on
 * m_colPos, running sums of column widths that relayout rebuilds; hit testing, painting and
 * scrolling read it, so it has to match the grid before they run. Vertical geometry needs no
 * table, because all rows share one height. Scroll bars count pixels and move just the cells
 * outside the fixed rows and columns. A press or key leads to selectCell, which runs OnSelectCell
 * before changing the grid, and the grid's signals bring the view up to date through
 * followCurrentCell and relayout.
 */
#include "grid/stringGridView.h"

#include "grid/stringGrid.h"
#include "util/callThroughNotify.h"
#include "util/textUtils.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>

#include <algorithm>
#include <limits>

namespace {

// The line lies to the right of and below a cell, outside its width and height, so a column of
// width 50 takes up 51 pixels.
constexpr int kGridLine = 1;
// How near to a column border, in pixels, a press starts resizing instead of selecting.
constexpr int kBorderGrip = 3;
// Limits dragging only; a width set in the grid may be smaller, even 0, and is laid out as it is.
constexpr int kMinColWidth = 4;

// Widths and heights come from stores and may be absurd; keep coordinates inside what QRect and
// the scroll bars can hold.
int clampToInt(qint64 value) {
    // A quarter of int's range leaves room to add or subtract a few clamped coordinates, as QRect
    // does for its width, without overflow.
    constexpr qint64 limit = std::numeric_limits<int>::max() / 4;
    return static_cast<int>(std::clamp(value, -limit, limit));
}

void processPendingEvents() {
    QCoreApplication::processEvents();
}

// A surrogate pair is one character.
int characterCount(const QString& text) {
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate without its partner still counts as one character; the bounds check comes
        // first so that a high surrogate at the end does not read past the text.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

} // namespace

// m_grid is a QPointer and turns null when the grid is destroyed before the view, which is why the
// methods that events can reach test it first.
StringGridView::StringGridView(StringGrid* grid, QWidget* parent)
    : QAbstractItemView(parent)
    , m_grid(grid) {
    setModel(grid);
    setEditTriggers(NoEditTriggers);
    // The highlight is painted from the grid's Col and Row, so the selection model carries a
    // current index but no selection.
    setSelectionMode(NoSelection);
    setSelectionBehavior(SelectItems);
    // Without this Qt takes Tab and Backtab to move the focus out of the view, and keyPressEvent
    // does not get them.
    setTabKeyNavigation(true);
    setAutoScroll(false);
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
    // Move events are needed with no button down too, so that mouseMoveEvent can show the resize
    // cursor over a border.
    viewport()->setMouseTracking(true);

    connect(grid, &StringGrid::geometryChanged, this, &StringGridView::relayout);
    connect(grid, &StringGrid::modelReset, this, &StringGridView::relayout);
    connect(grid, &StringGrid::currentCellChanged, this, &StringGridView::followCurrentCell);
    connect(grid, &StringGrid::visibleChanged, this, &QWidget::setVisible);
    // The signal reports later changes, so a grid that is already hidden has to be handled here.
    if (!grid->Visible())
        hide();
    // Must come before followCurrentCell: scrollTo indexes m_colPos and needs the scroll bars'
    // ranges to be set.
    relayout();
    followCurrentCell();
}

StringGrid* StringGridView::grid() const {
    return m_grid;
}

void StringGridView::relayout() {
    if (!m_grid)
        return;
    const int cols = m_grid->ColCount();
    // One entry more than there are columns, so back() is the total width and exists even without
    // columns. Widths 50, 0 and 30 give 0, 51, 52, 83; a negative width counts as 0, which keeps
    // the edges strictly rising for the binary search in cellAt.
    m_colPos.assign(cols + 1, 0);
    for (int col = 0; col < cols; ++col)
        m_colPos[col + 1] = m_colPos[col] + std::max(m_grid->ColWidths(col), 0) + kGridLine;
    // Reads m_colPos, so it has to follow the loop.
    updateGeometries();
    viewport()->update();
}

void StringGridView::followCurrentCell() {
    if (!m_grid)
        return;
    const QModelIndex current = m_grid->index(m_grid->Row(), m_grid->Col());
    // NoUpdate moves the current index without selecting anything.
    if (selectionModel() && selectionModel()->currentIndex() != current)
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    scrollTo(current);
    // Both the old and the new current cell need repainting, and scrollTo causes a repaint only
    // when a scroll bar really moves.
    viewport()->update();
}

// At least 1 even for a height of 0 or less, so the divisions by it in cellAt, moveCursor and
// paintEvent are defined. The 64-bit result also keeps products with large row numbers from
// overflowing.
qint64 StringGridView::rowStride() const {
    return std::max(m_grid->DefaultRowHeight(), 0) + kGridLine;
}

// The left edge of the first scrolling column, grid lines included. FixedCols must lie within the
// column count m_colPos was built for.
qint64 StringGridView::fixedWidth() const {
    return m_colPos[m_grid->FixedCols()];
}

qint64 StringGridView::fixedHeight() const {
    return m_grid->FixedRows() * rowStride();
}

// Fixed columns ignore the scroll position. With widths 20, 50 and 30, one fixed column and an
// offset of 10, column 2 starts at 21 + (72 - 21) - 10 = 62. The result may be negative or lie
// under the fixed columns.
qint64 StringGridView::cellLeft(int col) const {
    const int fixedCols = m_grid->FixedCols();
    if (col < fixedCols)
        return m_colPos[col];
    return fixedWidth() + (m_colPos[col] - m_colPos[fixedCols]) - horizontalOffset();
}

qint64 StringGridView::cellTop(int row) const {
    const int fixedRows = m_grid->FixedRows();
    if (row < fixedRows)
        return row * rowStride();
    return fixedHeight() + (row - fixedRows) * rowStride() - verticalOffset();
}

// A cell outside the grid gives an empty rectangle. The grid lines are not part of the result;
// paintCell adds them.
QRect StringGridView::cellRect(int col, int row) const {
    if (!m_grid || col < 0 || col >= m_grid->ColCount() || row < 0 || row >= m_grid->RowCount())
        return {};
    const qint64 left = cellLeft(col);
    const qint64 top = cellTop(row);
    const qint64 right = left + std::max(m_grid->ColWidths(col), 0);
    const qint64 bottom = top + std::max(m_grid->DefaultRowHeight(), 0);
    // QRect's second corner is inclusive, hence the - 1: a cell from 0 with width 50 ends at pixel
    // 49, and its grid line is pixel 50.
    return QRect(QPoint(clampToInt(left), clampToInt(top)),
                 QPoint(clampToInt(right) - 1, clampToInt(bottom) - 1));
}

// The inverse of cellLeft and cellTop: points in the scrolling area are first moved back into
// unscrolled content. A grid line belongs to the cell on its left or above it.
StringGridView::Cell StringGridView::cellAt(const QPoint& point) const {
    if (!m_grid || point.x() < 0 || point.y() < 0)
        return {};
    Cell cell;
    const int fixedCols = m_grid->FixedCols();
    qint64 x = point.x();
    if (x >= fixedWidth())
        x = x - fixedWidth() + m_colPos[fixedCols] + horizontalOffset();
    if (x < m_colPos.back()) {
        // Finds the first edge strictly beyond x; the column before it holds x. With edges 0, 51,
        // 52, 83, x = 50 gives column 0 and x = 51 gives column 1. The test against back() ensures
        // that such an edge exists.
        const auto next = std::upper_bound(m_colPos.begin(), m_colPos.end(), x);
        cell.col = static_cast<int>(next - m_colPos.begin()) - 1;
        if (point.x() >= fixedWidth() && cell.col < fixedCols)
            cell.col = -1;
    }
    const int fixedRows = m_grid->FixedRows();
    const qint64 y = point.y();
    // With one fixed row, a stride of 20 and an offset of 40, y = 25 gives 1 + (25 - 20 + 40) / 20
    // = row 3. The row stays 64-bit until it is known to be below RowCount.
    qint64 row = y < fixedHeight()
                     ? y / rowStride()
                     : fixedRows + (y - fixedHeight() + verticalOffset()) / rowStride();
    if (row < m_grid->RowCount())
        cell.row = static_cast<int>(row);
    // Callers test only col for a miss, so a point beside the columns or below the rows has to
    // clear both.
    if (cell.col < 0 || cell.row < 0)
        return {};
    return cell;
}

// Compares the point with each column's right border and keeps the nearest one within kBorderGrip
// pixels on either side; at equal distance the lower column wins.
int StringGridView::borderAt(const QPoint& point) const {
    if (!m_grid)
        return -1;
    // With fixed rows, only they offer borders, so presses further down near a border still pick
    // cells.
    if (m_grid->FixedRows() > 0 && point.y() >= fixedHeight())
        return -1;
    int best = -1;
    qint64 bestDistance = kBorderGrip + 1;
    for (int col = 0; col < m_grid->ColCount(); ++col) {
        const qint64 border = cellLeft(col) + std::max(m_grid->ColWidths(col), 0);
        if (col >= m_grid->FixedCols() && border < fixedWidth())
            continue; // scrolled out under the fixed columns
        const qint64 distance = std::abs(border - point.x());
        if (distance < bestDistance) {
            best = col;
            bestDistance = distance;
        }
    }
    return best;
}

QModelIndex StringGridView::indexAt(const QPoint& point) const {
    const Cell cell = cellAt(point);
    if (cell.col < 0)
        return {};
    return m_grid->index(cell.row, cell.col);
}

// An index of another model gives an empty rectangle, since its row and column would say nothing
// about this grid.
QRect StringGridView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != m_grid)
        return {};
    return cellRect(index.column(), index.row());
}

// Scrolls each direction just far enough to show the cell, whatever the hint. A fixed row or
// column is in view already and leaves its scroll bar alone.
void StringGridView::scrollTo(const QModelIndex& index, ScrollHint) {
    if (!m_grid || !index.isValid())
        return;
    const int col = index.column();
    const int row = index.row();
    if (col >= m_grid->FixedCols()) {
        const qint64 left = m_colPos[col] - m_colPos[m_grid->FixedCols()];
        const qint64 right = left + std::max(m_grid->ColWidths(col), 0);
        const qint64 area = viewport()->width() - fixedWidth();
        qint64 offset = horizontalOffset();
        if (right > offset + area)
            offset = right - area;
        // Checked last so that the left edge wins when the column is wider than the area: for a
        // column from 200 to 350 in an area of 100, the right edge asks for 250 and this brings it
        // back to 200. Rows below work the same way.
        if (left < offset)
            offset = left;
        horizontalScrollBar()->setValue(clampToInt(offset));
    }
    if (row >= m_grid->FixedRows()) {
        const qint64 top = (row - m_grid->FixedRows()) * rowStride();
        const qint64 bottom = top + std::max(m_grid->DefaultRowHeight(), 0);
        const qint64 area = viewport()->height() - fixedHeight();
        qint64 offset = verticalOffset();
        if (bottom > offset + area)
            offset = bottom - area;
        if (top < offset)
            offset = top;
        verticalScrollBar()->setValue(clampToInt(offset));
    }
}

// Only computes the target and moves nothing; keyPressEvent hands the result to selectCell. Fixed
// cells are never a target.
QModelIndex StringGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    if (!m_grid)
        return {};
    const int firstCol = m_grid->FixedCols();
    const int lastCol = m_grid->ColCount() - 1;
    const int firstRow = m_grid->FixedRows();
    const int lastRow = m_grid->RowCount() - 1;
    int col = m_grid->Col();
    int row = m_grid->Row();
    // Whole rows that fit below the fixed ones, and at least 1 so that paging still moves in a
    // very low view.
    const qint64 pageRows =
        std::max<qint64>(1, (viewport()->height() - fixedHeight()) / rowStride());
    const bool ctrl = modifiers & Qt::ControlModifier;
    switch (action) {
    case MoveUp:
        --row;
        break;
    case MoveDown:
        ++row;
        break;
    case MoveLeft:
        --col;
        break;
    case MoveRight:
        ++col;
        break;
    case MoveHome:
        col = firstCol;
        if (ctrl)
            row = firstRow;
        break;
    case MoveEnd:
        col = lastCol;
        if (ctrl)
            row = lastRow;
        break;
    case MovePageUp:
        // Computed in 64 bits and limited before the cast, so a large page cannot overflow the
        // row.
        row = static_cast<int>(std::max<qint64>(firstRow, row - pageRows));
        break;
    case MovePageDown:
        row = static_cast<int>(std::min<qint64>(lastRow, row + pageRows));
        break;
    case MoveNext:
        // Runs through the cells in reading order and wraps from the last cell to the first;
        // MovePrevious does the reverse.
        if (++col > lastCol) {
            col = firstCol;
            if (++row > lastRow)
                row = firstRow;
        }
        break;
    case MovePrevious:
        if (--col < firstCol) {
            col = lastCol;
            if (--row < firstRow)
                row = lastRow;
        }
        break;
    }
    // Holds the plain moves at the edges, so Up in the first scrolling row returns the current
    // cell. std::clamp requires first <= last, which takes at least one scrolling row and column.
    col = std::clamp(col, firstCol, lastCol);
    row = std::clamp(row, firstRow, lastRow);
    return m_grid->index(row, col);
}

int StringGridView::horizontalOffset() const {
    return horizontalScrollBar()->value();
}

int StringGridView::verticalOffset() const {
    return verticalScrollBar()->value();
}

// Gives the scroll bars pixel ranges for the scrolling part alone: 500 pixels of content in an
// area of 200 can scroll from 0 to 300. Qt also calls this when the view is resized.
void StringGridView::updateGeometries() {
    // Until the first relayout m_colPos is empty and fixedWidth would index past its end.
    if (m_grid && !m_colPos.empty()) {
        const qint64 areaWidth = std::max<qint64>(0, viewport()->width() - fixedWidth());
        const qint64 contentWidth = m_colPos.back() - fixedWidth();
        QScrollBar* h = horizontalScrollBar();
        h->setRange(0, clampToInt(std::max<qint64>(0, contentWidth - areaWidth)));
        h->setPageStep(clampToInt(std::max<qint64>(1, areaWidth)));
        h->setSingleStep(20);

        const qint64 areaHeight = std::max<qint64>(0, viewport()->height() - fixedHeight());
        const qint64 contentHeight = (m_grid->RowCount() - m_grid->FixedRows()) * rowStride();
        QScrollBar* v = verticalScrollBar();
        v->setRange(0, clampToInt(std::max<qint64>(0, contentHeight - areaHeight)));
        v->setPageStep(clampToInt(std::max<qint64>(1, areaHeight)));
        v->setSingleStep(clampToInt(rowStride()));
    }
    QAbstractItemView::updateGeometries();
}

void StringGridView::scrollContentsBy(int, int) {
    // The fixed rows and columns stay put, so the viewport cannot be shifted as a whole.
    viewport()->update();
}

void StringGridView::paintEvent(QPaintEvent*) {
    if (!m_grid)
        return;
    QPainter painter(viewport());
    painter.setFont(m_grid->Font());
    const QRect area = viewport()->rect();
    // Limited to the viewport, so that fixed columns wider than the view leave an empty clip for
    // the scrolling cells, which paintCells then skips.
    const int fixedW = std::min<int>(clampToInt(fixedWidth()), area.width());
    const int fixedH = std::min<int>(clampToInt(fixedHeight()), area.height());

    std::vector<int> fixedCols, cols, fixedRows, rows;
    for (int col = 0; col < m_grid->FixedCols(); ++col)
        if (cellLeft(col) < area.width())
            fixedCols.push_back(col);
    for (int col = m_grid->FixedCols(); col < m_grid->ColCount(); ++col) {
        const qint64 left = cellLeft(col);
        // Left edges only grow, so no later column can be visible.
        if (left >= area.width())
            break;
        // Skips columns scrolled completely under the fixed ones; one that shows only its grid
        // line is still painted.
        if (left + std::max(m_grid->ColWidths(col), 0) + kGridLine > fixedW)
            cols.push_back(col);
    }
    for (int row = 0; row < m_grid->FixedRows() && cellTop(row) < area.height(); ++row)
        fixedRows.push_back(row);
    // Goes straight to the first row that shows, so painting costs only the visible rows however
    // many there are. With a stride of 20 and an offset of 50, two rows are skipped and the third
    // is partly visible.
    const qint64 firstRow = m_grid->FixedRows() + verticalOffset() / rowStride();
    for (qint64 row = firstRow; row < m_grid->RowCount() && cellTop(int(row)) < area.height();
         ++row)
        rows.push_back(static_cast<int>(row));

    // Four separately clipped areas: a cell scrolled halfway under the fixed rows or columns must
    // not paint over them.
    paintCells(painter, cols, rows, QRect(fixedW, fixedH, area.width(), area.height()));
    paintCells(painter, cols, fixedRows, QRect(fixedW, 0, area.width(), fixedH));
    paintCells(painter, fixedCols, rows, QRect(0, fixedH, fixedW, area.height()));
    paintCells(painter, fixedCols, fixedRows, QRect(0, 0, fixedW, fixedH));
}

void StringGridView::paintCells(QPainter& painter, const std::vector<int>& cols,
                                const std::vector<int>& rows, const QRect& clip) {
    if (clip.isEmpty())
        return;
    painter.save();
    painter.setClipRect(clip);
    for (int row : rows)
        for (int col : cols)
            paintCell(painter, col, row, cellRect(col, row));
    painter.restore();
}

void StringGridView::paintCell(QPainter& painter, int col, int row, const QRect& rect) {
    // One pixel more on the right and at the bottom takes in the cell's own grid lines, so
    // neighbouring cells do not overlap.
    const QRect withLines = rect.adjusted(0, 0, kGridLine, kGridLine);
    QColor textColor;
    if (m_grid->isFixed(col, row)) {
        QStyleOptionHeader header;
        header.initFrom(this);
        // Styles may cache a pixmap of the whole section; a column or row of a damaged store
        // can be millions of pixels wide, so only the visible part, with a margin that keeps
        // the cut edges out of sight, is drawn.
        header.rect = withLines.intersected(viewport()->rect().adjusted(-4, -4, 4, 4));
        header.state |= QStyle::State_Raised;
        style()->drawControl(QStyle::CE_HeaderSection, &header, &painter, this);
        textColor = palette().color(QPalette::ButtonText);
    } else {
        const bool current = col == m_grid->Col() && row == m_grid->Row();
        if (current) {
            painter.fillRect(rect, palette().brush(QPalette::Highlight));
            textColor = palette().color(QPalette::HighlightedText);
        } else {
            textColor = palette().color(QPalette::Text);
        }
    }
    // The lines come after the background, as a style's header section fills the same rectangle
    // and would cover them.
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(withLines.topRight(), withLines.bottomRight());
    painter.drawLine(withLines.bottomLeft(), withLines.bottomRight());

    const QString text = m_grid->Cells(col, row);
    if (!text.isEmpty()) {
        painter.save();
        // Intersecting keeps the clip of paintCells in force; replacing it would let the text of a
        // half-scrolled cell run over the fixed ones.
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.setPen(textColor);
        painter.drawText(rect.adjusted(2, 0, -2, 0),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        painter.restore();
    }
}

bool StringGridView::selectCell(int col, int row) {
    // Stays false only when the handler throws. A cell that vanished while the handler ran is not
    // moved to but still returns true, so callers cannot take true as proof of a move.
    bool accepted = false;
    // The handler runs as an event of its own, so that an error it throws ends in the
    // application's error report right here rather than unwinding through Qt's mouse and key
    // handling; the move is then not made.
    CallThroughNotify([this, col, row, &accepted] {
        if (OnSelectCell)
            OnSelectCell(col, row);
        // Reached when the handler returns normally, and also when none is set.
        accepted = true;
    });
    // The handler may have changed the grid under us (it runs the event loop when it shows a
    // box); a cell that is gone is simply not moved to.
    if (!accepted || !m_grid || col < m_grid->FixedCols() || col >= m_grid->ColCount() ||
        row < m_grid->FixedRows() || row >= m_grid->RowCount())
        return accepted;
    m_grid->setCurrentCell(col, row);
    return true;
}

// True covers more than a picked cell: other buttons, a started resize, and presses on fixed or
// empty space. mouseDoubleClickEvent therefore checks the button and m_sizingCol itself.
bool StringGridView::press(QMouseEvent* event) {
    event->accept();
    if (!m_grid || event->button() != Qt::LeftButton)
        return true;
    const QPoint pos = event->position().toPoint();
    const int border = borderAt(pos);
    // A border takes precedence over the cell beneath it. The starting position and width are kept
    // so that each move computes the width from the whole distance dragged, without adding up
    // steps.
    if (border >= 0) {
        m_sizingCol = border;
        m_sizingStartX = pos.x();
        m_sizingStartWidth = m_grid->ColWidths(border);
        return true;
    }
    const Cell cell = cellAt(pos);
    if (cell.col < 0 || m_grid->isFixed(cell.col, cell.row))
        return true;
    return selectCell(cell.col, cell.row);
}

void StringGridView::mousePressEvent(QMouseEvent* event) {
    press(event);
}

void StringGridView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!m_grid)
        return;
    const QPoint pos = event->position().toPoint();
    if (m_sizingCol >= 0) {
        // The grid may have lost columns since the press; the drag then goes on without effect
        // until the button is released.
        if (m_sizingCol < m_grid->ColCount()) {
            // From width 50 pressed at x = 100, moving to 130 gives 80, while moving to 40 gives
            // -10, which is raised to kMinColWidth.
            const qint64 width = qint64(m_sizingStartWidth) + pos.x() - m_sizingStartX;
            m_grid->setColWidths(m_sizingCol, clampToInt(std::max<qint64>(kMinColWidth, width)));
        }
        return;
    }
    if (event->buttons() == Qt::NoButton) {
        if (borderAt(pos) >= 0)
            viewport()->setCursor(Qt::SplitHCursor);
        else
            viewport()->unsetCursor();
    }
}

// The release of any button ends a resize; the width was already applied during the moves.
void StringGridView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    m_sizingCol = -1;
}

void StringGridView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click arrives as this event alone; it picks the cell like any
    // press, so the handler sees the row that was double-clicked. A throwing selection handler
    // ends the double click before it is signalled.
    if (!press(event) || event->button() != Qt::LeftButton || m_sizingCol >= 0)
        return;
    emit DblClick();
}

void StringGridView::keyPressEvent(QKeyEvent* event) {
    CursorAction action;
    switch (event->key()) {
    case Qt::Key_Up:
        action = MoveUp;
        break;
    case Qt::Key_Down:
        action = MoveDown;
        break;
    case Qt::Key_Left:
        action = MoveLeft;
        break;
    case Qt::Key_Right:
        action = MoveRight;
        break;
    case Qt::Key_Home:
        action = MoveHome;
        break;
    case Qt::Key_End:
        action = MoveEnd;
        break;
    case Qt::Key_PageUp:
        action = MovePageUp;
        break;
    case Qt::Key_PageDown:
        action = MovePageDown;
        break;
    case Qt::Key_Tab:
        action = MoveNext;
        break;
    case Qt::Key_Backtab:
        action = MovePrevious;
        break;
    default:
        // Enter, Escape and the rest belong to the window (default and cancel buttons).
        event->ignore();
        return;
    }
    // Accepted even when the cell cannot move, so an arrow key at the edge does not go on to the
    // parent widget.
    event->accept();
    const QModelIndex target = moveCursor(action, event->modifiers());
    // An invalid target also covers a null grid, so it must be tested before m_grid is used. An
    // unchanged target ends here and OnSelectCell does not run.
    if (!target.isValid() || (target.column() == m_grid->Col() && target.row() == m_grid->Row()))
        return;
    selectCell(target.column(), target.row());
}

void StringGridView::focusInEvent(QFocusEvent* event) {
    // Not QAbstractItemView's: it would pick a current item of its own.
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void StringGridView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

bool GridFit(StringGrid* grid, bool hideWhileWorking, int minRowHeight, QChar heightChar,
             QChar widthChar) {
    GridFitColWidths(grid, hideWhileWorking, widthChar);
    GridFitRowHeight(grid, minRowHeight, hideWhileWorking, heightChar);
    return grid != nullptr;
}

int GridFitColWidths(StringGrid* grid, bool hideWhileWorking, QChar widthChar) {
    if (!grid || grid->RowCount() <= 0 || grid->ColCount() <= 0)
        return 0;
    const bool wasVisible = grid->Visible();
    if (hideWhileWorking)
        grid->setVisible(false);
    // Taken once although events run between columns; GridFitColWidth ignores a column that has
    // gone in the meantime.
    const int cols = grid->ColCount();
    for (int col = 0; col < cols; ++col) {
        // Zero for both limits means no minimum or maximum beyond the general range of 1 to 100
        // characters.
        GridFitColWidth(grid, col, 0, 0, widthChar);
        processPendingEvents();
    }
    // Puts back the state found at the start, so a grid that was hidden before stays hidden.
    grid->setVisible(wasVisible);
    return cols;
}

int GridFitColWidth(StringGrid* grid, int col, int minChars, int maxChars, QChar widthChar) {
    if (!grid || grid->RowCount() <= 0 || col < 0 || col > grid->ColCount() - 1)
        return 0;
    if (maxChars < minChars)
        maxChars = minChars;
    int length = 0;
    const int rows = grid->RowCount();
    for (int row = 0; row < rows; ++row)
        length = std::max(length, characterCount(grid->Cells(col, row)));
    if (minChars > 0 && length < minChars)
        length = minChars;
    // The maximum counts only when it exceeds the minimum: with 5 and 10 a text of 30 is cut to
    // 10, but with 5 and 5, or 5 and 3, it keeps its 30.
    if (maxChars > 0 && maxChars > minChars && length > maxChars)
        length = maxChars;
    // The extra character is the margin, so an empty column gets 2 characters and a text of 250
    // gets 101.
    length = std::clamp(length, 1, 100) + 1;

    QString sample;
    RepeatChar(widthChar, length, sample);
    int width = grid->TextWidth(sample);
    // On a screen of 1000 pixels a sample of 600 becomes 750, and so does one of 2000; a sample of
    // exactly 500 keeps its width.
    const int screen = grid->ScreenWidth();
    // Without a screen there is nothing to keep the column within.
    if (screen > 0 && width > screen / 2)
        width = screen / 2 + screen / 4;
    grid->setColWidths(col, width);
    return length;
}

int GridFitRowHeight(StringGrid* grid, int minRowHeight, bool hideWhileWorking, QChar heightChar) {
    if (!grid || grid->RowCount() <= 0 || grid->ColCount() <= 0)
        return 0;
    const bool wasVisible = grid->Visible();
    if (hideWhileWorking)
        grid->setVisible(false);
    // Without a given minimum the current height is the floor, so such a call can raise the rows
    // but never lower them.
    if (minRowHeight <= 0)
        minRowHeight = grid->DefaultRowHeight();
    const int charHeight = grid->TextHeight(QString(heightChar));
    // The eighth is an integer division: a character height of 16 gives 18, and 7 stays 7. With a
    // minimum of 20 both end at 20.
    grid->setDefaultRowHeight(std::max(charHeight + charHeight / 8, minRowHeight));
    grid->setVisible(wasVisible);
    return 0;
}
