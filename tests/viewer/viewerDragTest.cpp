// Dragging the pictures, alone and together, with real mouse input through the viewer's window.
#include "viewerFixture.h"

#include "viewer/paneWidgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace {

// The readout label's exact text, its three spaces included: "X=5   Y=7" for (5, 7).
QString Readout(int x, int y) {
    return QStringLiteral("X=%1   Y=%2").arg(x).arg(y);
}

using DragTest = ViewerTest;

TEST_F(DragTest, LeftDragMovesItsPictureAndReadoutOnly) {
    showPair(m_file1, m_file2, [&] {
        // (30, 30) is counted in the label over picture 1 and turned into the window coordinates
        // that the simulated mouse events need.
        const QPoint start = inWindow(m_view.Label_Im1, {30, 30});
        // Readouts depend on the pane's size, so they are compared with their values before the
        // drag, not with fixed numbers.
        const QPoint readout1(m_view.Pos_X_1, m_view.Pos_Y_1);
        const QPoint readout2(m_view.Pos_X_2, m_view.Pos_Y_2);
        press(start);
        EXPECT_TRUE(m_view.Drag_on);
        EXPECT_EQ(QPoint(m_view.Drag_X0, m_view.Drag_Y0), QPoint(30, 30));

        // A mark that goes away when the label is written again; the numbers alone wouldn't tell,
        // as readout 2 doesn't change.
        m_view.Label_XY_2->setText(QStringLiteral("stale"));
        moveTo(start + QPoint(10, -4));
        EXPECT_EQ(m_view.Image1->pos(), QPoint(12, -2));
        // The mouse is aimed at the label, so it has to stay exactly over the picture for the next
        // press to hit.
        EXPECT_EQ(m_view.Label_Im1->geometry(), m_view.Image1->geometry());
        // The frame stands still, so a picture moved 10 to the right has a point 10 further left
        // beneath it: the readout goes the other way.
        EXPECT_EQ(QPoint(m_view.Pos_X_1, m_view.Pos_Y_1), readout1 - QPoint(10, -4));
        EXPECT_EQ(m_view.Label_XY_1->text(), Readout(readout1.x() - 10, readout1.y() + 4));
        EXPECT_EQ(m_view.Image2->pos(), QPoint(2, 2));
        EXPECT_EQ(QPoint(m_view.Pos_X_2, m_view.Pos_Y_2), readout2);
        // Both readouts are written on every move, the still one too.
        EXPECT_EQ(m_view.Label_XY_2->text(), Readout(readout2.x(), readout2.y()));

        // The picture moved under the pointer, so the next move counts from there.
        moveTo(start + QPoint(25, -4));
        EXPECT_EQ(m_view.Image1->pos(), QPoint(27, -2));
        release(start + QPoint(25, -4));
        EXPECT_FALSE(m_view.Drag_on);
        // A move after the release must leave the picture where it was dropped.
        moveTo(start + QPoint(40, 0));
        EXPECT_EQ(m_view.Image1->pos(), QPoint(27, -2));
    });
}

// `box2` is the text of pane 2's factor box, `synchronous` sets N3, and `followerMove` is how far
// picture 2 should go when picture 1 is dragged by (10, -4).
struct FollowCase {
    const char* name;
    const char* box2;
    Qt::KeyboardModifiers modifiers;
    bool synchronous;
    QPoint followerMove;
};

void PrintTo(const FollowCase& followCase, std::ostream* os) {
    *os << followCase.name;
}

// WithParamInterface adds the parameter to a fixture that already is a ::testing::Test;
// TestWithParam would bring in that base a second time.
class FollowTest : public ViewerTest, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(FollowTest, OtherPaneFollowsByItsOwnFactor) {
    const FollowCase& c = GetParam();
    showPair(m_file1, m_file2, [&] {
        // Set before the press, which is when the boxes are read.
        m_view.Edit_scale_V_2->setText(QString::fromUtf8(c.box2));
        m_view.N3->setChecked(c.synchronous);
        const QPoint readout2(m_view.Pos_X_2, m_view.Pos_Y_2);
        const QPoint start = inWindow(m_view.Label_Im1, {30, 30});
        press(start);
        moveTo(start + QPoint(10, -4), c.modifiers);
        release(start + QPoint(10, -4));
        EXPECT_EQ(m_view.Image1->pos(), QPoint(12, -2));
        EXPECT_EQ(m_view.Image2->pos(), QPoint(2, 2) + c.followerMove);
        EXPECT_EQ(m_view.Label_Im2->geometry(), m_view.Image2->geometry());
        // Readout 2 changes by picture 2's own shift, with the factor already in it: by 15 and 6
        // in the Ctrl case, not by the pointer's 10 and 4.
        EXPECT_EQ(QPoint(m_view.Pos_X_2, m_view.Pos_Y_2), readout2 - c.followerMove);
        EXPECT_EQ(m_view.Label_XY_2->text(),
                  Readout(readout2.x() - c.followerMove.x(), readout2.y() - c.followerMove.y()));
    });
}

// Ctrl at 1,5 turns (10, -4) into (15, -6). Synchronous mode moves the follower with no key held,
// here at factor 1. The other two cases check that neither a factor alone nor Shift sets the
// follower moving.
INSTANTIATE_TEST_SUITE_P(
    Cases, FollowTest,
    ::testing::Values(FollowCase{"ctrl", "1,5", Qt::ControlModifier, false, {15, -6}},
                      FollowCase{"synchronous", "1", Qt::NoModifier, true, {10, -4}},
                      FollowCase{"neither", "1,5", Qt::NoModifier, false, {0, 0}},
                      FollowCase{"shift", "1", Qt::ShiftModifier, false, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DragTest, FollowerRoundsPositionAndReadoutHalvesToEven) {
    showPair(m_file1, m_file2, [&] {
        // Picture 2 to left 11 first, dragged alone; its readout is then centre - 9.
        const QPoint start2 = inWindow(m_view.Label_Im2, {30, 30});
        press(start2);
        moveTo(start2 + QPoint(9, 0));
        release(start2 + QPoint(9, 0));
        ASSERT_EQ(m_view.Image2->x(), 11);
        const int centre = m_view.Panel5->width() / 2;
        ASSERT_EQ(m_view.Pos_X_2, centre - 9);
        // Half a pixel for each pixel of pane 1, so the first move below lands exactly halfway.
        m_view.Edit_scale_V_2->setText(QStringLiteral("0,5"));

        const QPoint start1 = inWindow(m_view.Label_Im1, {30, 30});
        press(start1);
        moveTo(start1 + QPoint(1, 0), Qt::ControlModifier);
        EXPECT_EQ(m_view.Image2->x(), 12); // 11.5
        // centre - 9.5, halfway: to the even neighbour.
        const int readout = (centre - 10) % 2 == 0 ? centre - 10 : centre - 9;
        EXPECT_EQ(m_view.Pos_X_2, readout);
        EXPECT_EQ(m_view.Label_XY_2->text(), Readout(readout, m_view.Pos_Y_2));
        // The next pixel completes a whole one: exactly 12 and centre - 10, nothing lost.
        moveTo(start1 + QPoint(2, 0), Qt::ControlModifier);
        release(start1 + QPoint(2, 0));
        // The place has to be counted from unrounded values: 11 + 2 x 0.5 = 12. With centre 201, a
        // readout carried on from the rounded 192 would come to 191.5 and stick at 192 instead of
        // reaching 191.
        EXPECT_EQ(m_view.Image2->x(), 12);
        EXPECT_EQ(m_view.Pos_X_2, centre - 10);
    });
}

TEST_F(DragTest, SlowAndFastDragsMoveTheFollowerAlike) {
    showPair(m_file1, m_file2, [&] {
        m_view.Edit_scale_V_2->setText(QStringLiteral("0,4"));
        const QPoint readout2(m_view.Pos_X_2, m_view.Pos_Y_2);
        const QPoint start = inWindow(m_view.Label_Im1, {30, 30});
        press(start);
        // Fifty moves of one pixel, each worth 0,4 to the follower, so whatever a step lost to
        // rounding would add up.
        for (int x = 1; x <= 50; ++x)
            moveTo(start + QPoint(x, 0), Qt::ControlModifier);
        release(start + QPoint(50, 0));
        // 50 x 0,4: 20, not the 0 that rounding each 0,4 would give.
        EXPECT_EQ(m_view.Image2->pos(), QPoint(22, 2));
        EXPECT_EQ(QPoint(m_view.Pos_X_2, m_view.Pos_Y_2), readout2 - QPoint(20, 0));
    });
}

TEST_F(DragTest, DraggingPane2WithCtrlMovesPane1ByPane1sFactor) {
    showPair(m_file1, m_file2, [&] {
        m_view.Edit_scale_V_1->setText(QStringLiteral("2"));
        const QPoint start = inWindow(m_view.Label_Im2, {40, 40});
        // Pane 2 leads here and goes with the pointer, by (5, 3). Pane 1 follows by its own factor
        // of 2, so (10, 6) added to (2, 2) gives (12, 8).
        press(start);
        moveTo(start + QPoint(5, 3), Qt::ControlModifier);
        EXPECT_EQ(m_view.Image2->pos(), QPoint(7, 5));
        EXPECT_EQ(m_view.Image1->pos(), QPoint(12, 8));
        // Ctrl counts per move: released, pane 1 stays.
        moveTo(start + QPoint(10, 3));
        release(start + QPoint(10, 3));
        EXPECT_EQ(m_view.Image2->pos(), QPoint(12, 5));
        EXPECT_EQ(m_view.Image1->pos(), QPoint(12, 8));
    });
}

TEST_F(DragTest, MouseMovingSwitchedOffLeavesPicturesAndBoxesAlone) {
    showPair(m_file1, m_file2, [&] {
        m_view.N2->trigger();
        ASSERT_FALSE(m_view.N2->isChecked());
        // A press that starts a drag would replace this text by "1", so its staying shows that the
        // press was not acted on.
        m_view.Edit_scale_V_1->setText(QStringLiteral("abc"));
        const QPoint start = inWindow(m_view.Label_Im1, {30, 30});
        press(start);
        moveTo(start + QPoint(10, 10), Qt::ControlModifier);
        release(start + QPoint(10, 10));
        EXPECT_FALSE(m_view.Drag_on);
        EXPECT_EQ(m_view.Image1->pos(), QPoint(2, 2));
        EXPECT_EQ(m_view.Image2->pos(), QPoint(2, 2));
        EXPECT_EQ(m_view.Edit_scale_V_1->text(), QStringLiteral("abc"));

        // Switched off during a drag, it lets that drag go on.
        m_view.N2Click();
        ASSERT_TRUE(m_view.N2->isChecked());
        press(start);
        m_view.N2Click();
        moveTo(start + QPoint(10, 10));
        release(start + QPoint(10, 10));
        EXPECT_EQ(m_view.Image1->pos(), QPoint(12, 12));
    });
}

TEST_F(DragTest, RightPressEndsALeftDrag) {
    showPair(m_file1, m_file2, [&] {
        const QPoint start = inWindow(m_view.Label_Im1, {30, 30});
        press(start);
        moveTo(start + QPoint(10, 0));
        ASSERT_EQ(m_view.Image1->pos(), QPoint(12, 2));
        // The left button is still down, so it is the right press itself that has to end the drag.
        press(start + QPoint(10, 0), Qt::RightButton);
        EXPECT_FALSE(m_view.Drag_on);
        // An open popup takes the mouse, so it is closed to let the next move reach the window.
        m_view.PopupMenu1->hide();
        moveTo(start + QPoint(30, 0));
        EXPECT_EQ(m_view.Image1->pos(), QPoint(12, 2));
        release(start + QPoint(30, 0), Qt::RightButton);
        release(start + QPoint(30, 0));
    });
}

TEST_F(DragTest, PressInsideAVisibleFrameStartsNoDrag) {
    showPair(m_file1, m_file2, [&] {
        // This point lies over the picture too, yet the frame takes the press. Ctrl is held during
        // the move so that a drag started by mistake would show in both pictures.
        const QPoint inFrame = inWindow(m_view.Bevel1, {50, 50});
        press(inFrame);
        moveTo(inFrame + QPoint(10, 10), Qt::ControlModifier);
        release(inFrame + QPoint(10, 10));
        EXPECT_EQ(m_view.Image1->pos(), QPoint(2, 2));
        EXPECT_EQ(m_view.Image2->pos(), QPoint(2, 2));

        // The same press with the frame hidden reaches the picture.
        m_view.N6Click();
        press(inFrame);
        moveTo(inFrame + QPoint(10, 10));
        release(inFrame + QPoint(10, 10));
        EXPECT_EQ(m_view.Image1->pos(), QPoint(12, 12));
    });
}

TEST_F(DragTest, DragGoesOnWhileThePointerCrossesAFrame) {
    showPair(m_file1, m_file2, [&] {
        // 20 pixels to the left of the frame, at a height where moving right leads into it.
        const QPoint start = inWindow(m_view.Bevel1, {-20, 50});
        press(start);
        ASSERT_TRUE(m_view.Drag_on);
        // Until the release Qt sends moves to the widget that took the press, so the frame now
        // under the pointer does not interrupt the drag.
        moveTo(start + QPoint(40, 0)); // now over the frame
        moveTo(start + QPoint(60, 5));
        release(start + QPoint(60, 5));
        EXPECT_EQ(m_view.Image1->pos(), QPoint(62, 7));
    });
}

TEST_F(DragTest, PressOnTheBarePanelStartsNoDrag) {
    // Small enough to leave bare panel below it: placed at (2, 2), it ends well above the press,
    // which is 20 pixels from the pane's bottom edge.
    const QString small = makePicture(QStringLiteral("small.bmp"), {60, 40});
    showPair(small, m_file2, [&] {
        const QPoint bare = inWindow(m_view.Panel4, {20, m_view.Panel4->height() - 20});
        press(bare);
        EXPECT_FALSE(m_view.Drag_on);
        moveTo(bare + QPoint(10, 10));
        release(bare + QPoint(10, 10));
        EXPECT_EQ(m_view.Image1->pos(), QPoint(2, 2));
    });
}

// `where` is a function and not a point because the cases are made before there is a window to ask
// for its geometry; the test calls it with the pair shown.
struct PopupCase {
    const char* name;
    int pane;
    std::function<QPoint(TDlg_View_2a&)> where; // in the pane panel
};

void PrintTo(const PopupCase& popupCase, std::ostream* os) {
    *os << popupCase.name;
}

class PopupTest : public ViewerTest, public ::testing::WithParamInterface<PopupCase> {};

TEST_P(PopupTest, RightClickAnywhereInAPaneOpensItsPopup) {
    const PopupCase& c = GetParam();
    const QString small = makePicture(QStringLiteral("small.bmp"), {60, 40});
    showPair(small, small, [&] {
        QWidget* panel = c.pane == 1 ? m_view.Panel4 : m_view.Panel5;
        QMenu* own = c.pane == 1 ? m_view.PopupMenu1 : m_view.PopupMenu2;
        QMenu* other = c.pane == 1 ? m_view.PopupMenu2 : m_view.PopupMenu1;
        const QPoint at = inWindow(panel, c.where(m_view));
        QTest::mouseClick(m_view.windowHandle(), Qt::RightButton, {}, at);
        EXPECT_TRUE(QTest::qWaitFor([&] { return own->isVisible(); }));
        EXPECT_FALSE(other->isVisible());
        own->hide();
    });
}

// The places are the picture, the frame (its centre in pane 1, its corner in pane 2) and the bare
// panel. (20, 20) is on the picture, which starts at (2, 2) and measures 60 x 40.
INSTANTIATE_TEST_SUITE_P(Places, PopupTest,
                         ::testing::Values(PopupCase{"picture1", 1,
                                                     [](TDlg_View_2a&) {
                                                         return QPoint(20, 20);
                                                     }},
                                           PopupCase{"frame1", 1,
                                                     [](TDlg_View_2a& view) {
                                                         return view.Bevel1->geometry().center();
                                                     }},
                                           PopupCase{"bare1", 1,
                                                     [](TDlg_View_2a& view) {
                                                         return QPoint(20,
                                                                       view.Panel4->height() - 20);
                                                     }},
                                           PopupCase{"picture2", 2,
                                                     [](TDlg_View_2a&) {
                                                         return QPoint(20, 20);
                                                     }},
                                           PopupCase{"frameEdge2", 2,
                                                     [](TDlg_View_2a& view) {
                                                         return view.Bevel2->geometry().topLeft();
                                                     }},
                                           PopupCase{"bare2", 2,
                                                     [](TDlg_View_2a& view) {
                                                         return QPoint(view.Panel5->width() - 20,
                                                                       20);
                                                     }}),
                         [](const auto& info) { return std::string(info.param.name); });

// The texts put into the boxes, the texts after a press, and the factors read from them.
struct BoxCase {
    const char* name;
    const char* box1;
    const char* box2;
    const char* expected1;
    const char* expected2;
    double scale1;
    double scale2;
};

void PrintTo(const BoxCase& boxCase, std::ostream* os) {
    *os << boxCase.name;
}

class SpeedBoxTest : public ViewerTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(SpeedBoxTest, PressReadsBothFactorsAndCorrectsBadOnes) {
    const BoxCase& c = GetParam();
    m_view.Edit_scale_V_1->setText(QString::fromUtf8(c.box1));
    m_view.Edit_scale_V_2->setText(QString::fromUtf8(c.box2));
    // Changing box 2 resets box 1, so this makes sure that the text under test is still there when
    // the press comes.
    ASSERT_EQ(m_view.Edit_scale_V_1->text(), QString::fromUtf8(c.box1));
    // No pair is shown, so the handler is called directly. A press on pane 2 reads box 1 as well,
    // since pane 1 may follow by that factor.
    m_view.Image2MouseDown(Qt::LeftButton, 5, 6);
    EXPECT_TRUE(m_view.Drag_on);
    EXPECT_EQ(m_view.Edit_scale_V_1->text(), QString::fromUtf8(c.expected1));
    EXPECT_EQ(m_view.Edit_scale_V_2->text(), QString::fromUtf8(c.expected2));
    EXPECT_EQ(m_view.Scale_V_1, c.scale1);
    EXPECT_EQ(m_view.Scale_V_2, c.scale2);
}

// Letters, an empty box, zero and a negative number become "1" and 1.0. Usable text stays as
// typed, trailing space included, and both comma and point separate decimals. One box holds "1" in
// each case, because changing one box resets the other.
INSTANTIATE_TEST_SUITE_P(Texts, SpeedBoxTest,
                         ::testing::Values(BoxCase{"letters", "abc", "1", "1", "1", 1.0, 1.0},
                                           BoxCase{"empty", "1", "", "1", "1", 1.0, 1.0},
                                           BoxCase{"zero", "0", "1", "1", "1", 1.0, 1.0},
                                           BoxCase{"negative", "1", "-2", "1", "1", 1.0, 1.0},
                                           BoxCase{"trailingSpace", "2 ", "1", "2 ", "1", 2.0, 1.0},
                                           BoxCase{"comma", "1", "2,0", "1", "2,0", 1.0, 2.0},
                                           BoxCase{"fraction", "0.25", "1", "0.25", "1", 0.25,
                                                   1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DragTest, TypingIntoOneBoxWhileTheOtherHoldsAFactorLosesTheKeystroke) {
    m_view.Edit_scale_V_1->setText(QStringLiteral("3"));
    // Assigned after setText(), whose change handling would overwrite them, so that the reset to
    // 1.0 below can be seen.
    m_view.Scale_V_1 = 3.0;
    m_view.Scale_V_2 = 3.0;
    ASSERT_EQ(m_view.Edit_scale_V_2->text(), QStringLiteral("1"));

    // Box 2 reads "17" for a moment. That change sets box 1 from "3" to "1", which is itself a
    // change and sets box 2 back to "1", taking the 7 with it.
    QTest::keyClick(m_view.Edit_scale_V_2, Qt::Key_7);
    EXPECT_EQ(m_view.Edit_scale_V_1->text(), QStringLiteral("1"));
    EXPECT_EQ(m_view.Edit_scale_V_2->text(), QStringLiteral("1"));
    EXPECT_EQ(m_view.Scale_V_1, 1.0);
    EXPECT_EQ(m_view.Scale_V_2, 1.0);

    // Now the other box reads "1", and setting it to "1" again changes nothing.
    QTest::keyClick(m_view.Edit_scale_V_2, Qt::Key_7);
    EXPECT_EQ(m_view.Edit_scale_V_2->text(), QStringLiteral("17"));
    EXPECT_EQ(m_view.Edit_scale_V_1->text(), QStringLiteral("1"));
    // Put off 1.0 again, to show that the backspace resets the factor although box 1's text is "1"
    // already.
    m_view.Scale_V_1 = 3.0;
    QTest::keyClick(m_view.Edit_scale_V_2, Qt::Key_Backspace);
    EXPECT_EQ(m_view.Edit_scale_V_2->text(), QStringLiteral("1"));
    EXPECT_EQ(m_view.Scale_V_1, 1.0); // every change counts, typed or not
}

} // namespace
