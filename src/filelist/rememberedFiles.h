#pragma once

// src/filelist: the list of remembered files. The model here is widget-free (pairview_core);
// the list dialog over it is in pairview_ui. May include util, dialogs, picture, grid, system
// and widgets, nothing from viewer or app.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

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
    // A store that is there but cannot be read (damaged, foreign, not a file) is reported once
    // through the unreadable-store report and left as it is until the next save.
    bool load();
    // Writes the list to the store; a failed write throws PairviewError and keeps the old store.
    // Nothing is lost by writing: a file in the store's place that is not a store is moved aside
    // as "<store>.damaged-<date and time>" when it is a plain file, and the save is refused with
    // a PairviewError when it is a link to one or not a regular file.
    void save();

    // Called with the store's path, once for each state of the store that cannot be read.
    // True when a save would put the store aside (a file of its own, not a link): else it is
    // refused, and the store is left as it is.
    bool storeWouldBePutAside() const;
    void setUnreadableReport(std::function<void(const QString& path)> report) {
        m_unreadableReport = std::move(report);
    }

    // True while the store is being read or written: the grid routines let events run then, and
    // every change asked for meanwhile is refused.
    bool busy() const { return m_busy; }

    // What became of a change asked for.
    enum class Change {
        Made,    // and saved
        Stale,   // another copy changed the store since: the fresh list is here, unchanged
        Refused, // asked for while busy: nothing was done
    };

    // The empty list: the header row and one empty row.
    void setEmpty();

    // Reads the store and adds the file in a new row (the last row when it is an empty file row),
    // then saves; the row it took, or -1 when refused while busy.
    int add(const RememberedFile& file);
    // The changes below act on the list as last read. When another copy of the program changed
    // the store since, the list is read again and the change made on the same file's row there;
    // Stale when that row is gone (or, for clear, always).
    // Removes a file row, the rows below it moving up, and saves; the only file row is cleared.
    Change remove(int row);
    // Empties the list and saves.
    Change clear();
    // Sets a row's note and saves.
    Change setNote(int row, const QString& note);

    // True for a row below the header whose file name is not blank.
    bool isFileRow(int row) const;
    RememberedFile file(int row) const;
    // The row's folder followed by its file name.
    QString path(int row) const;

private:
    // What tells one state of the store file from another.
    struct Stamp {
        bool exists{false};
        quint64 device{0}, inode{0};
        qint64 size{0}, modified{0};
        bool operator==(const Stamp& other) const;
    };
    Stamp stampNow() const;
    // Reads the store again when it changed since it was last read or written; the row of `file`
    // in the list then, or -1.
    int freshRowOf(int row);
    void keepAsideOrRefuse();
    bool readStore();

    QString m_storePath;
    std::unique_ptr<StringGrid> m_grid;
    Stamp m_stamp;
    bool m_busy{false};
    bool m_unreadable{false};
    std::optional<Stamp> m_reported;
    std::function<void(const QString&)> m_unreadableReport;
};
