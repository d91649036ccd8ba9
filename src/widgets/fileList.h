#pragma once

#include <QListWidget>

// The files of one folder that match a mask (ordinary files only, hidden ones left out), sorted
// by name, with extended selection (Shift and Ctrl). A right click opens the context menu and
// changes neither the selection nor the current item.
class FileList : public QListWidget {
    Q_OBJECT
public:
    explicit FileList(QWidget* parent = nullptr);

    QString directory() const { return m_directory; }
    // Reads `folder` again. This is not a user change: userChanged() is not emitted.
    void setDirectory(const QString& folder);

    QString mask() const { return m_mask; }
    void setMask(const QString& mask);

    // The file name an item stands for, as the program holds it (see util/nativeNames.h); the
    // item's text is what is shown of it.
    static QString nameOf(const QListWidgetItem* item);

    // The current file: the folder joined with the name of the item carrying the focus mark,
    // when that item is selected; empty otherwise.
    QString fileName() const;

signals:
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
    void reportIfChangedSince(quint64 changesBefore);

    QString m_directory;
    QString m_mask{QStringLiteral("*")};
    // Counts every change of selection or current item. Input handlers compare it before and
    // after the event, so one click that changes both the selection and the current item is
    // reported once, and changes made by code are not reported at all.
    quint64 m_changes{0};
};
