#pragma once

#include "util/errors.h"

#include <QString>

#include <functional>

// The text of the error that `action` throws for the error report, or "(no error)".
inline QString ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const PairviewError& error) {
        return error.text();
    }
    return QStringLiteral("(no error)");
}
