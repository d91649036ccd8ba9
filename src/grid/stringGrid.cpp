/*
 * Keeps a table of texts with fixed leading rows and columns, and serves it to Qt views as a table
 * model. Texts lie in one vector per column, each m_rowCount long, while Qt's index() takes the
 * row first, so the two numbers swap places wherever a change is announced. A changed count or
 * fixed count pulls the current cell back among the non-fixed cells and then signals a new layout.
 * Out-of-range writes and moves end in rangeError() before anything is altered.
 */
#include "grid/stringGrid.h"

#include "util/errors.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

// The five rows built here must match m_rowCount's initial value, as checkCell() relies on
// m_rowCount and the vectors are then indexed without a further check.
StringGrid::StringGrid(QObject* parent)
    : QAbstractTableModel(parent)
    , m_cells(5, std::vector<QString>(5))
    , m_colWidths(5, 64)
    , m_font(QStringLiteral("MS Sans Serif"), 8) {}

void StringGrid::rangeError() {
    throw PairviewError(QStringLiteral("Grid index out of range"));
}

void StringGrid::checkCell(int col, int row) const {
    if (col < 0 || col >= ColCount() || row < 0 || row >= m_rowCount)
        rangeError();
}

void StringGrid::setColCount(int count) {
    count = std::max(count, 1);
    const int old = ColCount();
    if (count == old)
        return;
    // Lowered before the columns go, so at least one non-fixed column is left: with 2 fixed
    // columns, a count of 2 leaves 1 fixed, and a count of 1 leaves none.
    if (count <= m_fixedCols)
        m_fixedCols = count - 1;
    if (count > old) {
        // Qt wants the first and last index, both inclusive, announced before the data changes:
        // growing from 5 to 8 columns announces 5 to 7.
        beginInsertColumns({}, old, count - 1);
        m_cells.resize(count, std::vector<QString>(m_rowCount));
        m_colWidths.resize(count, m_defaultColWidth);
        endInsertColumns();
    } else {
        beginRemoveColumns({}, count, old - 1);
        m_cells.resize(count);
        m_colWidths.resize(count);
        endRemoveColumns();
    }
    keepCurrentInRange();
    emit geometryChanged();
}

void StringGrid::setRowCount(int count) {
    count = std::max(count, 1);
    const int old = m_rowCount;
    if (count == old)
        return;
    if (count <= m_fixedRows)
        m_fixedRows = count - 1;
    if (count > old)
        beginInsertRows({}, old, count - 1);
    else
        beginRemoveRows({}, count, old - 1);
    // The columns and m_rowCount change together between the begin and end calls, so a view that
    // asks again at the end call finds both in step.
    for (auto& column : m_cells)
        column.resize(count);
    m_rowCount = count;
    if (count > old)
        endInsertRows();
    else
        endRemoveRows();
    keepCurrentInRange();
    emit geometryChanged();
}

void StringGrid::setFixedCols(int count) {
    if (count < 0 || count >= ColCount())
        rangeError();
    if (count == m_fixedCols)
        return;
    m_fixedCols = count;
    keepCurrentInRange();
    emit geometryChanged();
}

void StringGrid::setFixedRows(int count) {
    if (count < 0 || count >= m_rowCount)
        rangeError();
    if (count == m_fixedRows)
        return;
    m_fixedRows = count;
    keepCurrentInRange();
    emit geometryChanged();
}

void StringGrid::keepCurrentInRange() {
    // std::clamp needs a low bound not above the high one, which holds because a fixed count stays
    // below its total. With the current row at 4, shrinking to 3 rows moves it to 2; raising the
    // fixed rows to 3 moves a current row 1 to 3.
    const int col = std::clamp(m_col, m_fixedCols, ColCount() - 1);
    const int row = std::clamp(m_row, m_fixedRows, m_rowCount - 1);
    if (col == m_col && row == m_row)
        return;
    m_col = col;
    m_row = row;
    emit currentCellChanged(m_col, m_row);
}

QString StringGrid::Cells(int col, int row) const {
    if (col < 0 || col >= ColCount() || row < 0 || row >= m_rowCount)
        return {};
    return m_cells[col][row];
}

void StringGrid::setCells(int col, int row, const QString& text) {
    checkCell(col, row);
    m_cells[col][row] = text;
    const QModelIndex changed = index(row, col);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void StringGrid::columnChanged(int col) {
    emit dataChanged(index(0, col), index(m_rowCount - 1, col), {Qt::DisplayRole});
}

void StringGrid::rowChanged(int row) {
    emit dataChanged(index(row, 0), index(row, ColCount() - 1), {Qt::DisplayRole});
}

QStringList StringGrid::Cols(int col) const {
    if (col < 0 || col >= ColCount())
        return {};
    const auto& column = m_cells[col];
    return QStringList(column.begin(), column.end());
}

void StringGrid::setCols(int col, const QStringList& texts) {
    // Row 0 exists in every grid, so this tests the column alone.
    checkCell(col, 0);
    auto& column = m_cells[col];
    // Three texts for a five-row column replace rows 0 to 2, and only those are announced; an
    // empty list changes nothing and sends no signal.
    const qsizetype n = std::min<qsizetype>(texts.size(), m_rowCount);
    std::copy(texts.begin(), texts.begin() + n, column.begin());
    if (n > 0)
        emit dataChanged(index(0, col), index(int(n) - 1, col), {Qt::DisplayRole});
}

void StringGrid::clearCol(int col) {
    checkCell(col, 0);
    for (auto& text : m_cells[col])
        text.clear();
    columnChanged(col);
}

QStringList StringGrid::Rows(int row) const {
    if (row < 0 || row >= m_rowCount)
        return {};
    QStringList texts;
    texts.reserve(ColCount());
    for (const auto& column : m_cells)
        texts.append(column[row]);
    return texts;
}

void StringGrid::setRows(int row, const QStringList& texts) {
    checkCell(0, row);
    const qsizetype n = std::min<qsizetype>(texts.size(), ColCount());
    for (qsizetype col = 0; col < n; ++col)
        m_cells[col][row] = texts[col];
    if (n > 0)
        emit dataChanged(index(row, 0), index(row, int(n) - 1), {Qt::DisplayRole});
}

void StringGrid::clearRow(int row) {
    checkCell(0, row);
    for (auto& column : m_cells)
        column[row].clear();
    rowChanged(row);
}

int StringGrid::ColWidths(int col) const {
    if (col < 0 || col >= ColCount())
        return 0;
    return m_colWidths[col];
}

void StringGrid::setColWidths(int col, int width) {
    checkCell(col, 0);
    if (m_colWidths[col] == width)
        return;
    m_colWidths[col] = width;
    emit geometryChanged();
}

void StringGrid::setDefaultColWidth(int width) {
    // No early return for an unchanged default, since single columns may have been given other
    // widths that this call resets.
    m_defaultColWidth = width;
    std::fill(m_colWidths.begin(), m_colWidths.end(), width);
    emit geometryChanged();
}

void StringGrid::setDefaultRowHeight(int height) {
    if (height == m_rowHeight)
        return;
    m_rowHeight = height;
    emit geometryChanged();
}

void StringGrid::setFont(const QFont& font) {
    m_font = font;
    emit geometryChanged();
}

void StringGrid::setFontName(const QString& name) {
    m_font.setFamily(name);
    emit geometryChanged();
}

void StringGrid::setFontSize(int points) {
    if (points < 1)
        return;
    m_font.setPointSize(points);
    emit geometryChanged();
}

void StringGrid::setCol(int col) {
    if (col < m_fixedCols || col >= ColCount())
        rangeError();
    if (col == m_col)
        return;
    m_col = col;
    emit currentCellChanged(m_col, m_row);
}

void StringGrid::setRow(int row) {
    if (row < m_fixedRows || row >= m_rowCount)
        rangeError();
    if (row == m_row)
        return;
    m_row = row;
    emit currentCellChanged(m_col, m_row);
}

void StringGrid::setCurrentCell(int col, int row) {
    // Both numbers are tested before either is stored, so a refused move leaves the current cell
    // as it was.
    if (col < m_fixedCols || col >= ColCount() || row < m_fixedRows || row >= m_rowCount)
        rangeError();
    if (col == m_col && row == m_row)
        return;
    m_col = col;
    m_row = row;
    emit currentCellChanged(m_col, m_row);
}

void StringGrid::setVisible(bool visible) {
    if (visible == m_visible)
        return;
    m_visible = visible;
    emit visibleChanged(visible);
}

int StringGrid::TextWidth(const QString& text) const {
    return QFontMetrics(m_font).horizontalAdvance(text);
}

int StringGrid::TextHeight(const QString& text) const {
    // TextSingleLine treats a line break as a space, so the height stays that of one line.
    return QFontMetrics(m_font).size(Qt::TextSingleLine, text).height();
}

int StringGrid::ScreenWidth() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

int StringGrid::rowCount(const QModelIndex& parent) const {
    // Cells of a table model have no children, so a valid parent reports no rows.
    return parent.isValid() ? 0 : m_rowCount;
}

int StringGrid::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColCount();
}

QVariant StringGrid::data(const QModelIndex& index, int role) const {
    // Other roles get an empty QVariant, which leaves font, colour and alignment to the view.
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return Cells(index.column(), index.row());
}

Qt::ItemFlags StringGrid::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Header cells stay enabled, so a view need not draw them as disabled, but they cannot be
    // selected.
    if (isFixed(index.column(), index.row()))
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
