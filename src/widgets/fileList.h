#pragma once

#include <QListWidget>
#include <QStringList>

class QFileSystemWatcher;
class QTimer;

// The files of one folder that match a mask (ordinary files only, hidden ones left out), sorted
// by name, with extended selection (Shift and Ctrl). A right click opens the context menu and
// changes neither the selection nor the current item.
//
// The list follows its folder: files that appear there or go are shown or left out within a
// second, the selected entries, the current one and the entry at the top of the view staying
// where they are (a renamed entry keeps its selection under its new name).
class FileList : public QListWidget {
    Q_OBJECT
public:
    explicit FileList(QWidget* parent = nullptr);

    QString directory() const { return m_directory; }
    // Reads `folder` again. This is not a user change: userChanged() is not emitted.
    void setDirectory(const QString& folder);

    // The name patterns ("*.jpg") a file must match one of; none takes every file. The entries
    // that stay keep their selection.
    QStringList masks() const { return m_masks; }
    void setMasks(const QStringList& masks);
    void setMask(const QString& mask) { setMasks({mask}); }

    // The file name an item stands for, as the program holds it (see util/nativeNames.h); the
    // item's text is what is shown of it.
    static QString nameOf(const QListWidgetItem* item);

    // The current file: the folder joined with the name of the item carrying the focus mark,
    // when that item is selected; empty otherwise.
    QString fileName() const;

    // Reads the folder again now and keeps what stays, as a change seen in the folder does.
    void refresh();

signals:
    // The folder was read again after a change in it (not on setDirectory or setMasks). Neither
    // this nor a change the reading made to the selection is a user change.
    void folderChanged();

    // The user changed the selection or the current item with the mouse or the keyboard; once
    // per mouse or key event that changed anything. Emitted through CallThroughNotify, so an
    // error thrown by a receiver reaches the error report.
    void userChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void reread();
    // Reads the folder again, keeping what stays (see refresh).
    void merge();
    void watchFolder();
    void reportIfChangedSince(quint64 changesBefore);

    QString m_directory;
    QStringList m_masks;
    QFileSystemWatcher* m_watcher;
    // Gathers the changes of a burst (a copy of many files) into one reading.
    QTimer* m_refreshSoon;
    // Counts every change of selection or current item. Input handlers compare it before and
    // after the event, so one click that changes both the selection and the current item is
    // reported once, and changes made by code are not reported at all.
    quint64 m_changes{0};
};
