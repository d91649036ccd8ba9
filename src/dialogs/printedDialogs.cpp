/*
 * Every box hands its text to PrintLine and returns without waiting, so calling code runs on down
 * its cancel path where an answer was wanted. No input is read and nothing is remembered between
 * boxes.
 */
#include "dialogs/printedDialogs.h"

#include <QByteArray>

#include <cstdio>

namespace {

void PrintLine(const char* kind, const QString& text) {
    // One write per line, so lines of copies sharing one output never interleave.
    const QByteArray line = QByteArray(kind) + ": " + text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    // Output to a pipe or file is normally held in a buffer; flushing lets a reader see the line
    // even if the process is killed later.
    std::fflush(stdout);
}

} // namespace

QString PrintedDialogs::openFile(const OpenFileRequest& request) {
    PrintLine("open", request.title);
    return {};
}

std::optional<QString> PrintedDialogs::inputText(const QString&, const QString& prompt,
                                                 const QString&, int) {
    PrintLine("input", prompt);
    return std::nullopt;
}

void PrintedDialogs::message(const QString& text) {
    PrintLine("message", text);
}

bool PrintedDialogs::confirm(const QString& text) {
    PrintLine("confirm", text);
    return false;
}

void PrintedDialogs::error(const QString& text) {
    PrintLine("error", text);
}
