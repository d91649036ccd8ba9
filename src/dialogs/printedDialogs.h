#pragma once

#include "dialogs/dialogs.h"

// Boxes that nobody sees: each one is written to standard output as one line ("message: ",
// "error: ", "confirm: ", "input: " or "open: " and its text) and answered at once, OK for
// plain messages and errors, Cancel for everything else. Tests that run many copies of the
// real program at once use them, since no one is there to press OK. They are part of the program
// because those tests start the program as it ships, not a build made for them.
class PrintedDialogs final : public Dialogs {
public:
    QString openFile(const OpenFileRequest& request) override;
    std::optional<QString> inputText(const QString& caption, const QString& prompt,
                                     const QString& text, int maxLength) override;
    void message(const QString& text) override;
    bool confirm(const QString& text) override;
    void error(const QString& text) override;
};
