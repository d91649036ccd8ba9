// Whole-process start-up: the program's start as main() does it (running-copy check, the four
// windows, the main window shown), timed from the moment the shell started the process, to the
// main window's first paint. Then the first picture: a click on a file in the main window's file
// list, timed to the picture's first paint.
//   PAIRVIEW_T0=$(date +%s%N) benchStartup <folder> <file name>
// Without PAIRVIEW_T0 the process's start time from /proc is used (10 ms steps).
#include "app/appContext.h"
#include "app/appWindows.h"
#include "app/application.h"
#include "dialogs/qtDialogs.h"
#include "system/runningCopyMarker.h"
#include "system/shellQt.h"
#include "widgets/directoryList.h"
#include "widgets/fileList.h"
#include "widgets/pictureControl.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

qint64 NowNs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Nanoseconds since the process was started.
qint64 SinceProcessStart() {
    const QByteArray t0 = qgetenv("PAIRVIEW_T0");
    if (!t0.isEmpty())
        return NowNs(CLOCK_REALTIME) - t0.toLongLong();
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // Field 22, after the command name in parentheses, is the start in clock ticks since boot.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const qint64 ticks = fields.value(19).toLongLong();
    return NowNs(CLOCK_BOOTTIME) - ticks * (1000000000 / sysconf(_SC_CLK_TCK));
}

// Notes the first paint of a widget after it is armed.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
    bool armed{true};
    bool seen{false};
    std::function<void()> onPaint;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (armed && !seen && event->type() == QEvent::Paint) {
            seen = true;
            if (onPaint)
                QTimer::singleShot(0, onPaint); // after the paint, not inside it
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    Application app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: benchStartup <folder> <file name>\n");
        return 2;
    }
    const QString folder = QFile::decodeName(argv[1]);
    const QString fileName = QFile::decodeName(argv[2]);

    // From here on as main() has it.
    const std::unique_ptr<Dialogs> boxes = CreateDialogs();
    Dialogs& dialogs = *boxes;
    app.setDialogs(&dialogs);
    if (!CheckSingleInstance(true, dialogs))
        return 0;
    AppContext context(dialogs);
    QtShell shell;
    context.shell = &shell;
    AppWindows windows(context);
    TForm1& form1 = windows.form1();

    qint64 shownNs = -1;
    qint64 pictureNs = -1;
    QElapsedTimer sinceClick;
    PaintWatch windowPaint(&form1);
    PaintWatch picturePaint(form1.Image1);
    picturePaint.armed = false;

    windowPaint.onPaint = [&] {
        shownNs = SinceProcessStart();
        // The maximising tick would repaint everything in the middle of the picture's timing.
        QTimer::singleShot(300, [&] {
            form1.ListDir->setDirectory(folder);
            QListWidgetItem* item = nullptr;
            for (int row = 0; row < form1.ListFile->count() && !item; ++row) {
                if (form1.ListFile->item(row)->text().compare(fileName, Qt::CaseInsensitive) == 0)
                    item = form1.ListFile->item(row);
            }
            if (!item) {
                std::fprintf(stderr, "%s is not in the file list of %s\n", argv[2], argv[1]);
                app.exit(1);
                return;
            }
            const QPoint at = form1.ListFile->visualItemRect(item).center();
            picturePaint.armed = true;
            sinceClick.start();
            QTest::mouseClick(form1.ListFile->viewport(), Qt::LeftButton, {}, at);
        });
    };
    picturePaint.onPaint = [&] {
        pictureNs = sinceClick.nsecsElapsed();
        app.quit();
    };

    form1.show();
    const int status = app.exec();
    if (status != 0 || pictureNs < 0)
        return status ? status : 1;
    std::printf("platform                        %s\n",
                qPrintable(QGuiApplication::platformName()));
    std::printf("start to main window painted    %8.1f ms\n", double(shownNs) / 1e6);
    std::printf("click to picture painted        %8.1f ms  (%dx%d)\n", double(pictureNs) / 1e6,
                form1.Image1->picture().width(), form1.Image1->picture().height());
    return 0;
}
