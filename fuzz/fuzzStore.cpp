// Arbitrary bytes as a grid store. Besides the sanitizers' own checks it traps when
//   - a grid breaks its own count rules after a load, accepted, refused or ended by the range
//   error;
//   - a column received other texts than ExtractSection cuts for it from the same lines;
//   - an accepted store does not come back the same after saving it again and loading the copy;
//   - ExtractSection gives anything but the lines after a header, up to the next column block;
//   - the loader's piecewise reading, in pieces small enough to end inside every kind of
//     sequence, splits other lines or chooses another encoding than the whole bytes give.
#include "grid/gridStore.h"
#include "grid/storeLineReader.h"
#include "grid/stringGrid.h"
#include "grid/wholeStoreLines.h"
#include "util/errors.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

void check(bool condition) {
    if (!condition)
        __builtin_trap();
}

QTemporaryDir* sandbox = nullptr;

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    check(file.write(bytes) == bytes.size());
}

void checkCounts(const StringGrid& grid) {
    check(grid.ColCount() >= 1 && grid.ColCount() <= MaxStoreCols);
    check(grid.RowCount() >= 1 && grid.RowCount() <= MaxStoreRows);
    check(0 <= grid.FixedCols() && grid.FixedCols() < grid.ColCount());
    check(0 <= grid.FixedRows() && grid.FixedRows() < grid.RowCount());
    check(grid.Col() >= grid.FixedCols() && grid.Col() < grid.ColCount());
    check(grid.Row() >= grid.FixedRows() && grid.Row() < grid.RowCount());
}

bool sameGrid(const StringGrid& a, const StringGrid& b) {
    if (a.ColCount() != b.ColCount() || a.RowCount() != b.RowCount() ||
        a.FixedCols() != b.FixedCols() || a.FixedRows() != b.FixedRows() ||
        a.DefaultRowHeight() != b.DefaultRowHeight() || a.FontName() != b.FontName() ||
        a.FontSize() != b.FontSize())
        return false;
    for (int col = 0; col < a.ColCount(); ++col)
        if (a.ColWidths(col) != b.ColWidths(col) || a.Cols(col) != b.Cols(col))
            return false;
    return true;
}

// What ExtractSection promises, checked against the list it started from.
void checkExtract(const QStringList& lines, const QString& name) {
    QStringList cut = lines;
    const bool found = ExtractSection(name, &cut);
    const QString header = QLatin1Char('[') + name + QLatin1Char(']');
    const qsizetype at = lines.indexOf(header);
    if (!found) {
        check(cut.isEmpty());
        check(at < 0 || at == lines.size() - 1);
        return;
    }
    check(at >= 0 && at + 1 < lines.size());
    check(cut == lines.mid(at + 1, cut.size()));
    for (const QString& line : cut)
        check(!line.startsWith(QLatin1String("[~~-^v-~COL_")));
    const qsizetype end = at + 1 + cut.size();
    check(end == lines.size() || lines.at(end).startsWith(QLatin1String("[~~-^v-~COL_")));
}

void checkPiecewise(const QByteArray& bytes, const QStringList& lines, qsizetype chunkBytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    check(buffer.open(QIODevice::ReadOnly));
    StoreLineReader reader(buffer, chunkBytes);
    QList<QByteArray> raw;
    QByteArray line;
    bool cut = false;
    while (reader.next(line, cut)) {
        if (cut)
            return; // a line past the limit is meant to differ
        raw.append(line);
    }
    check(raw.size() == lines.size());
    StoreLineDecoder decode(reader.utf8());
    for (qsizetype i = 0; i < raw.size(); ++i)
        check(decode(raw.at(i), i == 0) == lines.at(i));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Fonts and event processing need an application object.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    static QTemporaryDir dir;
    sandbox = &dir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString store = sandbox->filePath(QStringLiteral("store.dat"));
    writeFile(store, bytes);

    const QStringList lines = WholeStoreLines(bytes);
    for (const QString& line : lines)
        check(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')) &&
              !line.contains(QChar(0)));
    checkPiecewise(bytes, lines, 1);
    checkPiecewise(bytes, lines, 3);
    checkExtract(lines, QStringLiteral("~~-^v-~COL_0"));
    checkExtract(lines, QStringLiteral("~~-^v-~COL_1"));
    checkExtract(lines, QStringLiteral("~~~COMMON"));

    StringGrid grid;
    bool loaded = false;
    try {
        loaded = GridLoadFromFile(&grid, store);
    } catch (const PairviewError&) {
        checkCounts(grid); // the fixed counts' range error; the earlier counts stay
        return 0;
    }
    checkCounts(grid);
    if (!loaded)
        return 0;
    // Text measurement in whatever font the store named.
    check(grid.TextWidth(QStringLiteral("\u0430")) >= 0);
    check(grid.TextHeight(QStringLiteral("\u0419")) >= 0);

    // The fast column split in the loader against ExtractSection on a copy per column, as the
    // store's definition has it; a fresh grid starts with empty cells.
    // Only as far as the body reaches and one row beyond: below that the cells are empty in
    // either case, and copying whole columns of a million rows would make each run slow.
    for (int col = 0; col < std::min(grid.ColCount(), 8); ++col) {
        QStringList body = lines;
        if (!ExtractSection(QStringLiteral("~~-^v-~COL_%1").arg(col), &body))
            body.clear();
        const qsizetype rows = std::min<qsizetype>(body.size() + 1, grid.RowCount());
        for (qsizetype row = 0; row < rows; ++row)
            check(grid.Cells(col, int(row)) == (row < body.size() ? body.at(row) : QString()));
    }

    if (qint64(grid.ColCount()) * grid.RowCount() > 100'000)
        return 0; // keeps runs short; the round trip is the same at any size
    const QString copy = sandbox->filePath(QStringLiteral("copy.dat"));
    check(GridSaveToFile(&grid, copy, true));
    StringGrid again;
    check(GridLoadFromFile(&again, copy));
    check(sameGrid(grid, again));
    return 0;
}
