#pragma once

// src/grid: the string grid, the text format it is stored in, and its view. May include util,
// dialogs and picture.

#include <QAbstractTableModel>
#include <QFont>
#include <QString>
#include <QStringList>

#include <vector>

// A table of text cells whose leading rows and columns are fixed headers. The grid keeps the
// rules the store loader relies on:
//   - ColCount/RowCount are at least 1; a count not above its fixed count first lowers the fixed
//     count to count - 1;
//   - 0 <= FixedCols < ColCount and 0 <= FixedRows < RowCount, anything else is refused with a
//     PairviewError that ends the operation;
//   - the current cell (Col, Row) is always a non-fixed cell.
// Shrinking drops the texts of the removed rows or columns; growing adds empty cells.
//
// The capitalised members are the grid's own properties (ColCount(), setColCount() ...). The
// lower-case rowCount()/columnCount()/data() are the Qt model interface seen by the view.
class StringGrid : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit StringGrid(QObject* parent = nullptr);

    int ColCount() const { return static_cast<int>(m_cells.size()); }
    void setColCount(int count);
    int RowCount() const { return m_rowCount; }
    void setRowCount(int count);

    int FixedCols() const { return m_fixedCols; }
    void setFixedCols(int count);
    int FixedRows() const { return m_fixedRows; }
    void setFixedRows(int count);

    // Empty outside the grid; assigning outside the grid is a range error.
    QString Cells(int col, int row) const;
    void setCells(int col, int row, const QString& text);

    // Column view Cols[n] (row 0 first) and row view Rows[n] (column 0 first). Assigning copies the
    // first min(list, view) texts and leaves the rest of the view as it was.
    QStringList Cols(int col) const;
    void setCols(int col, const QStringList& texts);
    void clearCol(int col);
    QStringList Rows(int row) const;
    void setRows(int row, const QStringList& texts);
    void clearRow(int row);

    // 0 outside the grid; assigning outside the grid is a range error.
    int ColWidths(int col) const;
    void setColWidths(int col, int width);
    // Assigning gives every column this width; columns added later start with it.
    int DefaultColWidth() const { return m_defaultColWidth; }
    void setDefaultColWidth(int width);
    // The height of every row.
    int DefaultRowHeight() const { return m_rowHeight; }
    void setDefaultRowHeight(int height);

    // The family keeps the name it was given even when another installed font stands in for it.
    QFont Font() const { return m_font; }
    void setFont(const QFont& font);
    QString FontName() const { return m_font.family(); }
    void setFontName(const QString& name);
    int FontSize() const { return m_font.pointSize(); }
    // Sizes below 1 point cannot be drawn and are ignored.
    void setFontSize(int points);

    // The current (focused) cell; assigning a fixed or missing cell is a range error.
    int Col() const { return m_col; }
    void setCol(int col);
    int Row() const { return m_row; }
    void setRow(int row);
    // Both at once, with one change signal.
    void setCurrentCell(int col, int row);

    bool Visible() const { return m_visible; }
    void setVisible(bool visible);

    // Measurement in the grid's font, and the primary screen's width. Virtual so that tests can
    // measure with a font of known size.
    virtual int TextWidth(const QString& text) const;
    virtual int TextHeight(const QString& text) const;
    virtual int ScreenWidth() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    bool isFixed(int col, int row) const { return col < m_fixedCols || row < m_fixedRows; }

    // The grid's range error, for helpers that refuse an index the way the grid does.
    [[noreturn]] static void rangeError();

signals:
    // Column widths, row height, fixed counts or font changed: the view lays itself out again.
    void geometryChanged();
    void currentCellChanged(int col, int row);
    void visibleChanged(bool visible);

private:
    void checkCell(int col, int row) const;
    void keepCurrentInRange();
    void columnChanged(int col);
    void rowChanged(int row);

    std::vector<std::vector<QString>> m_cells; // [col][row]
    std::vector<int> m_colWidths;
    int m_rowCount{5};
    int m_fixedCols{1};
    int m_fixedRows{1};
    int m_defaultColWidth{64};
    int m_rowHeight{24};
    QFont m_font;
    int m_col{1};
    int m_row{1};
    bool m_visible{true};
};
