#pragma once

// src/app: the program's entry, the application object and its error report, the main window,
// the About box, the commands that hand files to other programs, and the wiring of the windows.
// The top folder: it may include every other one.

#include "picture/pictureCache.h"
#include "system/windowActivation.h"

#include <QString>

#include <functional>

class Dialogs;
class FileListCommands;
class Shell;
class TDlg_View_2a;
class TAboutBox;
class QWindow;

// What the main window and the About box are handed: the dialogs seam, the shell, and the other
// windows' services. AppWindows fills it in; tests build their own with scripted dialogs and
// only what they need.
struct AppContext {
    explicit AppContext(Dialogs& dialogs)
        : dialogs(dialogs) {}

    Dialogs& dialogs;
    // Starts other programs and opens documents; set before any window's command runs.
    Shell* shell{nullptr};
    // Brings a window to the front with another start's activation token (tests record it).
    std::function<bool(QWindow*, const QString&)> activateWithToken = ActivateWithToken;
    // Full path of the list store; empty until AppWindows chooses it (see ListStorePath).
    QString listStore;
    // The user's settings file that the windows remember their choices in (UserSettingsPath);
    // empty: nothing is remembered from one run to the next.
    QString settingsPath;
    TDlg_View_2a* Dlg_View_2a{nullptr};
    FileListCommands* fileList{nullptr};
    TAboutBox* AboutBox{nullptr};
    // Every window's picture decodes; made before the windows and gone after them, so nothing
    // decodes on once the windows are closed.
    PictureCache pictures;
};
