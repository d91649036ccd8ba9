#include "grid/gridStore.h"

#include "grid/storeLineReader.h"
#include "grid/stringGrid.h"
#include "util/errors.h"
#include "util/iniFile.h"
#include "util/textUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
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
const QByteArray Utf8Mark("\xEF\xBB\xBF");
const QByteArray ColumnHeaderBytes("[~~-^v-~COL_");

QString columnSectionName(int col) {
    return GridColumnHeaderStart.mid(1) + QString::number(col);
}

QString columnHeader(int col) {
    return QLatin1Char('[') + columnSectionName(col) + QLatin1Char(']');
}

void processPendingEvents() {
    QCoreApplication::processEvents();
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

bool isIniBlank(char byte) {
    return byte == ' ' || byte == '\t';
}

QByteArrayView trimIniBlanks(QByteArrayView text) {
    while (!text.isEmpty() && isIniBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isIniBlank(text.back()))
        text.chop(1);
    return text;
}

bool isAscii(QByteArrayView text) {
    return std::all_of(text.begin(), text.end(), [](char byte) { return uchar(byte) < 0x80; });
}

// The header keys the loader asks for, folded as the INI reading folds them.
bool isHeaderKey(const QString& folded) {
    static const QStringList keys = {
        QStringLiteral("itsme"),     QStringLiteral("fontname"),        QStringLiteral("fontsize"),
        QStringLiteral("colcount"),  QStringLiteral("rowcount"),        QStringLiteral("fixedcols"),
        QStringLiteral("fixedrows"), QStringLiteral("defaultrowheight")};
    if (keys.contains(folded))
        return true;
    if (!folded.startsWith(QLatin1String("col_")))
        return false;
    bool ok = false;
    const int col = QStringView(folded).sliced(4).toInt(&ok);
    return ok && col >= 0 && col < MaxStoreCols && folded.sliced(4) == QString::number(col);
}

// The lines of the store's header section, as few as the loader needs: the lines of the first
// "[~~~COMMON]" section (the one the INI reading takes) whose key is one the loader asks for, each
// the first of its key. The key's folding can depend on the encoding, which is known only once
// the whole store has been read, so a line is kept when it is wanted in either.
class HeaderLines {
public:
    void feed(const QByteArray& line, bool cut) {
        if (m_state == State::After)
            return;
        // A line longer than the reader hands over could be a section header or a key.
        if (cut) {
            m_tooLong = true;
            return;
        }
        const QByteArrayView trimmed = trimIniBlanks(line);
        if (trimmed.startsWith('[')) {
            const qsizetype close = trimmed.lastIndexOf(']');
            if (close < 0)
                return;
            if (m_state == State::In) {
                m_state = State::After;
            } else {
                // No character outside ASCII folds to one of the name's.
                const QByteArrayView name = trimIniBlanks(trimmed.sliced(1, close - 1));
                if (name.compare(CommonSectionBytes, Qt::CaseInsensitive) == 0)
                    m_state = State::In;
            }
            return;
        }
        if (m_state != State::In)
            return;
        const qsizetype equals = trimmed.indexOf('=');
        if (equals <= 0)
            return;
        const QByteArrayView key = trimIniBlanks(trimmed.first(equals));
        // Every key asked for is short, even with characters that fold into it ("ſ" for "s").
        if (key.isEmpty() || key.size() > 64)
            return;
        bool wanted = false;
        if (isAscii(key)) {
            wanted = keep(QString::fromLatin1(key).toLower(), m_asciiKeys);
        } else {
            wanted = keep(m_utf8(key, false).toCaseFolded(), m_utf8Keys);
            wanted = keep(m_cp1251(key, false).toCaseFolded(), m_cp1251Keys) || wanted;
        }
        if (wanted)
            m_lines.append(line);
    }

    bool tooLong() const { return m_tooLong; }

    // The section parsed, its lines decoded as the store's lines are.
    IniFile parse(bool utf8) const {
        StoreLineDecoder decode(utf8);
        QString text = QLatin1Char('[') + CommonSection + QLatin1String("]\n");
        for (const QByteArray& line : m_lines)
            text += decode(line, false) + QLatin1Char('\n');
        return IniFile::parse(text.toUtf8());
    }

private:
    enum class State { Before, In, After };
    static constexpr QByteArrayView CommonSectionBytes{"~~~COMMON"};

    // True for a key asked for and not seen before in that reading.
    static bool keep(const QString& folded, QSet<QString>& seen) {
        if (!isHeaderKey(folded) || seen.contains(folded))
            return false;
        seen.insert(folded);
        return true;
    }

    State m_state{State::Before};
    bool m_tooLong{false};
    QList<QByteArray> m_lines;
    QSet<QString> m_asciiKeys, m_utf8Keys, m_cp1251Keys;
    StoreLineDecoder m_utf8{true}, m_cp1251{false};
};

// Runs waiting events every few megabytes, so that a large store leaves the window alive.
class ReadProgress {
public:
    explicit ReadProgress(const StoreLineReader& reader)
        : m_reader(reader) {}
    void check() {
        if (m_reader.bytesRead() < m_next)
            return;
        m_next = m_reader.bytesRead() + EventsEvery;
        processPendingEvents();
    }

private:
    static constexpr qint64 EventsEvery = 8 * 1024 * 1024;
    const StoreLineReader& m_reader;
    qint64 m_next{EventsEvery};
};

// The column a line opens when it is that column's block header exactly as written, or -1.
int columnOfHeader(QByteArrayView line, int cols) {
    const QByteArrayView start = ColumnHeaderBytes;
    if (!line.startsWith(start) || !line.endsWith(']'))
        return -1;
    const QByteArrayView digits = line.sliced(start.size(), line.size() - start.size() - 1);
    // No sign, no leading zero.
    if (digits.isEmpty() || digits.size() > 9 || (digits.size() > 1 && digits.front() == '0') ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    const int col = digits.toInt();
    return col < cols ? col : -1;
}

// The header of a store: its section's lines, the encoding of the whole store, and whether it
// can be read at all.
struct StoreHeader {
    bool readable{false};
    bool utf8{false};
    IniFile ini;
};

StoreHeader readHeader(QIODevice& file) {
    StoreLineReader reader(file);
    ReadProgress progress(reader);
    // The lines as a UTF-8 reading sees them (a mark at the start skipped) and as a code page
    // 1251 reading does; they differ only in a first line that starts with the mark.
    HeaderLines asUtf8, as1251;
    bool marked = false;
    QByteArray line;
    bool cut = false;
    if (reader.next(line, cut)) {
        marked = line.startsWith(Utf8Mark);
        as1251.feed(line, cut);
        asUtf8.feed(marked ? line.sliced(Utf8Mark.size()) : line, cut);
    }
    while (reader.next(line, cut)) {
        asUtf8.feed(line, cut);
        if (marked)
            as1251.feed(line, cut);
        progress.check();
    }
    StoreHeader header;
    header.utf8 = reader.utf8();
    const HeaderLines& lines = header.utf8 || !marked ? asUtf8 : as1251;
    header.readable = !lines.tooLong();
    if (header.readable)
        header.ini = lines.parse(header.utf8);
    return header;
}

// The texts of the column blocks, each up to `rows` lines; nothing when a cell is longer than a
// line may be or the cells together would exceed MaxStoreTextBytes.
std::optional<std::vector<QStringList>> readColumns(QIODevice& file, bool utf8, int cols,
                                                    int rows) {
    StoreLineReader reader(file);
    ReadProgress progress(reader);
    StoreLineDecoder decode(utf8);
    std::vector<QStringList> columns(cols);
    std::vector<bool> seen(cols, false);
    int current = -1; // the column whose block the lines belong to, or -1
    qint64 textBytes = 0;
    QByteArray line;
    bool cut = false;
    bool first = true;
    while (reader.next(line, cut)) {
        progress.check();
        QByteArrayView view = line;
        if (first && utf8 && view.startsWith(Utf8Mark))
            view = view.sliced(Utf8Mark.size());
        first = false;
        if (view.startsWith(ColumnHeaderBytes)) {
            // Only the first block of a column counts; any block header ends the one before.
            current = columnOfHeader(view, cols);
            if (current >= 0 && seen[current])
                current = -1;
            if (current >= 0)
                seen[current] = true;
            continue;
        }
        if (current < 0 || columns[current].size() >= rows)
            continue;
        textBytes += view.size();
        if (cut || textBytes > MaxStoreTextBytes)
            return std::nullopt;
        columns[current].append(decode(view, false));
    }
    return columns;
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
    // Read twice, a piece at a time: first the header and the encoding (which depends on every
    // byte), then the column blocks as far as the counts reach. Whatever else the file holds
    // costs reading time but no memory. A file that cannot be read has no signature as far as the
    // header is concerned.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const StoreHeader header = readHeader(file);
    if (!header.readable)
        return false;
    const IniFile& ini = header.ini;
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
    if (!file.seek(0))
        return false;
    std::optional<std::vector<QStringList>> columns = readColumns(file, header.utf8, cols, rows);
    file.close();
    if (!columns)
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

    for (int col = 0; col < cols; ++col) {
        QStringList& texts = (*columns)[col];
        if (!texts.isEmpty())
            grid->setCols(col, texts);
        texts = QStringList(); // the grid holds them now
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
