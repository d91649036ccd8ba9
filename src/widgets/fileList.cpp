#include "widgets/fileList.h"

#include "system/folderListing.h"
#include "util/callThroughNotify.h"
#include "util/nativeNames.h"

#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace {

constexpr int ItemHeight = 13;
constexpr int NameRole = Qt::UserRole;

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
}

void FileList::setDirectory(const QString& folder) {
    m_directory = folder;
    reread();
}

void FileList::setMask(const QString& mask) {
    m_mask = mask;
    reread();
}

void FileList::reread() {
    clear();
    if (m_directory.isEmpty())
        return;
    for (const QString& name : ListFolderFiles(m_directory, m_mask)) {
        auto* item = new QListWidgetItem(ShownName(name), this);
        item->setData(NameRole, name);
    }
}

QString FileList::nameOf(const QListWidgetItem* item) {
    return item ? item->data(NameRole).toString() : QString();
}

QString FileList::fileName() const {
    const QListWidgetItem* item = currentItem();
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
    const quint64 before = m_changes;
    QListWidget::mouseMoveEvent(event);
    reportIfChangedSince(before);
}

void FileList::mouseReleaseEvent(QMouseEvent* event) {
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
