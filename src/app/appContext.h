#pragma once

#include <QString>

class Dialogs;
class Shell;
class TForm1;
class TDlg_View_2a;
class TDlg_ListFiles;
class TAboutBox;

// The program-wide references: the dialogs seam and the four windows, each created once at
// start-up and reached through here for the rest of the run. Tests build their own context
// with scripted dialogs and only the windows they need.
struct AppContext {
    explicit AppContext(Dialogs& dialogs)
        : dialogs(dialogs) {}

    Dialogs& dialogs;
    // Starts other programs and opens documents; set before any window's command runs.
    Shell* shell{nullptr};
    // Full path of the list store (see ListStorePath); empty: "ListFiles.dat" in ProgramDir().
    QString listStore;
    TForm1* Form1{nullptr};
    TDlg_View_2a* Dlg_View_2a{nullptr};
    TDlg_ListFiles* Dlg_ListFiles{nullptr};
    TAboutBox* AboutBox{nullptr};
};
