// The frame rectangles: looks, show and hide, size commands, and centring as panes change size.
#include "viewerFixture.h"

#include "viewer/paneWidgets.h"

#include <QImage>
#include <QPalette>
#include <QTest>

namespace {

using FrameTest = ViewerTest;

TEST_F(FrameTest, EtchedOutlineWithTheDarkRectangleOverTheLightOne) {
    showPair(m_file1, m_file2, [&] {
        FrameRect* frame = m_view.Bevel1;
        // At 20 x 12 the last column is 19 and the last row 11, so the dark rectangle ends one
        // pixel short of both and the light one reaches them.
        frame->resize(20, 12);
        QImage image(frame->size(), QImage::Format_ARGB32_Premultiplied);
        // A colour unlike either outline, so that a pixel the frame leaves unpainted can be told
        // from a painted one.
        const QColor background(255, 0, 255);
        image.fill(background);
        // The empty flags replace render's defaults, which would paint the window background over
        // the magenta and draw child widgets as well.
        frame->render(&image, {}, {}, QWidget::RenderFlags());
        const QColor dark = frame->palette().color(QPalette::Dark);
        const QColor light = frame->palette().color(QPalette::Light);
        // If both palette colours were the same, the pixels below could not show which rectangle
        // lies on top.
        ASSERT_NE(dark, light);

        struct Pixel {
            QPoint at;
            QColor colour;
        };
        // Dark through (0, 0)-(18, 10), light through (1, 1)-(19, 11), dark where they cross.
        const Pixel expected[] = {
            {{0, 0}, dark},        {{18, 0}, dark},       {{0, 10}, dark},
            {{18, 10}, dark},      {{10, 10}, dark},      {{18, 1}, dark},
            {{1, 10}, dark},       {{1, 1}, light},       {{19, 11}, light},
            {{19, 1}, light},      {{1, 11}, light},      {{10, 11}, light},
            {{19, 0}, background}, {{0, 11}, background}, {{2, 2}, background},
            {{10, 6}, background}, {{17, 9}, background}};
        // The outlines cross at (18, 1) and (1, 10), where dark must win. (19, 0) and (0, 11) lie
        // outside both rectangles, and the last three points are inside, which must stay
        // unpainted.
        for (const Pixel& pixel : expected)
            EXPECT_EQ(image.pixel(pixel.at), pixel.colour.rgb())
                << pixel.at.x() << "," << pixel.at.y();
    });
}

// One size command with the number typed in, the texts its input box must show and the sizes
// expected afterwards. `command` is the object name that action() looks up, and `shown` is the
// value the box offers before anything is typed.
struct SizeCase {
    const char* command;
    const char* answer;
    const char* caption;
    const char* prompt;
    const char* shown;
    // Both frames are listed for every command, so that one which also changes the wrong frame
    // fails.
    QSize frame1;
    QSize frame2;
};

// GoogleTest finds this by the argument's namespace, so it has to stand beside SizeCase; without
// it a failing case would be printed as raw bytes.
void PrintTo(const SizeCase& sizeCase, std::ostream* os) {
    *os << sizeCase.command;
}

class FrameSizeTest : public ViewerTest, public ::testing::WithParamInterface<SizeCase> {};

// Frame 1 at 150 x 60 and frame 2 at 80 x 120 before each command.
TEST_P(FrameSizeTest, AsksWithTheTableTextsAndSetsTheRightSides) {
    const SizeCase& c = GetParam();
    showPair(m_file1, m_file2, [&] {
        // Queued first because trigger() asks at once; the answers are used up in order, one per
        // command. The four values differ, so the number a box offers later tells which side of
        // which frame it was read from.
        for (const char* answer : {"150", "60", "80", "120"})
            m_dialogs.answerInput(QString::fromLatin1(answer));
        for (const char* setup : {"N17", "N18", "N20", "N21"})
            action(setup)->trigger();
        ASSERT_EQ(m_view.Bevel1->size(), QSize(150, 60));
        ASSERT_EQ(m_view.Bevel2->size(), QSize(80, 120));
        // Forgets the four set-up questions; otherwise the count of input calls below would be 5
        // instead of 1.
        m_dialogs.clear();

        m_dialogs.answerInput(QString::fromLatin1(c.answer));
        action(c.command)->trigger();
        const auto asked = m_dialogs.callsOf(ScriptedDialogs::Kind::Input);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(asked[0].prompt, QString::fromUtf8(c.prompt));
        EXPECT_EQ(asked[0].text, QString::fromLatin1(c.shown));
        EXPECT_EQ(m_view.Bevel1->size(), c.frame1);
        EXPECT_EQ(m_view.Bevel2->size(), c.frame2);
        EXPECT_EQ(m_view.Bevel1->geometry(), centredIn(m_view.Panel4, m_view.Bevel1));
        EXPECT_EQ(m_view.Bevel2->geometry(), centredIn(m_view.Panel5, m_view.Bevel2));
        EXPECT_TRUE(m_view.Bevel1->isVisible() && m_view.Bevel2->isVisible());
        EXPECT_TRUE(m_dialogs.messages().isEmpty());
    });
}

// N17 to N19 change frame 1, N20 to N22 frame 2 and N25 to N27 both. The square commands offer the
// height, so N19 shows 60 for a frame of 150 x 60. The commands for both frames offer frame 1's
// value: N25 shows 150, and the same 150 typed in leaves frame 1 as it is but widens frame 2 from
// 80.
INSTANTIATE_TEST_SUITE_P(
    Commands, FrameSizeTest,
    ::testing::Values(
        SizeCase{"N17", "200", "Прямоугольник", "Новая ширина", "150", {200, 60}, {80, 120}},
        SizeCase{"N18", "70", "Прямоугольник", "Новая высота", "60", {150, 70}, {80, 120}},
        SizeCase{"N19", "90", "Квадрат", "Новая высота и ширина", "60", {90, 90}, {80, 120}},
        SizeCase{"N20", "95", "Прямоугольник", "Новая ширина", "80", {150, 60}, {95, 120}},
        SizeCase{"N21", "33", "Прямоугольник", "Новая высота", "120", {150, 60}, {80, 33}},
        SizeCase{"N22", "90", "Квадрат", "Новая высота и ширина", "120", {150, 60}, {90, 90}},
        SizeCase{"N25", "150", "Прямоугольники", "Новая ширина", "150", {150, 60}, {150, 120}},
        SizeCase{"N26", "44", "Прямоугольники", "Новая высота", "60", {150, 44}, {80, 44}},
        SizeCase{"N27", "77", "Квадраты", "Новая высота и ширина", "60", {77, 77}, {77, 77}}),
    [](const auto& info) { return std::string(info.param.command); });

struct AnswerCase {
    const char* name;
    // std::nullopt stands for a dialog that was cancelled, which is not the same as an empty text.
    std::optional<QString> answer;
    // False for accepted answers and also for those ignored without a word; `width` tells the two
    // apart.
    bool refusedWithMessage;
    int width; // of both frames afterwards
};

void PrintTo(const AnswerCase& answerCase, std::ostream* os) {
    *os << answerCase.name;
}

class FrameAnswerTest : public ViewerTest, public ::testing::WithParamInterface<AnswerCase> {};

// N25 sets the width of both frames, which start at 100 x 100 in a fresh viewer. A width still at
// 100 therefore means that the answer was not taken.
TEST_P(FrameAnswerTest, SizesAboveTenOnlyAndNoUpperLimit) {
    const AnswerCase& c = GetParam();
    showPair(m_file1, m_file2, [&] {
        m_dialogs.answerInput(c.answer);
        action("N25")->trigger();
        EXPECT_EQ(m_dialogs.messages(), c.refusedWithMessage
                                            ? QStringList{QStringLiteral("Некорректное значение")}
                                            : QStringList());
        EXPECT_EQ(m_view.Bevel1->width(), c.width);
        EXPECT_EQ(m_view.Bevel2->width(), c.width);
        EXPECT_EQ(m_view.Bevel1->height(), 100);
        // At 5000 the frame is far wider than its pane and must still be centred, with a negative
        // left edge: in a pane 400 wide that is 200 - 2500 = -2300.
        EXPECT_EQ(m_view.Bevel2->geometry(), centredIn(m_view.Panel5, m_view.Bevel2));
    });
}

// 10 is the largest number refused and 11 the smallest taken. "12.5" and "abc" must change nothing
// and bring no message, just like a cancelled dialog, while the blanks around 25 do no harm. The
// names become part of the test names, so they have to be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(Answers, FrameAnswerTest,
                         ::testing::Values(AnswerCase{"ten", QStringLiteral("10"), true, 100},
                                           AnswerCase{"eleven", QStringLiteral("11"), false, 11},
                                           AnswerCase{"zero", QStringLiteral("0"), true, 100},
                                           AnswerCase{"negative", QStringLiteral("-40"), true, 100},
                                           AnswerCase{"huge", QStringLiteral("5000"), false, 5000},
                                           AnswerCase{"spaces", QStringLiteral(" 25 "), false, 25},
                                           AnswerCase{"decimal", QStringLiteral("12.5"), false,
                                                      100},
                                           AnswerCase{"letters", QStringLiteral("abc"), false, 100},
                                           AnswerCase{"cancelled", std::nullopt, false, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameTest, ShowAndHidePerPaneAndForBoth) {
    showPair(m_file1, m_file2, [&] {
        action("N6")->trigger();
        EXPECT_FALSE(m_view.Bevel1->isVisible());
        EXPECT_TRUE(m_view.Bevel2->isVisible());
        action("N11")->trigger();
        EXPECT_FALSE(m_view.Bevel2->isVisible());
        action("N10")->trigger();
        EXPECT_TRUE(m_view.Bevel2->isVisible());
        EXPECT_FALSE(m_view.Bevel1->isVisible());
        action("N5")->trigger();
        EXPECT_TRUE(m_view.Bevel1->isVisible());

        // And from the keyboard: Ctrl+H hides both, Ctrl+V shows both.
        m_view.activateWindow();
        // Qt matches shortcuts in the active window, so keys sent before the activation has come
        // through could be lost.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_view));
        QTest::keyClick(&m_view, Qt::Key_H, Qt::ControlModifier);
        EXPECT_FALSE(m_view.Bevel1->isVisible());
        EXPECT_FALSE(m_view.Bevel2->isVisible());
        QTest::keyClick(&m_view, Qt::Key_V, Qt::ControlModifier);
        EXPECT_TRUE(m_view.Bevel1->isVisible());
        EXPECT_TRUE(m_view.Bevel2->isVisible());
    });
}

TEST_F(FrameTest, HiddenFrameResizedStaysHiddenAndShowsLaterCentred) {
    showPair(m_file1, m_file2, [&] {
        action("N6")->trigger();
        m_dialogs.answerInput(QStringLiteral("150"));
        action("N17")->trigger();
        EXPECT_FALSE(m_view.Bevel1->isVisible());
        EXPECT_EQ(m_view.Bevel1->size(), QSize(150, 100));
        action("N5")->trigger();
        EXPECT_TRUE(m_view.Bevel1->isVisible());
        // The place must have been worked out for the new width: half the pane less 75, not less
        // the 50 of the old 100.
        EXPECT_EQ(m_view.Bevel1->geometry(), centredIn(m_view.Panel4, m_view.Bevel1));
    });
}

// Rounds like centredIn. QRect::center() would not do: for a width of 300 it gives 149, not 150.
QPoint HalfOf(const QWidget* panel) {
    return {panel->width() / 2, panel->height() / 2};
}

// Whatever changes a pane's size, its frame stays centred and its picture moves with the centre:
// the readout, the picture point under the frame, stays, and so does the alignment of the pair.
TEST_F(FrameTest, FramesPicturesAndReadoutsFollowThePaneCentres) {
    showPair(m_file1, m_file2, [&] {
        // The drag comes before the readouts are recorded, so that the checks do not rest on the
        // opening position alone.
        const QPoint start = inWindow(m_view.Label_Im1, {30, 30});
        press(start);
        moveTo(start + QPoint(7, 5), Qt::ControlModifier);
        release(start + QPoint(7, 5));
        // Hides frame 2, so the size changes below cover a visible frame and a hidden one;
        // checkCentred also expects it to stay hidden.
        action("N11")->trigger();
        const QPoint readout1(m_view.Pos_X_1, m_view.Pos_Y_1);
        const QPoint readout2(m_view.Pos_X_2, m_view.Pos_Y_2);
        const QString status = m_view.Label_align->text();

        // Compares with the values recorded above, not with those of the step before, so small
        // shifts that add up over the three size changes are caught too. `after` names the step in
        // a failure.
        auto checkCentred = [&](const char* after) {
            EXPECT_EQ(m_view.Bevel1->geometry(), centredIn(m_view.Panel4, m_view.Bevel1)) << after;
            EXPECT_EQ(m_view.Bevel2->geometry(), centredIn(m_view.Panel5, m_view.Bevel2)) << after;
            EXPECT_FALSE(m_view.Bevel2->isVisible()) << after;
            EXPECT_EQ(QPoint(m_view.Pos_X_1, m_view.Pos_Y_1), readout1) << after;
            EXPECT_EQ(QPoint(m_view.Pos_X_2, m_view.Pos_Y_2), readout2) << after;
            // The readout is still the picture point under the centre (plus 2).
            EXPECT_EQ(HalfOf(m_view.Panel4) - m_view.Image1->pos() + QPoint(2, 2), readout1)
                << after;
            // For example, with a pane 400 wide and picture 2 at x = -100 the readout must be 200
            // + 100 + 2 = 302.
            EXPECT_EQ(HalfOf(m_view.Panel5) - m_view.Image2->pos() + QPoint(2, 2), readout2)
                << after;
            EXPECT_EQ(m_view.Label_XY_1->text(),
                      QStringLiteral("X=%1   Y=%2").arg(readout1.x()).arg(readout1.y()))
                << after;
            EXPECT_EQ(m_view.Label_XY_2->text(),
                      QStringLiteral("X=%1   Y=%2").arg(readout2.x()).arg(readout2.y()))
                << after;
            EXPECT_EQ(m_view.Label_align->text(), status) << after;
        };

        const QSize pane2 = m_view.Panel5->size();
        m_view.resize(m_view.size() + QSize(61, 37));
        // The new layout reaches the panes through the event loop, so checking right after
        // resize() could still see the old sizes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_view.Panel5->size() != pane2; }));
        checkCentred("window resize");

        setPanel1Width(m_view.Panel4->width() - 45);
        checkCentred("splitter move");

        m_view.showMaximized();
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_view.isMaximized(); }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_view.Panel5->width() > pane2.width() + 61; }));
        checkCentred("maximise");
    });
}

} // namespace
