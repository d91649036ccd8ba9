// Run by pixelExact.sh on a real X server at several scale factors: at "Исходный размер" each
// photo pixel is one pixel of the screen, in the viewer and in the main window, exactly as djpeg
// decodes the photo. The photo and djpeg's decode of it come in PAIRVIEW_PHOTO and
// PAIRVIEW_REFERENCE.
#include "app/appContext.h"
#include "app/application.h"
#include "app/form1.h"
#include "picture/pictureLoader.h"
#include "support/scriptedDialogs.h"
#include "viewer/dlgView2a.h"
#include "viewer/paneWidgets.h"
#include "widgets/pictureControl.h"

#include <QAction>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// How long a painted picture may take to reach the screen: a whole-screen grab at scale 2 and
// its comparison take a while when other tests keep X servers busy beside this one.
constexpr int kScreenWaitMs = 20000;

// The part of the screen shot that shows `widget`'s `local` rectangle, in device pixels, with
// a margin the snapping to whole device pixels may take.
QRect OnScreen(const QWidget* widget, QRect local, double ratio) {
    const QPoint global = widget->mapToGlobal(local.topLeft());
    return QRectF(QPointF(global) * ratio, QSizeF(local.size()) * ratio).toAlignedRect();
}

// True when the reference, placed with its pixel `at` on the shot's pixel `screen`, agrees with
// the shot on every pixel of `block` (shot coordinates), for a placement within 2 pixels of it.
bool MatchesSomewhereNear(const QImage& shot, const QImage& reference, QRect block, QPoint offset,
                          QString& report) {
    int best = INT_MAX;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            int differences = 0;
            for (int y = block.top(); y <= block.bottom() && differences < best; ++y)
                for (int x = block.left(); x <= block.right(); ++x) {
                    const QPoint in = QPoint(x, y) - offset - QPoint(dx, dy);
                    if (!reference.rect().contains(in) ||
                        (shot.pixel(x, y) & 0xFFFFFF) != (reference.pixel(in) & 0xFFFFFF))
                        ++differences;
                }
            best = std::min(best, differences);
            if (differences == 0)
                return true;
        }
    }
    report = QStringLiteral("%1 of %2 pixels differ at the best placement")
                 .arg(best)
                 .arg(block.width() * block.height());
    return false;
}

QImage GrabScreen(QWidget* window) {
    QScreen* screen = window->screen();
    return screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

class PixelExactTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_photo = qEnvironmentVariable("PAIRVIEW_PHOTO");
        m_reference = QImage(qEnvironmentVariable("PAIRVIEW_REFERENCE"));
        if (m_photo.isEmpty() || m_reference.isNull())
            GTEST_SKIP() << "run by pixelExact.sh";
        m_reference = m_reference.convertToFormat(QImage::Format_RGB32);
    }

    QString m_photo;
    QImage m_reference;
    ScriptedDialogs m_dialogs;
    AppContext m_context{m_dialogs};
};

TEST_F(PixelExactTest, ViewerAtActualSize) {
    TDlg_View_2a view(m_dialogs);
    bool checked = false;
    // The pictures decode off the window's thread, so the first turn of the event loop may
    // come before the viewer is up; the checks start once it runs modally.
    std::function<void()> check;
    check = [&] {
        if (!view.isVisible() || QApplication::activeModalWidget() != &view) {
            QTimer::singleShot(10, &view, check);
            return;
        }
        // Zoomed out and back, so the path through the zoom is taken too.
        view.ZoomOut->trigger();
        view.ZoomActualSize->trigger();
        // A drag by a few pixels: the picture is still on whole device pixels.
        view.Image1MouseDown(Qt::LeftButton, 10, 10);
        view.Image1MouseMove(Qt::NoModifier, 13, 11);
        view.Image1MouseUp();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        const double ratio = view.devicePixelRatioF();
        for (auto [panel, picture] :
             {std::pair{view.Panel4, view.Image1}, std::pair{view.Panel5, view.Image2}}) {
            // Above the frame rectangle.
            const QRect inside = panel->contentsRect().adjusted(4, 4, -4, -4);
            const int frameTop = (panel == view.Panel4 ? view.Bevel1 : view.Bevel2)->y();
            const QRect block =
                OnScreen(panel, QRect(inside.topLeft(), QSize(inside.width(), frameTop - 8)), ratio)
                    .adjusted(2, 2, -2, -2);
            const QPoint corner = OnScreen(picture, QRect(0, 0, 1, 1), ratio).topLeft();
            // What was painted reaches the X server's screen a little later.
            QString report;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return MatchesSomewhereNear(GrabScreen(&view), m_reference, block, corner,
                                                report);
                },
                kScreenWaitMs))
                << panel->objectName().toStdString() << " at scale " << ratio << ": "
                << report.toStdString();
        }
        checked = true;
        view.accept();
    };
    QTimer::singleShot(0, &view, check);
    view.ShowPair(m_photo, m_photo);
    EXPECT_TRUE(checked);
}

TEST_F(PixelExactTest, MainWindowAtNaturalSize) {
    TForm1 form(m_context);
    form.showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.Image1->setPicture(LoadPicture(m_photo));
    form.Image1->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Image1->visibleRegion().isEmpty(); }));
    const double ratio = form.devicePixelRatioF();
    const QRect visible = form.Image1->visibleRegion().boundingRect();
    ASSERT_GT(visible.width(), 40);
    const QRect block =
        OnScreen(form.Image1, visible.adjusted(0, 0, -visible.width() / 2, -visible.height() / 2),
                 ratio)
            .adjusted(2, 2, -2, -2);
    const QPoint corner = OnScreen(form.Image1, QRect(0, 0, 1, 1), ratio).topLeft();
    QString report;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return MatchesSomewhereNear(GrabScreen(&form), m_reference, block, corner, report); },
        kScreenWaitMs))
        << "scale " << ratio << ": " << report.toStdString();
}

} // namespace
