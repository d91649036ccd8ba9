#pragma once

#include <QString>

// What the main window and the viewer ask of the list of remembered files, without knowing the
// window that shows it.
class FileListCommands {
public:
    // Shows the list; the full path of the file the user chose, or empty.
    virtual QString ChooseFromList() = 0;
    // Adds `path` (trimmed in place; asked for when empty) with a note the user is asked for; the
    // file's size, or 0 when no file was given or chosen.
    virtual qint64 AddFileToList(QString& path) = 0;

protected:
    ~FileListCommands() = default;
};
