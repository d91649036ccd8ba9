/*
 * Plays the user's part in a test: each box is first added to one shared list of calls, then a box
 * that needs a reply takes the front of the queue for its kind. Messages and errors need no reply
 * and are only recorded. Answers have to be queued before the code that asks for them runs.
 */
#include "support/scriptedDialogs.h"

#include <gtest/gtest.h>

std::vector<ScriptedDialogs::Call> ScriptedDialogs::callsOf(Kind kind) const {
    std::vector<Call> result;
    for (const Call& call : m_calls)
        if (call.kind == kind)
            result.push_back(call);
    return result;
}

QStringList ScriptedDialogs::messages() const {
    QStringList result;
    for (const Call& call : callsOf(Kind::Message))
        result << call.text;
    return result;
}

QStringList ScriptedDialogs::errors() const {
    QStringList result;
    for (const Call& call : callsOf(Kind::Error))
        result << call.text;
    return result;
}

// Drops unused answers along with the record, so allAnswersUsed() holds right afterwards.
void ScriptedDialogs::clear() {
    m_openFiles.clear();
    m_inputs.clear();
    m_confirms.clear();
    m_calls.clear();
}

QString ScriptedDialogs::openFile(const OpenFileRequest& request) {
    Call call{Kind::OpenFile, {}, {}, {}, 0, request};
    // Recorded before the queue is checked, so a box without an answer still shows up in calls().
    m_calls.push_back(call);
    if (m_openFiles.empty()) {
        ADD_FAILURE() << "unscripted open-file dialog: " << request.title.toStdString();
        return {};
    }
    QString answer = m_openFiles.front();
    m_openFiles.pop_front();
    return answer;
}

std::optional<QString> ScriptedDialogs::inputText(const QString& caption, const QString& prompt,
                                                  const QString& text, int maxLength) {
    m_calls.push_back(Call{Kind::Input, caption, prompt, text, maxLength, {}});
    if (m_inputs.empty()) {
        // ADD_FAILURE marks the test as failed but does not leave the function, so the caller
        // still gets a cancel.
        ADD_FAILURE() << "unscripted input box: " << caption.toStdString();
        return std::nullopt;
    }
    std::optional<QString> answer = m_inputs.front();
    m_inputs.pop_front();
    // With maxLength 5, a scripted "abcdefg" comes back as "abcde"; nullopt passes through
    // untouched.
    if (answer && answer->size() > maxLength)
        answer->truncate(maxLength); // the edit field takes no more
    return answer;
}

void ScriptedDialogs::message(const QString& text) {
    m_calls.push_back(Call{Kind::Message, {}, {}, text, 0, {}});
}

bool ScriptedDialogs::confirm(const QString& text) {
    m_calls.push_back(Call{Kind::Confirm, {}, {}, text, 0, {}});
    if (m_confirms.empty()) {
        ADD_FAILURE() << "unscripted confirmation: " << text.toStdString();
        return false;
    }
    bool answer = m_confirms.front();
    m_confirms.pop_front();
    return answer;
}

void ScriptedDialogs::error(const QString& text) {
    m_calls.push_back(Call{Kind::Error, {}, {}, text, 0, {}});
}
