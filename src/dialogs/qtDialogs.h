#pragma once

#include "dialogs/dialogs.h"

#include <memory>

// The real boxes, parented to the active modal window (or the active window).
class QtDialogs final : public Dialogs {
public:
    QString openFile(const OpenFileRequest& request) override;
    std::optional<QString> inputText(const QString& caption, const QString& prompt,
                                     const QString& text, int maxLength) override;
    void message(const QString& text) override;
    bool confirm(const QString& text) override;
    void error(const QString& text) override;
};

// The program's boxes: QtDialogs, or the printed boxes of dialogs/printedDialogs.h when the
// environment variable PAIRVIEW_TEST_BOXES is set to "print" (test runs only; the program reads
// no other setting).
std::unique_ptr<Dialogs> CreateDialogs();
