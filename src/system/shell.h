#pragma once

// src/system: operating-system services: the running-copy marker and its channel, the shell
// that starts other programs, folder listing. May include util, dialogs, picture and grid.

#include <QString>
#include <QtGlobal>

class QWidget;

// Show-window codes a started program is asked to open its window with.
constexpr quint16 SW_HIDE = 0;
constexpr quint16 SW_SHOWNORMAL = 1;
constexpr quint16 SW_SHOWMAXIMIZED = 3;
constexpr quint16 SW_SHOW = 5;

// Shell results: above ShellLastError the request was accepted; otherwise one of these codes.
using ShellResult = quint32;
constexpr ShellResult ShellLastError = 32;
constexpr ShellResult ShellAccepted = 42;
constexpr ShellResult SE_ERR_FNF = 2;          // file not found
constexpr ShellResult SE_ERR_PNF = 3;          // path not found
constexpr ShellResult SE_ERR_ACCESSDENIED = 5; // not allowed to start or read it
constexpr ShellResult SE_ERR_BADFORMAT = 11;   // not a program this system can start
constexpr ShellResult SE_ERR_NOASSOC = 31;     // nothing here opens this kind of document

// The desktop shell: opens documents and web addresses with their handlers and starts programs.
class Shell {
public:
    virtual ~Shell() = default;

    // Opens `file` with the verb "open": a program is started with `parameters` as its one
    // argument (none when empty) in `directory` (the current folder when empty); a document,
    // folder or web address goes to its handler and `parameters` is ignored. `parent` owns any
    // box the shell itself shows. Never throws.
    virtual ShellResult open(QWidget* parent, const QString& file, const QString& parameters,
                             const QString& directory, quint16 showCommand) = 0;
    // The system's error sound.
    virtual void errorSound() = 0;
};
