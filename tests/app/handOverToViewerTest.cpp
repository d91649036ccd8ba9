// Files handed over by another start while the viewer is open, or while a pair waits for its
// pictures.
#include "form1TestSupport.h"

#include "viewer/paneWidgets.h"
#include "widgets/pictureControl.h"

#include <QAction>
#include <QLabel>

namespace {

using HandOverToViewer = MainWindowTest;

QSize PictureSize(const PictureView* view) {
    return view->picture().size();
}

TEST_F(HandOverToViewer, TwoFilesReplaceTheOpenPairAndTheFirstIsShownAfterwards) {
    ASSERT_TRUE(QDir(folder()).mkdir("later"));
    const QString a = makeJpeg("a.jpg", 30, 20);
    const QString b = makeJpeg("b.jpg", 40, 20);
    makeJpeg("later/0.jpg", 10, 10);
    const QString c = makeJpeg("later/c.jpg", 50, 30);
    const QString d = makeJpeg("later/d.jpg", 60, 30);
    TDlg_View_2a* viewer = context.Dlg_View_2a;
    whileModal(
        [&] {
            form->OpenFiles({a, b});
        },
        [&](QWidget* modal) {
            ASSERT_EQ(modal, viewer);
            viewer->CompareFlip->trigger();
            ASSERT_TRUE(viewer->CompareFlip->isChecked());

            form->ReceiveFiles({c, d});
            EXPECT_EQ(QApplication::activeModalWidget(), viewer);
            EXPECT_TRUE(viewer->isVisible());
            EXPECT_EQ(viewer->FileName_1, c);
            EXPECT_EQ(viewer->FileName_2, d);
            EXPECT_EQ(PictureSize(viewer->Image1), QSize(50, 30));
            EXPECT_EQ(PictureSize(viewer->Image2), QSize(60, 30));
            EXPECT_FALSE(viewer->CompareFlip->isChecked());
            EXPECT_TRUE(dialogs.calls().empty());
            viewer->accept();
        });
    waitForPicture();
    EXPECT_EQ(form->ListDir->directory(), path("later"));
    EXPECT_EQ(form->ListFile->fileName(), c);
    EXPECT_EQ(form->Image1->size(), QSize(50, 30));
}

TEST_F(HandOverToViewer, OneFileWaitsForTheViewerToCloseAndBadFilesChangeNothing) {
    ASSERT_TRUE(QDir(folder()).mkdir("later"));
    const QString a = makeJpeg("a.jpg", 30, 20);
    const QString b = makeJpeg("b.jpg", 40, 20);
    const QString c = makeJpeg("later/c.jpg", 50, 30);
    TDlg_View_2a* viewer = context.Dlg_View_2a;
    whileModal(
        [&] {
            form->OpenFiles({a, b});
        },
        [&](QWidget* modal) {
            ASSERT_EQ(modal, viewer);
            form->ReceiveFiles({c});
            EXPECT_TRUE(viewer->Label_align->text().contains(c));
            // A missing file is told and leaves the pair and the file to come as they are.
            form->ReceiveFiles({path("gone.jpg"), c});
            EXPECT_EQ(dialogs.messages(), QStringList{"Файл не найден : " + path("gone.jpg")});
            EXPECT_EQ(viewer->FileName_1, a);
            EXPECT_EQ(viewer->FileName_2, b);
            EXPECT_EQ(PictureSize(viewer->Image1), QSize(30, 20));
            EXPECT_EQ(form->ListDir->directory(), folder());
            viewer->accept();
        });
    waitForPicture();
    EXPECT_EQ(form->ListDir->directory(), path("later"));
    EXPECT_EQ(form->ListFile->fileName(), c);
    EXPECT_EQ(form->Image1->size(), QSize(50, 30));
}

// Two files handed over while F3 waits for a slow picture: the viewer opens on F3's pair, its
// names and pictures together, and then shows the handed-over pair, again names and pictures
// together.
TEST_F(HandOverToViewer, FilesHandedOverDuringTheWaitOfF3WaitForIt) {
    const QString big = makeBigJpeg("a.jpg");
    const QString b = makeJpeg("b.jpg", 40, 20);
    const QString c = makeJpeg("c.jpg", 50, 30);
    const QString d = makeJpeg("d.jpg", 60, 30);
    TDlg_View_2a* viewer = context.Dlg_View_2a;
    openFolder(folder());
    form->ListFile->item(0)->setSelected(true);
    form->ListFile->item(1)->setSelected(true);
    ASSERT_EQ(form->ChoosePair(), std::make_pair(big, b));

    bool handedOver = false;
    QStringList openedWith;
    QSize firstOpenedAt;
    QObject::connect(viewer, &TDlg_View_2a::pairOpened, form.get(), [&] {
        openedWith = {viewer->FileName_1, viewer->FileName_2};
        firstOpenedAt = PictureSize(viewer->Image1);
    });
    // Handed over as soon as F3 waits for its pictures, the viewer not open yet.
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, form.get(), [&] {
        if (handedOver || QGuiApplication::overrideCursor() == nullptr)
            return;
        EXPECT_FALSE(viewer->isVisible());
        form->ReceiveFiles({c, d});
        handedOver = true;
    });
    during.start(5);
    // Taken once the viewer is open on the handed-over pair (or, failing that, after a while).
    const QDeadlineTimer giveUp(30000);
    const auto replaced = [&](QWidget* modal) {
        return modal == viewer && (viewer->FileName_1 == c || giveUp.hasExpired());
    };
    EXPECT_TRUE(WhileModal([&] { form->N7->trigger(); },
                           [&](QWidget*) {
                               EXPECT_EQ(viewer->FileName_1, c) << "handed over: " << handedOver;
                               EXPECT_EQ(viewer->FileName_2, d);
                               EXPECT_EQ(PictureSize(viewer->Image1), QSize(50, 30));
                               EXPECT_EQ(PictureSize(viewer->Image2), QSize(60, 30));
                               viewer->accept();
                           },
                           replaced));
    ASSERT_TRUE(handedOver) << "F3's wait was over before the files could be handed over";
    EXPECT_EQ(openedWith, (QStringList{big, b}));
    EXPECT_EQ(firstOpenedAt, QSize(6000, 4000));
    EXPECT_TRUE(dialogs.calls().empty());
    waitForPicture();
    EXPECT_EQ(form->ListFile->fileName(), c);
}

} // namespace
