// Files given to the main window: from the command line, from another start, dropped on it.
#include "form1TestSupport.h"

#include "support/drops.h"
#include "widgets/pictureControl.h"
#include "widgets/scrollBox.h"

#include <QDir>
#include <QFile>
#include <QWindow>

#include <vector>

namespace {

using OpenFiles = MainWindowTest;

TEST_F(OpenFiles, OneFileIsShownInItsFolderWithItsEntrySelected) {
    ASSERT_TRUE(QDir(folder()).mkdir("photos"));
    makeJpeg("photos/a.jpg", 30, 20);
    const QString chosen = makeJpeg("photos/b.jpg", 300, 200);
    makeJpeg("photos/c.jpg", 40, 20);

    // OpenFiles changes the folder and the selection by itself; the test opens no folder and
    // clicks no entry beforehand.
    form->OpenFiles({chosen});
    waitForPicture();
    EXPECT_EQ(form->ListDir->directory(), path("photos"));
    EXPECT_EQ(form->ListFile->directory(), path("photos"));
    ASSERT_EQ(form->ListFile->selectedItems().size(), 1);
    EXPECT_EQ(form->ListFile->selectedItems().first()->text(), QStringLiteral("b.jpg"));
    EXPECT_EQ(form->ListFile->currentRow(), 1);
    EXPECT_EQ(form->ListFile->fileName(), chosen);
    EXPECT_TRUE(form->Image1->isVisible());
    EXPECT_EQ(form->Image1->size(), QSize(300, 200));
    EXPECT_TRUE(dialogs.calls().empty());

    // The arrow keys go on from there, as after a click.
    QTest::keyClick(form->ListFile, Qt::Key_Down);
    // From row 1 the Down key reaches c.jpg, 40 by 20; had the keyboard position stayed at the top
    // of the list, the size would be another one.
    waitForPicture();
    EXPECT_EQ(form->Image1->size(), QSize(40, 20));
}

TEST_F(OpenFiles, FileTheListDoesNotShowIsShownWithNothingSelected) {
    makeJpeg("a.jpg", 30, 20);
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path("drawing.bmp"), "BMP"));
    openFolder(folder());
    // Selects a.jpg first, so that the empty selection checked below proves that opening the
    // drawing cleared it, not that there never was one.
    clickItem(0);

    form->OpenFiles({path("drawing.bmp")});
    waitForPicture();
    EXPECT_TRUE(form->ListFile->selectedItems().isEmpty());
    // With nothing selected the list has no file name to give, so the 120 by 80 picture must come
    // from the path handed to OpenFiles.
    EXPECT_EQ(form->ListFile->fileName(), QString());
    EXPECT_TRUE(form->Image1->isVisible());
    EXPECT_EQ(form->Image1->size(), QSize(120, 80));
}

TEST_F(OpenFiles, TwoFilesAreComparedAtOnceThenTheFirstIsShownInItsFolder) {
    ASSERT_TRUE(QDir(folder()).mkdir("one"));
    ASSERT_TRUE(QDir(folder()).mkdir("two"));
    // Sorts before a.jpg and so puts the first compared file at row 1; row 0 would also be what a
    // list gives by default.
    makeJpeg("one/0.jpg", 10, 10);
    const QString first = makeJpeg("one/a.jpg", 30, 20);
    const QString second = makeJpeg("two/b.jpg", 40, 20);
    // The first lambda stays inside OpenFiles as long as the comparison is open. The second runs
    // meanwhile and has to accept the window, or OpenFiles would not return and the checks after
    // it would not be reached.
    whileModal(
        [&] {
            form->OpenFiles({first, second});
        },
        [&](QWidget* modal) {
            EXPECT_EQ(modal, context.Dlg_View_2a);
            EXPECT_EQ(context.Dlg_View_2a->FileName_1, first);
            EXPECT_EQ(context.Dlg_View_2a->FileName_2, second);
            // Checked while the comparison is still open: the folder of the first file is entered
            // before the user closes that window, not afterwards.
            EXPECT_EQ(form->ListDir->directory(), path("one"));
            context.Dlg_View_2a->accept();
        });
    waitForPicture();
    EXPECT_EQ(form->ListDir->directory(), path("one"));
    ASSERT_EQ(form->ListFile->selectedItems().size(), 1);
    EXPECT_EQ(form->ListFile->currentRow(), 1);
    EXPECT_EQ(form->ListFile->fileName(), first);
    EXPECT_TRUE(form->Image1->isVisible());
    EXPECT_EQ(form->Image1->size(), QSize(30, 20));
    EXPECT_TRUE(dialogs.calls().empty());
}

struct BadInput {
    const char* name;
    QStringList files;   // names in the sandbox
    const char* message; // the box's text; "%1" stands for the sandbox
};

// Lets a failing case be reported by its name instead of as raw bytes.
void PrintTo(const BadInput& input, std::ostream* os) {
    *os << input.name;
}

class BadFiles : public MainWindowTest, public ::testing::WithParamInterface<BadInput> {};

// Each case once as files given at the start and once as files handed over by another start.
TEST_P(BadFiles, AreToldInABoxAndChangeNothing) {
    // Both pictures are good ones, so each case has a single fault. In SecondMissing and
    // FolderAsSecond the first file could be shown, and still nothing may be.
    makeJpeg("a.jpg", 30, 20);
    makeJpeg("b.jpg", 30, 20);
    // A folder with a picture's extension: it has to be refused for being a folder, which its name
    // does not give away.
    ASSERT_TRUE(QDir(folder()).mkdir("sub.jpg"));
    const QString start = form->ListDir->directory();
    QStringList files;
    for (const QString& name : GetParam().files)
        files << path(name);
    // For MissingFile "%1/gone.jpg" becomes the full path in the sandbox; the message about too
    // many files has no "%1" and stays as it is.
    const QString expected = QString::fromUtf8(GetParam().message).replace("%1", folder());

    for (const bool handedOver : {false, true}) {
        // Forgets the box of the first round, so that exactly one is counted in each.
        dialogs.clear();
        handedOver ? form->ReceiveFiles(files) : form->OpenFiles(files);
        EXPECT_EQ(dialogs.messages(), QStringList{expected}) << "handed over: " << handedOver;
        EXPECT_EQ(dialogs.calls().size(), 1u);
        EXPECT_EQ(form->ListDir->directory(), start);
        EXPECT_TRUE(form->Image1->isHidden());
        EXPECT_FALSE(context.Dlg_View_2a->isVisible());
    }
}

// ThreeFiles names a.jpg twice: the limit counts the entries given, so three are refused even
// though only two files differ.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadFiles,
    ::testing::Values(
        BadInput{"ThreeFiles", {"a.jpg", "b.jpg", "a.jpg"}, "Можно открыть не больше двух файлов"},
        BadInput{"MissingFile", {"gone.jpg"}, "Файл не найден : %1/gone.jpg"},
        BadInput{"SecondMissing", {"a.jpg", "gone.jpg"}, "Файл не найден : %1/gone.jpg"},
        BadInput{"Folder", {"sub.jpg"}, "Это папка, а не файл : %1/sub.jpg"},
        BadInput{"FolderAsSecond", {"a.jpg", "sub.jpg"}, "Это папка, а не файл : %1/sub.jpg"}),
    [](const auto& info) { return std::string(info.param.name); });

// The window a hand-over brings to the front, with the token it was given (Wayland asks for one).
struct Activation {
    QWindow* window;
    QString token;
};

// Each case with and without the launcher's activation token of the later start.
TEST_F(OpenFiles, HandedOverFilesBringTheWindowBackAndOpen) {
    const QString chosen = makeJpeg("a.jpg", 300, 200);
    std::vector<Activation> activations;
    // Records each request in place of the real activation; both rounds share the vector, which is
    // why it is emptied at the start of each.
    context.activateWithToken = [&](QWindow* window, const QString& token) {
        activations.push_back({window, token});
        return false; // as on X11: the window is then activated as usual
    };
    for (const QString& token : {QString(), QStringLiteral("launcher:token_1")}) {
        activations.clear();
        form->showMinimized();
        // Minimizing may take a while. Without this wait the later check that the window is not
        // minimized could pass before it ever was.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->isMinimized(); }));
        form->ReceiveFiles({chosen}, token);
        waitForPicture();
        EXPECT_FALSE(form->isMinimized());
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == form.get(); }));
        EXPECT_EQ(form->ListFile->fileName(), chosen);
        EXPECT_TRUE(form->Image1->isVisible());
        // Without a token the hook is not called at all and the window has to become active by the
        // usual way alone; with one it is called once, and the usual way still follows because the
        // hook returned false.
        if (token.isEmpty()) {
            EXPECT_TRUE(activations.empty());
        } else {
            ASSERT_EQ(activations.size(), 1u);
            EXPECT_EQ(activations[0].window, form->windowHandle());
            EXPECT_EQ(activations[0].token, token);
        }
    }
}

TEST_F(OpenFiles, HandedOverFilesWhileAModalWindowIsOpenOnlyRaiseIt) {
    const QString chosen = makeJpeg("a.jpg", 300, 200);
    const QString start = form->ListDir->directory();
    std::vector<Activation> activations;
    context.activateWithToken = [&](QWindow* window, const QString& token) {
        activations.push_back({window, token});
        return false;
    };
    whileModal([&] { form->N14Click(); },
               [&](QWidget* modal) {
                   // Three entries, two of them missing, would bring up a box if they were looked
                   // at. No box and an unchanged folder show that the whole hand-over is dropped
                   // while a modal window is open.
                   form->ReceiveFiles({chosen, path("gone.jpg"), path("x.jpg")}, "t1");
                   ASSERT_EQ(activations.size(), 1u);
                   // The token goes to the modal window, not to the main one, which cannot take
                   // input while it is blocked.
                   EXPECT_EQ(activations[0].window, modal->windowHandle());
                   EXPECT_EQ(activations[0].token, QStringLiteral("t1"));
                   EXPECT_EQ(QApplication::activeModalWidget(), modal);
                   EXPECT_TRUE(
                       QTest::qWaitFor([&] { return QApplication::activeWindow() == modal; }));
                   EXPECT_TRUE(dialogs.calls().empty());
                   EXPECT_EQ(form->ListDir->directory(), start);
                   EXPECT_TRUE(form->Image1->isHidden());
                   // Ends the modal window, so that N14Click returns and the test can finish.
                   static_cast<QDialog*>(modal)->accept();
               });
}

// Drops on the main window act as the command line does.
TEST_F(OpenFiles, OneFileDroppedOnTheWindowIsShown) {
    const QString chosen = makeJpeg("a.jpg", 300, 200);
    // DropTarget looks the point up in the main window's coordinates, hence the mapping from the
    // scroll box.
    const QPoint at = form->ScrollBox1->mapTo(form.get(), form->ScrollBox1->rect().center());
    QWidget* target = DropTarget(form.get(), at);
    // The drop over the scroll box is taken by the main window itself, so the point can be passed
    // to DropOn without mapping it again.
    ASSERT_EQ(target, form.get());
    ASSERT_TRUE(DropOn(target, at, *FileDrag({chosen})));
    // Allows for the file being opened only after the drop has been answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->ListFile->fileName() == chosen; }));
    waitForPicture();
    EXPECT_EQ(form->Image1->size(), QSize(300, 200));
}

TEST_F(OpenFiles, TwoFilesDroppedOnTheFileListAreCompared) {
    const QString first = makeJpeg("a.jpg", 30, 20);
    const QString second = makeJpeg("b.jpg", 40, 20);
    const QPoint at = form->ListFile->mapTo(form.get(), QPoint(10, 10));
    QWidget* target = DropTarget(form.get(), at);
    ASSERT_NE(target, nullptr);
    // Set by the second lambda once the comparison has been seen; the first one waits for it.
    bool compared = false;
    whileModal(
        [&] {
            // The target may be a widget inside the window, so the point is mapped into its own
            // coordinates.
            ASSERT_TRUE(
                DropOn(target, target->mapFrom(form.get(), at), *FileDrag({first, second})));
            // Keeps events running until the comparison has opened and been checked; returning
            // straight after the drop could end the lambda before there is a modal window.
            ASSERT_TRUE(QTest::qWaitFor([&] { return compared; }));
        },
        [&](QWidget* modal) {
            EXPECT_EQ(modal, context.Dlg_View_2a);
            EXPECT_EQ(context.Dlg_View_2a->FileName_1, first);
            EXPECT_EQ(context.Dlg_View_2a->FileName_2, second);
            compared = true;
            context.Dlg_View_2a->accept();
        });
}

TEST_F(OpenFiles, ThreeDroppedFilesAreToldAndOtherDragsRefused) {
    const QString a = makeJpeg("a.jpg", 30, 20);
    const QPoint at = form->ScrollBox1->mapTo(form.get(), form->ScrollBox1->rect().center());
    QWidget* target = DropTarget(form.get(), at);
    ASSERT_NE(target, nullptr);
    // The same picture three times: as on the command line, repeats count towards the limit of
    // two.
    ASSERT_TRUE(DropOn(target, target->mapFrom(form.get(), at), *FileDrag({a, a, a})));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dialogs.messages() == QStringList{"Можно открыть не больше двух файлов"}; }));

    QMimeData text;
    // The text is the path of a picture that exists, yet it is refused: a drag has to carry files,
    // not words that name one.
    text.setText(a);
    EXPECT_FALSE(DropOn(target, target->mapFrom(form.get(), at), text));
    QMimeData web;
    // This drag does carry an address ending in .jpg, but not that of a local file, so a list of
    // addresses alone is not enough.
    web.setUrls({QUrl(QStringLiteral("https://example.org/a.jpg"))});
    EXPECT_FALSE(DropOn(target, target->mapFrom(form.get(), at), web));
}

} // namespace
