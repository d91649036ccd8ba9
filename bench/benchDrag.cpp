// One step of a synchronous drag in the comparison viewer: a mouse move with Ctrl held, which
// moves both pictures, and the repaint of both panes of a 1600 x 1000 viewer. The cost must not
// depend on the size of the photos, so it is measured with 1- and 24-megapixel pictures.
#include "app/application.h"
#include "dialogs/dialogs.h"
#include "viewer/dlgView2a.h"
#include "viewer/paneWidgets.h"

#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>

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

void BM_DragStepBothPanes(benchmark::State& state) {
    const int megapixels = int(state.range(0));
    const QSize photo = megapixels == 24 ? QSize(6000, 4000) : QSize(1224, 816);
    TDlg_View_2a& view = TheSession->view;
    const QString name = QStringLiteral("photo%1.jpg").arg(megapixels);
    const QString path = TheSession->dir.filePath(name);
    TheSession->dialogs.nextFile = QFile::exists(path) ? path : MakePhoto(name, photo);
    view.N29Click();
    view.N30Click();
    if (view.Image1->picture().size() != photo || view.Image2->picture().size() != photo) {
        state.SkipWithError("the photos did not load");
        return;
    }
    view.resize(1600, 1000);
    view.Splitter1->setSizes({800, 800});
    QCoreApplication::processEvents();

    // Grab pane 1's picture in the middle of the pane and shake it by a pixel each step.
    QWidget* overlay = view.Label_Im1;
    const QPoint grab = view.Panel4->rect().center() - overlay->pos();
    SendMouse(overlay, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::NoModifier);
    int step = 1;
    for (auto _ : state) {
        SendMouse(overlay, QEvent::MouseMove, grab + QPoint(step, 0), Qt::NoButton,
                  Qt::ControlModifier);
        view.Panel4->repaint();
        view.Panel5->repaint();
        step = -step;
    }
    SendMouse(overlay, QEvent::MouseButtonRelease, grab, Qt::LeftButton, Qt::NoModifier);
    state.counters["panes_px"] = double(view.Panel4->width()) * view.Panel4->height() +
                                 double(view.Panel5->width()) * view.Panel5->height();
}
BENCHMARK(BM_DragStepBothPanes)->Arg(1)->Arg(24)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Session session;
    TheSession = &session;
    app.setDialogs(&session.dialogs);

    // The benchmarks run inside the viewer's modal loop, as the drag does.
    const QString first = MakePhoto(QStringLiteral("start1.jpg"), {64, 48});
    const QString second = MakePhoto(QStringLiteral("start2.jpg"), {64, 48});
    QTimer::singleShot(0, &session.view, [&] {
        benchmark::RunSpecifiedBenchmarks();
        session.view.accept();
    });
    session.view.ShowPair(first, second);
    benchmark::Shutdown();
    return 0;
}
