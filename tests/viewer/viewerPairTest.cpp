// The viewer window's make-up and the opening of a pair.
#include "viewerFixture.h"

#include "util/errors.h"
#include "viewer/paneWidgets.h"

#include <QClipboard>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

using ViewerWindowTest = ViewerTest;

// findChild looks a widget up by object name and type, so a renamed control, or one that is no
// longer a widget, comes back null. EXPECT lets the loop go on, and the streamed name tells which
// entry failed.
TEST_F(ViewerWindowTest, EveryNamedControlCarriesItsName) {
    const char* const names[] = {
        "MainMenu1",  "Panel1",     "OKBtn",          "Label1",         "Panel3", "Splitter1",
        "GroupBox1",  "GroupBox2",  "Label_fn_1",     "Label_fn_2",     "Panel6", "Panel7",
        "Label2",     "Label3",     "Edit_scale_V_1", "Edit_scale_V_2", "Panel4", "Panel5",
        "Image1",     "Image2",     "Label_Im1",      "Label_Im2",      "Bevel1", "Bevel2",
        "Label_XY_1", "Label_XY_2", "PopupMenu1",     "PopupMenu2"};
    for (const char* name : names)
        EXPECT_NE(m_view.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    // Stacked bottom to top: picture, overlay, frame.
    const QObjectList& inPanel = m_view.Panel4->children();
    // Qt keeps child widgets in stacking order, the last one on top, so comparing positions in
    // children() is enough to prove which control covers which.
    EXPECT_LT(inPanel.indexOf(m_view.Image1), inPanel.indexOf(m_view.Label_Im1));
    EXPECT_LT(inPanel.indexOf(m_view.Label_Im1), inPanel.indexOf(m_view.Bevel1));
}

TEST_F(ViewerWindowTest, StartsWithTheFixedTexts) {
    EXPECT_EQ(m_view.windowTitle(), QStringLiteral("Просмотр ..."));
    EXPECT_EQ(m_view.Label1->text(),
              QStringLiteral("Для синхронного перемещения изображений используйте мышь и "
                             "кнопку Ctrl на клавиатуре"));
    EXPECT_EQ(m_view.OKBtn->text(), QStringLiteral("OK"));
    // The default button is what Enter presses while a speed box has the focus;
    // EnterClosesWithOkAndEscLeavesTheViewerOpen depends on it.
    EXPECT_TRUE(m_view.OKBtn->isDefault());
    EXPECT_EQ(m_view.GroupBox1->title(), QStringLiteral("1."));
    EXPECT_EQ(m_view.GroupBox2->title(), QStringLiteral("2."));
    for (QLabel* label : {m_view.Label_fn_1, m_view.Label_fn_2})
        EXPECT_EQ(label->text(), QStringLiteral("???"));
    for (QLabel* label : {m_view.Label2, m_view.Label3})
        EXPECT_EQ(label->text(), QStringLiteral("Масштаб по скорости = "));
    for (QLineEdit* box : {m_view.Edit_scale_V_1, m_view.Edit_scale_V_2})
        EXPECT_EQ(box->text(), QStringLiteral("1"));
    // The question marks stand only until a pair is opened; from then on the readouts hold
    // numbers, in a pattern with three spaces between X and Y.
    for (QLabel* label : {m_view.Label_XY_1, m_view.Label_XY_2})
        EXPECT_EQ(label->text(), QStringLiteral("X=?  Y=?"));
    const Qt::WindowFlags flags = m_view.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
}

// One row of the menu tables below. The name is the object name that action() searches for, so it
// has to match the viewer exactly.
struct MenuItem {
    const char* name;
    const char* caption; // nullptr for a separator
    const char* shortcut;
};

// GoogleTest finds this overload by the argument's namespace and uses it when it prints a
// parameter, so a failing case is reported by item name instead of raw bytes.
void PrintTo(const MenuItem& item, std::ostream* os) {
    *os << item.name;
}

// The viewer fixture already is a test class, so only the parameter interface is added. Each table
// row then runs as a test of its own, with its own fixture object.
class ViewerMenuTest : public ViewerTest, public ::testing::WithParamInterface<MenuItem> {};

TEST_P(ViewerMenuTest, ItemHasItsCaptionAndShortcut) {
    const MenuItem& item = GetParam();
    QAction* found = action(item.name);
    // This must be an ASSERT: the lines after it use the pointer, and a wrong name in a table has
    // to fail the test, not crash it.
    ASSERT_NE(found, nullptr);
    // A separator is checked for its kind alone. Returning here also keeps the null caption away
    // from fromUtf8.
    if (!item.caption) {
        EXPECT_TRUE(found->isSeparator());
        return;
    }
    // The captions are Cyrillic text in UTF-8, so reading them as Latin-1 would garble them and
    // every comparison would fail.
    EXPECT_EQ(found->text(), QString::fromUtf8(item.caption));
    // Both sides are compared as key sequences, so the spelling of a shortcut in the table matters
    // only as far as Qt parses it.
    EXPECT_EQ(found->shortcut(), QKeySequence(QString::fromLatin1(item.shortcut)));
}

// The first argument becomes a prefix of the test names, which keeps the three tables apart
// although they share one test class.
INSTANTIATE_TEST_SUITE_P(
    Main, ViewerMenuTest,
    ::testing::Values(MenuItem{"N1", "Перемещение", ""},
                      MenuItem{"N2", "Разрешить перемещение картинок с помощью мыши", "Ctrl+M"},
                      MenuItem{"N3", "Перемещать синхронно", "Ctrl+I"},
                      MenuItem{"N36", nullptr, ""},
                      MenuItem{"N37", "Переместить изображения в начало", "Ctrl+0"},
                      MenuItem{"N14", "Прямоугольники", ""}, MenuItem{"N15", "Показать", "Ctrl+V"},
                      MenuItem{"N16", "Скрыть", "Ctrl+H"}, MenuItem{"N23", nullptr, ""},
                      MenuItem{"N24", "Изменить", ""}, MenuItem{"N25", "ширину", ""},
                      MenuItem{"N26", "высоту", ""}, MenuItem{"N27", "ширину и высоту", "Ctrl+W"}));

// Captions are compared exactly, down to the blanks: the leading space of N17 is part of the
// expected text, while N20 in the second pane has none.
INSTANTIATE_TEST_SUITE_P(
    Pane1, ViewerMenuTest,
    ::testing::Values(MenuItem{"N4", "Прямоугольник", ""}, MenuItem{"N5", "показать", ""},
                      MenuItem{"N6", "скрыть", ""}, MenuItem{"N8", nullptr, ""},
                      MenuItem{"N7", "изменить", ""}, MenuItem{"N17", " ширину", ""},
                      MenuItem{"N18", "высоту", ""}, MenuItem{"N19", "высоту и ширину", ""},
                      MenuItem{"N28", nullptr, ""}, MenuItem{"N29", "Открыть новый файл", ""},
                      MenuItem{"N38", nullptr, ""}, MenuItem{"N39", "Список файлов", ""},
                      MenuItem{"N41", "взять файл из списка", ""},
                      MenuItem{"N40", "положить файл в список", ""}, MenuItem{"N32", nullptr, ""},
                      MenuItem{"N33", "Переместить изображение в начало", ""}));

INSTANTIATE_TEST_SUITE_P(
    Pane2, ViewerMenuTest,
    ::testing::Values(MenuItem{"N9", "Прямоугольник", ""}, MenuItem{"N10", "показать", ""},
                      MenuItem{"N11", "скрыть", ""}, MenuItem{"N12", nullptr, ""},
                      MenuItem{"N13", "изменить", ""}, MenuItem{"N20", "ширину", ""},
                      MenuItem{"N21", "высоту", ""}, MenuItem{"N22", "высоту и ширину", ""},
                      MenuItem{"N31", nullptr, ""}, MenuItem{"N30", "Открыть новый файл", ""},
                      MenuItem{"N42", nullptr, ""}, MenuItem{"N43", "Список файлов", ""},
                      MenuItem{"N45", "взять файл из списка", ""},
                      MenuItem{"N44", "положить файл в список", ""}, MenuItem{"N34", nullptr, ""},
                      MenuItem{"N35", "Переместить изображение в начало", ""}));

// The parameterised test looks items up one by one and cannot see their order or which menu holds
// them; the lists here pin both.
TEST_F(ViewerWindowTest, MenusAreInTheirOrderAndMarksStartSet) {
    // A submenu shows up in its parent's actions() as a single action, so the lists hold the
    // submenu's own name and not the names of the items inside it.
    auto names = [](const QMenu* menu) {
        QStringList result;
        for (const QAction* item : menu->actions())
            result << item->objectName();
        return result;
    };
    EXPECT_EQ(names(m_view.PopupMenu1),
              QStringList({"N4", "N28", "N29", "N38", "N39", "N32", "N33"}));
    EXPECT_EQ(names(m_view.PopupMenu2),
              QStringList({"N9", "N31", "N30", "N42", "N43", "N34", "N35"}));
    // N4 was just found as an action of PopupMenu1 and is now looked up as a QMenu. A submenu and
    // the action that opens it must therefore carry the same object name.
    EXPECT_EQ(names(m_view.findChild<QMenu*>("N4")), QStringList({"N5", "N6", "N8", "N7"}));
    EXPECT_EQ(names(m_view.findChild<QMenu*>("N13")), QStringList({"N20", "N21", "N22"}));
    EXPECT_EQ(names(m_view.findChild<QMenu*>("N43")), QStringList({"N45", "N44"}));
    EXPECT_EQ(names(m_view.findChild<QMenu*>("N1")), QStringList({"N2", "N3", "N36", "N37"}));
    EXPECT_EQ(names(m_view.findChild<QMenu*>("N14")), QStringList({"N15", "N16", "N23", "N24"}));
    // Movement by mouse starts allowed and synchronous movement starts off. The shortcut test
    // below relies on these starting values when it expects both marks reversed.
    EXPECT_TRUE(m_view.N2->isCheckable() && m_view.N2->isChecked());
    EXPECT_TRUE(m_view.N3->isCheckable() && !m_view.N3->isChecked());
}

// A line edit normally claims editing keys such as Ctrl+V for itself. The test shows that the
// viewer's menu shortcuts come first even while a speed box is being edited.
TEST_F(ViewerWindowTest, MenuKeysWinOverTheSpeedBoxWithTheFocus) {
    showPair(m_file1, m_file2, [&] {
        m_view.activateWindow();
        // Window shortcuts fire only in the active window, and activation arrives later from the
        // window system, so it has to be waited for. A failed ASSERT inside the lambda leaves only
        // the lambda.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_view));
        m_view.Edit_scale_V_2->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_view.Edit_scale_V_2->hasFocus(); }));
        // Typing a plain digit first proves that keys really reach the focused box: its text
        // starts as 1 and becomes 12. Without this, the unchanged text at the end would prove
        // nothing.
        QTest::keyClick(m_view.windowHandle(), Qt::Key_2);
        ASSERT_EQ(m_view.Edit_scale_V_2->text(), QStringLiteral("12"));
        // With a digit on the clipboard, a paste by Ctrl+V would change the 12 in the box and be
        // noticed.
        QGuiApplication::clipboard()->setText(QStringLiteral("5"));

        m_dialogs.answerInput(std::nullopt); // the square size box of Ctrl+W
        // The order counts: N16 hides the frames before N15 shows them, so visible frames at the
        // end prove that N15 worked. N2 and N3 come once each, which leaves their marks reversed.
        for (const char* name : {"N16", "N15", "N27", "N37", "N2", "N3"}) {
            QAction* item = action(name);
            // The spy must exist before the key is sent. A count of exactly 1 rules out both a
            // swallowed shortcut and one that fires twice.
            QSignalSpy fired(item, &QAction::triggered);
            // The keys are taken from the action itself, so this test follows a changed shortcut;
            // the tables above hold the fixed values.
            const QKeyCombination keys = item->shortcut()[0];
            QTest::keyClick(m_view.windowHandle(), keys.key(), keys.keyboardModifiers());
            EXPECT_EQ(fired.count(), 1) << name;
        }
        // Ctrl+V showed the frames instead of pasting, and nothing reached the box.
        EXPECT_TRUE(m_view.Bevel1->isVisible());
        EXPECT_EQ(m_view.Edit_scale_V_2->text(), QStringLiteral("12"));
        // Of the six commands only N27 asks for input, so one call means that the others opened no
        // input box.
        EXPECT_EQ(m_dialogs.callsOf(ScriptedDialogs::Kind::Input).size(), 1u);
        // Ctrl+M and Ctrl+I reversed their marks.
        EXPECT_FALSE(m_view.N2->isChecked());
        EXPECT_TRUE(m_view.N3->isChecked());
    });
}

TEST_F(ViewerWindowTest, OpensCentredAtItsInitialSizeWithEverythingInPlace) {
    const bool accepted = showPair(m_file1, m_file2, [&] {
        EXPECT_EQ(m_view.size(), QSize(667, 545));
        // The centre is measured on the available area, which leaves out task bars and docks, and
        // on the window with its frame. Manhattan length adds the horizontal and vertical
        // distances.
        const QPoint screenCentre = m_view.screen()->availableGeometry().center();
        // Without a main window to measure, the frame's margins are not known before showing.
        EXPECT_LE((m_view.frameGeometry().center() - screenCentre).manhattanLength(), 4);
        EXPECT_EQ(m_view.GroupBox1->width(), 320);
        EXPECT_EQ(m_view.FileName_1, m_file1);
        EXPECT_EQ(m_view.FileName_2, m_file2);
        EXPECT_EQ(m_view.Label_fn_1->text(), QStringLiteral("first.bmp"));
        EXPECT_EQ(m_view.Label_fn_2->text(), QStringLiteral("second.bmp"));
        // Each picture control takes the full size of its picture and starts at 2, 2, the home
        // position that the other tests measure drags from. The pane only shows a part of it.
        EXPECT_EQ(m_view.Image1->geometry(), QRect(2, 2, 600, 500));
        EXPECT_EQ(m_view.Image2->geometry(), QRect(2, 2, 640, 480));
        // The overlay must cover its picture exactly, so wherever a test checks a picture's place
        // or size, the overlay is compared with it.
        EXPECT_EQ(m_view.Label_Im1->geometry(), m_view.Image1->geometry());
        EXPECT_EQ(m_view.Label_Im2->geometry(), m_view.Image2->geometry());
        for (auto [panel, frame] :
             {std::pair{m_view.Panel4, m_view.Bevel1}, std::pair{m_view.Panel5, m_view.Bevel2}}) {
            EXPECT_TRUE(frame->isVisible());
            EXPECT_EQ(frame->size(), QSize(100, 100));
            EXPECT_EQ(frame->geometry(), centredIn(panel, frame));
        }
        // With the picture at home, the readout is half the pane's size, rounded down by integer
        // division.
        const QSize pane1 = m_view.Panel4->size();
        const QSize pane2 = m_view.Panel5->size();
        EXPECT_EQ(QPoint(m_view.Pos_X_1, m_view.Pos_Y_1),
                  QPoint(pane1.width() / 2, pane1.height() / 2));
        EXPECT_EQ(QPoint(m_view.Pos_X_2, m_view.Pos_Y_2),
                  QPoint(pane2.width() / 2, pane2.height() / 2));
        EXPECT_EQ(m_view.Label_XY_1->text(),
                  QStringLiteral("X=%1   Y=%2").arg(pane1.width() / 2).arg(pane1.height() / 2));
        // The readouts were taken from the sizes the panes are shown with.
        EXPECT_GT(pane1.width(), 250);
        EXPECT_GT(pane2.width(), 250);
        EXPECT_GT(pane1.height(), 300);
    });
    // With no closing mode given, the fixture ends the viewer by OK, and that is what makes the
    // result true.
    EXPECT_TRUE(accepted);
    EXPECT_FALSE(m_view.isVisible());
    // Both pictures are let go once the viewer closes.
    EXPECT_TRUE(m_view.Image1->picture().isNull());
    EXPECT_TRUE(m_view.Image2->picture().isNull());
}

// No steps are run here. The result differs from closing by OK, but the picture is released just
// the same.
TEST_F(ViewerWindowTest, ClosingByTheWindowsCloseButtonIsNotOk) {
    EXPECT_FALSE(showPair(m_file1, m_file2, {}, Closing::CloseButton));
    EXPECT_TRUE(m_view.Image1->picture().isNull());
}

// Closing::Left tells the fixture not to close the viewer, as the steps do that with Enter. Esc
// has to come first, since after Enter there is no open window left to test it on.
TEST_F(ViewerWindowTest, EnterClosesWithOkAndEscLeavesTheViewerOpen) {
    const bool accepted = showPair(
        m_file1, m_file2,
        [&] {
            m_view.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&m_view));
            // The focus is in a speed box, so Return has to get past the line edit to the default
            // button.
            m_view.Edit_scale_V_1->setFocus();
            QTest::keyClick(m_view.windowHandle(), Qt::Key_Escape);
            EXPECT_TRUE(m_view.isVisible());
            QTest::keyClick(m_view.windowHandle(), Qt::Key_Return);
            EXPECT_FALSE(m_view.isVisible());
        },
        Closing::Left);
    EXPECT_TRUE(accepted);
}

// The first opening changes everything that can be changed; the second shows which of it is reset
// and which is kept.
TEST_F(ViewerWindowTest, SecondPairStartsAfreshButKeepsMarksWindowAndSplitter) {
    const QString third = makePicture(QStringLiteral("third.jpg"), {300, 200});
    QRect geometry;
    QList<int> splitter;
    showPair(m_file1, m_file2, [&] {
        // There is no matching mouse-up: the viewer closes in the middle of a drag, so Drag_on has
        // to be cleared by the next opening and not by the mouse.
        m_view.Image1MouseDown(Qt::LeftButton, 10, 10);
        m_view.Image1MouseMove(Qt::ControlModifier, 40, 30);
        m_view.N16Click();
        m_view.Edit_scale_V_2->setText(QStringLiteral("2"));
        m_view.N2->trigger();
        m_view.N3->trigger();
        // The window is resized before the splitter is set, because resizing shares out the
        // splitter's width again and would undo the 250.
        m_view.setGeometry(40, 30, 700, 500);
        setPanel1Width(250);
        // The window system may apply a new geometry later. Reading it too early would store the
        // old values for the comparison after reopening.
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_view.geometry() == QRect(40, 30, 700, 500); }));
        geometry = m_view.geometry();
        splitter = m_view.Splitter1->sizes();
    });

    const bool accepted = showPair(
        third, m_file1,
        [&] {
            EXPECT_FALSE(m_view.Drag_on);
            EXPECT_EQ(QPoint(m_view.Drag_X0, m_view.Drag_Y0), QPoint(0, 0));
            EXPECT_EQ(m_view.Scale_V_1, 1.0);
            EXPECT_EQ(m_view.Scale_V_2, 1.0);
            EXPECT_EQ(m_view.Edit_scale_V_2->text(), QStringLiteral("1"));
            EXPECT_EQ(m_view.FileName_1, third);
            EXPECT_EQ(m_view.Label_fn_1->text(), QStringLiteral("third.jpg"));
            EXPECT_EQ(m_view.Image1->geometry(), QRect(2, 2, 300, 200));
            EXPECT_EQ(m_view.Label_Im1->geometry(), m_view.Image1->geometry());
            EXPECT_EQ(m_view.Image2->pos(), QPoint(2, 2));
            EXPECT_TRUE(m_view.Bevel1->isVisible());
            EXPECT_TRUE(m_view.Bevel2->isVisible());
            EXPECT_EQ(m_view.Bevel1->geometry(), centredIn(m_view.Panel4, m_view.Bevel1));
            // The splitter kept the first pane 250 wide, so its readout is 250 / 2 = 125; the
            // readouts are reset from the kept layout, not from the initial one.
            EXPECT_EQ(m_view.Pos_X_1, 125);
            EXPECT_EQ(m_view.Pos_X_2, m_view.Panel5->width() / 2);
            // What the user set for the window and the movement survives.
            EXPECT_FALSE(m_view.N2->isChecked());
            EXPECT_TRUE(m_view.N3->isChecked());
            EXPECT_EQ(m_view.geometry(), geometry);
            EXPECT_EQ(m_view.Splitter1->sizes(), splitter);
        },
        Closing::CloseButton);
    EXPECT_FALSE(accepted);
}

TEST_F(ViewerWindowTest, MaximisedStateSurvivesAndTheReadoutsUseTheMaximisedPanes) {
    QSize maximisedPane;
    showPair(m_file1, m_file2, [&] {
        m_view.showMaximized();
        // Maximising also completes later. 667 is the initial width, so anything wider means that
        // the new size has arrived.
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_view.width() > 667; }));
        maximisedPane = m_view.Panel5->size();
    });
    showPair(m_file1, m_file2, [&] {
        EXPECT_TRUE(m_view.isMaximized());
        // The pane has its maximised size on reopening, and the readout is half of that. Half of
        // the normal size would mean that it was taken before the layout was done.
        EXPECT_EQ(m_view.Panel5->size(), maximisedPane);
        EXPECT_EQ(m_view.Pos_X_2, maximisedPane.width() / 2);
        EXPECT_EQ(m_view.Pos_Y_2, maximisedPane.height() / 2);
        EXPECT_EQ(m_view.Bevel2->geometry(), centredIn(m_view.Panel5, m_view.Bevel2));
    });
}

// An odd width shows the rounding: the frame is 100 wide, so its left edge is (317 - 100) / 2 =
// 108.5, cut to 108, and the readout is 317 / 2 = 158.5, cut to 158.
TEST_F(ViewerWindowTest, PanePanel317WideGivesFrameLeft108AndReadout158) {
    // The first opening only moves the splitter. Its position survives, and the second opening
    // then places the frame and the readout afresh for that width.
    showPair(m_file1, m_file2, [&] { setPanel1Width(317); });
    showPair(m_file1, m_file2, [&] {
        ASSERT_EQ(m_view.Panel4->width(), 317);
        EXPECT_EQ(m_view.Bevel1->x(), 108);
        EXPECT_EQ(m_view.Pos_X_1, 158);
    });
}

class MissingFileTest : public ViewerTest,
                        public ::testing::WithParamInterface<std::pair<const char*, const char*>> {
};

TEST_P(MissingFileTest, SaysFileNotFoundAndShowsNothing) {
    // The parameters are fixed before the fixture has made its pictures, so the words first and
    // second stand for those and are turned into real paths here. Other names are looked for in
    // the test folder.
    auto path = [&](const char* name) {
        if (QLatin1String(name) == QLatin1String("first"))
            return m_file1;
        if (QLatin1String(name) == QLatin1String("second"))
            return m_file2;
        return m_dir.filePath(QLatin1String(name));
    };
    const QString file1 = path(GetParam().first);
    const QString file2 = path(GetParam().second);
    // Stale values are set on purpose, so that the 1 found at the end proves a reset and not just
    // an untouched start.
    m_view.Edit_scale_V_1->setText(QStringLiteral("3"));
    m_view.Scale_V_1 = 3.0;

    int shown = 0;
    // Counts how often the window is shown. Checking isVisible() afterwards would miss a viewer
    // that opened and closed again before ShowPair returned.
    struct ShowCounter : QObject {
        int& count;
        explicit ShowCounter(int& count)
            : count(count) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Show)
                ++count;
            // Returning false passes the event on, so the viewer behaves as it would without the
            // filter.
            return false;
        }
    } counter(shown);
    m_view.installEventFilter(&counter);

    // ShowPair is called directly because the viewer is not expected to open, so there is no
    // moment at which steps could run.
    EXPECT_FALSE(m_view.ShowPair(file1, file2));
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(m_dialogs.messages(), QStringList{QStringLiteral("Файл не найден ...")});
    // The reset happened all the same.
    EXPECT_EQ(m_view.FileName_1, file1);
    EXPECT_EQ(m_view.FileName_2, file2);
    EXPECT_EQ(m_view.Label_fn_1->text(), QFileInfo(file1).fileName());
    EXPECT_EQ(m_view.Edit_scale_V_1->text(), QStringLiteral("1"));
    EXPECT_EQ(m_view.Scale_V_1, 1.0);
    EXPECT_TRUE(m_view.Image1->picture().isNull());
}

// A file missing on either side ends the opening with the same single message.
INSTANTIATE_TEST_SUITE_P(Cases, MissingFileTest,
                         ::testing::Values(std::pair{"gone.jpg", "second"},
                                           std::pair{"first", "gone.jpg"},
                                           // A folder is not a file.
                                           std::pair{"first", "."}));

TEST_F(ViewerWindowTest, PictureThatCannotBeLoadedEndsTheOpeningWithItsError) {
    const QString text = m_dir.filePath(QStringLiteral("notes.txt"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    // Closing writes the buffered text out; a copy made before that could be empty.
    file.close();
    const QString damaged = m_dir.filePath(QStringLiteral("damaged.jpg"));
    ASSERT_TRUE(QFile::copy(text, damaged));

    // Both files hold the same bytes, so only the extension decides the error: .txt is refused as
    // an unknown extension, while .jpg gets as far as the JPEG reader, which fails on the content.
    const std::pair<QString, QString> cases[] = {{text, QStringLiteral("(.txt)")},
                                                 {damaged, QStringLiteral("JPEG")}};
    for (const auto& [bad, errorPart] : cases) {
        QString reported;
        // An unloadable picture leaves ShowPair as an exception, unlike a missing one, which gives
        // a message and false. If nothing is thrown, the text stays empty and the check below
        // fails.
        try {
            m_view.ShowPair(m_file1, bad);
        } catch (const PairviewError& error) {
            reported = error.text();
        }
        EXPECT_TRUE(reported.contains(errorPart)) << reported.toStdString();
        EXPECT_FALSE(m_view.isVisible());
        EXPECT_TRUE(m_dialogs.messages().isEmpty());
    }
}

} // namespace
