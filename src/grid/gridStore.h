#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class StringGrid;

// Row editing and the grid store: a string grid saved as text lines, CR LF after each.
// A header section "[~~~COMMON]" holds the signature, the file name, the font, the counts, the
// row height and one "COL_n=width" key per column; then each column follows as a block
// "[~~-^v-~COL_n]" with one line per row and a closing empty line. The bytes are code page 1251
// when every character fits, otherwise UTF-8; also UTF-8 when the 1251 bytes would happen to be
// valid UTF-8, since readers take valid UTF-8 for UTF-8. Never a byte-order mark.
//
// Every function accepts a null grid and then does nothing and returns false or 0.

// How every column block's header line starts; a cell text that starts the same way would end
// its column early on loading.
inline const QString GridColumnHeaderStart = QStringLiteral("[~~-^v-~COL_");

// The store keeps one cell per line, so a line break inside a cell would split it and shift the
// rest of its column, and a text that starts like a column header would end the column early.
// A caller that keeps such texts stores them escaped: behind a visible escape mark that stands
// for itself only when doubled. Texts without those characters come back exactly as they are.
QString EncodeStoreCell(const QString& text);
QString DecodeStoreCell(const QString& text);

// Appends an empty row; the new RowCount.
int GridAppendRow(StringGrid* grid, bool makeCurrent);
// Deletes a non-fixed row, moving the rows below it up. When there is only one non-fixed row it
// is cleared instead, whatever row was asked for. Any other row is a range error.
bool GridDeleteRow(StringGrid* grid, int row);

// Writes the grid store; false for an empty name, or an existing file when overwrite is false.
// The store is replaced whole or not at all: a failure to write throws PairviewError and leaves
// the old file as it was. Where the folder may not be written but the store may, the store is
// rewritten in place, its old contents put back when the new ones cannot be written.
bool GridSaveToFile(StringGrid* grid, QString fileName, bool overwrite);
// Restores a grid from a store (UTF-16 and a byte-order mark are read too); false, with the grid
// unchanged, for a missing or unreadable file, a wrong signature, counts that are missing, not
// above 0 or beyond the limits below, a header line or a cell longer than
// StoreLineReader::MaxLineBytes, or cells of more than MaxStoreTextBytes together. Fixed counts
// out of range throw the grid's range error after the counts took effect. A NUL byte ends the
// store, for the header as for the column blocks. Only the header and the cells the counts ask
// for are kept while reading: lines past them cost reading time, not memory.
bool GridLoadFromFile(StringGrid* grid, QString fileName);
// True when the file is a regular file (or a link to one) that starts like a grid store: its
// header carries the store's signature. Reads only the file's beginning.
bool IsGridStore(const QString& fileName);
// Reduces `lines` to the body of the block "[name]": the lines after its header up to the next
// column block's header. False when there is no such header (the list is then empty) or nothing
// follows it.
bool ExtractSection(QString name, QStringList* lines);

// A store asking for more than this is refused like one without a signature: any real list is far
// smaller, and the grid would otherwise try to allocate whatever a damaged file names (10 million
// empty cells already take about 240 MB).
constexpr int MaxStoreCols = 1000;
constexpr int MaxStoreRows = 1'000'000;
constexpr qint64 MaxStoreCells = 10'000'000;
// The cells' bytes a store may carry: a list of a million files in folders of a hundred
// characters is half of it, and beyond it a damaged store would again take what memory it names.
constexpr qint64 MaxStoreTextBytes = 256 * 1024 * 1024;
