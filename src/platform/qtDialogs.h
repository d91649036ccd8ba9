#pragma once

#include "platform/dialogs.h"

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
