/*
 * Keeps one entry per mounted file system, with its mount point as the item data by which entries
 * are found. showFolder follows the folder shown elsewhere and fills m_lastFolder; choose reads
 * that memory when the user picks an entry and only emits folderChosen, leaving the move to the
 * receiver.
 */
#include "widgets/driveComboBox.h"

#include "system/folderListing.h"

#include <QFileInfo>
#include <QSignalBlocker>
#include <QStorageInfo>

DriveComboBox::DriveComboBox(QWidget* parent)
    : QComboBox(parent) {
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // activated comes from the user's choices alone, not from setCurrentIndex.
    connect(this, &QComboBox::activated, this, &DriveComboBox::choose);
    refreshVolumes();
}

void DriveComboBox::refreshVolumes() {
    // Read before clear() empties the box; if that file system has gone, the index becomes -1 and
    // nothing is shown.
    const QString shown = currentRoot();
    const QSignalBlocker blocker(this);
    clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_DriveHDIcon);
    for (const Volume& volume : RealVolumes()) {
        const QString text = volume.label.isEmpty()
                                 ? volume.root
                                 : QStringLiteral("%1 [%2]").arg(volume.root, volume.label);
        addItem(icon, text, volume.root);
    }
    setCurrentIndex(indexOfRoot(shown));
}

void DriveComboBox::showFolder(const QString& folder) {
    const QString root = QStorageInfo(folder).rootPath();
    m_lastFolder.insert(root, folder);
    if (indexOfRoot(root) < 0)
        refreshVolumes();
    const QSignalBlocker blocker(this);
    setCurrentIndex(indexOfRoot(root));
}

QString DriveComboBox::currentRoot() const {
    return currentData().toString();
}

void DriveComboBox::showPopup() {
    refreshVolumes(); // file systems mounted since the last look show up
    QComboBox::showPopup();
}

void DriveComboBox::choose(int index) {
    const QString root = itemData(index).toString();
    if (root.isEmpty())
        return;
    // A file system not visited yet yields its root, and so does a remembered folder that no
    // longer exists.
    QString folder = m_lastFolder.value(root, root);
    if (!QFileInfo(folder).isDir())
        folder = root;
    emit folderChosen(folder);
}

int DriveComboBox::indexOfRoot(const QString& root) const {
    return findData(root);
}
