#pragma once

#include "dialogs/dialogs.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

// Answers the program's boxes from a script, in order per kind, and records every box asked
// for. A box that has no scripted answer fails the running test and is cancelled.
class ScriptedDialogs final : public Dialogs {
public:
    enum class Kind { OpenFile, Input, Message, Confirm, Error };

    struct Call {
        Kind kind;
        QString caption;         // input box caption
        QString prompt;          // input box prompt
        QString text;            // input box start text, or the text of a message/confirm/error
        int maxLength{0};        // input box
        OpenFileRequest request; // open-file dialog
    };

    // Scripting: an empty path cancels the open-file dialog, nullopt cancels an input box.
    void answerOpenFile(const QString& path) { m_openFiles.push_back(path); }
    void answerInput(const std::optional<QString>& text) { m_inputs.push_back(text); }
    void answerConfirm(bool ok) { m_confirms.push_back(ok); }

    // What was asked, in order.
    const std::vector<Call>& calls() const { return m_calls; }
    std::vector<Call> callsOf(Kind kind) const;
    QStringList messages() const; // plain message boxes
    QStringList errors() const;   // error boxes
    bool allAnswersUsed() const {
        return m_openFiles.empty() && m_inputs.empty() && m_confirms.empty();
    }
    void clear();

    QString openFile(const OpenFileRequest& request) override;
    std::optional<QString> inputText(const QString& caption, const QString& prompt,
                                     const QString& text, int maxLength) override;
    void message(const QString& text) override;
    bool confirm(const QString& text) override;
    void error(const QString& text) override;

private:
    std::deque<QString> m_openFiles;
    std::deque<std::optional<QString>> m_inputs;
    std::deque<bool> m_confirms;
    std::vector<Call> m_calls;
};
