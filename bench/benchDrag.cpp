// The comparison viewer's interactive steps in a 1600 x 1000 viewer, repaint of both panes
// included:
// - one step of a synchronous drag (a mouse move with Ctrl held, which moves both pictures),
//   whose cost must not depend on the size of the photos or the zoom: 1 MP at 100 % against
//   24 MP at 100 % and 25 %;
// - one zoom step of both panes with 24 MP photos;
// - one frame of flip or difference through a registration found for a 24 MP pair (a turn, a
//   homography), timed in turn with the same frame of a shifted pair in a second viewer, and one
//   step of a synchronous drag with pane 2 following a registration;
// - building the reduction pyramid of a 24 MP photo, against decoding that photo.
#include "align/pairRegistration.h"
#include "app/application.h"
#include "compare/liveFiguresTask.h"
#include "dialogs/dialogs.h"
#include "picture/pictureLoader.h"
#include "picture/picturePyramid.h"
#include "viewer/dlgView2a.h"
#include "viewer/paneWidgets.h"

#include "processCpu.h"
#include "support/modalWindow.h"
#include "support/viewpointTurn.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>

namespace {

// Answers every open-file dialog with the file named beforehand.
class PresetDialogs final : public Dialogs {
public:
    QString nextFile;

    QString openFile(const OpenFileRequest&) override { return nextFile; }
    std::optional<QString> inputText(const QString&, const QString&, const QString&, int) override {
        return std::nullopt;
    }
    void message(const QString&) override {}
    bool confirm(const QString&) override { return false; }
    void error(const QString& text) override {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
    }
};

struct Session {
    QTemporaryDir dir;
    PresetDialogs dialogs;
    TDlg_View_2a view{dialogs};
    // A second viewer, shown beside the first, for a reference drawn at the same moments.
    TDlg_View_2a reference{dialogs};
};

Session* TheSession = nullptr;

QString MakePhoto(const QString& name, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x * 7) & 255, (y * 5) & 255, ((x + y) * 3) & 255);
    }
    const QString path = TheSession->dir.filePath(name);
    if (!image.save(path, "JPEG", 85))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return path;
}

void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::KeyboardModifiers modifiers) {
    QMouseEvent event(type, at, target->mapToGlobal(at), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      modifiers);
    QCoreApplication::sendEvent(target, &event);
}

// The photo of the given name and size in the session's folder, written the first time only.
QString Photo(const QString& name, QSize size) {
    const QString path = TheSession->dir.filePath(name);
    return QFile::exists(path) ? path : MakePhoto(name, size);
}

// Opens the photo of the given size in both panes through the pane commands, at 100 %, with
// both pyramids built. False when the photos did not load.
bool OpenPhotos(TDlg_View_2a& view, int megapixels) {
    const QSize photo = megapixels == 24 ? QSize(6000, 4000) : QSize(1224, 816);
    TheSession->dialogs.nextFile = Photo(QStringLiteral("photo%1.jpg").arg(megapixels), photo);
    if (view.Image1->picture().size() != photo) {
        view.N29Click();
        view.N30Click();
    }
    if (view.Image1->picture().size() != photo || view.Image2->picture().size() != photo)
        return false;
    // The reductions are built on the first zoom below 100 %; the 25 % figures are for a pane
    // that has them, as after any first zoom out.
    view.ZoomSynchronous->setChecked(true);
    view.ZoomOutClick();
    while (!view.Image1->pyramid().hasReductions() || !view.Image2->pyramid().hasReductions())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    view.resize(1600, 1000);
    view.Splitter1->setSizes({800, 800});
    view.N37Click();
    view.ZoomActualSizeClick();
    QCoreApplication::processEvents();
    return true;
}

// The viewer with the photos of state.range(0) megapixels in both panes, zoomed to
// state.range(1) percent (100 or 25: down the ladder through 67 and 50); nullptr, the
// benchmark skipped, when the photos did not load.
TDlg_View_2a* ViewAt(benchmark::State& state, TDlg_View_2a& view = TheSession->view) {
    if (!OpenPhotos(view, int(state.range(0)))) {
        state.SkipWithError("the photos did not load");
        return nullptr;
    }
    for (int step = 0; state.range(1) == 25 && step < 3; ++step)
        view.ZoomOutClick();
    return &view;
}

void RepaintBothPanes(TDlg_View_2a& view) {
    view.Panel4->repaint();
    view.Panel5->repaint();
}

void BM_DragStepBothPanes(benchmark::State& state) {
    TDlg_View_2a* const shown = ViewAt(state);
    if (!shown)
        return;
    TDlg_View_2a& view = *shown;
    RepaintBothPanes(view);

    // Grab pane 1's picture in the middle of the pane and shake it by a pixel each step.
    QWidget* overlay = view.Label_Im1;
    const QPoint grab = view.Panel4->rect().center() - overlay->pos();
    SendMouse(overlay, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::NoModifier);
    int step = 1;
    for (auto _ : state) {
        SendMouse(overlay, QEvent::MouseMove, grab + QPoint(step, 0), Qt::NoButton,
                  Qt::ControlModifier);
        RepaintBothPanes(view);
        step = -step;
    }
    SendMouse(overlay, QEvent::MouseButtonRelease, grab, Qt::LeftButton, Qt::NoModifier);
    state.counters["panes_px"] = double(view.Panel4->width()) * view.Panel4->height() +
                                 double(view.Panel5->width()) * view.Panel5->height();
}
BENCHMARK(BM_DragStepBothPanes)
    ->Args({1, 100})
    ->Args({24, 100})
    ->Args({24, 25})
    ->Unit(benchmark::kMicrosecond);

// Up and down one step of the ladder from the given zoom, alternately, both panes repainted.
void BM_ZoomStepBothPanes(benchmark::State& state) {
    TDlg_View_2a* const shown = ViewAt(state);
    if (!shown)
        return;
    TDlg_View_2a& view = *shown;
    bool up = true;
    for (auto _ : state) {
        up ? view.ZoomInClick() : view.ZoomOutClick();
        RepaintBothPanes(view);
        up = !up;
    }
}
BENCHMARK(BM_ZoomStepBothPanes)->Args({24, 100})->Args({24, 25})->Unit(benchmark::kMillisecond);

// Turns the comparison view `mode` on or off.
void ShowComparison(TDlg_View_2a& view, QAction* mode, bool on) {
    mode->setChecked(on);
    view.CompareModeClick();
}

// One frame of a comparison view: pane 2 dragged alone by `step` pixels, which changes the
// registration, and pane 1's view of the pair repainted.
void DragPaneTwoAndRepaint(TDlg_View_2a& view, int step) {
    view.Image2MouseDown(Qt::LeftButton, 0, 0);
    view.Image2MouseMove(Qt::NoModifier, step, 0);
    view.Image2MouseUp();
    view.Panel4->repaint();
}

// Frames of the comparison view `mode`, one per iteration: pane 2 dragged alone by a pixel,
// back and forth, and pane 1 repainted. The view is drawn once before the timing and turned off
// after it.
void TimeFramesOf(benchmark::State& state, TDlg_View_2a& view, QAction* mode) {
    ShowComparison(view, mode, true);
    view.Panel4->repaint();
    int step = 1;
    // The view is resampled on every core, so the benchmark thread's CPU time is not all of a
    // frame's work: the whole process's is counted too (the live figures' share, at most one
    // measurement every 50 ms, included).
    const std::clock_t start = std::clock();
    for (auto _ : state) {
        DragPaneTwoAndRepaint(view, step);
        step = -step;
    }
    CountProcessCpu(state, start);
    ShowComparison(view, mode, false);
}

// One frame of a comparison view: pane 2 dragged alone by a pixel, and pane 1's view of the
// pair recomputed and repainted. The views: 0 flip, 1 the amplified difference, 2 the heat map,
// 3 the threshold view, 4 the wipe (its line in the middle); the heat map and the threshold view
// are judged against the amplified difference, the wipe against flip.
void BM_CompareFrame(benchmark::State& state) {
    TDlg_View_2a* const shown = ViewAt(state);
    if (!shown)
        return;
    TDlg_View_2a& view = *shown;
    QAction* const modes[] = {view.CompareFlip, view.CompareDifference, view.CompareHeatMap,
                              view.CompareThreshold, view.CompareWipe};
    TimeFramesOf(state, view, modes[state.range(2)]);
}
BENCHMARK(BM_CompareFrame)
    ->ArgNames({"MP", "percent", "view"})
    ->ArgsProduct({{1}, {100}, {0, 1, 2, 3, 4}})
    ->ArgsProduct({{24}, {100, 25}, {0, 1, 2, 3, 4}})
    ->Unit(benchmark::kMillisecond);

// The registrations a comparison of two 24 MP photos is drawn through: picture 2 shifted, turned
// by a degree, and seen from 15 degrees aside (a homography). The shift has fractions of a pixel,
// as the aligner finds it: a shift by whole pixels happened to put pane 2 half a pixel off the
// grid, where rounding to the even pixel moves it at every other step of a one-pixel drag only,
// which spared that pair half its repaints of pane 2.
PairRegistration RegistrationOfKind(int kind) {
    switch (kind) {
    case 0:
        return PairRegistration::automatic(QTransform::fromTranslate(37.4, -21.3),
                                           PairRegistration::Kind::Shift, {}, 0.2, 500);
    case 1:
        return PairRegistration::automatic(QTransform().translate(60, -40).rotate(1.0),
                                           PairRegistration::Kind::Similarity, {}, 0.2, 500);
    default:
        return PairRegistration::automatic(ViewpointTurn({6000, 4000}, 15, 0),
                                           PairRegistration::Kind::Perspective, {}, 0.2, 500);
    }
}

// A box's factor changed by hand: the registration by hand is in force again.
void ByHandAgain(TDlg_View_2a& view) {
    view.Edit_scale_V_2->setText(QStringLiteral("2"));
    view.Edit_scale_V_2->setText(QStringLiteral("1"));
}

// Real time, the benchmark thread's CPU time and the whole process's, in seconds: the view is
// resampled on every core.
struct FrameClocks {
    double real{0.0};
    double thread{0.0};
    double process{0.0};

    static FrameClocks now() {
        auto seconds = [](clockid_t clock) {
            timespec t{};
            clock_gettime(clock, &t);
            return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
        };
        return {seconds(CLOCK_MONOTONIC), seconds(CLOCK_THREAD_CPUTIME_ID),
                seconds(CLOCK_PROCESS_CPUTIME_ID)};
    }
    FrameClocks operator-(const FrameClocks& earlier) const {
        return {real - earlier.real, thread - earlier.thread, process - earlier.process};
    }
    FrameClocks& operator+=(const FrameClocks& more) {
        real += more.real;
        thread += more.thread;
        process += more.process;
        return *this;
    }
};

// Frames of a view taken in turn with the reference's.
constexpr int FramesInTurn = 6;

// One frame of flip or difference through a found registration of a 24 MP pair, turned by a
// degree or a homography, against the same frame of the shifted pair in a second viewer: pane 2
// dragged alone by a pixel, which changes the registration, so pane 1's view of the pair is
// resampled and repainted whole. The two viewers draw a few frames each in turn, so that both
// are timed at nearly the same moments of the machine (rows timed one after the other moved by
// 0.1 to 0.3 against each other between runs); the first frame of each turn, which finds the
// caches full of the other viewer's pictures, is not counted. The viewers take turns at going
// first: the one drawing second drew the same frames a fifth faster. The time is the
// registration's frame in real time; the counters give its CPU times and each ratio to the
// shifted pair's.
void BM_RegisteredFrame(benchmark::State& state) {
    TDlg_View_2a* const shown = ViewAt(state);
    TheSession->reference.show();
    TDlg_View_2a* const reference = shown ? ViewAt(state, TheSession->reference) : nullptr;
    if (!reference)
        return;
    TDlg_View_2a* const views[] = {shown, reference};
    const PairRegistration registrations[] = {RegistrationOfKind(int(state.range(2))),
                                              RegistrationOfKind(0)};
    auto modeOf = [&](TDlg_View_2a& view) {
        return state.range(3) == 0 ? view.CompareFlip : view.CompareDifference;
    };
    for (int which = 0; which < 2; ++which) {
        TDlg_View_2a& view = *views[which];
        view.UseFoundRegistration(registrations[which], QStringLiteral("found"));
        ShowComparison(view, modeOf(view), true);
        view.Panel4->repaint();
    }
    FrameClocks spent[2];
    int step = 1;
    int firstViewer = 0;
    for (auto _ : state) {
        FrameClocks turn;
        for (int turnIndex = 0; turnIndex < 2; ++turnIndex) {
            const int which = (firstViewer + turnIndex) % 2;
            TDlg_View_2a& view = *views[which];
            for (int frame = 0; frame <= FramesInTurn; ++frame) {
                const FrameClocks start = FrameClocks::now();
                DragPaneTwoAndRepaint(view, step);
                step = -step;
                const FrameClocks took = FrameClocks::now() - start;
                if (frame == 0)
                    continue;
                spent[which] += took;
                if (which == 0)
                    turn += took;
            }
        }
        state.SetIterationTime(turn.real / FramesInTurn);
        firstViewer = 1 - firstViewer;
    }
    const double frames = double(state.iterations()) * FramesInTurn;
    state.counters["thread_cpu_ms"] = 1000.0 * spent[0].thread / frames;
    state.counters["process_cpu_ms"] = 1000.0 * spent[0].process / frames;
    state.counters["shifted_real_ms"] = 1000.0 * spent[1].real / frames;
    state.counters["vs_shifted_real"] = spent[0].real / spent[1].real;
    state.counters["vs_shifted_thread_cpu"] = spent[0].thread / spent[1].thread;
    state.counters["vs_shifted_process_cpu"] = spent[0].process / spent[1].process;
    for (TDlg_View_2a* view : views) {
        ShowComparison(*view, modeOf(*view), false);
        ByHandAgain(*view);
    }
}
BENCHMARK(BM_RegisteredFrame)
    ->ArgNames({"MP", "percent", "registration", "difference"})
    ->ArgsProduct({{24}, {100, 25}, {1, 2}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One step of a synchronous drag of two 24 MP photos, both panes repainted: pane 2 following by
// the speed factors (the registration by hand), and following a found registration, turned by a
// degree or a homography, which puts it on the match of the point under frame 1 at every step.
void BM_DragStepFollowing(benchmark::State& state) {
    TDlg_View_2a* const shown = ViewAt(state);
    if (!shown)
        return;
    TDlg_View_2a& view = *shown;
    if (state.range(2) > 0)
        view.UseFoundRegistration(RegistrationOfKind(int(state.range(2))), QStringLiteral("found"));
    RepaintBothPanes(view);
    QWidget* overlay = view.Label_Im1;
    const QPoint grab = view.Panel4->rect().center() + QPoint(80, 80) - overlay->pos();
    SendMouse(overlay, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::NoModifier);
    int step = 1;
    for (auto _ : state) {
        SendMouse(overlay, QEvent::MouseMove, grab + QPoint(step, 0), Qt::NoButton,
                  Qt::ControlModifier);
        RepaintBothPanes(view);
        step = -step;
    }
    SendMouse(overlay, QEvent::MouseButtonRelease, grab, Qt::LeftButton, Qt::NoModifier);
    ByHandAgain(view);
}
BENCHMARK(BM_DragStepFollowing)
    ->ArgNames({"MP", "percent", "registration"})
    ->ArgsProduct({{24}, {100, 25}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

// One Ctrl-drag step of two 24 MP photos with the amplified difference on in pane 1, both panes
// repainted and the events of the step handled, with the status line's live figures of the
// view and frame 1 measured as the view moves (figures 1) and with each request dropped as soon
// as it is made (figures 0, the reference). The figures are measured on the thread pool, so the
// whole process's CPU time per step is counted beside the real time.
void BM_DragStepFigures(benchmark::State& state) {
    TDlg_View_2a* const shown = ViewAt(state);
    if (!shown)
        return;
    TDlg_View_2a& view = *shown;
    auto* figures = view.findChild<LiveFiguresTask*>();
    if (!figures) {
        state.SkipWithError("no live figures in the viewer");
        return;
    }
    const bool measured = state.range(2) == 1;
    ShowComparison(view, view.CompareDifference, true);
    RepaintBothPanes(view);
    QWidget* overlay = view.Label_Im1;
    const QPoint grab = view.Panel4->rect().center() - overlay->pos();
    SendMouse(overlay, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::NoModifier);
    int step = 1;
    const std::clock_t start = std::clock();
    for (auto _ : state) {
        SendMouse(overlay, QEvent::MouseMove, grab + QPoint(step, 0), Qt::NoButton,
                  Qt::ControlModifier);
        if (!measured)
            figures->cancel();
        RepaintBothPanes(view);
        QCoreApplication::processEvents();
        step = -step;
    }
    CountProcessCpu(state, start);
    SendMouse(overlay, QEvent::MouseButtonRelease, grab, Qt::LeftButton, Qt::NoModifier);
    figures->cancel();
    ShowComparison(view, view.CompareDifference, false);
}
BENCHMARK(BM_DragStepFigures)
    ->ArgNames({"MP", "percent", "figures"})
    ->ArgsProduct({{24}, {100, 25}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The pyramid of a 24 MP photo against the decode that gave the photo.
void BM_Pyramid(benchmark::State& state) {
    const bool build = state.range(0) == 1;
    const QString path = Photo(QStringLiteral("photo24.jpg"), {6000, 4000});
    const QImage picture = LoadPicture(path);
    for (auto _ : state) {
        if (build) {
            const std::vector<QImage> levels = PicturePyramid::BuildReductions(picture);
            benchmark::DoNotOptimize(levels.data());
        } else {
            const QImage decoded = LoadPicture(path);
            benchmark::DoNotOptimize(decoded.constBits());
        }
    }
    if (build) {
        PicturePyramid pyramid(picture);
        pyramid.setReductions(PicturePyramid::BuildReductions(picture));
        state.counters["extra_bytes_ratio"] =
            double(pyramid.reductionBytes()) / double(picture.sizeInBytes());
    }
}
BENCHMARK(BM_Pyramid)
    ->ArgName("build")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Session session;
    TheSession = &session;
    app.setDialogs(&session.dialogs);

    // The benchmarks run inside the viewer's modal loop, as the drag does. ShowPair lets events
    // run while its pictures decode, so they start only once the viewer is up and modal: started
    // earlier, they would drag panes never laid out, and the accept would come before the loop.
    const QString first = MakePhoto(QStringLiteral("start1.jpg"), {64, 48});
    const QString second = MakePhoto(QStringLiteral("start2.jpg"), {64, 48});
    WhileModal([&] { session.view.ShowPair(first, second); },
               [&](QWidget*) {
                   benchmark::RunSpecifiedBenchmarks();
                   session.view.accept();
               },
               [&](QWidget* modal) { return modal == &session.view; });
    benchmark::Shutdown();
    return 0;
}
