/*
 * Gives grid tests a known sample grid, a value snapshot for comparing grids, and raw file access.
 * A test fills a grid, takes GridState::of before and after an operation and compares the two with
 * EXPECT_EQ. The PrintTo overloads make a mismatch readable, since GoogleTest finds them by
 * argument type.
 */
#pragma once

#include "grid/stringGrid.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <ostream>

// The five columns of the selected-files list: the header row and two file rows.
inline void fillListGrid(StringGrid& grid, const QString& folder) {
    // The size has to be set before the texts, because setRows refuses a row outside the grid and
    // drops texts beyond the last column.
    grid.setColCount(5);
    grid.setRowCount(3);
    grid.setFixedCols(1);
    grid.setFixedRows(1);
    grid.setRows(0, {QStringLiteral("Nп/п"), QStringLiteral("Файл"), QStringLiteral("Размер"),
                     QStringLiteral("Примечание"), QStringLiteral("Папка")});
    grid.setRows(1, {QStringLiteral("1"), QStringLiteral("a.jpg"), QStringLiteral("52114"),
                     QStringLiteral("x"), folder});
    // The missing note is a null QString. Qt compares it equal to an empty one, so a grid holding
    // either form matches in GridState.
    grid.setRows(2, {QStringLiteral("2"), QStringLiteral("b.jpg"), QStringLiteral("48770"),
                     QString(), folder});
}

// Everything a store carries, for comparing two grids or a grid before and after a refused load.
struct GridState {
    int cols{0}, rows{0}, fixedCols{0}, fixedRows{0}, rowHeight{0};
    QString fontName;
    int fontSize{0};
    QList<int> widths;
    QList<QStringList> columns;

    // Reads through the public getters, one column at a time. The current cell and the visibility
    // are not captured, so two grids that differ only there compare equal.
    static GridState of(const StringGrid& grid) {
        GridState state;
        state.cols = grid.ColCount();
        state.rows = grid.RowCount();
        state.fixedCols = grid.FixedCols();
        state.fixedRows = grid.FixedRows();
        state.rowHeight = grid.DefaultRowHeight();
        state.fontName = grid.FontName();
        state.fontSize = grid.FontSize();
        for (int col = 0; col < grid.ColCount(); ++col) {
            state.widths.append(grid.ColWidths(col));
            state.columns.append(grid.Cols(col));
        }
        return state;
    }

    // A field added to GridState must also be read in of() and compared here, or a difference in
    // it goes unnoticed.
    bool operator==(const GridState& other) const {
        return cols == other.cols && rows == other.rows && fixedCols == other.fixedCols &&
               fixedRows == other.fixedRows && rowHeight == other.rowHeight &&
               fontName == other.fontName && fontSize == other.fontSize && widths == other.widths &&
               columns == other.columns;
    }
};

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const GridState& state, std::ostream* os) {
    *os << state.cols << "x" << state.rows << " fixed " << state.fixedCols << "/" << state.fixedRows
        << " height " << state.rowHeight << " font " << state.fontName.toStdString() << " "
        << state.fontSize << " widths";
    for (int width : state.widths)
        *os << ' ' << width;
    // A column prints as its texts from top to bottom; the first one of the list grid gives
    // [Nп/п|1|2].
    for (const QStringList& column : state.columns)
        *os << " [" << column.join(QLatin1Char('|')).toStdString() << ']';
}

// A file that cannot be opened gives the same empty array as an empty file.
inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// WriteOnly truncates an existing file, so no old tail remains after shorter content. A failed
// write returns -1, which no size equals.
inline bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
