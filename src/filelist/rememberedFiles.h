#pragma once

// src/filelist: the list of remembered files. The model here is widget-free (pairview_core);
// the list dialog over it is in pairview_ui. May include util, dialogs, picture, grid, system
// and widgets, nothing from viewer or app.

#include <QString>
#include <QStringList>

#include <memory>

class StringGrid;

// One remembered file.
struct RememberedFile {
    QString folder; // with its trailing "/"
    QString name;
    qint64 size{0};
    QString note;

    QString path() const { return folder + name; }
};

// The list of remembered files, kept in a grid store whose path it is given: one header row,
// then one row per file with its number, name, size, note and folder. The store is the list:
// every change is written at once, and load() reads the store again. The grid holds the cells as
// stored (escaped, see EncodeStoreCell); the record accessors give the texts themselves.
class RememberedFiles {
public:
    enum Column { NumberCol = 0, NameCol = 1, SizeCol = 2, NoteCol = 3, FolderCol = 4 };
    static constexpr int ColumnCount = 5;
    static QStringList headerTexts();

    explicit RememberedFiles(QString storePath);
    ~RememberedFiles();

    const QString& storePath() const { return m_storePath; }
    // The rows as the list shows them, the header row included.
    StringGrid& grid() { return *m_grid; }
    const StringGrid& grid() const { return *m_grid; }

    // The store, or the empty list when there is no usable store; true when the store was read.
    bool load();
    // Writes the list to the store; a failed write throws PairviewError and keeps the old store.
    void save();

    // The empty list: the header row and one empty row.
    void setEmpty();

    // Reads the store and adds the file in a new row (the last row when it is an empty file row),
    // then saves; the row it took.
    int add(const RememberedFile& file);
    // Removes a file row, the rows below it moving up, and saves; the only file row is cleared.
    void remove(int row);
    // Empties the list and saves.
    void clear();
    // Sets a row's note and saves.
    void setNote(int row, const QString& note);

    // True for a row below the header whose file name is not blank.
    bool isFileRow(int row) const;
    RememberedFile file(int row) const;
    // The row's folder followed by its file name.
    QString path(int row) const;

private:
    QString m_storePath;
    std::unique_ptr<StringGrid> m_grid;
};
