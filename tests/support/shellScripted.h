#pragma once

#include "system/shell.h"

#include <QString>

#include <deque>
#include <vector>

// A shell that starts nothing: it records every request and answers from a script, in order,
// with ShellAccepted once the script runs out.
class ScriptedShell final : public Shell {
public:
    struct Request {
        QWidget* parent;
        QString file;
        QString parameters;
        QString directory;
        quint16 showCommand;
    };

    void answer(ShellResult result) { m_answers.push_back(result); }

    const std::vector<Request>& requests() const { return m_requests; }
    int sounds() const { return m_sounds; }

    ShellResult open(QWidget* parent, const QString& file, const QString& parameters,
                     const QString& directory, quint16 showCommand) override {
        m_requests.push_back({parent, file, parameters, directory, showCommand});
        if (m_answers.empty())
            return ShellAccepted;
        const ShellResult result = m_answers.front();
        m_answers.pop_front();
        return result;
    }
    void errorSound() override { ++m_sounds; }

private:
    std::deque<ShellResult> m_answers;
    std::vector<Request> m_requests;
    int m_sounds{0};
};
