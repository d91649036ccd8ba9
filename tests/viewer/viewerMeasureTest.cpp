// What the viewer measures of a pair: the colour under each frame and their difference, the
// figures of the view, the whole overlap's statistics, and the views of the difference that
// come with them (heat map, threshold, matched levels) and the wipe.
#include "viewerFixture.h"

#include "compare/colourDifference.h"
#include "compare/measurementText.h"
#include "support/randomTexture.h"
#include "viewer/colourReadout.h"
#include "viewer/comparisonView.h"
#include "viewer/heatLegend.h"
#include "viewer/paneWidgets.h"
#include "viewer/wipeHandle.h"

#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QRandomGenerator>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace {

// With one colour all over, what a test reads does not depend on where the frames or the panes
// happen to lie.
QImage Filled(QSize size, QRgb colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Adds ways to reach the viewer's comparison widgets and to line the two pictures up. Its drags
// call the viewer's mouse handlers directly, whereas press, moveTo and release go through the
// window.
class MeasureTest : public ViewerTest {
protected:
    // The extension picks the format. The tests here use .bmp, which keeps the pixels exactly, so
    // that colours can be compared without tolerance. The path comes back even if saving failed.
    QString save(const QImage& image, const QString& name) {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // Drags pane 2 alone until the same picture point is under both frames.
    void alignPanes() {
        // Dragging a picture to the right lowers its readout by the same amount. With readouts of
        // 300 in pane 1 and 320 in pane 2 the drag is +20, which brings pane 2 to 300 as well.
        const QPoint move =
            QPoint(m_view.Pos_X_2, m_view.Pos_Y_2) - QPoint(m_view.Pos_X_1, m_view.Pos_Y_1);
        // Pressing at (0, 0) makes the coordinates of the move equal to the distance dragged.
        m_view.Image2MouseDown(Qt::LeftButton, 0, 0);
        m_view.Image2MouseMove(Qt::NoModifier, move.x(), move.y());
        m_view.Image2MouseUp();
        // A failure here returns from this helper but not from the test that called it.
        ASSERT_EQ(m_view.PointUnderFrame(2), m_view.PointUnderFrame(1));
    }

    ComparisonView* layer() const {
        return m_view.findChild<ComparisonView*>(QStringLiteral("Image1Comparison"));
    }
    // Found by type alone, as is the grip below, so the viewer must hold just one of each; the
    // layer and the colour readouts are found by object name.
    HeatLegend* legend() const { return m_view.findChild<HeatLegend*>(); }
    WipeHandle* handle() const { return m_view.findChild<WipeHandle*>(); }
    ColourReadout* colour(int pane) const {
        return m_view.findChild<ColourReadout*>(pane == 1 ? QStringLiteral("Label_XY_1Colour")
                                                          : QStringLiteral("Label_XY_2Colour"));
    }

    // The largest level of pane 1's comparison layer where picture 1 is shown.
    int brightest() const {
        const QImage shown = layer()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Image1's rectangle is moved into the layer's own coordinates and cut to the grabbed
        // area, so that the pane around the picture does not count and no pixel outside the image
        // is read.
        const QRect picture1 = m_view.Image1->geometry().translated(-layer()->pos()) & shown.rect();
        // Stays 0 if the picture and the layer do not overlap, which is the same result as for a
        // black layer.
        int most = 0;
        for (int y = picture1.top(); y <= picture1.bottom(); ++y)
            for (int x = picture1.left(); x <= picture1.right(); ++x) {
                const QRgb p = shown.pixel(x, y);
                // The highest single channel counts, not a grey value, so a difference in blue
                // alone shows in full.
                most = std::max({most, qRed(p), qGreen(p), qBlue(p)});
            }
        return most;
    }

    // Waits up to a minute, since the figures arrive some time after a view is chosen. The label
    // must be enabled as well as hold the text; false means that time ran out.
    bool waitForFigures(const QString& part) {
        return QTest::qWaitFor(
            [&] {
                return m_view.Label_figures->isEnabled() &&
                       m_view.Label_figures->text().contains(part);
            },
            60000);
    }
};

// A view's action by object name, the title it gives pane 1 and which of the three extra widgets
// it shows. Blink is the one row that shows none of them.
struct ModeCase {
    const char* action;
    const char* title;
    bool layerShown;
    bool legendShown;
    bool gripShown;
};

TEST_F(MeasureTest, SixExclusiveViewsAndANewPairTurnsTheirSettingsOff) {
    const ModeCase cases[] = {
        {"CompareFlip", "1. (второе изображение, координаты первого)", true, false, false},
        {"CompareBlink", "1. (мерцание: первое изображение)", false, false, false},
        {"CompareDifference", "1. (разность x4)", true, false, false},
        {"CompareHeatMap", "1. (тепловая карта x4)", true, true, false},
        {"CompareThreshold", "1. (|Δ| больше 16 красным)", true, false, false},
        {"CompareWipe", "1. (шторка: слева первое, справа второе)", true, false, true},
    };
    showPair(m_file1, m_file2, [&] {
        // Nothing is switched off between the rows, so each trigger has to uncheck the view before
        // it.
        for (const ModeCase& c : cases) {
            action(c.action)->trigger();
            // Comparing addresses makes the expected value true for the row just triggered and
            // false for the other five.
            for (const ModeCase& other : cases)
                EXPECT_EQ(action(other.action)->isChecked(), &other == &c)
                    << other.action << " after " << c.action;
            EXPECT_EQ(m_view.GroupBox1->title(), QString::fromUtf8(c.title));
            EXPECT_EQ(layer()->isVisible(), c.layerShown) << c.action;
            EXPECT_EQ(legend()->isVisible(), c.legendShown) << c.action;
            EXPECT_EQ(handle()->isVisible(), c.gripShown) << c.action;
        }
        // The heat map's legend follows the gain.
        m_view.CompareHeatMap->trigger();
        m_view.DifferenceGain16->trigger();
        EXPECT_EQ(m_view.GroupBox1->title(), QStringLiteral("1. (тепловая карта x16)"));
        EXPECT_EQ(legend()->markTexts(),
                  QStringList({QStringLiteral("0"), QStringLiteral("4"), QStringLiteral("8"),
                               QStringLiteral("12"), QStringLiteral("16+")}));
        m_view.MatchLevels->trigger();
        EXPECT_EQ(m_view.GroupBox1->title(),
                  QStringLiteral("1. (тепловая карта x16, яркость выровнена)"));
        m_view.CompareWipe->trigger();
        press(inWindow(handle(), handle()->rect().center()));
        moveTo(inWindow(m_view.Panel4, {m_view.Panel4->width() / 4, 50}));
        release(inWindow(m_view.Panel4, {m_view.Panel4->width() / 4, 50}));
        // The line starts at half the pane and is dragged to a quarter; a third lies between the
        // two. In a pane 400 wide it goes from 200 to about 100, and the limit is 133.
        EXPECT_LT(layer()->wipeLineX(), m_view.Panel4->width() / 3);
    });
    // The same viewer runs again, so a setting left over from the first pair would show here.
    showPair(m_file1, m_file2, [&] {
        for (const ModeCase& c : cases)
            EXPECT_FALSE(action(c.action)->isChecked()) << c.action;
        EXPECT_FALSE(m_view.MatchLevels->isChecked());
        EXPECT_EQ(m_view.GroupBox1->title(), QStringLiteral("1."));
        EXPECT_FALSE(layer()->isVisible());
        EXPECT_FALSE(legend()->isVisible());
        EXPECT_FALSE(handle()->isVisible());
        EXPECT_FALSE(m_view.Label_figures->isEnabled());
        // The wipe starts in the middle again; the gain stays the user's.
        m_view.CompareWipe->trigger();
        EXPECT_NEAR(layer()->wipeLineX(), layer()->width() / 2, 1);
        EXPECT_TRUE(m_view.DifferenceGain16->isChecked());
    });
}

TEST_F(MeasureTest, TheThresholdIsAskedForAndKeptBetweenPairs) {
    showPair(m_file1, m_file2, [&] {
        m_view.CompareThreshold->trigger();
        // Queued before the trigger, because the command asks for its number while it runs.
        m_dialogs.answerInput(QStringLiteral("30"));
        m_view.DifferenceThreshold->trigger();
        EXPECT_EQ(m_view.GroupBox1->title(), QStringLiteral("1. (|Δ| больше 30 красным)"));
        const auto asked = m_dialogs.callsOf(ScriptedDialogs::Kind::Input);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].caption, QStringLiteral("Подсветка выше порога"));
        EXPECT_EQ(asked[0].prompt, QStringLiteral("Порог разности (от 0 до 254)"));
        // This is the value offered by the box, the threshold of 16 from before, and not the 30
        // typed in.
        EXPECT_EQ(asked[0].text, QStringLiteral("16"));
        // Out of range, not a number, cancelled: the threshold stays.
        m_dialogs.answerInput(QStringLiteral("255"));
        m_dialogs.answerInput(QStringLiteral("abc"));
        m_dialogs.answerInput(std::nullopt);
        // One trigger for each of the three answers queued above. Just one message is expected for
        // all three, as not every refusal is announced.
        for (int i = 0; i < 3; ++i)
            m_view.DifferenceThreshold->trigger();
        EXPECT_EQ(m_dialogs.messages(), QStringList({QStringLiteral("Некорректное значение")}));
        EXPECT_EQ(m_view.GroupBox1->title(), QStringLiteral("1. (|Δ| больше 30 красным)"));
    });
    // Nothing sets the threshold in this run, so the 30 must come from the first one, although the
    // view itself had to be chosen again.
    showPair(m_file1, m_file2, [&] {
        m_view.CompareThreshold->trigger();
        EXPECT_EQ(m_view.GroupBox1->title(), QStringLiteral("1. (|Δ| больше 30 красным)"));
    });
}

TEST_F(MeasureTest, EachReadoutHasTheColourUnderItsFrameAndTheBarTheirDifference) {
    const QString white = save(Filled({400, 300}, qRgb(255, 255, 255)), "white.bmp");
    const QString black = save(Filled({400, 300}, qRgb(0, 0, 0)), "black.bmp");
    showPair(white, black, [&] {
        EXPECT_EQ(colour(1)->text(), QStringLiteral("R=255 G=255 B=255"));
        EXPECT_EQ(colour(2)->text(), QStringLiteral("R=0 G=0 B=0"));
        // White against black is 100 in CIEDE2000.
        EXPECT_EQ(m_view.Label_dE->text(), QStringLiteral("ΔE=100,0"));
    });
    // The fixture's pictures have a colour of their own at every pixel: the readout follows the
    // point under the frame as the picture is dragged, and says nothing once it is off it.
    const QImage picture1(m_file1), picture2(m_file2);
    showPair(m_file1, m_file2, [&] {
        // Works out the expected texts with the program's own ColourAt, ColourText and Ciede2000.
        // It thus checks which point and which colours are used, not the formulas; the white and
        // black pair above has fixed values for those.
        auto expect = [&](const char* when) {
            for (int pane : {1, 2}) {
                // Empty when the point under the frame lies outside the picture, and then the
                // readout must be empty too.
                const auto shown =
                    ColourAt(pane == 1 ? picture1 : picture2, m_view.PointUnderFrame(pane));
                EXPECT_EQ(colour(pane)->colour(), shown) << when << ", pane " << pane;
                EXPECT_EQ(colour(pane)->text(), shown ? ColourText(*shown) : QString()) << when;
            }
            // A difference needs two colours, so the bar has to go blank as soon as either picture
            // is off its frame.
            const auto one = colour(1)->colour(), two = colour(2)->colour();
            EXPECT_EQ(m_view.Label_dE->text(),
                      one && two ? DeltaEText(Ciede2000(LabFromSrgb(*one), LabFromSrgb(*two)))
                                 : QString())
                << when;
        };
        expect("at the start");
        m_view.Image1MouseDown(Qt::LeftButton, 0, 0);
        m_view.Image1MouseMove(Qt::NoModifier, 37, -21);
        m_view.Image1MouseUp();
        expect("after a drag of pane 1");
        m_view.Image2MouseDown(Qt::LeftButton, 0, 0);
        // 5000 is far more than the picture's width of 640, so no part of it is left under the
        // frame.
        m_view.Image2MouseMove(Qt::NoModifier, 5000, 0);
        m_view.Image2MouseUp();
        // Checked by itself, because expect() only compares with ColourAt and would also pass if
        // the point were still on the picture.
        EXPECT_FALSE(colour(2)->colour());
        expect("with picture 2 dragged off its frame");
    });
}

TEST_F(MeasureTest, FiguresFollowTheViewWhileAComparisonIsShown) {
    // A texture is needed for the shift by one pixel further down: a plain picture would still
    // match itself after it.
    const QString file = save(RandomTexture({500, 400}, 3), "texture.bmp");
    showPair(file, file, [&] {
        alignPanes();
        EXPECT_FALSE(m_view.Label_figures->isEnabled());
        m_view.CompareFlip->trigger();
        // The frame's figures are on the second line, so waiting for them means that both lines
        // are there.
        ASSERT_TRUE(waitForFigures(QStringLiteral("В рамке 1")));
        // The same pixels under the whole view and inside the frame.
        const QStringList lines = m_view.Label_figures->text().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2);
        // Two equal pictures have a mean squared error of 0, for which PSNR has no finite value,
        // hence the infinity sign.
        EXPECT_EQ(lines[0], QStringLiteral("Видимая часть: средняя |Δ| 0, наибольшая 0, PSNR ∞ "
                                           "дБ, SSIM 1"));
        EXPECT_EQ(lines[1], QStringLiteral("В рамке 1: средняя |Δ| 0, наибольшая 0, PSNR ∞ дБ, "
                                           "SSIM 1"));
        // One pixel off: the figures see it.
        m_view.Image2MouseDown(Qt::LeftButton, 0, 0);
        m_view.Image2MouseMove(Qt::NoModifier, 1, 0);
        m_view.Image2MouseUp();
        // The whole text is searched, so the sign must be gone from the line for the visible part
        // and from the one for the frame.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !m_view.Label_figures->text().contains(QStringLiteral("∞")); }, 60000));
        // A second trigger of the same action switches the view off again.
        m_view.CompareFlip->trigger();
        EXPECT_FALSE(m_view.Label_figures->isEnabled());
    });
}

TEST_F(MeasureTest, StatisticsOfTheWholeOverlapComeInABoxUnlessEscCancelsThem) {
    const QString file = save(RandomTexture({500, 400}, 3), "texture.bmp");
    showPair(file, file, [&] {
        alignPanes();
        m_view.DifferenceStatistics->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_dialogs.messages().isEmpty(); }, 60000));
        // Aligned, the two 500 x 400 pictures overlap completely: 500 * 400 = 200 000 pixels, or
        // 100 % of picture 1. The thousands are set apart by a no-break space, U+00A0, which a
        // plain space in the expected text would not match.
        EXPECT_EQ(m_dialogs.messages()[0], QStringLiteral("Разность снимков по всему перекрытию\n"
                                                          "Сравнено пикселей: 200") +
                                               QChar(0x00a0) +
                                               QStringLiteral("000 (100 % снимка 1)\n"
                                                              "Средняя |Δ|: 0\n"
                                                              "Наибольшая |Δ|: 0\n"
                                                              "PSNR: ∞ дБ\n"
                                                              "SSIM (яркость, окна 8 × 8): 1\n"
                                                              "Пикселей с |Δ| больше 16: 0 %"));
        // Esc before the measurement is back: nothing is shown.
        m_view.DifferenceStatistics->trigger();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Delivered at once, and the test runs no event loop between the trigger and this call, so
        // a result that is already waiting cannot be handled before the Esc.
        QCoreApplication::sendEvent(&m_view, &esc);
        // First the workers finish, then the loop runs what they have posted; a second pass takes
        // what the first one posted in turn. Without this the count could be read before an
        // unwanted box had its chance to appear.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // The one message is that of the first, uncancelled measurement.
        EXPECT_EQ(m_dialogs.messages().size(), 1);
    });
}

TEST_F(MeasureTest, TheWipeShowsPictureOneLeftOfItsLineAndPictureTwoRightOfIt) {
    const QString white = save(Filled({600, 500}, qRgb(255, 255, 255)), "white.bmp");
    const QString black = save(Filled({600, 500}, qRgb(0, 0, 0)), "black.bmp");
    showPair(white, black, [&] {
        alignPanes();
        m_view.CompareWipe->trigger();
        EXPECT_EQ(handle()->cursor().shape(), Qt::SplitHCursor);
        // Takes a new picture of the pane on each call, with x in the pane's coordinates. The row
        // is a quarter of the way down, to stay clear of the frame rectangle in the middle.
        auto shownAt = [&](int x) {
            const QImage pane = m_view.Panel4->grab().toImage();
            return pane.pixel(x, m_view.Panel4->height() / 4);
        };
        // wipeLineX() counts from the layer's left edge, so the layer's own x is added to get a
        // pane coordinate.
        const int line = layer()->x() + layer()->wipeLineX();
        const int quarter = layer()->x() + layer()->width() / 4;
        EXPECT_EQ(shownAt(quarter), qRgb(255, 255, 255));
        // 20 pixels to the right, to be clear of the line and its dark edge.
        EXPECT_EQ(shownAt(line + 20), qRgb(0, 0, 0));
        // The grip drags the line to the quarter: picture 2 shows from there on.
        press(inWindow(handle(), handle()->rect().center()));
        moveTo(inWindow(m_view.Panel4, {quarter - 10, 80}));
        release(inWindow(m_view.Panel4, {quarter - 10, 80}));
        EXPECT_NEAR(layer()->x() + layer()->wipeLineX(), quarter - 10, 1);
        // Before the drag this point lay left of the line and showed white; now it is 20 pixels to
        // the right of it.
        EXPECT_EQ(shownAt(quarter + 10), qRgb(0, 0, 0));
        // The line is drawn clearly: light in a dark edge.
        EXPECT_EQ(shownAt(quarter - 10), qRgb(255, 255, 255) & 0xffffffff);
    });
}

TEST_F(MeasureTest, MatchedLevelsBlackenAPairThatDiffersOnlyInLight) {
    const QImage picture = RandomTexture({400, 300}, 8);
    QImage darker = picture.copy();
    for (int y = 0; y < darker.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(darker.scanLine(y));
        for (int x = 0; x < darker.width(); ++x) {
            auto level = [](int v) {
                // Maps 0 to 20, 100 to 100 and 255 to 224. Nothing leaves the range 0 to 255, so
                // no level is clipped and the two pictures stay related by one straight line,
                // apart from rounding.
                return int(std::lround(0.8 * v + 20));
            };
            line[x] = qRgb(level(qRed(line[x])), level(qGreen(line[x])), level(qBlue(line[x])));
        }
    }
    showPair(save(picture, "one.bmp"), save(darker, "two.bmp"), [&] {
        alignPanes();
        m_view.DifferenceGain1->trigger();
        m_view.CompareDifference->trigger();
        // At gain 1 the difference is about |20 - 0.2 * v|: 20 for v = 0, none for v = 100 and 31
        // for v = 255. More than 30 therefore needs a channel of 253 or above in view.
        EXPECT_GT(brightest(), 30);
        m_view.MatchLevels->trigger();
        // Levels are whole numbers, so rounding may leave a difference of 1 even after matching.
        // The matched view is waited for, while switching it off below must take effect at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return brightest() <= 1; }, 60000)) << brightest();
        EXPECT_EQ(m_view.GroupBox1->title(), QStringLiteral("1. (разность x1, яркость выровнена)"));
        m_view.MatchLevels->trigger();
        EXPECT_GT(brightest(), 30);
    });
}

TEST_F(MeasureTest, BlinkSaysWhichPictureIsOnScreen) {
    showPair(m_file1, m_file2, [&] {
        m_view.CompareBlink->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_view.BlinkShowsPictureTwo(); }, 3000));
        // Read straight after the wait, before the event loop runs again, so the blink cannot
        // change over in between.
        EXPECT_EQ(m_view.GroupBox1->title(),
                  QStringLiteral("1. (мерцание: второе изображение, координаты первого)"));
        // Waiting for picture 1 to return shows that the blink goes on and does not stop at the
        // first change.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_view.BlinkShowsPictureTwo(); }, 3000));
        EXPECT_EQ(m_view.GroupBox1->title(), QStringLiteral("1. (мерцание: первое изображение)"));
    });
}

} // namespace
