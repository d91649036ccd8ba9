#pragma once

#include <QDialog>
#include <QString>

struct AppContext;

// The list of remembered files with notes, kept in ProgramDir + "ListFiles.dat".
class TDlg_ListFiles : public QDialog {
    Q_OBJECT
public:
    explicit TDlg_ListFiles(AppContext& context, QWidget* parent = nullptr);

    // Shows the list modally; true when closed with OK on a data row with a non-empty path,
    // which is then in ChosenFile.
    bool ShowList();
    // Adds `path` (trimmed in place; asked for when empty) with a note; returns its size.
    int AddFileToList(QString& path);

    QString ChosenFile;

private:
    AppContext& m_context;
};
