#include "viewer/dlgView2a.h"

#include "app/appContext.h"

TDlg_View_2a::TDlg_View_2a(AppContext& context, QWidget* parent)
    : QDialog(parent)
    , m_context(context) {
    setObjectName(QStringLiteral("Dlg_View_2a"));
    setWindowTitle(QStringLiteral("Просмотр ..."));
}

bool TDlg_View_2a::ShowPair(QString file1, QString file2) {
    Q_UNUSED(file1);
    Q_UNUSED(file2);
    return false;
}
