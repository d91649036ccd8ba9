#include "filelist/rememberedFiles.h"

#include "grid/gridStore.h"
#include "grid/stringGrid.h"
#include "util/textUtils.h"

RememberedFiles::RememberedFiles(QString storePath)
    : m_storePath(std::move(storePath))
    , m_grid(std::make_unique<StringGrid>()) {
    m_grid->setColCount(ColumnCount);
    m_grid->setRowCount(2);
    m_grid->setFixedCols(1);
    m_grid->setFixedRows(1);
    m_grid->setDefaultColWidth(32);
    m_grid->setDefaultRowHeight(18);
    setEmpty();
}

RememberedFiles::~RememberedFiles() = default;

QStringList RememberedFiles::headerTexts() {
    return {QStringLiteral("Nп/п"), QStringLiteral("Файл"), QStringLiteral("Размер"),
            QStringLiteral("Примечание"), QStringLiteral("Папка")};
}

void RememberedFiles::setEmpty() {
    m_grid->setColCount(ColumnCount);
    m_grid->setRowCount(2);
    m_grid->clearRow(1);
    m_grid->setRows(0, headerTexts());
}

bool RememberedFiles::load() {
    if (GridLoadFromFile(m_grid.get(), m_storePath))
        return true;
    setEmpty();
    return false;
}

void RememberedFiles::save() {
    GridSaveToFile(m_grid.get(), m_storePath, true);
}

int RememberedFiles::add(const RememberedFile& file) {
    load();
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

void RememberedFiles::remove(int row) {
    if (m_grid->RowCount() > 2)
        GridDeleteRow(m_grid.get(), row);
    else
        m_grid->clearRow(row);
    save();
}

void RememberedFiles::clear() {
    setEmpty();
    save();
}

void RememberedFiles::setNote(int row, const QString& note) {
    m_grid->setCells(NoteCol, row, EncodeStoreCell(note));
    save();
}

bool RememberedFiles::isFileRow(int row) const {
    return row > 0 && !Trimmed(m_grid->Cells(NameCol, row)).isEmpty();
}

RememberedFile RememberedFiles::file(int row) const {
    RememberedFile file;
    file.folder = DecodeStoreCell(m_grid->Cells(FolderCol, row));
    file.name = DecodeStoreCell(m_grid->Cells(NameCol, row));
    file.size = m_grid->Cells(SizeCol, row).toLongLong();
    file.note = DecodeStoreCell(m_grid->Cells(NoteCol, row));
    return file;
}

QString RememberedFiles::path(int row) const {
    return DecodeStoreCell(m_grid->Cells(FolderCol, row)) +
           DecodeStoreCell(m_grid->Cells(NameCol, row));
}
