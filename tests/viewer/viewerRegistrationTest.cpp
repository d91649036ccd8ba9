// The registration of the pair in the viewer: by hand until one is found, changed by moving one
// picture alone, kept by everything else; the status line that tells it; the panes following it;
// flip, blink and difference through it; picture 2 in picture 1's geometry; the arrow keys.
#include "viewerFixture.h"

#include "align/photoLikeScene.h"
#include "viewer/comparisonView.h"
#include "viewer/paneWidgets.h"

#include "support/randomTexture.h"
#include "support/viewpointTurn.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

PairRegistration Found(const QTransform& oneToTwo) {
    return PairRegistration::automatic(oneToTwo, PairRegistration::Kind::Similarity, {}, 0.2, 300);
}

// Picture 2 shows picture 1's subject at 0.8, turned by a degree clockwise.
const QTransform Turned = QTransform().translate(40, -30).rotate(1.0).scale(0.8, 0.8);

class RegistrationTest : public ViewerTest {
protected:
    QString save(const QImage& image, const QString& name) {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    QPoint readout(int pane) const {
        return pane == 1 ? QPoint(m_view.Pos_X_1, m_view.Pos_Y_1)
                         : QPoint(m_view.Pos_X_2, m_view.Pos_Y_2);
    }

    // How far the point under frame 2 is from the match of the point under frame 1 that
    // `truth` gives, in picture 2's pixels.
    double offTruth(const QTransform& truth) const {
        const QPointF off = m_view.PointUnderFrame(2) - truth.map(m_view.PointUnderFrame(1));
        return std::max(std::abs(off.x()), std::abs(off.y()));
    }

    QString status() const { return m_view.Label_align->text(); }

    // The mouse comes over the pane panel from outside it.
    void hover(const QWidget* panel, int pane) {
        QTest::mouseMove(m_view.windowHandle(), inWindow(m_view.OKBtn, {5, 5}));
        QTest::mouseMove(m_view.windowHandle(), inWindow(panel, {40, 40}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_view.LastHoveredPane() == pane; }));
    }

    // A drag of pane `pane`'s picture by `by` in `steps` moves, through the window.
    void drag(int pane, QPoint by, int steps, Qt::KeyboardModifiers modifiers = {}) {
        const QWidget* overlay = pane == 1 ? m_view.Label_Im1 : m_view.Label_Im2;
        const QWidget* panel = pane == 1 ? m_view.Panel4 : m_view.Panel5;
        // A point of the picture near the panel's corner, clear of the frame.
        const QRect picture = overlay->geometry() & panel->rect().adjusted(4, 4, -4, -4);
        const QPoint start = inWindow(panel, picture.topLeft() + QPoint(3, 3));
        press(start);
        for (int step = 1; step <= steps; ++step)
            moveTo(start + by * step / steps, modifiers);
        release(start + by);
    }

    // A long drag, in strokes that stay inside the pane, of five pixels a move. The frames must
    // be hidden: a stroke starts wherever the pane has room for it.
    void longDrag(int pane, QPoint by, Qt::KeyboardModifiers modifiers) {
        const QWidget* panel = pane == 1 ? m_view.Panel4 : m_view.Panel5;
        const QPoint centre = panel->rect().center();
        QPoint left = by;
        while (left != QPoint(0, 0)) {
            const QPoint stroke(std::clamp(left.x(), -100, 100), std::clamp(left.y(), -100, 100));
            const QPoint start = inWindow(panel, centre - stroke / 2);
            const int steps = std::max(1, std::max(std::abs(stroke.x()), std::abs(stroke.y())) / 5);
            press(start);
            for (int step = 1; step <= steps; ++step)
                moveTo(start + stroke * step / steps, modifiers);
            release(start + stroke);
            left -= stroke;
        }
    }

    ComparisonView* layer(int pane) const {
        return m_view.findChild<ComparisonView*>(pane == 1 ? QStringLiteral("Image1Comparison")
                                                           : QStringLiteral("Image2Comparison"));
    }

    static QImage grabbed(QWidget* widget) {
        return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Both pictures' reductions: below 100 % the comparison is exact once it is drawn from
    // them, as the panes are.
    void waitForReductions() {
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return m_view.Image1->pyramid().hasReductions() &&
                   m_view.Image2->pyramid().hasReductions();
        }));
        QCoreApplication::processEvents();
    }
};

TEST_F(RegistrationTest, StatusLineTellsTheRegistrationInForceAndEachChange) {
    showPair(m_file1, m_file2, [&] {
        EXPECT_EQ(status(),
                  QStringLiteral("Выравнивание вручную: точки под рамками, масштаб 1,000"));
        // Both pictures moved together keep it.
        drag(1, {-30, -20}, 6, Qt::ControlModifier);
        EXPECT_EQ(status(),
                  QStringLiteral("Выравнивание вручную: точки под рамками, масштаб 1,000"));
        // One picture moved alone changes it.
        drag(2, {5, 0}, 1);
        EXPECT_EQ(status(), QStringLiteral(
                                "Выравнивание изменено вручную: точки под рамками, масштаб 1,000"));
        m_view.Edit_scale_V_2->setText(QStringLiteral("0,8"));
        EXPECT_EQ(
            status(),
            QStringLiteral("Выравнивание изменено вручную: точки под рамками, масштаб 0,8000"));

        m_view.UseFoundRegistration(Found(Turned), QStringLiteral("Выровнено: найдено"));
        EXPECT_EQ(status(), QStringLiteral("Выровнено: найдено"));
        drag(1, {-40, -10}, 4, Qt::ControlModifier);
        EXPECT_EQ(status(), QStringLiteral("Выровнено: найдено"));
        drag(1, {3, 2}, 1);
        EXPECT_EQ(status(), QStringLiteral("Выравнивание изменено вручную: масштаб 0,8000, "
                                           "поворот 1,0° по часовой стрелке"));
        EXPECT_TRUE(m_view.Registration().changedByHand());

        // A new file in a pane: what was found said nothing about it.
        m_view.UseFoundRegistration(Found(Turned), QStringLiteral("Выровнено: найдено"));
        m_dialogs.answerOpenFile(m_file1);
        action("N30")->trigger();
        EXPECT_EQ(m_view.Registration().source(), PairRegistration::Source::Manual);
        EXPECT_EQ(status(),
                  QStringLiteral("Выравнивание вручную: точки под рамками, масштаб 0,8000"));
    });
    // A new pair starts by hand afresh.
    showPair(m_file1, m_file2, [&] {
        EXPECT_EQ(status(),
                  QStringLiteral("Выравнивание вручную: точки под рамками, масштаб 1,000"));
    });
}

// Whatever changes the panes' sizes or zooms, the point under frame 2 stays the match of the
// point under frame 1: maximising, the splitter, "Вписать", "Исходный размер", zoom steps and
// "Одинаковый масштаб".
TEST_F(RegistrationTest, ViewChangesKeepTheAlignment) {
    const QString big1 = makePicture(QStringLiteral("big1.bmp"), {1600, 1200});
    const QString big2 = makePicture(QStringLiteral("big2.bmp"), {1500, 1100});
    showPair(big1, big2, [&] {
        drag(1, {-300, -200}, 10);
        m_view.UseFoundRegistration(Found(Turned), QStringLiteral("Выровнено: найдено"));
        ASSERT_LE(offTruth(Turned), 1.0);
        const QString found = status();
        struct Step {
            const char* name;
            std::function<void()> act;
        };
        const Step steps[] = {
            {"maximise",
             [&] {
                 const int width = m_view.Panel5->width();
                 m_view.showMaximized();
                 ASSERT_TRUE(QTest::qWaitFor([&] { return m_view.Panel5->width() > width; }));
             }},
            {"splitter",
             [&] {
                 setPanel1Width(m_view.Panel4->width() - 57);
             }},
            {"fit",
             [&] {
                 m_view.ZoomFit->trigger();
             }},
            {"zoom in",
             [&] {
                 m_view.ZoomIn->trigger();
             }},
            {"actual size",
             [&] {
                 m_view.ZoomActualSize->trigger();
             }},
            {"zoom out",
             [&] {
                 m_view.ZoomOut->trigger();
             }},
            {"same scale",
             [&] {
                 m_view.ZoomSameScale->trigger();
             }},
            {"fit, pane 2 alone",
             [&] {
                 m_view.ZoomSynchronous->setChecked(false);
                 hover(m_view.Panel5, 2);
                 m_view.ZoomFit->trigger();
             }},
            {"restore",
             [&] {
                 m_view.showNormal();
                 ASSERT_TRUE(QTest::qWaitFor([&] { return !m_view.isMaximized(); }));
             }},
        };
        for (const Step& step : steps) {
            step.act();
            EXPECT_LE(offTruth(Turned), 1.0) << step.name;
            EXPECT_EQ(status(), found) << step.name;
        }
    });
}

// Long drags of both pictures, with zoom steps between them: pane 2 is put on the true match at
// every step, so it never drifts off it. A pair turned by a degree, and one seen from 20
// degrees aside.
TEST_F(RegistrationTest, LongSynchronousDragsAndZoomStepsStayOnTheTrueMatch) {
    const QString big1 = makePicture(QStringLiteral("big1.bmp"), {3000, 2000});
    const QString big2 = makePicture(QStringLiteral("big2.bmp"), {3000, 2000});
    const QTransform aside = ViewpointTurn({3000, 2000}, 20, 0);
    for (const QTransform& truth : {Turned, aside}) {
        showPair(big1, big2, [&] {
            m_view.resize(900, 700);
            m_view.N16->trigger();
            m_view.UseFoundRegistration(Found(truth), QStringLiteral("Выровнено: найдено"));
            ASSERT_LE(offTruth(truth), 1.0);
            // Across most of the picture, 1500 pixels, in moves of 5.
            longDrag(1, {-1500, -600}, Qt::ControlModifier);
            EXPECT_LE(offTruth(truth), 1.0) << "after the first drag";
            m_view.ZoomOut->trigger();
            m_view.ZoomOut->trigger();
            longDrag(2, {900, 500}, Qt::ControlModifier);
            EXPECT_LE(offTruth(truth), 1.0) << "after dragging pane 2";
            m_view.ZoomIn->trigger();
            m_view.ZoomIn->trigger();
            m_view.ZoomIn->trigger();
            // With "Перемещать синхронно" on, no Ctrl needed.
            m_view.N3->setChecked(true);
            longDrag(1, {400, 300}, {});
            m_view.N3->setChecked(false);
            EXPECT_LE(offTruth(truth), 1.0) << "after the synchronous drag";
            EXPECT_EQ(status(), QStringLiteral("Выровнено: найдено"));
        });
    }
}

// An identical pair, aligned by hand, shows exactly picture 1 in flip and blink and exactly
// black in the difference at every step of the zoom ladder.
TEST_F(RegistrationTest, IdenticalPairIsExactAtEveryZoomInFlipBlinkAndDifference) {
    const QString file = save(RandomTexture({700, 520}, 5), QStringLiteral("texture.bmp"));
    showPair(file, file, [&] {
        // Pane 2 dragged until the same pixel is under both frames.
        const QPoint move = readout(2) - readout(1);
        m_view.Image2MouseDown(Qt::LeftButton, 0, 0);
        m_view.Image2MouseMove(Qt::NoModifier, move.x(), move.y());
        m_view.Image2MouseUp();
        ASSERT_EQ(readout(2), readout(1));
        ASSERT_TRUE(m_view.Registration().oneToTwo().isIdentity());
        m_view.ZoomSynchronous->setChecked(true);
        for (int step = 0; step < 8; ++step)
            m_view.ZoomOut->trigger();
        ASSERT_EQ(m_view.Label_zoom_1->text(), QStringLiteral("3,1%"));
        for (int step = 0; step < 14; ++step) {
            if (step > 0)
                m_view.ZoomIn->trigger();
            const std::string zoom = m_view.Label_zoom_1->text().toStdString();
            // The first six steps are below 100 %.
            if (step < 6)
                waitForReductions();
            const QRect shown = m_view.Image1->geometry() & layer(1)->geometry();
            ASSERT_FALSE(shown.isEmpty()) << zoom;
            const QImage own = grabbed(m_view.Image1).copy(shown.translated(-m_view.Image1->pos()));

            m_view.CompareDifference->trigger();
            const QImage difference = grabbed(layer(1)).copy(shown.translated(-layer(1)->pos()));
            int lit = 0;
            for (int y = 0; y < difference.height(); ++y)
                for (int x = 0; x < difference.width(); ++x)
                    lit += difference.pixel(x, y) != qRgb(0, 0, 0);
            EXPECT_EQ(lit, 0) << "difference at " << zoom;

            m_view.CompareFlip->trigger();
            EXPECT_EQ(grabbed(layer(1)).copy(shown.translated(-layer(1)->pos())), own)
                << "flip at " << zoom;

            m_view.CompareBlink->trigger();
            ASSERT_TRUE(QTest::qWaitFor([&] { return m_view.BlinkShowsPictureTwo(); }, 3000));
            EXPECT_EQ(grabbed(layer(1)).copy(shown.translated(-layer(1)->pos())), own)
                << "blink at " << zoom;
            m_view.CompareBlink->trigger();
        }
        EXPECT_EQ(m_view.Label_zoom_1->text(), QStringLiteral("1600%"));
    });
}

// Two photos of one scene, the second seen from 15 degrees aside, and its registration: the
// difference is black within the noise, and pane 2 in picture 1's geometry shows what pane 1
// shows.
TEST_F(RegistrationTest, KnownHomographyPairIsBlackWithinNoise) {
    const QSize size(900, 700);
    const PhotoLikeScene scene(size, 17);
    const QTransform truth = ViewpointTurn(size, 15, 0);
    const QString file1 = save(AsPhoto(scene.render(size), 1.0, 2.0, 92, 1), "one.bmp");
    const QString file2 = save(AsPhoto(scene.render(size, truth), 1.0, 2.0, 92, 2), "two.bmp");
    // Two photos of the same view: the noise alone.
    const QString same = save(AsPhoto(scene.render(size), 1.0, 2.0, 92, 3), "same.bmp");

    // Mean level of a grab of the difference over the inner part of pane 1.
    auto meanDifference = [&] {
        const QRect inner = m_view.Panel4->contentsRect().adjusted(40, 40, -40, -40);
        const QImage shown = grabbed(layer(1)).copy(inner.translated(-layer(1)->pos()));
        double sum = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb pixel = shown.pixel(x, y);
                sum += qRed(pixel) + qGreen(pixel) + qBlue(pixel);
            }
        return sum / (3.0 * shown.width() * shown.height());
    };
    double noise = 0;
    showPair(file1, same, [&] {
        m_view.UseFoundRegistration(Found({}), QStringLiteral("Выровнено"));
        m_view.DifferenceGain1->trigger();
        m_view.CompareDifference->trigger();
        noise = meanDifference();
    });
    showPair(file1, file2, [&] {
        drag(1, {-150, -120}, 5);
        m_view.UseFoundRegistration(Found(truth), QStringLiteral("Выровнено"));
        m_view.DifferenceGain1->trigger();
        m_view.CompareDifference->trigger();
        const double through = meanDifference();
        EXPECT_LT(through, noise + 4.0) << "noise " << noise;

        // Picture 2 in picture 1's geometry, around the frames: what pane 1 shows of picture 1.
        m_view.CompareDifference->trigger();
        m_view.CompareGeometryOfOne->trigger();
        const QRect around1 = m_view.Bevel1->geometry().adjusted(-60, -60, 60, 60);
        const QRect around2 = m_view.Bevel2->geometry().adjusted(-60, -60, 60, 60);
        const QImage one = grabbed(m_view.Image1).copy(around1.translated(-m_view.Image1->pos()));
        const QImage two = grabbed(layer(2)).copy(around2.translated(-layer(2)->pos()));
        double sum = 0;
        for (int y = 0; y < one.height(); ++y)
            for (int x = 0; x < one.width(); ++x) {
                const QRgb a = one.pixel(x, y), b = two.pixel(x, y);
                sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                       std::abs(qBlue(a) - qBlue(b));
            }
        EXPECT_LT(sum / (3.0 * one.width() * one.height()), noise + 4.0);
    });
}

TEST_F(RegistrationTest, GeometryOfOneShowsPictureTwoAsPaneOneShowsPictureOne) {
    showPair(m_file1, m_file2, [&] {
        m_view.UseFoundRegistration(Found(Turned), QStringLiteral("Выровнено"));
        const QPoint readout2 = readout(2);
        QTest::keyClick(m_view.windowHandle(), Qt::Key_G, Qt::ControlModifier);
        EXPECT_TRUE(m_view.CompareGeometryOfOne->isChecked());
        EXPECT_EQ(m_view.GroupBox2->title(), QStringLiteral("2. (в геометрии первого)"));
        EXPECT_TRUE(layer(2)->isVisible());
        // The readout stays in picture 2's own pixels.
        EXPECT_EQ(readout(2), readout2);
        // The mouse takes what is shown, which lies where picture 1 lies in pane 1.
        EXPECT_EQ(m_view.Label_Im2->geometry().size(), m_view.Image1->size());

        // Dragging pane 2 alone moves what it shows with the pointer: in picture 1's pixels.
        const QPointF under1 = QPointF(readout(1)) - QPointF(2, 2);
        const QPointF before = m_view.Registration().map(under1);
        drag(2, {12, 0}, 3);
        EXPECT_LE((m_view.Registration().map(under1 + QPointF(12, 0)) - before).manhattanLength(),
                  1e-6);
        EXPECT_LE(offTruth(m_view.Registration().oneToTwo()), 1.0);
        EXPECT_TRUE(m_view.Registration().changedByHand());

        m_view.CompareGeometryOfOne->trigger();
        EXPECT_FALSE(layer(2)->isVisible());
        EXPECT_EQ(m_view.GroupBox2->title(), QStringLiteral("2."));
        EXPECT_EQ(m_view.Label_Im2->geometry(), m_view.Image2->geometry());
        m_view.CompareGeometryOfOne->trigger();
    });
    // A new pair opens with it off.
    showPair(m_file1, m_file2, [&] {
        EXPECT_FALSE(m_view.CompareGeometryOfOne->isChecked());
        EXPECT_FALSE(layer(2)->isVisible());
    });
}

// The arrow keys move the picture under the mouse by a pixel of its own, ten with Shift, both
// with Ctrl, as a drag would; an edit box with the focus keeps its arrows.
TEST_F(RegistrationTest, ArrowKeysNudgeThePictureUnderTheMouse) {
    showPair(m_file1, m_file2, [&] {
        m_view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_view));
        m_view.OKBtn->setFocus();
        m_view.ZoomSynchronous->setChecked(false);
        hover(m_view.Panel5, 2);
        m_view.ZoomIn->trigger(); // pane 2 at 150 %: a pixel of its picture is 1.5 of the screen
        const QPoint start1 = readout(1), start2 = readout(2);
        QTest::keyClick(m_view.windowHandle(), Qt::Key_Right);
        EXPECT_EQ(readout(2), start2 - QPoint(1, 0));
        EXPECT_EQ(readout(1), start1);
        EXPECT_EQ(status(), QStringLiteral(
                                "Выравнивание изменено вручную: точки под рамками, масштаб 1,000"));
        QTest::keyClick(m_view.windowHandle(), Qt::Key_Down, Qt::ShiftModifier);
        EXPECT_EQ(readout(2), start2 - QPoint(1, 10));
        // Both, pane 1 following by its factor: 3 of its pixels for one of picture 2's.
        m_view.Edit_scale_V_1->setText(QStringLiteral("3"));
        m_view.OKBtn->setFocus();
        QTest::keyClick(m_view.windowHandle(), Qt::Key_Left, Qt::ControlModifier);
        EXPECT_EQ(readout(2), start2 - QPoint(0, 10));
        // Pane 1 at 100 % follows 1.5 screen pixels x 3 / 1.5 = 3 of its pixels.
        EXPECT_EQ(readout(1), start1 + QPoint(3, 0));

        m_view.Edit_scale_V_2->setFocus();
        const QPoint before = readout(2);
        QTest::keyClick(m_view.windowHandle(), Qt::Key_Left);
        EXPECT_EQ(readout(2), before);
        EXPECT_EQ(m_view.Edit_scale_V_2->cursorPosition(), 0);
    });
}

} // namespace
