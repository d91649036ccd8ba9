/*
 * Shows a folder as a flat list that looks like a tree. setDirectory rebuilds all rows, storing
 * each one's full path and depth as item data; the delegate turns the depth into an indent, and
 * activating a row feeds its path back into setDirectory. directoryChanged goes out last, when the
 * rows are complete.
 */
#include "widgets/directoryList.h"

#include "system/folderListing.h"
#include "util/nativeNames.h"

#include <QDir>
#include <QStyledItemDelegate>

namespace {

constexpr int FolderRole = Qt::UserRole;
constexpr int DepthRole = Qt::UserRole + 1;
constexpr int IndentStep = 10;
constexpr int ItemHeight = 16;

class IndentingDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented(option);
        // Moving the left edge shifts the icon, text and highlight together: depth 3 starts 30
        // pixels in.
        indented.rect.setLeft(option.rect.left() + index.data(DepthRole).toInt() * IndentStep);
        QStyledItemDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += index.data(DepthRole).toInt() * IndentStep;
        size.setHeight(ItemHeight);
        return size;
    }
};

// Falls back to the start folder when not even an ancestor of the folder is left.
QString ExistingFolder(const QString& folder) {
    const QString nearest = NearestExistingFolder(folder);
    return nearest.isEmpty() ? StartFolder() : nearest;
}

} // namespace

DirectoryList::DirectoryList(QWidget* parent)
    : QListWidget(parent) {
    setItemDelegate(new IndentingDelegate(this));
    setUniformItemSizes(true);
    setIconSize(QSize(14, 14));
    // Activation is a double click or Enter, so a single click only moves the mark.
    connect(this, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { setDirectory(folderOf(item)); });
}

QString DirectoryList::folderOf(const QListWidgetItem* item) {
    return item ? item->data(FolderRole).toString() : QString();
}

void DirectoryList::setDirectory(const QString& folder) {
    m_directory = ExistingFolder(folder);
    // This deletes the row whose activation may have led here; folderOf has already copied its
    // path out.
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const QStringList chain = FolderChain(m_directory);
    for (int depth = 0; depth < chain.size(); ++depth) {
        const QString& path = chain[depth];
        // The root is shown whole, as nothing follows its slash; "/home/pics" is shown as "pics".
        const QString name = depth == 0 ? path : path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        auto* item = new QListWidgetItem(open, ShownName(name), this);
        item->setData(FolderRole, path);
        item->setData(DepthRole, depth);
    }
    // Fetched before the sub-folders are added, while the last row is still the current folder.
    QListWidgetItem* current = item(count() - 1);
    for (const QString& name : ListSubfolders(m_directory)) {
        auto* item = new QListWidgetItem(closed, ShownName(name), this);
        item->setData(FolderRole, JoinPath(m_directory, name));
        // One step below the current folder: a chain of three uses depths 0 to 2, so these get 3.
        item->setData(DepthRole, int(chain.size()));
    }
    setCurrentItem(current);
    scrollToItem(current, QAbstractItemView::PositionAtCenter);
    emit directoryChanged(m_directory);
}
