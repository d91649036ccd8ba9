/*
 * Keeps a grid of file rows and the store file in step, noticing outside changes by a stamp of the
 * file's state. load() and save() renew the stamp; remove(), clear() and setNote() compare it
 * before touching the grid, while add() simply reads the store again. Each change edits the grid
 * and ends in save(), which first deals with whatever stands in the store's place. The busy flag
 * turns away changes that arrive through events run during reading or writing.
 */
#include "filelist/rememberedFiles.h"

#include "grid/gridStore.h"
#include "grid/stringGrid.h"
#include "util/errors.h"
#include "util/textUtils.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>

#include <sys/stat.h>

bool RememberedFiles::Stamp::operator==(const Stamp& other) const {
    return exists == other.exists && device == other.device && inode == other.inode &&
           size == other.size && modified == other.modified;
}

RememberedFiles::RememberedFiles(QString storePath)
    : m_storePath(std::move(storePath))
    , m_grid(std::make_unique<StringGrid>()) {
    m_grid->setDefaultColWidth(32);
    m_grid->setDefaultRowHeight(18);
    setEmpty();
    m_stamp = stampNow();
}

RememberedFiles::~RememberedFiles() = default;

QStringList RememberedFiles::headerTexts() {
    return {QStringLiteral("Nп/п"), QStringLiteral("Файл"), QStringLiteral("Размер"),
            QStringLiteral("Примечание"), QStringLiteral("Папка")};
}

RememberedFiles::Stamp RememberedFiles::stampNow() const {
    Stamp stamp;
    struct stat info {};
    // stat follows links, so a linked store is stamped by its target. On failure the stamp stays
    // at its defaults, and two missing stores compare equal.
    if (::stat(QFile::encodeName(m_storePath).constData(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    // Whole nanoseconds: 5 s and 20 ns give 5000000020. Widening before the multiplication keeps
    // it from overflowing a narrower time type.
    stamp.modified = qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    return stamp;
}

void RememberedFiles::setEmpty() {
    m_grid->setColCount(ColumnCount);
    m_grid->setRowCount(2);
    m_grid->setFixedCols(1);
    m_grid->setFixedRows(1);
    m_grid->clearRow(1);
    m_grid->setRows(0, headerTexts());
}

bool RememberedFiles::readStore() {
    try {
        // A store without the list's columns would fail at the first file added to it.
        return GridLoadFromFile(m_grid.get(), m_storePath) && m_grid->ColCount() >= ColumnCount;
    } catch (const PairviewError&) {
        // Fixed counts out of range: as unreadable as a damaged store.
        return false;
    }
}

bool RememberedFiles::load() {
    const QScopedValueRollback<bool> busy(m_busy, true);
    // Stamped before reading: a write that lands during the read then leaves a differing stamp,
    // and the next change reads again.
    m_stamp = stampNow();
    if (readStore()) {
        m_unreadable = false;
        return true;
    }
    // A failed read may already have resized the grid or set its fixed counts, so everything is
    // put back.
    setEmpty();
    const QFileInfo info(m_storePath);
    // A missing or plain empty file is just an empty list. A link that did not load counts as
    // unreadable even when its target is gone.
    m_unreadable = info.isSymLink() || (info.exists() && !(info.isFile() && info.size() == 0));
    if (m_unreadable && m_unreadableReport && !(m_reported && *m_reported == m_stamp)) {
        // Remembered before the report runs, so that a load() from within it does not report the
        // same state again.
        m_reported = m_stamp;
        m_unreadableReport(m_storePath);
    }
    return false;
}

bool RememberedFiles::storeWouldBePutAside() const {
    const QFileInfo info(m_storePath);
    return info.isFile() && !info.isSymLink();
}

void RememberedFiles::keepAsideOrRefuse() {
    const QFileInfo info(m_storePath);
    if (!info.isSymLink() && !info.exists())
        return;
    // Ours, or an empty file: written over (through a link too) as always. A store that carries
    // the signature but could not be read at the last load is kept like a foreign file.
    const bool unreadSinceLoaded = m_unreadable && stampNow() == m_stamp;
    if (info.isFile() && (info.size() == 0 || (!unreadSinceLoaded && IsGridStore(m_storePath))))
        return;
    if (storeWouldBePutAside()) {
        const QString aside =
            m_storePath + QStringLiteral(".damaged-") +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        // QFile::rename does not overwrite, so a name already taken, as by a second rename within
        // the same second, ends in the refusal below.
        if (QFile::rename(m_storePath, aside))
            return;
        throw PairviewError(
            QStringLiteral("Список не сохранён : не удалось отложить файл %1 под именем %2")
                .arg(m_storePath, aside));
    }
    throw PairviewError(
        QStringLiteral("Список не сохранён : %1 - не файл списка, он оставлен как есть")
            .arg(m_storePath));
}

void RememberedFiles::save() {
    const QScopedValueRollback<bool> busy(m_busy, true);
    keepAsideOrRefuse();
    GridSaveToFile(m_grid.get(), m_storePath, true);
    // Taken after the write, or our own save would look like another copy's change.
    m_stamp = stampNow();
    m_unreadable = false;
}

int RememberedFiles::add(const RememberedFile& file) {
    if (m_busy)
        return -1;
    load();
    // With only the blank row 1, the file goes there; if row 1 holds a file, the append returns 3
    // rows and the file gets row 2.
    int row = m_grid->RowCount() - 1;
    // The last row is reused when it is empty, but never when it is the header: a store edited
    // by hand may have an empty name in its header row.
    if (row < 1 || !Trimmed(m_grid->Cells(NameCol, row)).isEmpty())
        row = GridAppendRow(m_grid.get(), true) - 1;
    m_grid->setCells(NumberCol, row, QString::number(row));
    m_grid->setCells(FolderCol, row, EncodeStoreCell(file.folder));
    m_grid->setCells(NameCol, row, EncodeStoreCell(file.name));
    m_grid->setCells(SizeCol, row, QString::number(file.size));
    if (!file.note.isEmpty())
        m_grid->setCells(NoteCol, row, EncodeStoreCell(file.note));
    save();
    return row;
}

int RememberedFiles::freshRowOf(int row) {
    if (stampNow() == m_stamp)
        return row;
    // Copied first, because load() replaces the grid's contents.
    const QStringList cells = m_grid->Rows(row);
    load();
    // Identical rows cannot be told apart: the first match is taken.
    for (int fresh = m_grid->FixedRows(); fresh < m_grid->RowCount(); ++fresh) {
        QStringList candidate = m_grid->Rows(fresh);
        // The number column follows the row's place, which the other copy may have moved.
        if (candidate.mid(1) == cells.mid(1))
            return fresh;
    }
    return -1;
}

RememberedFiles::Change RememberedFiles::remove(int row) {
    if (m_busy)
        return Change::Refused;
    row = freshRowOf(row);
    if (row < 0)
        return Change::Stale;
    // The grid keeps at least one row below the header, so the last one is blanked, not deleted.
    if (m_grid->RowCount() > 2)
        GridDeleteRow(m_grid.get(), row);
    else
        m_grid->clearRow(row);
    save();
    return Change::Made;
}

RememberedFiles::Change RememberedFiles::clear() {
    if (m_busy)
        return Change::Refused;
    // Rows the other copy added were never seen here: they are not cleared unasked.
    if (!(stampNow() == m_stamp)) {
        // The stamp is fresh after this, so a repeated clear() goes through unless the store
        // changes again.
        load();
        return Change::Stale;
    }
    setEmpty();
    save();
    return Change::Made;
}

RememberedFiles::Change RememberedFiles::setNote(int row, const QString& note) {
    if (m_busy)
        return Change::Refused;
    row = freshRowOf(row);
    if (row < 0)
        return Change::Stale;
    // Unlike in add(), an empty note is written too and erases the old one.
    m_grid->setCells(NoteCol, row, EncodeStoreCell(note));
    save();
    return Change::Made;
}

bool RememberedFiles::isFileRow(int row) const {
    return row > 0 && !Trimmed(m_grid->Cells(NameCol, row)).isEmpty();
}

RememberedFile RememberedFiles::file(int row) const {
    RememberedFile file;
    file.folder = DecodeStoreCell(m_grid->Cells(FolderCol, row));
    file.name = DecodeStoreCell(m_grid->Cells(NameCol, row));
    // Text that is not a number reads as 0.
    file.size = m_grid->Cells(SizeCol, row).toLongLong();
    file.note = DecodeStoreCell(m_grid->Cells(NoteCol, row));
    return file;
}

QString RememberedFiles::path(int row) const {
    // Decoded separately, so that an escape mark ending the folder cannot pair with the name's
    // first letter.
    return DecodeStoreCell(m_grid->Cells(FolderCol, row)) +
           DecodeStoreCell(m_grid->Cells(NameCol, row));
}
