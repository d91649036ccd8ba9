#include "filelist/dlgListFiles.h"

#include "app/appContext.h"

TDlg_ListFiles::TDlg_ListFiles(AppContext& context, QWidget* parent)
    : QDialog(parent)
    , m_context(context) {
    setObjectName(QStringLiteral("Dlg_ListFiles"));
    setWindowTitle(QStringLiteral("Список файлов"));
}

bool TDlg_ListFiles::ShowList() {
    ChosenFile.clear();
    return false;
}

int TDlg_ListFiles::AddFileToList(QString& path) {
    Q_UNUSED(path);
    return 0;
}
