// Flip, blink and difference: pane 1 shows picture 2 mapped into its view, or the difference.
#include "viewerFixture.h"

#include "viewer/comparisonView.h"
#include "viewer/paneWidgets.h"

#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QRandomGenerator>
#include <QTest>

namespace {

// Fine texture: any misalignment by a pixel shows in the difference.
QImage Texture(QSize size) {
    // Red is random, from a fixed seed that repeats the same picture for the same size. Green
    // climbs by 3 a pixel and 1 a row, wrapping at 256, so neighbours differ even where two random
    // reds happen to be equal.
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(14);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(int(random.bounded(256)), (x * 3 + y) & 255, (x ^ y) & 255);
    }
    return image;
}

class CompareTest : public ViewerTest {
protected:
    // Callers pass .bmp names: that format keeps the pixels exactly, which the exact comparisons
    // below rest on.
    QString save(const QImage& image, const QString& name) {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // Drags pane 2 alone until its readout is pane 1's plus `offset`.
    void align(QPoint offset) {
        // The readout falls as the picture moves right or down, hence current minus wanted. With
        // equal readouts and an offset of (37, 21), the picture goes 37 left and 21 up.
        const QPoint wanted = QPoint(m_view.Pos_X_1, m_view.Pos_Y_1) + offset;
        const QPoint move = QPoint(m_view.Pos_X_2, m_view.Pos_Y_2) - wanted;
        // The press is at (0, 0), so the move's coordinates are the whole shift, and no modifier
        // is given, so pane 1 stays. The press also reads the factor boxes, so set them before
        // calling this.
        m_view.Image2MouseDown(Qt::LeftButton, 0, 0);
        m_view.Image2MouseMove(Qt::NoModifier, move.x(), move.y());
        m_view.Image2MouseUp();
        // A failure here ends this helper; the calling test goes on.
        ASSERT_EQ(QPoint(m_view.Pos_X_2, m_view.Pos_Y_2), wanted);
    }

    // Found by object name, so renaming the widget makes this null.
    ComparisonView* layer() const {
        return m_view.findChild<ComparisonView*>(QStringLiteral("Image1Comparison"));
    }

    // What pane 1's comparison layer shows, and how much of it is not black, in the part where
    // picture 1 is shown (the rest is the pane's background).
    struct Counts {
        int black{0};
        int lit{0};
        // Null at first. Uniting a null rectangle with another gives the other, so the first lit
        // pixel starts the bounds.
        QRect litBounds;
    };
    // A pixel is black if none of its channels exceeds `threshold`, and lit otherwise; the default
    // of 0 asks for exact black.
    Counts count(int threshold = 0) const {
        const QImage shown = layer()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Picture 1's place in the pane, moved into the layer's own coordinates, which the grabbed
        // image uses. This needs both positions to be relative to the same parent.
        const QRect picture1 = m_view.Image1->geometry().translated(-layer()->pos());
        const QColor background = layer()->palette().color(QPalette::Window);
        Counts counts;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb pixel = shown.pixel(x, y);
                // The background colour is left out even inside the picture, so `black` and `lit`
                // need not add up to the area shown.
                if (!picture1.contains(x, y) || pixel == background.rgb())
                    continue;
                if (qRed(pixel) <= threshold && qGreen(pixel) <= threshold &&
                    qBlue(pixel) <= threshold) {
                    ++counts.black;
                } else {
                    ++counts.lit;
                    counts.litBounds |= QRect(x, y, 1, 1);
                }
            }
        return counts;
    }
};

TEST_F(CompareTest, MenuComesAfterZoomWithItsExclusiveModes) {
    QStringList titles;
    for (QAction* item : m_view.MainMenu1->actions())
        titles << item->text();
    EXPECT_EQ(titles.indexOf(QStringLiteral("Сравнение")),
              titles.indexOf(QStringLiteral("Увеличение")) + 1);
    // An entry reads title|shortcut, and an action without a shortcut ends at the bar. toString()
    // gives the portable form by default, so the texts don't depend on the platform.
    QStringList items;
    for (QAction* item : m_view.CompareMenu->menu()->actions())
        if (!item->isSeparator())
            items << item->text() + QLatin1Char('|') + item->shortcut().toString();
    EXPECT_EQ(items,
              QStringList(
                  {QStringLiteral("Второе изображение в первой панели|Ctrl+T"),
                   QStringLiteral("Мерцание|Ctrl+B"), QStringLiteral("Частота мерцания...|"),
                   QStringLiteral("Разность|Ctrl+D"), QStringLiteral("Тепловая карта|Ctrl+U"),
                   QStringLiteral("Подсветка выше порога|Ctrl+P"), QStringLiteral("Шторка|Ctrl+R"),
                   QStringLiteral("Усиление разности|"), QStringLiteral("Порог подсветки...|"),
                   QStringLiteral("Выровнять яркость|Ctrl+J"),
                   QStringLiteral("Статистика разности...|Ctrl+Shift+D"),
                   QStringLiteral("Второе в геометрии первого|Ctrl+G"),
                   QStringLiteral("Выровнять автоматически|Ctrl+L"),
                   QStringLiteral("Сведения о снимках|Ctrl+K")}));
    // The gains under their heading.
    QStringList gains;
    for (QAction* item : m_view.DifferenceGainMenu->menu()->actions())
        gains << item->text();
    EXPECT_EQ(gains,
              QStringList({QStringLiteral("x1"), QStringLiteral("x4"), QStringLiteral("x16")}));
    EXPECT_TRUE(m_view.DifferenceGain4->isChecked());

    showPair(m_file1, m_file2, [&] {
        m_view.activateWindow();
        // Shortcuts are matched for the active window, so the keys below could be lost without
        // this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_view));
        // Sent to the QWindow, the key takes the path of real input, on which shortcuts are
        // matched.
        QTest::keyClick(m_view.windowHandle(), Qt::Key_T, Qt::ControlModifier);
        EXPECT_TRUE(m_view.CompareFlip->isChecked());
        EXPECT_EQ(m_view.GroupBox1->title(),
                  QStringLiteral("1. (второе изображение, координаты первого)"));
        EXPECT_TRUE(layer()->isVisible());
        QTest::keyClick(m_view.windowHandle(), Qt::Key_D, Qt::ControlModifier);
        EXPECT_FALSE(m_view.CompareFlip->isChecked());
        EXPECT_TRUE(m_view.CompareDifference->isChecked());
        EXPECT_EQ(m_view.GroupBox1->title(), QStringLiteral("1. (разность x4)"));
        // The gain is changed with the difference already on, and the title has to follow at once.
        m_view.DifferenceGain16->trigger();
        EXPECT_EQ(m_view.GroupBox1->title(), QStringLiteral("1. (разность x16)"));
        QTest::keyClick(m_view.windowHandle(), Qt::Key_B, Qt::ControlModifier);
        EXPECT_FALSE(m_view.CompareDifference->isChecked());
        EXPECT_EQ(m_view.GroupBox1->title(), QStringLiteral("1. (мерцание: первое изображение)"));
        // The same key again turns the mode off.
        QTest::keyClick(m_view.windowHandle(), Qt::Key_B, Qt::ControlModifier);
        EXPECT_FALSE(m_view.CompareBlink->isChecked());
        EXPECT_EQ(m_view.GroupBox1->title(), QStringLiteral("1."));
        EXPECT_FALSE(layer()->isVisible());
        // Left on for the second opening below, which has to start plain all the same.
        m_view.CompareDifference->trigger();
    });
    // A new pair opens with every mode off.
    const qsizetype count = m_view.CompareMenu->menu()->actions().size();
    showPair(m_file1, m_file2, [&] {
        // The same window is opened a second time, so menu items added at each opening would
        // change the count.
        EXPECT_EQ(m_view.CompareMenu->menu()->actions().size(), count);
        for (QAction* mode : {m_view.CompareFlip, m_view.CompareBlink, m_view.CompareDifference})
            EXPECT_FALSE(mode->isChecked()) << mode->text().toStdString();
        EXPECT_EQ(m_view.GroupBox1->title(), QStringLiteral("1."));
        EXPECT_FALSE(layer()->isVisible());
    });
}

TEST_F(CompareTest, BlinkAlternatesAndItsRateIsAskedFor) {
    showPair(m_file1, m_file2, [&] {
        m_view.CompareBlink->trigger();
        // The layer is shown in picture 2's phase and hidden in picture 1's, so each wait ends in
        // the phase whose visibility is checked next.
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_view.BlinkShowsPictureTwo(); }, 3000));
        EXPECT_TRUE(layer()->isVisible());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !m_view.BlinkShowsPictureTwo(); }, 3000));
        EXPECT_FALSE(layer()->isVisible());

        // What is typed, the rate in force afterwards, and whether a message appears.
        struct Answer {
            const char* text;
            int rate;
            bool complaint;
        };
        // The answers build on each other: those that aren't taken leave the 5 in force. 20 is
        // taken, 0 and 21 are refused with a message, and 1,5 changes nothing but brings no
        // message.
        for (const Answer& answer :
             {Answer{"5", 5, false}, Answer{"0", 5, true}, Answer{"21", 5, true},
              Answer{"1,5", 5, false}, Answer{"20", 20, false}}) {
            m_dialogs.answerInput(QString::fromUtf8(answer.text));
            m_view.CompareBlinkRate->trigger();
            EXPECT_EQ(m_view.BlinkRate(), answer.rate) << answer.text;
            EXPECT_EQ(m_dialogs.messages().contains(QStringLiteral("Некорректное значение")),
                      answer.complaint)
                << answer.text;
            // Otherwise an earlier complaint would count for the next answer too.
            m_dialogs.clear();
        }
    });
}

TEST_F(CompareTest, AlignedShiftedCopyGivesABlackDifferenceAndAFlipThatMatches) {
    const QImage original = Texture({900, 700});
    const QPoint offset(37, 21);
    // The copy is 937 x 721, with the original's (0, 0) at (37, 21) and a white margin above it
    // and to its left. Aligned therefore means readout 2 = readout 1 + `offset`.
    QImage shifted(original.size() + QSize(offset.x(), offset.y()), QImage::Format_RGB32);
    shifted.fill(Qt::white);
    for (int y = 0; y < original.height(); ++y)
        for (int x = 0; x < original.width(); ++x)
            shifted.setPixel(x + offset.x(), y + offset.y(), original.pixel(x, y));
    QImage changed = shifted;
    // Inside pane 1's view with the picture at home.
    const QRect spot(offset.x() + 100, offset.y() + 120, 30, 20);
    // XOR with white turns a channel's v into 255 - v. The difference, 255 - 2v, is odd and so
    // never 0: no pixel of the rectangle stays equal, and its bounds can be checked exactly.
    for (int y = spot.top(); y <= spot.bottom(); ++y)
        for (int x = spot.left(); x <= spot.right(); ++x)
            changed.setPixel(x, y, qRgb(255, 255, 255) ^ changed.pixel(x, y));
    const QString file1 = save(original, QStringLiteral("original.bmp"));
    const QString file2 = save(shifted, QStringLiteral("shifted.bmp"));
    const QString file3 = save(changed, QStringLiteral("changed.bmp"));

    showPair(file1, file2, [&] {
        align(offset);
        m_view.CompareDifference->trigger();
        Counts counts = count();
        EXPECT_EQ(counts.lit, 0);
        // Guards the check above, which would also pass if no pixel had been counted.
        EXPECT_GT(counts.black, 50000);

        // Flip: pane 1 shows picture 2 exactly where picture 1 was.
        m_view.CompareFlip->trigger();
        const QImage flipped = layer()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage own = m_view.Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The two grabs start at different widgets' corners, so the part common to both is cut
        // from each in that widget's own coordinates.
        const QRect both = m_view.Image1->geometry() & layer()->geometry();
        const QImage flippedPart = flipped.copy(both.translated(-layer()->pos()));
        const QImage ownPart = own.copy(both.translated(-m_view.Image1->pos()));
        EXPECT_EQ(flippedPart, ownPart);

        // Pane 2 dragged alone by a pixel: the mapping follows, nothing is black any more.
        m_view.CompareDifference->trigger();
        m_view.Image2MouseDown(Qt::LeftButton, 0, 0);
        m_view.Image2MouseMove(Qt::NoModifier, 1, 0);
        m_view.Image2MouseUp();
        counts = count();
        EXPECT_GT(counts.lit, counts.black);
    });

    // The same with one rectangle changed in the copy: only that rectangle lights up.
    showPair(file1, file3, [&] {
        align(offset);
        m_view.CompareDifference->trigger();
        const Counts counts = count();
        // The spot goes from the copy to the original by `offset`, to the pane by the picture's
        // place, and then to the layer, whose coordinates `litBounds` uses.
        const QPoint spotInPane1 = spot.topLeft() - offset + m_view.Image1->pos() - layer()->pos();
        EXPECT_EQ(counts.litBounds, QRect(spotInPane1, spot.size()));
        EXPECT_GT(counts.black, 50000);
    });
}

TEST_F(CompareTest, CopyEnlargedTwiceByReplicationIsBlackAtFactorTwo) {
    const QImage original = Texture({500, 400});
    // Fast transformation at exactly 2 repeats a pixel as a 2 x 2 block without blending, so
    // matching pixels have the same colour.
    const QImage doubled =
        original.scaled(original.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QString file1 = save(original, QStringLiteral("original.bmp"));
    const QString file2 = save(doubled, QStringLiteral("doubled.bmp"));
    showPair(file1, file2, [&] {
        m_view.Edit_scale_V_2->setText(QStringLiteral("2"));
        // Readouts r with r2 - 2 = 2 x (r1 - 2): the pixel under the centre maps to the middle
        // of its 2 x 2 block.
        const QPoint r1(m_view.Pos_X_1, m_view.Pos_Y_1);
        // align() takes r2 - r1, and the rule above gives r2 = 2 x r1 - 2. For r1 = (200, 150)
        // that is r2 = (398, 298): 398 - 2 = 2 x (200 - 2).
        align(2 * r1 - QPoint(2, 2) - r1);
        m_view.DifferenceGain1->trigger();
        m_view.CompareDifference->trigger();
        // Threshold 1 lets a difference of one level pass; the gain was set to x1 first so that
        // such a difference isn't magnified past it.
        const Counts counts = count(1);
        EXPECT_EQ(counts.lit, 0);
        EXPECT_GT(counts.black, 30000);
    });
}

TEST_F(CompareTest, ThePaneAroundASmallPictureKeepsItsColourWhenAViewIsTurnedOn) {
    // A picture smaller than the pane leaves the pane's background around it: turning flip or
    // the difference on must not draw a band of another colour around the picture.
    const QString file = save(Texture({120, 90}), QStringLiteral("small.bmp"));
    showPair(file, file, [&] {
        // Near the pane's far corner, which a 120 x 90 picture is not expected to reach; the
        // assertion makes sure of it.
        const QPoint aside = m_view.Panel4->contentsRect().bottomRight() - QPoint(4, 4);
        ASSERT_FALSE(m_view.Image1->geometry().contains(aside));
        // The window whole, as the group box around the pane paints beneath it.
        auto shownAside = [&] {
            return m_view.grab().toImage().pixel(m_view.Panel4->mapTo(&m_view, aside));
        };
        const QRgb plain = shownAside();
        // Turning a view off is checked as well as turning it on: a colour changed on the way in
        // has to be put back.
        for (QAction* view : {m_view.CompareFlip, m_view.CompareDifference}) {
            SCOPED_TRACE(view->objectName().toStdString());
            view->trigger();
            EXPECT_EQ(shownAside(), plain);
            view->trigger();
            EXPECT_EQ(shownAside(), plain);
        }
    });
}

} // namespace
