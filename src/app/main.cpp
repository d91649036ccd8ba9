// Program entry: one copy only, the four windows created once and hidden, then the loop.
#include "app/appContext.h"
#include "app/appWindows.h"
#include "app/application.h"
#include "app/displayCheck.h"
#include "app/qtTranslation.h"
#include "dialogs/qtDialogs.h"
#include "system/runningCopyChannel.h"
#include "system/runningCopyMarker.h"
#include "system/shellQt.h"
#include "system/stopSignals.h"
#include "util/callThroughNotify.h"

#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// The files named on the command line, as full paths: a running copy that takes them over
// works in another folder.
QStringList CommandLineFiles(const QStringList& arguments) {
    QStringList files;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        files << QFileInfo(arguments.at(i)).absoluteFilePath();
    return files;
}

} // namespace

int main(int argc, char** argv) {
    const QString displayProblem = DisplayProblem(argc, argv);
    if (!displayProblem.isEmpty()) {
        std::fprintf(stderr, "%s\n", displayProblem.toLocal8Bit().constData());
        return 1;
    }
    Application app(argc, argv);
    LoadQtTranslation(app);
    const std::unique_ptr<Dialogs> boxes = CreateDialogs();
    Dialogs& dialogs = *boxes;
    app.setDialogs(&dialogs);
    const QStringList files = CommandLineFiles(QCoreApplication::arguments());

    // Before any window exists: a second copy only says so and ends, or, given files, hands
    // them to the running copy and ends.
    const QString executable = QCoreApplication::applicationFilePath();
    const QString markerFolder = RunningCopyMarkerFolder();
    const QString markerName = RunningCopyMarkerName(executable);
    const QString socketPath = RunningCopySocketPath(markerFolder, markerName);
    const MarkerOutcome marker = TakeRunningCopyMarker(markerFolder, markerName);
    if (marker == MarkerOutcome::HeldByAnotherCopy && !files.isEmpty() &&
        HandFilesToRunningCopy(socketPath, files, qEnvironmentVariable("XDG_ACTIVATION_TOKEN")))
        return 0;
    if (!ReportMarkerOutcome(marker, true, dialogs, executable))
        return 0;
    RunningCopyServer server;
    server.listen(socketPath);

    AppContext context(dialogs);
    QtShell shell;
    context.shell = &shell;
    AppWindows windows(context);
    TForm1& form1 = windows.form1();
    QObject::connect(&server, &RunningCopyServer::filesHandedOver, &form1, &TForm1::ReceiveFiles,
                     Qt::QueuedConnection);

    // Asked by the system to stop, the program ends as if its main window were closed: open
    // dialogs and the viewer return first, and the exit status is 0.
    StopSignals stops;
    QObject::connect(&stops, &StopSignals::stopRequested, &app, [] {
        QApplication::closeAllWindows();
        QCoreApplication::exit(0);
    });

    form1.show();
    if (!files.isEmpty())
        QTimer::singleShot(0, &form1,
                           [&form1, files] { CallThroughNotify([&] { form1.OpenFiles(files); }); });
    app.exec();
    return 0;
}
