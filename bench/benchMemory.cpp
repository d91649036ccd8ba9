// Peak resident memory with two big photos open in the comparison viewer: the program's four
// windows built as main() builds them, then ShowPair on two files; once the viewer has painted,
// the figures are read and the viewer is closed with OK. One run per process, since the peak
// cannot be reset.
//   benchMemory <first.jpg> <second.jpg>
#include "app/appContext.h"
#include "app/appWindows.h"
#include "app/application.h"
#include "dialogs/dialogs.h"
#include "viewer/paneWidgets.h"

#include "support/processStatus.h"

#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

class SilentDialogs final : public Dialogs {
public:
    QString openFile(const OpenFileRequest&) override { return {}; }
    std::optional<QString> inputText(const QString&, const QString&, const QString&, int) override {
        return std::nullopt;
    }
    void message(const QString& text) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    bool confirm(const QString&) override { return false; }
    void error(const QString& text) override {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
    }
};

double Mb(qint64 bytes) {
    return double(bytes) / (1 << 20);
}

} // namespace

int main(int argc, char** argv) {
    Application app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: benchMemory <first.jpg> <second.jpg>\n");
        return 2;
    }
    SilentDialogs dialogs;
    app.setDialogs(&dialogs);

    AppContext context(dialogs);
    AppWindows windows(context);
    TForm1& form1 = windows.form1();
    TDlg_View_2a& view = windows.viewer();
    form1.show();
    app.processEvents();

    const qint64 before = ProcessStatusBytes("VmRSS");
    qint64 pixelBytes = 0;
    qint64 shownRss = 0;
    bool painted = false;
    // Runs inside the viewer's modal loop until the viewer is on screen and drawn.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!view.isVisible() || !view.windowHandle() || !view.windowHandle()->isExposed())
            return;
        poll.stop();
        view.repaint(); // both panes drawn into the window's backing store now
        app.processEvents();
        for (const char* name : {"Image1", "Image2"}) {
            if (const auto* image = view.findChild<PictureView*>(QLatin1String(name)))
                pixelBytes += image->picture().sizeInBytes();
        }
        shownRss = ProcessStatusBytes("VmRSS");
        painted = true;
        view.OKBtn->click();
    });
    poll.start();
    view.ShowPair(QFile::decodeName(argv[1]), QFile::decodeName(argv[2]));
    const qint64 peak = ProcessStatusBytes("VmHWM");
    if (!painted) {
        std::fprintf(stderr, "the viewer was not shown\n");
        return 1;
    }

    const double allowed = 1.15 * double(pixelBytes) + 80.0 * (1 << 20);
    std::printf("platform               %s\n", qPrintable(QGuiApplication::platformName()));
    std::printf("rss before ShowPair    %8.1f MB\n", Mb(before));
    std::printf("picture pixel bytes    %8.1f MB\n", Mb(pixelBytes));
    std::printf("rss while shown        %8.1f MB\n", Mb(shownRss));
    std::printf("peak rss               %8.1f MB\n", Mb(peak));
    std::printf("allowed (1.15x + 80)   %8.1f MB\n", allowed / (1 << 20));
    std::printf("peak / allowed         %8.3f\n", double(peak) / allowed);
    std::printf("(peak - before) / pix  %8.3f\n", double(peak - before) / double(pixelBytes));
    return 0;
}
