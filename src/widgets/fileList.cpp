/*
 * Keeps rows in step with a folder on disk and tells the user's changes from those made by code.
 * setDirectory rebuilds the rows through reread and points the watcher at the folder. A watcher
 * signal starts a single-shot timer, whose timeout runs refresh, and that merges the new listing
 * into the existing rows. Each row carries its file's name, device and inode, by which merge finds
 * the selected, current and topmost entries again. The input handlers compare m_changes before and
 * after the base class has handled an event.
 */
#include "widgets/fileList.h"

#include "system/folderListing.h"
#include "util/callThroughNotify.h"
#include "util/nativeNames.h"

#include <QFileSystemWatcher>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace {

constexpr int ItemHeight = 13;
constexpr int NameRole = Qt::UserRole;
constexpr int DeviceRole = Qt::UserRole + 1;
constexpr int InodeRole = Qt::UserRole + 2;

// A burst of changes is read once, this long after its first change: well within the second
// the user may wait, and long enough to take a copy of many files in one reading.
constexpr int kRefreshDelayMs = 150;

void SetFile(QListWidgetItem* item, const FolderFile& file) {
    item->setData(NameRole, file.name);
    item->setData(DeviceRole, file.device);
    item->setData(InodeRole, file.inode);
}

FolderFile FileOf(const QListWidgetItem* item) {
    return {item->data(NameRole).toString(), item->data(DeviceRole).toULongLong(),
            item->data(InodeRole).toULongLong()};
}

// Rows of the classic list's fixed height, whatever the font's own line spacing.
class FixedHeightDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(ItemHeight);
        return size;
    }
};

} // namespace

FileList::FileList(QWidget* parent)
    : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    setItemDelegate(new FixedHeightDelegate(this));
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ++m_changes; });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ++m_changes; });

    m_watcher = new QFileSystemWatcher(this);
    m_refreshSoon = new QTimer(this);
    m_refreshSoon->setSingleShot(true);
    m_refreshSoon->setInterval(kRefreshDelayMs);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        // A running timer is not restarted, or a steady stream of changes would put the reading
        // off for as long as it lasts. Changes at 0, 100 and 140 ms lead to one reading at about
        // 150 ms.
        if (!m_refreshSoon->isActive())
            m_refreshSoon->start();
    });
    connect(m_refreshSoon, &QTimer::timeout, this, &FileList::refresh);
}

void FileList::setDirectory(const QString& folder) {
    m_directory = folder;
    reread();
    watchFolder();
}

void FileList::setMasks(const QStringList& masks) {
    m_masks = masks;
    // The folder is the same, so the watcher needs no change.
    merge();
}

void FileList::reread() {
    // A reading still pending would only repeat this one. Unlike merge, this drops every row and
    // with them the selection.
    m_refreshSoon->stop();
    clear();
    if (m_directory.isEmpty())
        return;
    for (const FolderFile& file : ListFolderEntries(m_directory, m_masks)) {
        auto* item = new QListWidgetItem(ShownName(file.name), this);
        SetFile(item, file);
    }
}

void FileList::watchFolder() {
    // The old paths go first, so that changes in a folder left behind no longer cause readings.
    const QStringList watched = m_watcher->directories();
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    if (!m_directory.isEmpty() && IsFolderPath(m_directory))
        WatchPath(*m_watcher, m_directory);
}

void FileList::refresh() {
    merge();
    // A folder removed and made again, or replaced, is no longer watched.
    if (m_watcher->directories().isEmpty())
        watchFolder();
    emit folderChanged();
}

void FileList::merge() {
    m_refreshSoon->stop();
    if (m_directory.isEmpty())
        return;
    const QList<FolderFile> files = ListFolderEntries(m_directory, m_masks);

    // What the user has now: the selected entries, the current one and the one at the top of a
    // scrolled view, each found again afterwards by its name or, renamed, by its identity.
    QList<FolderFile> selected;
    // Copied as values, because the items themselves may be deleted below.
    for (const QListWidgetItem* item : selectedItems())
        selected << FileOf(item);
    // The row number is the fallback for a current entry that has gone for good.
    const int currentBefore = currentRow();
    const std::optional<FolderFile> current =
        currentItem() ? std::optional<FolderFile>(FileOf(currentItem())) : std::nullopt;
    const bool currentSelected = currentItem() && currentItem()->isSelected();
    // A view at its very top is not pinned to an entry, so that new files sorted first come into
    // sight.
    const QListWidgetItem* topItem =
        verticalScrollBar()->value() > 0 ? itemAt(viewport()->rect().topLeft()) : nullptr;
    const std::optional<FolderFile> top =
        topItem ? std::optional<FolderFile>(FileOf(topItem)) : std::nullopt;

    // Entries that went; what stays keeps its order, so the new ones go in between.
    QSet<QString> names;
    for (const FolderFile& file : files)
        names.insert(file.name);
    // From the bottom up, so that a removal does not shift the rows still to be checked. takeItem
    // gives up ownership, hence the delete.
    for (int row = count() - 1; row >= 0; --row) {
        if (!names.contains(nameOf(item(row))))
            delete takeItem(row);
    }
    // Before each step the rows above this one match the listing. With rows a, c and files a, b,
    // c, row 1 holds c instead of b, so b is inserted there and c matches at row 2. This relies on
    // the remaining rows having the listing's order.
    for (int row = 0; row < files.size(); ++row) {
        QListWidgetItem* existing = row < count() ? item(row) : nullptr;
        if (existing && nameOf(existing) == files[row].name) {
            SetFile(existing, files[row]); // another file may have taken the name
            continue;
        }
        auto* added = new QListWidgetItem(ShownName(files[row].name));
        SetFile(added, files[row]);
        insertItem(row, added);
    }

    // A matching name wins at once, wherever it stands. The first row with the same identity is
    // used only when no row has the name, which is how a renamed file is found.
    const auto find = [this](const FolderFile& file) -> QListWidgetItem* {
        QListWidgetItem* renamed = nullptr;
        for (int row = 0; row < count(); ++row) {
            QListWidgetItem* entry = item(row);
            if (nameOf(entry) == file.name)
                return entry;
            if (!renamed && FileOf(entry).sameFileAs(file))
                renamed = entry;
        }
        return renamed;
    };
    for (const FolderFile& file : selected) {
        if (QListWidgetItem* entry = find(file))
            entry->setSelected(true);
    }
    QListWidgetItem* newCurrent = current ? find(*current) : nullptr;
    if (newCurrent) {
        // Select adds the entry to the selection restored above instead of replacing it; NoUpdate
        // moves only the focus mark.
        if (newCurrent != currentItem())
            setCurrentItem(newCurrent, currentSelected ? QItemSelectionModel::Select
                                                       : QItemSelectionModel::NoUpdate);
    } else if (currentBefore >= 0 && count() > 0) {
        // The focus mark stays where its entry was, on no selected entry.
        setCurrentRow(std::min(currentBefore, count() - 1), QItemSelectionModel::NoUpdate);
    }
    // Done last, since setting the current item can itself scroll the view.
    if (top) {
        if (QListWidgetItem* entry = find(*top))
            scrollToItem(entry, QAbstractItemView::PositionAtTop);
    }
}

QString FileList::nameOf(const QListWidgetItem* item) {
    return item ? item->data(NameRole).toString() : QString();
}

QString FileList::fileName() const {
    const QListWidgetItem* item = currentItem();
    // With extended selection the focus mark can rest on an unselected entry, which does not count
    // as the current file.
    if (!item || !item->isSelected())
        return QString();
    return JoinPath(m_directory, nameOf(item));
}

void FileList::reportIfChangedSince(quint64 changesBefore) {
    if (m_changes != changesBefore)
        CallThroughNotify([this] { emit userChanged(); });
}

void FileList::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        event->accept(); // the context menu follows; the selection stays as it is
        return;
    }
    const quint64 before = m_changes;
    QListWidget::mousePressEvent(event);
    reportIfChangedSince(before);
}

void FileList::mouseMoveEvent(QMouseEvent* event) {
    // Moving with the button held can extend the selection, so moves are checked as well.
    const quint64 before = m_changes;
    QListWidget::mouseMoveEvent(event);
    reportIfChangedSince(before);
}

void FileList::mouseReleaseEvent(QMouseEvent* event) {
    // The base class never saw the press of this button, so it is not given the release either.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    const quint64 before = m_changes;
    QListWidget::mouseReleaseEvent(event);
    reportIfChangedSince(before);
}

void FileList::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    const quint64 before = m_changes;
    QListWidget::mouseDoubleClickEvent(event);
    reportIfChangedSince(before);
}

void FileList::keyPressEvent(QKeyEvent* event) {
    const quint64 before = m_changes;
    QListWidget::keyPressEvent(event);
    reportIfChangedSince(before);
}
