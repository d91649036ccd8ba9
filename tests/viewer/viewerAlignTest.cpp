/*
 * Runs the automatic alignment through the viewer's window on synthetic photographs whose true
 * mapping is known. The fixture's constructor writes a related pair and an unrelated picture to
 * disk; the tests open two of them, trigger the menu action and run events until the status label
 * or a recorded message reports the end. Success is judged against the transform that rendered
 * picture 2, refusal and cancelling by factors and readouts staying as they were. The work ends
 * asynchronously, so a cancelled run has to be waited out before its lack of effect means
 * anything.
 */
#include "viewerFixture.h"

#include "align/photoLikeScene.h"
#include "viewer/paneWidgets.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QThreadPool>
#include <QTransform>

#include <cmath>

namespace {

const QSize kScene(900, 700);

class ViewerAlignTest : public ViewerTest {
protected:
    ViewerAlignTest() {
        // Picture 2 is a view of picture 1's subject 0.714 times as large, turned by 0.3°.
        m_view2.translate(6, 9);
        // QTransform applies the latest call first: a point of picture 1 is scaled, then turned,
        // then shifted. (100, 100) lands at about (77.0, 80.8) in picture 2.
        m_view2.rotate(0.3);
        m_view2.scale(0.714, 0.714);
        // Both photographs are rendered from this one scene; the unrelated picture comes from a
        // scene built with 6 in place of 5.
        const PhotoLikeScene scene(kScene, 5);
        m_photo1 = save("photo1.bmp", AsPhoto(scene.render(kScene), 1.0, 2.0, 80, 1));
        m_photo2 =
            save("photo2.bmp", AsPhoto(scene.render(QSize(620, 480), m_view2), 1.1, 2.0, 80, 2));
        m_unrelated = save("unrelated.bmp",
                           AsPhoto(PhotoLikeScene(kScene, 6).render(kScene), 1.0, 2.0, 80, 3));
    }

    // EXPECT rather than ASSERT: a fatal assertion can't be used in a function that returns a
    // value.
    QString save(const char* name, const QImage& image) {
        const QString path = m_dir.filePath(QLatin1String(name));
        EXPECT_TRUE(image.save(path));
        return path;
    }

    QPoint readout1() const { return {m_view.Pos_X_1, m_view.Pos_Y_1}; }
    QPoint readout2() const { return {m_view.Pos_X_2, m_view.Pos_Y_2}; }

    // Lets an alignment that should have been dropped end and report, if it would.
    static void settleRuns() {
        // The wait blocks without running events, so what the workers posted is still queued, and
        // processEvents() then delivers it. In the other order a late report would arrive after
        // the checks.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }

    QTransform m_view2;
    QString m_photo1, m_photo2, m_unrelated;
};

TEST_F(ViewerAlignTest, SetsTheFactorsAndPutsTheMatchingPointUnderFrame2) {
    showPair(m_photo1, m_photo2, [&] {
        // A factor in box 1 beforehand: the command moves it to box 2.
        m_view.Edit_scale_V_1->setText(QStringLiteral("2"));
        const QSize windowSize = m_view.size();
        action("AlignAutomatically")->trigger();
        // The command returns with the work still going on: the busy cursor is up, and the end is
        // seen by running events until the label changes.
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return m_view.Label_align->text().startsWith(QStringLiteral("Выровнено")); },
            60000));

        EXPECT_EQ(m_view.Edit_scale_V_1->text(), QStringLiteral("1"));
        // The factor as the box shows it, within a pixel over the picture's width.
        EXPECT_NEAR(m_view.Scale_V_2, 0.714, 3e-4) << m_view.Edit_scale_V_2->text().toStdString();
        EXPECT_EQ(m_view.Scale_V_1, 1.0);
        const QString summary = m_view.Label_align->text();
        EXPECT_TRUE(summary.startsWith(QStringLiteral("Выровнено: масштаб ") +
                                       m_view.Edit_scale_V_2->text() +
                                       QStringLiteral(", поворот 0,3° по часовой стрелке")))
            << summary.toStdString();
        EXPECT_TRUE(summary.endsWith(QStringLiteral(" пикс."))) << summary.toStdString();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(m_dialogs.messages().isEmpty());

        // The summary must not widen the window once its layout has run: that would move the
        // frames off the aligned points.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        EXPECT_EQ(m_view.size(), windowSize);
        // Readouts count 2 more than the picture point under the frame's centre.
        const QPointF under1 = QPointF(readout1()) - QPointF(2, 2);
        // `m_view2` works on picture points, so the 2 is taken off readout 1 before mapping and
        // put back afterwards. Readouts are whole numbers, hence the pixel of slack.
        const QPointF truth2 = m_view2.map(under1) + QPointF(2, 2);
        EXPECT_LE(std::abs(readout2().x() - truth2.x()), 1.0) << truth2.x();
        EXPECT_LE(std::abs(readout2().y() - truth2.y()), 1.0) << truth2.y();
    });
}

TEST_F(ViewerAlignTest, UnrelatedPicturesAreRefusedAndNothingChanges) {
    showPair(m_photo1, m_unrelated, [&] {
        // A factor other than 1, so that a refused run which reset the box would be noticed.
        m_view.Edit_scale_V_2->setText(QStringLiteral("1,5"));
        const QPoint before1 = readout1(), before2 = readout2();
        const QPoint place2 = m_view.Image2->pos();
        action("AlignAutomatically")->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_dialogs.messages().isEmpty(); }, 60000));
        ASSERT_EQ(m_dialogs.messages().size(), 1);
        EXPECT_TRUE(m_dialogs.messages()[0].startsWith(
            QStringLiteral("Не удалось выровнять изображения: ")))
            << m_dialogs.messages()[0].toStdString();
        EXPECT_EQ(m_view.Edit_scale_V_1->text(), QStringLiteral("1"));
        EXPECT_EQ(m_view.Edit_scale_V_2->text(), QStringLiteral("1,5"));
        EXPECT_EQ(readout1(), before1);
        EXPECT_EQ(readout2(), before2);
        EXPECT_EQ(m_view.Image2->pos(), place2);
        // The refusal is put before the status still in force, which counts the typed factor as a
        // change by hand: 1,5 in the box, 1,500 here.
        EXPECT_EQ(m_view.Label_align->text(),
                  QStringLiteral("Выровнять не удалось. Выравнивание изменено вручную: точки под "
                                 "рамками, масштаб 1,500"));
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    });
}

TEST_F(ViewerAlignTest, EscOrAnotherCommandCancels) {
    showPair(m_photo1, m_photo2, [&] {
        const QPoint before2 = readout2();
        action("AlignAutomatically")->trigger();
        // Esc drops the run at once, as the cursor shows, and must leave the window open.
        QTest::keyClick(&m_view, Qt::Key_Escape);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        settleRuns();
        EXPECT_TRUE(m_view.isVisible());

        // Hiding the frames is another command: it runs, and the alignment is dropped.
        action("AlignAutomatically")->trigger();
        action("N16")->trigger();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        settleRuns();

        // Both dropped runs have ended by now, so a result applied late would show in the label,
        // the box or readout 2.
        EXPECT_EQ(m_view.Label_align->text(),
                  QStringLiteral("Выравнивание вручную: точки под рамками, масштаб 1,000"));
        EXPECT_EQ(m_view.Edit_scale_V_2->text(), QStringLiteral("1"));
        EXPECT_EQ(readout2(), before2);
        EXPECT_TRUE(m_dialogs.messages().isEmpty());
    });
}

} // namespace
