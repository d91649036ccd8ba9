#include "grid/gridStore.h"

#include "grid/stringGrid.h"
#include "util/errors.h"
#include "util/iniFile.h"
#include "util/textUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

const QString CommonSection = QStringLiteral("~~~COMMON");
const QString Signature = QStringLiteral("~9977553311");
const QString DefaultFontName = QStringLiteral("MS Sans Serif");
constexpr int DefaultFontSize = 8;
const QLatin1String LineEnd("\r\n");

QString columnSectionName(int col) {
    return GridColumnHeaderStart.mid(1) + QString::number(col);
}

QString columnHeader(int col) {
    return QLatin1Char('[') + columnSectionName(col) + QLatin1Char(']');
}

void processPendingEvents() {
    QCoreApplication::processEvents();
}

// A surrogate pair is one character.
int characterCount(const QString& text) {
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

// Code page 1251 when every character has a byte there, as the list has always been kept.
// Otherwise, and when the 1251 bytes would happen to form valid UTF-8 (a reader takes valid UTF-8
// as UTF-8, so "ВЁ", bytes C2 A8, would come back as "¨"), the whole store is UTF-8.
QByteArray encodeStore(const QString& text) {
    QStringEncoder cp1251("windows-1251");
    if (cp1251.isValid()) {
        const QByteArray bytes = cp1251(text);
        if (!cp1251.hasError()) {
            const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                           [](char byte) { return uchar(byte) < 0x80; });
            if (ascii || !IsValidUtf8(bytes))
                return bytes;
        }
    }
    return text.toUtf8();
}

QString storeText(StringGrid* grid, const QString& fileName) {
    const int cols = grid->ColCount();
    const int rows = grid->RowCount();
    QString text;
    auto line = [&text](const QString& content) {
        text += content;
        text += LineEnd;
    };
    auto number = [&line](const char* key, int value) {
        line(QLatin1String(key) + QString::number(value));
    };
    line(QLatin1Char('[') + CommonSection + QLatin1Char(']'));
    line(QStringLiteral("ItsMe=") + Signature);
    // Through the cells' escaping: a line break in a folder name would add header lines, and
    // keys after it would come before the real ones.
    line(QStringLiteral("FileName=") + EncodeStoreCell(fileName));
    line(QStringLiteral("FontName=") + grid->FontName());
    number("FontSize=", grid->FontSize());
    number("ColCount=", cols);
    number("RowCount=", rows);
    number("FixedCols=", grid->FixedCols());
    number("FixedRows=", grid->FixedRows());
    number("DefaultRowHeight=", grid->DefaultRowHeight());
    for (int col = 0; col < cols; ++col)
        line(QStringLiteral("COL_") + QString::number(col) + QLatin1Char('=') +
             QString::number(grid->ColWidths(col)));
    line({});
    for (int col = 0; col < cols; ++col) {
        line(columnHeader(col));
        for (int row = 0; row < rows; ++row)
            line(grid->Cells(col, row));
        line({});
        processPendingEvents();
    }
    return text;
}

// Where each column block starts, found in one pass; the same blocks ExtractSection would cut
// from a copy of the lines for every column.
struct ColumnBlocks {
    std::vector<qsizetype> firstHeader; // per column: line of its first "[~~-^v-~COL_n]", or -1
    std::vector<qsizetype> blockStarts; // every line that begins like a column header, in order

    ColumnBlocks(const QStringList& lines, int cols)
        : firstHeader(cols, -1) {
        const qsizetype prefix = GridColumnHeaderStart.size();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString& line = lines.at(i);
            if (!line.startsWith(GridColumnHeaderStart))
                continue;
            blockStarts.push_back(i);
            if (!line.endsWith(QLatin1Char(']')))
                continue;
            const QStringView digits = QStringView(line).sliced(prefix, line.size() - prefix - 1);
            bool ok = false;
            const int col = digits.toInt(&ok);
            // Only the header exactly as written for that column: no sign, no leading zero.
            if (ok && col >= 0 && col < cols && firstHeader[col] < 0 &&
                digits == QString::number(col))
                firstHeader[col] = i;
        }
    }

    // The body of a column's block, as ExtractSection gives it; false when ExtractSection would.
    bool body(const QStringList& lines, int col, QStringList& result) const {
        const qsizetype header = firstHeader[col];
        if (header < 0 || header + 1 >= lines.size())
            return false;
        const auto next = std::upper_bound(blockStarts.begin(), blockStarts.end(), header);
        const qsizetype end = next == blockStarts.end() ? lines.size() : *next;
        result = lines.mid(header + 1, end - header - 1);
        return true;
    }
};

const QChar EscapeMark(0x241B); // "␛"

// A store saved by an editor in UTF-16 (always with its byte-order mark) is the same store; it
// is read as its UTF-8 bytes. A UTF-8 mark is skipped by the UTF-8 reading itself.
QByteArray withoutUtf16(const QByteArray& bytes) {
    const auto encoding = QStringConverter::encodingForData(bytes);
    if (!encoding ||
        (*encoding != QStringConverter::Utf16LE && *encoding != QStringConverter::Utf16BE))
        return bytes;
    QStringDecoder decoder(*encoding);
    const QString text = decoder(bytes);
    return text.toUtf8();
}

// The bytes the store's header and lines are read from: UTF-16 as UTF-8, and nothing from the
// first NUL byte on. Otherwise a header value could carry the NUL (a font name, say), the next
// save would write it into the header, and the store written then would lose every column block
// on loading.
QByteArray storeBytes(QByteArray bytes) {
    bytes = withoutUtf16(bytes);
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return bytes;
}

// The lines of bytes storeBytes prepared.
QStringList linesOf(const QByteArray& bytes) {
    // The same choice between UTF-8 and code page 1251 as the header's INI reading makes.
    const QString text = DecodeUtf8Or1251(bytes);
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && text.at(end) != QLatin1Char('\r') && text.at(end) != QLatin1Char('\n'))
            ++end;
        lines.append(text.mid(start, end - start));
        if (end + 1 < size && text.at(end) == QLatin1Char('\r') &&
            text.at(end + 1) == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
    return lines;
}

} // namespace

QString EncodeStoreCell(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == QLatin1Char('\n'))
            result += QString(EscapeMark) + QLatin1Char('n');
        else if (ch == QLatin1Char('\r'))
            result += QString(EscapeMark) + QLatin1Char('r');
        else if (ch == QChar(0))
            result += QString(EscapeMark) + QLatin1Char('0');
        else if (ch == EscapeMark)
            result += QString(2, EscapeMark);
        else if (i == 0 && text.startsWith(GridColumnHeaderStart))
            result += QString(EscapeMark) + ch;
        else
            result += ch;
    }
    return result;
}

QString DecodeStoreCell(const QString& text) {
    if (!text.contains(EscapeMark))
        return text;
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        if (ch != EscapeMark) {
            result += ch;
        } else if (next == QLatin1Char('n')) {
            result += QLatin1Char('\n');
            ++i;
        } else if (next == QLatin1Char('r')) {
            result += QLatin1Char('\r');
            ++i;
        } else if (next == QLatin1Char('0')) {
            result += QChar(0);
            ++i;
        } else if (next == EscapeMark || next == QLatin1Char('[')) {
            result += next;
            ++i;
        } else {
            result += ch; // a mark typed by hand into the store stands for itself
        }
    }
    return result;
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
    const int cols = grid->ColCount();
    for (int col = 0; col < cols; ++col) {
        GridFitColWidth(grid, col, 0, 0, widthChar);
        processPendingEvents();
    }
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
    if (maxChars > 0 && maxChars > minChars && length > maxChars)
        length = maxChars;
    length = std::clamp(length, 1, 100) + 1;

    QString sample;
    RepeatChar(widthChar, length, sample);
    int width = grid->TextWidth(sample);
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
    if (minRowHeight <= 0)
        minRowHeight = grid->DefaultRowHeight();
    const int charHeight = grid->TextHeight(QString(heightChar));
    grid->setDefaultRowHeight(std::max(charHeight + charHeight / 8, minRowHeight));
    grid->setVisible(wasVisible);
    return 0;
}

int GridAppendRow(StringGrid* grid, bool makeCurrent) {
    if (!grid)
        return 0;
    grid->setRowCount(grid->RowCount() + 1);
    const int last = grid->RowCount() - 1;
    grid->clearRow(last);
    if (makeCurrent)
        grid->setRow(last);
    return grid->RowCount();
}

bool GridDeleteRow(StringGrid* grid, int row) {
    if (!grid)
        return false;
    if (grid->RowCount() - 1 <= grid->FixedRows()) {
        grid->clearRow(grid->FixedRows());
        return true;
    }
    // Moving rows up from a header row, or from past the end, would overwrite the header or drop
    // the last row for a row that does not exist.
    if (row < grid->FixedRows() || row >= grid->RowCount())
        StringGrid::rangeError();
    const int last = grid->RowCount() - 1;
    for (int i = row; i < last; ++i)
        grid->setRows(i, grid->Rows(i + 1));
    grid->clearRow(last);
    grid->setRowCount(last);
    return true;
}

bool GridSaveToFile(StringGrid* grid, QString fileName, bool overwrite) {
    if (!grid)
        return false;
    TrimSpaces(fileName);
    if (fileName.isEmpty())
        return false;
    if (!overwrite && QFileInfo(fileName).exists())
        return false;

    const QByteArray bytes = encodeStore(storeText(grid, fileName));
    // The new store goes to a temporary file beside the old one and replaces it by renaming, so
    // an interrupted save leaves the old store whole instead of a truncated one.
    QSaveFile file(fileName);
    // A store that may be written in a folder that may not (a shared or installed program's
    // folder) has no room for the temporary file: it is rewritten in place instead. Its old
    // contents are kept in memory until then and put back when the new ones do not fit.
    file.setDirectWriteFallback(true);
    std::optional<QByteArray> inPlaceOld;
    if (!QFileInfo(QFileInfo(fileName).absolutePath()).isWritable()) {
        QFile old(fileName);
        if (old.open(QIODevice::ReadOnly))
            inPlaceOld = old.readAll();
    }
    const auto restoreInPlace = [&] {
        if (!inPlaceOld)
            return;
        QFile old(fileName);
        if (old.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            old.write(*inPlaceOld);
    };
    // Unbuffered, so that a short write (a full disk, a file size limit) shows in write()'s
    // count: a buffered store smaller than the buffer is written only by commit(), which does
    // not report a failed flush and would put a truncated store in place of the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw PairviewError(
            QStringLiteral("Cannot create file %1. %2").arg(fileName, file.errorString()));
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        restoreInPlace();
        throw PairviewError(QStringLiteral("Cannot write file %1. %2").arg(fileName, reason));
    }
    if (!file.commit()) {
        const QString reason = file.errorString();
        restoreInPlace();
        throw PairviewError(QStringLiteral("Cannot write file %1. %2").arg(fileName, reason));
    }
    return true;
}

bool GridLoadFromFile(StringGrid* grid, QString fileName) {
    if (!grid)
        return false;
    TrimSpaces(fileName);
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return false;
    // Read once: the header keys and the column blocks come from the same bytes. A file that
    // cannot be read has no signature as far as the header is concerned.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = storeBytes(file.readAll());
    file.close();

    const IniFile ini = IniFile::parse(bytes);
    if (ini.readText(CommonSection, QStringLiteral("ItsMe"), {}) != Signature)
        return false;
    auto readInt = [&ini](const QString& key, int defaultValue) {
        return ini.readInt(CommonSection, key, defaultValue);
    };
    const int cols = readInt(QStringLiteral("ColCount"), 0);
    const int rows = readInt(QStringLiteral("RowCount"), 0);
    const int rowHeight = readInt(QStringLiteral("DefaultRowHeight"), 0);
    const int fixedCols = readInt(QStringLiteral("FixedCols"), 0);
    const int fixedRows = readInt(QStringLiteral("FixedRows"), 0);
    if (cols <= 0 || rows <= 0)
        return false;
    if (cols > MaxStoreCols || rows > MaxStoreRows || qint64(cols) * rows > MaxStoreCells)
        return false;

    // The final cells are the same in either order; shrinking first keeps a grid of many rows
    // from briefly growing to many columns of them too.
    if (rows < grid->RowCount()) {
        grid->setRowCount(rows);
        grid->setColCount(cols);
    } else {
        grid->setColCount(cols);
        grid->setRowCount(rows);
    }
    grid->setFixedCols(fixedCols);
    grid->setFixedRows(fixedRows);
    grid->setFontName(ini.readText(CommonSection, QStringLiteral("FontName"), DefaultFontName));
    grid->setFontSize(readInt(QStringLiteral("FontSize"), DefaultFontSize));
    for (int col = 0; col < cols; ++col) {
        const int width = readInt(QStringLiteral("COL_") + QString::number(col), 0);
        if (width > 0)
            grid->setColWidths(col, width);
    }
    if (rowHeight > 0)
        grid->setDefaultRowHeight(rowHeight);

    const QStringList lines = linesOf(bytes);
    const ColumnBlocks blocks(lines, cols);
    QStringList body;
    for (int col = 0; col < cols; ++col) {
        if (!blocks.body(lines, col, body))
            continue;
        grid->setCols(col, body);
        processPendingEvents();
    }
    return true;
}

bool IsGridStore(const QString& fileName) {
    if (!QFileInfo(fileName).isFile())
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The signature is on the header's second line; a few kilobytes hold it in any encoding.
    const IniFile ini = IniFile::parse(withoutUtf16(file.read(4096)));
    return ini.readText(CommonSection, QStringLiteral("ItsMe"), {}) == Signature;
}

bool ExtractSection(QString name, QStringList* lines) {
    TrimSpaces(name);
    if (name.isEmpty() || !lines)
        return false;
    const qsizetype header = lines->indexOf(QLatin1Char('[') + name + QLatin1Char(']'));
    if (header < 0) {
        lines->clear();
        return false;
    }
    lines->remove(0, header + 1);
    if (lines->isEmpty())
        return false;
    const auto next = std::find_if(lines->begin(), lines->end(), [](const QString& line) {
        return line.startsWith(GridColumnHeaderStart);
    });
    lines->erase(next, lines->end());
    return true;
}

QStringList GridStoreLines(const QByteArray& bytes) {
    return linesOf(storeBytes(bytes));
}
