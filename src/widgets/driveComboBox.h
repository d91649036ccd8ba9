#pragma once

#include <QComboBox>
#include <QHash>

// Lists the mounted file systems and shows the one that holds the current folder. Choosing one
// offers the folder last used on it, or its root.
class DriveComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DriveComboBox(QWidget* parent = nullptr);

    // Reads the mounted file systems again, keeping the one shown.
    void refreshVolumes();
    // Shows the file system that holds `folder` and remembers the folder as the last one used
    // there.
    void showFolder(const QString& folder);
    // Mount point of the file system shown, or empty.
    QString currentRoot() const;

    void showPopup() override;

signals:
    // The user chose a file system: the folder to go to on it.
    void folderChosen(const QString& folder);

private:
    void choose(int index);
    int indexOfRoot(const QString& root) const;

    QHash<QString, QString> m_lastFolder; // by mount point
};
