#pragma once

#include <QListWidget>

// The folder tree of the current folder, the way a classic directory list shows it: the folders
// from the root down to the current one, each indented a step further, then the current folder's
// sub-folders. A double click or Enter on an entry opens that folder.
class DirectoryList : public QListWidget {
    Q_OBJECT
public:
    explicit DirectoryList(QWidget* parent = nullptr);

    QString directory() const { return m_directory; }
    // Opens `folder` (or, when it is gone, its nearest existing ancestor) and reads it again.
    void setDirectory(const QString& folder);

    // Full path of the folder an entry stands for.
    static QString folderOf(const QListWidgetItem* item);

signals:
    void directoryChanged(const QString& folder);

private:
    QString m_directory;
};
