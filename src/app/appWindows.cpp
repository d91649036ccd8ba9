#include "app/appWindows.h"

#include "app/appContext.h"
#include "app/listStorePath.h"
#include "util/programDir.h"

AppWindows::AppWindows(AppContext& context) {
    m_form1 = std::make_unique<TForm1>(context);
    context.Form1 = m_form1.get();
    // The main window has just set ProgramDir.
    if (context.listStore.isEmpty())
        context.listStore = ListStorePath(ProgramDir());
    m_viewer = std::make_unique<TDlg_View_2a>(context, m_form1.get());
    context.Dlg_View_2a = m_viewer.get();
    m_listFiles = std::make_unique<TDlg_ListFiles>(context, m_form1.get());
    context.Dlg_ListFiles = m_listFiles.get();
    m_aboutBox = std::make_unique<TAboutBox>(context, m_form1.get());
    context.AboutBox = m_aboutBox.get();
}
