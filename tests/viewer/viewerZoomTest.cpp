// Zooming the panes: the menu, its keys, the wheel and the zoom labels.
#include "viewerFixture.h"

#include "viewer/paneWidgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

namespace {

// Drives the viewer's zoom through menu actions, key presses and wheel events, and reads the
// result back from the zoom labels, the picture geometry and the readouts. Apart from the menu
// test, the checks run in callbacks handed to showPair, so an ASSERT that fails there leaves the
// callback and not the whole test. Which pane zooms depends on the ZoomSynchronous mark and, with
// it off, on the pane the mouse was last over, so tests of a single pane clear the mark first and
// then hover that pane or send it the wheel.
class ZoomTest : public ViewerTest {
protected:
    // The mouse comes over the pane panel from outside it.
    void hover(const QWidget* panel, int pane) {
        // Starting over the OK button makes the next move enter the panel even if the mouse was
        // already there. The wait is needed because the moves go through the window's event queue.
        QTest::mouseMove(m_view.windowHandle(), inWindow(m_view.OKBtn, {5, 5}));
        QTest::mouseMove(m_view.windowHandle(), inWindow(panel, {40, 40}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_view.LastHoveredPane() == pane; }));
    }
};

QPoint Readout(const TDlg_View_2a& view, int pane) {
    return pane == 1 ? QPoint(view.Pos_X_1, view.Pos_Y_1) : QPoint(view.Pos_X_2, view.Pos_Y_2);
}

TEST_F(ZoomTest, MenuComesAfterTheRectanglesWithItsItems) {
    QStringList titles;
    for (QAction* item : m_view.MainMenu1->actions())
        titles << item->text();
    // indexOf gives -1 for a missing title, so if both menus were absent this would compare -1
    // with 0 and fail.
    EXPECT_EQ(titles.indexOf(QStringLiteral("Увеличение")),
              titles.indexOf(QStringLiteral("Прямоугольники")) + 1);
    QMenu* zoom = m_view.ZoomMenu->menu();
    ASSERT_NE(zoom, nullptr);
    QStringList items;
    for (QAction* item : zoom->actions())
        if (!item->isSeparator())
            items << item->text() + QLatin1Char('|') + item->shortcut().toString();
    // Each entry is the text, a bar and the primary shortcut in its portable spelling. The last
    // one ends at the bar because that item has no key.
    EXPECT_EQ(
        items,
        QStringList({QStringLiteral("Увеличить|Ctrl+="), QStringLiteral("Уменьшить|Ctrl+-"),
                     QStringLiteral("Исходный размер|Ctrl+1"), QStringLiteral("Вписать|Ctrl+F"),
                     QStringLiteral("Одинаковый масштаб|Ctrl+E"),
                     QStringLiteral("Увеличивать синхронно|")}));
    EXPECT_TRUE(m_view.ZoomSynchronous->isCheckable());
    EXPECT_TRUE(m_view.ZoomSynchronous->isChecked());
}

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // The label text expected in both panes, since synchronous zoom is on by default.
    const char* zoom1;
};

void PrintTo(const KeyCase& keyCase, std::ostream* os) {
    *os << keyCase.name;
}

// ViewerTest already brings the gtest base class, so only the parameter interface is added;
// TestWithParam would bring that base in a second time.
class ZoomKeyTest : public ViewerTest, public ::testing::WithParamInterface<KeyCase> {};

// Keys pressed while a speed box has the focus still reach the menu.
TEST_P(ZoomKeyTest, KeysZoomBothPanesAndKeepTheReadouts) {
    const KeyCase& c = GetParam();
    showPair(m_file1, m_file2, [&] {
        m_view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_view));
        // The box would take typed characters, so a key that failed to reach the menu could end up
        // in its text; the last check of this test looks for that.
        m_view.Edit_scale_V_1->setFocus();
        const QPoint readout1 = Readout(m_view, 1);
        const QPoint readout2 = Readout(m_view, 2);
        QTest::keyClick(m_view.Edit_scale_V_1, c.key, c.modifiers);
        EXPECT_EQ(m_view.Label_zoom_1->text(), QString::fromUtf8(c.zoom1));
        EXPECT_EQ(m_view.Label_zoom_2->text(), QString::fromUtf8(c.zoom1));
        // One picture point stays under each centre, within the rounding of the readout.
        EXPECT_LE((Readout(m_view, 1) - readout1).manhattanLength(), 2);
        EXPECT_LE((Readout(m_view, 2) - readout2).manhattanLength(), 2);
        EXPECT_EQ(m_view.Edit_scale_V_1->text(), QStringLiteral("1"));
    });
}

// Ctrl+plus must zoom in just as Ctrl+equals does, though the menu shows only the latter. One step
// down from 100% is two thirds, shown as 67%.
INSTANTIATE_TEST_SUITE_P(
    Keys, ZoomKeyTest,
    ::testing::Values(KeyCase{"equal", Qt::Key_Equal, Qt::ControlModifier, "150%"},
                      KeyCase{"plus", Qt::Key_Plus, Qt::ControlModifier, "150%"},
                      KeyCase{"minus", Qt::Key_Minus, Qt::ControlModifier, "67%"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ZoomTest, ActualSizeFitAndZoomTheLastHoveredPaneWhenNotSynchronous) {
    showPair(m_file1, m_file2, [&] {
        // trigger() flips the mark, so this relies on it being set when the pair opens.
        m_view.ZoomSynchronous->trigger();
        ASSERT_FALSE(m_view.ZoomSynchronous->isChecked());
        // The mouse over pane 2: only pane 2 zooms.
        hover(m_view.Panel5, 2);
        m_view.ZoomOut->trigger();
        EXPECT_EQ(m_view.Label_zoom_1->text(), QStringLiteral("100%"));
        EXPECT_EQ(m_view.Label_zoom_2->text(), QStringLiteral("67%"));

        // Fit: the whole picture inside the panel's border, centred on the frame.
        m_view.ZoomFit->trigger();
        const QRect inside = m_view.Panel5->contentsRect();
        // geometry() is in the coordinates of the picture's parent, so the comparison needs Image2
        // to lie directly in Panel5. Touching the inner edge still counts as inside.
        EXPECT_TRUE(inside.contains(m_view.Image2->geometry()))
            << m_view.Image2->geometry().x() << "," << m_view.Image2->geometry().y();
        EXPECT_LE(std::abs(m_view.Image2->geometry().center().x() - m_view.Panel5->width() / 2), 1);
        // 640 x 480 in the picture's pixels: the centre shows the middle of it.
        EXPECT_LE((Readout(m_view, 2) - QPoint(322, 242)).manhattanLength(), 2);
        EXPECT_EQ(m_view.Label_zoom_1->text(), QStringLiteral("100%"));

        // Pane 2 is still the last hovered one, so no new hover is needed before this action.
        m_view.ZoomActualSize->trigger();
        EXPECT_EQ(m_view.Label_zoom_2->text(), QStringLiteral("100%"));
        EXPECT_EQ(m_view.Image2->size(), QSize(640, 480));
    });
}

TEST_F(ZoomTest, WheelZoomsThePaneUnderItOrBothWithCtrl) {
    showPair(m_file1, m_file2, [&] {
        // Unlike trigger(), setChecked() gives the same state whatever the mark was before, and it
        // emits toggled but not triggered.
        m_view.ZoomSynchronous->setChecked(false);
        auto wheel = [&](QWidget* panel, int angle, Qt::KeyboardModifiers modifiers) {
            const QPoint at(30, 30);
            // The angle is in Qt's units, where 120 is one notch and a positive value zooms in.
            // sendEvent returns after the event is handled, so the labels can be read at once.
            QWheelEvent event(at, panel->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                              modifiers, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(panel, &event);
        };
        wheel(m_view.Label_Im1, 120, Qt::NoModifier);
        EXPECT_EQ(m_view.Label_zoom_1->text(), QStringLiteral("150%"));
        EXPECT_EQ(m_view.Label_zoom_2->text(), QStringLiteral("100%"));
        EXPECT_EQ(m_view.LastHoveredPane(), 1);
        // Half notches add up.
        wheel(m_view.Panel5, -60, Qt::NoModifier);
        EXPECT_EQ(m_view.Label_zoom_2->text(), QStringLiteral("100%"));
        wheel(m_view.Panel5, -60, Qt::NoModifier);
        EXPECT_EQ(m_view.Label_zoom_2->text(), QStringLiteral("67%"));
        // With Ctrl both panes step by the same ratio.
        wheel(m_view.Panel5, 240, Qt::ControlModifier);
        EXPECT_EQ(m_view.Label_zoom_2->text(), QStringLiteral("150%"));
        EXPECT_EQ(m_view.Label_zoom_1->text(), QStringLiteral("338%"));
        // Synchronous zoom on: the wheel zooms both without Ctrl.
        m_view.ZoomSynchronous->setChecked(true);
        // Now pane 1 leads: it goes from 337.5% down to the step at 300%, a ratio of 8/9, and pane
        // 2 follows from 150% to 133.3%.
        wheel(m_view.Bevel1, -120, Qt::NoModifier);
        EXPECT_EQ(m_view.Label_zoom_1->text(), QStringLiteral("300%"));
        EXPECT_EQ(m_view.Label_zoom_2->text(), QStringLiteral("133%"));
    });
}

TEST_F(ZoomTest, SameScaleMakesOneDetailTheSameSizeInBothPanes) {
    struct Case {
        const char* box1;
        const char* box2;
        const char* zoom2;
    };
    // The expected zoom of pane 2 is that of pane 1 times box 1 divided by box 2: 150% * 1 / 2 is
    // 75%, and 150% * 1 / 0,25 is 600%. The boxes take a decimal comma.
    for (const Case& c : {Case{"1", "2", "75%"}, Case{"0,5", "1", "75%"}, Case{"1", "1", "150%"},
                          Case{"1", "0,25", "600%"}}) {
        showPair(m_file1, m_file2, [&] {
            m_view.ZoomSynchronous->setChecked(false);
            m_view.Image1MouseMove(Qt::NoModifier, 0, 0); // no drag: nothing moves
            m_view.ZoomActualSize->trigger();
            // With the mark off, ZoomIn and the same-scale action below work from the pane the
            // mouse was last over, here pane 1.
            hover(m_view.Panel4, 1);
            m_view.ZoomIn->trigger();
            ASSERT_EQ(m_view.Label_zoom_1->text(), QStringLiteral("150%"));
            m_view.Edit_scale_V_1->setText(QString::fromUtf8(c.box1));
            m_view.Edit_scale_V_2->setText(QString::fromUtf8(c.box2));
            m_view.ZoomSameScale->trigger();
            EXPECT_EQ(m_view.Label_zoom_2->text(), QString::fromUtf8(c.zoom2)) << c.box1 << c.box2;
        });
    }
}

TEST_F(ZoomTest, ZoomedDragKeepsThePairAligned) {
    showPair(m_file1, m_file2, [&] {
        // Pane 1 at 50 %, pane 2 at 100 % with picture 2 twice as large: one detail is the
        // same size in both, and a Ctrl-drag moves both by the same amount on screen.
        m_view.ZoomSynchronous->setChecked(false);
        m_view.Edit_scale_V_2->setText(QStringLiteral("2"));
        hover(m_view.Panel4, 1);
        // Two steps down from 100% are 67% and 50%; the steps are not one fixed ratio, which would
        // give 44%.
        m_view.ZoomOut->trigger();
        m_view.ZoomOut->trigger();
        ASSERT_EQ(m_view.Label_zoom_1->text(), QStringLiteral("50%"));
        const QPoint readout1 = Readout(m_view, 1);
        const QPoint readout2 = Readout(m_view, 2);
        const QPoint place2 = m_view.Image2->pos();
        const QPoint start = inWindow(m_view.Label_Im1, {20, 20});
        press(start);
        // Many small moves with a halved, rounded-down y would let rounding errors pile up, and
        // the exact comparisons below would show them. The last move is already at 30, 15, so the
        // release adds no distance.
        for (int x = 1; x <= 30; ++x)
            moveTo(start + QPoint(x, x / 2), Qt::ControlModifier);
        release(start + QPoint(30, 15));
        // 30, 15 screen pixels are 60, 30 pixels of picture 1 and 120, 60 of picture 2.
        EXPECT_EQ(Readout(m_view, 1), readout1 - QPoint(60, 30));
        EXPECT_EQ(Readout(m_view, 2), readout2 - QPoint(120, 60));
        // Pane 2 is at 100%, where a picture pixel is a screen pixel, so the picture shifts by the
        // same 120, 60 that its readout loses.
        EXPECT_EQ(m_view.Image2->pos(), place2 + QPoint(120, 60));
        // Move to start puts the corner home at the zoom in force.
        m_view.N33Click();
        EXPECT_EQ(m_view.Image1->pos(), QPoint(2, 2));
        // Half of the 600 x 500 that picture 1 measures at 100%.
        EXPECT_EQ(m_view.Image1->size(), QSize(300, 250));
        EXPECT_EQ(m_view.Label_zoom_1->text(), QStringLiteral("50%"));
    });
}

TEST_F(ZoomTest, ShowPairOpensAt100Percent) {
    showPair(m_file1, m_file2, [&] {
        // Leaves the first pair at a zoom other than 100%, so that a zoom carried over to the
        // second pair would be noticed.
        m_view.ZoomOut->trigger();
        ASSERT_EQ(m_view.Label_zoom_1->text(), QStringLiteral("67%"));
    });
    showPair(m_file1, m_file2, [&] {
        EXPECT_EQ(m_view.Label_zoom_1->text(), QStringLiteral("100%"));
        EXPECT_EQ(m_view.Label_zoom_2->text(), QStringLiteral("100%"));
        EXPECT_EQ(m_view.Image1->geometry(), QRect(2, 2, 600, 500));
        // The mark survives like the movement marks do.
        EXPECT_TRUE(m_view.ZoomSynchronous->isChecked());
    });
}

} // namespace
