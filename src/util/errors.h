#pragma once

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
