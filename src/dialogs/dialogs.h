#pragma once

// src/dialogs: the dialogs seam every box goes through, its Qt boxes, the printed boxes that
// unattended test runs of the program use, and the commands that ask for a file or a number
// through it. May include util.

#include <QString>
#include <QStringList>

#include <optional>

// What an open-file dialog is asked to show.
struct OpenFileRequest {
    QString title;         // empty: the dialog keeps its standard caption
    QString folder;        // folder the dialog opens in; empty: the platform's default
    QString fileName;      // text of the file-name box
    QStringList filters;   // in Qt's filter syntax, e.g. "Файлы типа (*.jpg)"
    int selectedFilter{0}; // index into filters
};

// Every modal box the program shows goes through this seam, so tests can answer them.
// Message boxes are captioned with the application's title.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Full path of an existing file the user confirmed, or empty when cancelled.
    virtual QString openFile(const OpenFileRequest& request) = 0;
    // Input box with OK and Cancel; `text` starts selected. nullopt when cancelled.
    virtual std::optional<QString> inputText(const QString& caption, const QString& prompt,
                                             const QString& text, int maxLength) = 0;
    // Plain message box: the text and an OK button.
    virtual void message(const QString& text) = 0;
    // Confirmation box with OK and Cancel; true for OK.
    virtual bool confirm(const QString& text) = 0;
    // Error box with an OK button.
    virtual void error(const QString& text) = 0;
};
