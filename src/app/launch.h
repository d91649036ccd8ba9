#pragma once

#include <QString>
#include <QtGlobal>

class Dialogs;
class QWidget;
class Shell;

// Opens a document or web address with what the shell associates with it. Show command 0 opens
// normally. With showError set, a refusal is told in a message box naming the document.
// True when the shell accepted the request.
bool OpenDocument(Shell& shell, Dialogs& dialogs, bool showError, QWidget* parent, QString document,
                  quint16 showCommand);

// Starts `program` (a full path, or a bare name the shell looks up) with the trimmed file name
// as its one parameter, in the program's own folder. The show command is passed on as given,
// 0 included. With showError set, a refusal sounds the error sound and shows an error box
// with the program text as given and the shell's error code. True when the shell accepted.
//
// Texts of any length are passed whole: a path cut at some fixed length would name another
// file, or start another program.
bool RunProgramWithFile(Shell& shell, Dialogs& dialogs, bool showError, QWidget* parent,
                        QString program, QString fileName, quint16 showCommand);
