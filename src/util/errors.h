#pragma once

// src/util: helpers that show nothing and depend on no other folder: text, numbers, paths,
// INI reading, file sizes, the program's folder, the error type and the way handlers report it.
// Includes only Qt Core/Gui.

#include <QString>

#include <stdexcept>

// An error that ends the command in progress and reaches the application-wide error report,
// which shows text() in a message box.
class PairviewError : public std::runtime_error {
public:
    explicit PairviewError(const QString& text)
        : std::runtime_error(text.toStdString())
        , m_text(text) {}

    const QString& text() const noexcept { return m_text; }

private:
    QString m_text;
};
