// A pane's reductions: built only once its picture is drawn below 100 %, by the pane itself or
// by the comparison layer of the other pane; a newer picture drops an older build.
#include "viewerFixture.h"

#include "viewer/paneWidgets.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

namespace {

bool HasReductions(const PictureView* view) {
    return view->pyramid().hasReductions();
}

class ReductionsTest : public ViewerTest {
public:
    // Larger than the panels, so that "Вписать" zooms below 100 %.
    ReductionsTest()
        : m_big1(makePicture(QStringLiteral("big1.bmp"), {1200, 900}))
        , m_big2(makePicture(QStringLiteral("big2.bmp"), {1000, 1100})) {}

    void hover(const QWidget* panel, int pane) {
        QTest::mouseMove(m_view.windowHandle(), inWindow(m_view.OKBtn, {5, 5}));
        QTest::mouseMove(m_view.windowHandle(), inWindow(panel, {40, 40}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_view.LastHoveredPane() == pane; }));
    }

    QString m_big1;
    QString m_big2;
};

// Each way a view comes below 100 %, and which panes' pictures it draws reduced.
TEST_F(ReductionsTest, BuiltOnlyForThePicturesDrawnBelow100Percent) {
    struct Case {
        const char* name;
        bool synchronous;
        std::function<void(ReductionsTest&, TDlg_View_2a&)> act;
        bool pane1;
        bool pane2;
    };
    const Case cases[] = {
        {"zoom command on the hovered pane", false,
         [](ReductionsTest& test, TDlg_View_2a& view) {
             test.hover(view.Panel5, 2);
             view.ZoomOut->trigger();
         },
         false, true},
        {"synchronous zoom", true,
         [](ReductionsTest&, TDlg_View_2a& view) { view.ZoomOut->trigger(); }, true, true},
        {"wheel over pane 1", false,
         [](ReductionsTest&, TDlg_View_2a& view) {
             const QPoint at(30, 30);
             QWheelEvent wheel(at, view.Label_Im1->mapToGlobal(at), QPoint(), QPoint(0, -120),
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QCoreApplication::sendEvent(view.Label_Im1, &wheel);
         },
         true, false},
        {"fit on the hovered pane", false,
         [](ReductionsTest& test, TDlg_View_2a& view) {
             test.hover(view.Panel4, 1);
             view.ZoomFit->trigger();
         },
         true, false},
        // Picture 2 counts twice as much: the same scale halves pane 2's zoom.
        {"same scale", false,
         [](ReductionsTest&, TDlg_View_2a& view) {
             view.Edit_scale_V_2->setText(QStringLiteral("2"));
             view.ZoomSameScale->trigger();
         },
         false, true},
        // Pane 2 stays at 100 %, but pane 1 draws picture 2 at half its size.
        {"flip", false,
         [](ReductionsTest&, TDlg_View_2a& view) {
             view.Edit_scale_V_2->setText(QStringLiteral("2"));
             view.CompareFlip->trigger();
         },
         false, true},
        {"difference", false,
         [](ReductionsTest&, TDlg_View_2a& view) {
             view.Edit_scale_V_2->setText(QStringLiteral("2"));
             view.CompareDifference->trigger();
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showPair(m_big1, m_big2, [&] {
            // The panes open at 100 %, where nothing is drawn reduced.
            QTest::qWait(300);
            EXPECT_FALSE(HasReductions(m_view.Image1));
            EXPECT_FALSE(HasReductions(m_view.Image2));
            m_view.ZoomSynchronous->setChecked(c.synchronous);
            c.act(*this, m_view);
            EXPECT_TRUE(QTest::qWaitFor([&] {
                return (!c.pane1 || HasReductions(m_view.Image1)) &&
                       (!c.pane2 || HasReductions(m_view.Image2));
            }));
            QTest::qWait(100);
            EXPECT_EQ(HasReductions(m_view.Image1), c.pane1);
            EXPECT_EQ(HasReductions(m_view.Image2), c.pane2);
        });
    }
}

// Columns of one black and three white pixels: at 25 % the full picture sampled between two
// white columns gives white, the average of the four columns (the reductions) 191.
QString Stripes(const QString& path) {
    QImage image(800, 600, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, x % 4 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    EXPECT_TRUE(image.save(path));
    return path;
}

TEST_F(ReductionsTest, PaneDrawsFromTheFullPictureUntilTheyComeThenRepaintsFromThem) {
    const QString stripes = Stripes(m_dir.filePath(QStringLiteral("stripes.bmp")));
    showPair(stripes, m_file2, [&] {
        PictureView* picture = m_view.Image1;
        // Whether a paint of pane 1 came with the reductions there.
        struct PaintWatch : QObject {
            PictureView* view;
            bool withReductions{false};
            explicit PaintWatch(PictureView* watched)
                : view(watched) {}
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint && HasReductions(view))
                    withReductions = true;
                return false;
            }
        } watch(picture);
        picture->installEventFilter(&watch);

        m_view.ZoomSynchronous->setChecked(true);
        for (int step = 0; step < 3; ++step)
            m_view.ZoomOutClick();
        ASSERT_EQ(m_view.Label_zoom_1->text(), QStringLiteral("25%"));
        const QPoint middle(picture->width() / 2, picture->height() / 2);
        // Not yet: their build has only started.
        ASSERT_FALSE(HasReductions(picture));
        EXPECT_EQ(qRed(picture->grab().toImage().pixel(middle)), 255);

        EXPECT_TRUE(QTest::qWaitFor([&] { return watch.withReductions; }));
        EXPECT_NEAR(qRed(picture->grab().toImage().pixel(middle)), 191, 2);
        picture->removeEventFilter(&watch);
    });
}

// A control on its own, as a pane uses it: picture, then its place.
TEST(PictureViewReductionsTest, NewerPictureDropsTheOlderBuild) {
    PictureView view;
    QImage older(2000, 1600, QImage::Format_RGB32);
    older.fill(Qt::black);
    QImage newer(300, 200, QImage::Format_RGB32);
    newer.fill(Qt::red);
    view.setPicture(older);
    view.setPlacement(QRect(0, 0, 1000, 800), QRect(0, 0, 1000, 800), 0.5);
    // The newer picture at 100 %: the older build stops, and none starts for this one.
    view.setPicture(newer);
    view.setPlacement(QRect(0, 0, 300, 200), QRect(0, 0, 300, 200), 1.0);
    QTest::qWait(300);
    EXPECT_FALSE(HasReductions(&view));

    view.setPlacement(QRect(0, 0, 150, 100), QRect(0, 0, 150, 100), 0.5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return HasReductions(&view); }));
    // The newer picture's levels: the older one's would take more than the whole newer picture.
    EXPECT_GT(view.pyramid().reductionBytes(), 0);
    EXPECT_LE(view.pyramid().reductionBytes() * 3, newer.sizeInBytes());
}

} // namespace
