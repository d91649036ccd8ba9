// Whole-process browsing on a real X server: keys are typed with xdotool (XTEST), and a step is
// timed from the key press reaching the program to the picture's colour read back from the
// screen. One process per mode:
//   benchBrowse <folder> browse   Down after a pause, Down at key-repeat pace, Down held
//   benchBrowse <folder> pair     F3 on the current file and one further down the list, with
//                                 the whole process's peak memory
// The folder holds photos of one size whose neighbours differ in their top-left pixel.
#include "app/appContext.h"
#include "app/appWindows.h"
#include "app/application.h"
#include "app/form1.h"
#include "dialogs/qtDialogs.h"
#include "system/shellQt.h"
#include "viewer/dlgView2a.h"
#include "viewer/paneWidgets.h"
#include "widgets/directoryList.h"
#include "widgets/fileList.h"
#include "widgets/pictureControl.h"

#include "support/processStatus.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

QElapsedTimer Clock;

// When the last key of interest reached the program, in ms on Clock.
class KeyWatch : public QObject {
public:
    double lastPress{-1};
    double lastRelease{-1};
    int presses{0};

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Each key event passes the application filter once per object it is sent to; only the
        // first, at the focus widget, is counted (a spontaneous event straight from the server).
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
            event->spontaneous()) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Home) {
                if (event->type() == QEvent::KeyPress) {
                    lastPress = Clock.nsecsElapsed() / 1e6;
                    ++presses;
                } else {
                    lastRelease = Clock.nsecsElapsed() / 1e6;
                }
            }
        }
        // A key bound to a menu command never arrives as a key press: the shortcut takes it on
        // the way, after asking the focus widget and its parents whether they want it. That
        // question comes first; its copies share the server's timestamp.
        if (event->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_F3 && key->timestamp() != m_lastShortcut) {
                m_lastShortcut = key->timestamp();
                lastPress = Clock.nsecsElapsed() / 1e6;
                ++presses;
            }
        }
        return false;
    }

private:
    quint64 m_lastShortcut{0};
};

// Runs the event loop until `done` holds, looking every 2 ms; false after `timeoutMs`.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    QElapsedTimer waited;
    waited.start();
    QTimer tick;
    tick.start(2);
    QEventLoop loop;
    while (!done()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void Idle(int ms) {
    QElapsedTimer waited;
    waited.start();
    WaitUntil([&] { return waited.elapsed() >= ms; }, ms + 1000);
}

// The colour at a widget's point as the X server has it now.
QRgb ScreenColour(const QWidget* widget, QPoint at) {
    const QPoint global = widget->mapToGlobal(at);
    QScreen* screen = widget->screen();
    const QPoint local = global - screen->geometry().topLeft();
    return screen->grabWindow(0, local.x(), local.y(), 1, 1).toImage().pixel(0, 0) | 0xFF000000;
}

bool OnScreen(const QWidget* widget, const QImage& picture, QPoint at = {}) {
    return !picture.isNull() && widget->isVisible() &&
           ScreenColour(widget, at) == (picture.pixel(0, 0) | 0xFF000000);
}

void Key(const char* key, const QStringList& extra = {}) {
    QProcess::startDetached(QStringLiteral("xdotool"),
                            QStringList{"key"} + extra + QStringList{QString::fromLatin1(key)});
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

qint64 PeakRssKb() {
    const qint64 bytes = ProcessStatusBytes("VmHWM");
    return bytes < 0 ? -1 : bytes / 1024;
}

struct Bench {
    TForm1& form;
    KeyWatch& keys;

    // The main window shows the file of `row` on screen.
    bool shows(int row) const {
        return form.ListFile->currentRow() == row && !form.PictureLoading() &&
               OnScreen(form.Image1, form.Image1->picture());
    }

    // From the last key press to the picture of `row` on screen, in ms; -1 when it never came.
    double stepTo(int row) {
        if (!WaitUntil([&] { return shows(row); }))
            return -1;
        return Clock.nsecsElapsed() / 1e6 - keys.lastPress;
    }

    double press(const char* key, int row) {
        const int before = keys.presses;
        Key(key);
        if (!WaitUntil([&] { return keys.presses > before; })) {
            std::fprintf(stderr, "benchBrowse: %s did not reach the program\n", key);
            return -1;
        }
        const double step = stepTo(row);
        if (step < 0)
            std::fprintf(stderr,
                         "benchBrowse: row %d (now %d, loading %d, visible %d) never showed: "
                         "screen %08x, picture %08x, file '%s', %d selected\n",
                         row, form.ListFile->currentRow(), int(form.PictureLoading()),
                         int(form.Image1->isVisible()), ScreenColour(form.Image1, {}),
                         form.Image1->picture().isNull() ? 0u : form.Image1->picture().pixel(0, 0),
                         qPrintable(form.ListFile->fileName()),
                         int(form.ListFile->selectedItems().size()));
        return step;
    }
};

int Browse(Bench& bench, int repetitions) {
    std::vector<double> afterPause;
    std::vector<double> atRepeatPace;
    // The list took the focus with its first entry current but not selected: Down selects the
    // second.
    int row = 1;
    if (bench.press("Down", row) < 0)
        return 1;
    for (int i = 0; i < repetitions; ++i) {
        Idle(1000);
        afterPause.push_back(bench.press("Down", ++row));
    }
    for (int i = 0; i < repetitions; ++i) {
        Idle(33); // the next key of a key repeat after the photo is on screen
        atRepeatPace.push_back(bench.press("Down", ++row));
    }
    Idle(1000);
    // Ten photos in one second, then the key is let go.
    const int before = bench.keys.presses;
    Key("Down", {"--delay", "100", "--repeat", "10"});
    row += 10;
    if (!WaitUntil([&] { return bench.keys.presses >= before + 10; }))
        return 1;
    const double held = bench.stepTo(row);
    std::printf("down after 1 s pause (median)       %8.1f ms\n", Median(afterPause));
    std::printf("down at key-repeat pace (median)    %8.1f ms\n", Median(atRepeatPace));
    std::printf("down held through ten, after release %7.1f ms\n", held);
    return held < 0 || Median(afterPause) < 0 || Median(atRepeatPace) < 0;
}

int Pair(Bench& bench, TDlg_View_2a& viewer, int offset) {
    const int row = 1;
    const int otherRow = row + offset;
    if (bench.press("Down", row) < 0)
        return 1;
    Idle(1500); // the neighbour decoded ahead, as after any pause
    bench.form.ListFile->item(otherRow)->setSelected(true);
    const int before = bench.keys.presses;
    double shown = -1;
    qint64 peak = -1;
    qint64 pixelBytes = 0;
    const auto onScreen = [](PictureView* view) {
        return OnScreen(view, view->picture(), view->rect().topLeft());
    };
    // The viewer runs modally inside the F3 handler: its loop runs these timers. A second after
    // both pictures are on screen (their reductions built by then) the peak is read again.
    qint64 settledPeak = -1;
    bool gaveUp = false;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (bench.keys.presses <= before || !viewer.isVisible() || !onScreen(viewer.Image1) ||
            !onScreen(viewer.Image2))
            return;
        poll.stop();
        shown = Clock.nsecsElapsed() / 1e6 - bench.keys.lastPress;
        peak = PeakRssKb();
        pixelBytes =
            viewer.Image1->picture().sizeInBytes() + viewer.Image2->picture().sizeInBytes();
        QTimer::singleShot(1000, &viewer, [&] {
            settledPeak = PeakRssKb();
            viewer.accept();
        });
    });
    // A viewer that never shows both pictures would keep its modal loop, and this run, forever.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [&] {
        if (shown >= 0)
            return;
        gaveUp = true;
        std::fprintf(stderr, "benchBrowse: F3 %s, viewer %s, pane 1 %08x on screen for %08x\n",
                     bench.keys.presses > before ? "seen" : "never seen",
                     viewer.isVisible() ? "shown" : "not shown", ScreenColour(viewer.Image1, {}),
                     viewer.Image1->picture().isNull() ? 0u : viewer.Image1->picture().pixel(0, 0));
        if (viewer.isVisible())
            viewer.reject();
    });
    poll.start();
    giveUp.start(30000);
    Key("F3");
    WaitUntil([&] { return (settledPeak >= 0 || gaveUp) && !viewer.isVisible(); }, 60000);
    const double pixelMb = double(pixelBytes) / 1e6;
    std::printf("F3 to both pictures on screen       %8.1f ms\n", shown);
    std::printf("peak rss                            %8.1f MB\n", double(peak) * 1024 / 1e6);
    std::printf("peak rss 1 s later                  %8.1f MB\n", double(settledPeak) * 1024 / 1e6);
    std::printf("pixel bytes of the pair             %8.1f MB\n", pixelMb);
    std::printf("allowed (1.15x + 80)                %8.1f MB\n", 1.15 * pixelMb + 80);
    return shown < 0;
}

} // namespace

int main(int argc, char** argv) {
    Application app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: benchBrowse <folder> browse|pair [repetitions|row]\n");
        return 2;
    }
    Clock.start();
    const QString folder = QFile::decodeName(argv[1]);
    const QByteArray mode = argv[2];
    const int number = argc > 3 ? atoi(argv[3]) : 0;

    const std::unique_ptr<Dialogs> boxes = CreateDialogs();
    app.setDialogs(boxes.get());
    AppContext context(*boxes);
    QtShell shell;
    context.shell = &shell;
    AppWindows windows(context);
    TForm1& form = windows.form1();
    form.Timer1->stop(); // the maximising tick would repaint in the middle of a timing
    form.resize(1200, 900);
    form.ListDir->setDirectory(folder);
    KeyWatch keys;
    app.installEventFilter(&keys);
    form.show();
    form.activateWindow();
    form.ListFile->setFocus();
    if (!WaitUntil([&] { return form.isActiveWindow() && form.ListFile->hasFocus(); })) {
        std::fprintf(stderr, "benchBrowse: the main window did not get the keyboard\n");
        return 1;
    }
    Idle(300);
    std::printf("platform                            %s\n",
                qPrintable(QGuiApplication::platformName()));
    Bench bench{form, keys};
    if (mode == "browse")
        return Browse(bench, number > 0 ? number : 5);
    if (mode == "pair")
        return Pair(bench, *context.Dlg_View_2a, number > 0 ? number : 5);
    return 2;
}
