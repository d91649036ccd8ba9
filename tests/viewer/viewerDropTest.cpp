// Files dropped on the viewer's panes.
#include "viewerFixture.h"

#include "support/drops.h"
#include "viewer/paneWidgets.h"

#include <QLabel>
#include <QTest>

namespace {

using ViewerDropTest = ViewerTest;

// The parameter is the number of the pane dropped on, 1 or 2.
class DropOnPane : public ViewerTest, public ::testing::WithParamInterface<int> {};

TEST_P(DropOnPane, OneFileLoadsIntoThePaneUnderThePointerAsOpeningItWould) {
    const bool first = GetParam() == 1;
    const QString third = makePicture(QStringLiteral("third.jpg"), {300, 200});
    showPair(m_file1, m_file2, [&] {
        PictureView* picture = first ? m_view.Image1 : m_view.Image2;
        PictureView* other = first ? m_view.Image2 : m_view.Image1;
        const QSize otherSize = other->size();
        // Over the picture, away from the frame rectangle in the pane's middle.
        const QPoint at = inWindow(picture, QPoint(5, 5));
        QWidget* target = DropTarget(&m_view, at);
        ASSERT_NE(target, nullptr) << "no part of the pane takes drops";
        // The target need not be the picture itself, hence the mapping from window to target
        // coordinates. A failed ASSERT leaves just this lambda; showPairIn still goes on to close
        // the viewer.
        ASSERT_TRUE(DropOn(target, target->mapFrom(&m_view, at), *FileDrag({third})));

        // A reference, so that the wait below rereads the viewer's path on each try instead of a
        // copy from before the load.
        const QString& fileName = first ? m_view.FileName_1 : m_view.FileName_2;
        EXPECT_TRUE(QTest::qWaitFor([&] { return fileName == third; }));
        EXPECT_EQ((first ? m_view.Label_fn_1 : m_view.Label_fn_2)->text(),
                  QStringLiteral("third.jpg"));
        // 300 x 200 differs from both fixture pictures (600 x 500 and 640 x 480), so an old
        // picture cannot pass for the new one.
        EXPECT_EQ(picture->size(), QSize(300, 200));
        EXPECT_EQ(other->size(), otherSize);
        EXPECT_EQ(first ? m_view.FileName_2 : m_view.FileName_1, first ? m_file2 : m_file1);
        EXPECT_TRUE(m_dialogs.errors().isEmpty());
    });
}

INSTANTIATE_TEST_SUITE_P(Panes, DropOnPane, ::testing::Values(1, 2));

TEST_F(ViewerDropTest, SeveralFilesOrNoFileAreNotTaken) {
    const QString third = makePicture(QStringLiteral("third.jpg"), {300, 200});
    showPair(m_file1, m_file2, [&] {
        const QPoint at = inWindow(m_view.Image1, QPoint(5, 5));
        QWidget* target = DropTarget(&m_view, at);
        ASSERT_NE(target, nullptr);
        const QPoint local = target->mapFrom(&m_view, at);
        EXPECT_FALSE(DropOn(target, local, *FileDrag({third, m_file2})));
        QMimeData text;
        // The text is the path of a real picture, so what is refused here is the plain-text form
        // and not a bad path.
        text.setText(third);
        EXPECT_FALSE(DropOn(target, local, text));
        // A load that a refused drop had queued would run here, before the path is compared.
        QCoreApplication::processEvents();
        EXPECT_EQ(m_view.FileName_1, m_file1);
    });
}

TEST_F(ViewerDropTest, FileThatCannotBeLoadedIsReportedAndThePaneKeepsItsPicture) {
    QFile broken(m_dir.filePath(QStringLiteral("broken.jpg")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("no JPEG at all");
    // Closed before the viewer starts, so that the bytes are written out when it reads the file.
    broken.close();
    showPair(m_file1, m_file2, [&] {
        const QSize before = m_view.Image2->size();
        const QPoint at = inWindow(m_view.Image2, QPoint(5, 5));
        QWidget* target = DropTarget(&m_view, at);
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(DropOn(target, target->mapFrom(&m_view, at), *FileDrag({broken.fileName()})));
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_dialogs.errors().size() == 1; }));
        EXPECT_TRUE(m_dialogs.errors().first().startsWith(QStringLiteral("JPEG error #")));
        // As for "Открыть новый файл": the path is taken, the picture stays.
        EXPECT_EQ(m_view.FileName_2, broken.fileName());
        EXPECT_EQ(m_view.Image2->size(), before);
        // The label goes with the picture still shown, second.bmp, while FileName_2 already holds
        // the path of the broken file.
        EXPECT_EQ(m_view.Label_fn_2->text(), QFileInfo(m_file2).fileName());
    });
}

} // namespace
