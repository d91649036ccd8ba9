#pragma once

#include "app/aboutBox.h"
#include "app/form1.h"
#include "filelist/dlgListFiles.h"
#include "viewer/dlgView2a.h"

#include <memory>

struct AppContext;

// The program's four windows, created once in this order (each may reach the earlier ones
// through the context while it is built) and entered into the context; they go in the
// reverse order, the main window last.
class AppWindows {
public:
    explicit AppWindows(AppContext& context);

    TForm1& form1() { return *m_form1; }
    TDlg_View_2a& viewer() { return *m_viewer; }

private:
    std::unique_ptr<TForm1> m_form1;
    std::unique_ptr<TDlg_View_2a> m_viewer;
    std::unique_ptr<TDlg_ListFiles> m_listFiles;
    std::unique_ptr<TAboutBox> m_aboutBox;
};
