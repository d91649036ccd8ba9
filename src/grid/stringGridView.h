#pragma once

#include <QAbstractItemView>
#include <QChar>
#include <QPointer>

#include <functional>
#include <vector>

class StringGrid;

// Shows a StringGrid: fixed rows and columns drawn as headers that stay in place while the rest
// scrolls, grid lines, the current cell drawn as selected. The user moves the current cell with
// the mouse, the arrow keys, Home/End, Page Up/Down and Tab, and resizes columns by dragging their
// borders in the fixed rows (anywhere when there are none); the new width goes back into the grid.
// Cells are never edited in place. The grid's Col/Row are the current cell, and the view follows
// them, as it follows the grid's Visible flag.
class StringGridView : public QAbstractItemView {
    Q_OBJECT
public:
    // The grid is not owned.
    explicit StringGridView(StringGrid* grid, QWidget* parent = nullptr);

    StringGrid* grid() const;

    // Runs when the user is about to move the current cell to (col, row), before it moves. When it
    // throws, the current cell stays where it was and the error goes on to the caller of the event
    // (the application's error report).
    std::function<void(int col, int row)> OnSelectCell;

    // The rectangle of a cell in viewport coordinates, also for fixed cells.
    QRect cellRect(int col, int row) const;

    QModelIndex indexAt(const QPoint& point) const override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

signals:
    // A double click anywhere on the cells, except on a column border, after its press has made
    // the cell under it current.
    void DblClick();

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect&, QItemSelectionModel::SelectionFlags) override {}
    QRegion visualRegionForSelection(const QItemSelection&) const override { return {}; }
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Cell {
        int col{-1};
        int row{-1};
    };

    void relayout();
    void followCurrentCell();
    // Runs OnSelectCell, then moves the current cell unless it threw; false when it threw.
    bool selectCell(int col, int row);
    // A left-button press: starts resizing a column or picks a cell. False when the selection
    // handler refused the cell.
    bool press(QMouseEvent* event);
    Cell cellAt(const QPoint& point) const;
    // The column whose right border is under the point, or -1.
    int borderAt(const QPoint& point) const;
    qint64 rowStride() const;
    qint64 fixedWidth() const;
    qint64 fixedHeight() const;
    qint64 cellLeft(int col) const;
    qint64 cellTop(int row) const;
    void paintCells(QPainter& painter, const std::vector<int>& cols, const std::vector<int>& rows,
                    const QRect& clip);
    void paintCell(QPainter& painter, int col, int row, const QRect& rect);

    QPointer<StringGrid> m_grid;
    std::vector<qint64> m_colPos; // left edge of each column in unscrolled content, plus the end
    int m_sizingCol{-1};
    int m_sizingStartX{0};
    int m_sizingStartWidth{0};
};

// Fitting the grid to its texts as the view shows them: column widths and row height measured in
// the grid's font (StringGrid::TextWidth, TextHeight) and kept within the screen's width. Waiting
// events run after each column. Every function accepts a null grid and then does nothing and
// returns false or 0.

// GridFitColWidths, then GridFitRowHeight; true unless the grid is null.
bool GridFit(StringGrid* grid, bool hideWhileWorking, int minRowHeight, QChar heightChar,
             QChar widthChar);
// Fits every column; the number of columns fitted.
int GridFitColWidths(StringGrid* grid, bool hideWhileWorking, QChar widthChar);
// Sets the column to the width of its longest text (2 to 101 copies of widthChar, counting one
// for the margin); returns that number of characters. A column wider than half the screen gets
// three quarters of it.
int GridFitColWidth(StringGrid* grid, int col, int minChars, int maxChars, QChar widthChar);
// Sets DefaultRowHeight to the height of heightChar plus an eighth, but never below minRowHeight
// (or, when that is 0 or less, below the current height). Always 0.
int GridFitRowHeight(StringGrid* grid, int minRowHeight, bool hideWhileWorking, QChar heightChar);
