// Runs the program's single-instance guard and, when it lets this copy run, holds the marker
// until standard input closes or the process is killed. Messages of the guard and the outcome go
// to standard output, one line each, for the guard tests to read. With "--start-child" the
// running copy also starts a long-lived program of its own and prints "child <pid>".
#include "dialogs/dialogs.h"
#include "system/runningCopyMarker.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>

namespace {

class PrintingDialogs final : public Dialogs {
public:
    QString openFile(const OpenFileRequest&) override { return {}; }
    std::optional<QString> inputText(const QString&, const QString&, const QString&, int) override {
        return std::nullopt;
    }
    void message(const QString& text) override { print("message: " + text); }
    bool confirm(const QString&) override { return false; }
    void error(const QString& text) override { print("error: " + text); }

    static void print(const QString& line) {
        std::fputs(line.toUtf8().append('\n').constData(), stdout);
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    PrintingDialogs dialogs;
    if (!CheckSingleInstance(true, dialogs))
        return 0;
    PrintingDialogs::print(QStringLiteral("running"));
    if (app.arguments().contains(QStringLiteral("--start-child"))) {
        qint64 child = 0;
        QProcess::startDetached(QStringLiteral("sleep"), {QStringLiteral("60")}, QString(), &child);
        PrintingDialogs::print(QStringLiteral("child %1").arg(child));
    }
    while (std::fgetc(stdin) != EOF) {
    }
    return 0;
}
