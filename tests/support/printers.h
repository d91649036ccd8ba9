/*
 * GoogleTest picks these overloads by argument type when it prints a value, and the optional one
 * hands its content to the plain one.
 */
#pragma once

#include <QString>

#include <optional>
#include <ostream>

// Readable QString values in GoogleTest messages, control characters shown escaped.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '\'';
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\t'))
            *os << "\\t";
        else if (ch == QLatin1Char('\n'))
            *os << "\\n";
        else if (ch == QLatin1Char('\r'))
            *os << "\\r";
        else
            *os << QString(ch).toStdString();
    }
    *os << '\'';
}

inline void PrintTo(const std::optional<QString>& text, std::ostream* os) {
    // Text comes out in quotes, so the string 'nullopt' stays distinct from an empty optional.
    if (text)
        PrintTo(*text, os);
    else
        *os << "nullopt";
}
