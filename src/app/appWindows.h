#pragma once

#include "app/aboutBox.h"
#include "app/form1.h"
#include "filelist/dlgListFiles.h"
#include "filelist/rememberedFiles.h"
#include "viewer/dlgView2a.h"

#include <memory>

struct AppContext;

// The program's four windows and the list of remembered files, created once: the main window
// first (it settles the program's folder), then the list, the viewer and the About box, each
// handed the services it uses and entered into the context. They go in the reverse order, the
// main window last.
class AppWindows {
public:
    explicit AppWindows(AppContext& context);

    TForm1& form1() { return *m_form1; }
    TDlg_View_2a& viewer() { return *m_viewer; }
    TDlg_ListFiles& listFiles() { return *m_listFiles; }
    TAboutBox& aboutBox() { return *m_aboutBox; }

private:
    std::unique_ptr<TForm1> m_form1;
    std::unique_ptr<RememberedFiles> m_rememberedFiles;
    std::unique_ptr<TDlg_ListFiles> m_listFiles;
    std::unique_ptr<TDlg_View_2a> m_viewer;
    std::unique_ptr<TAboutBox> m_aboutBox;
};
