#pragma once

#include "app/aboutBox.h"
#include "app/appContext.h"
#include "app/application.h"
#include "app/form1.h"
#include "filelist/dlgListFiles.h"
#include "filelist/rememberedFiles.h"
#include "support/modalWindow.h"
#include "support/scriptedDialogs.h"
#include "support/slowJpeg.h"
#include "viewer/dlgView2a.h"
#include "widgets/directoryList.h"
#include "widgets/fileList.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The program's four windows over scripted dialogs, the main window shown and active, its
// folders on a sandbox of small JPEG files.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_sandbox.isValid());
        static_cast<Application*>(qApp)->setDialogs(&dialogs);
        form = std::make_unique<TForm1>(context);
        // The list's store is in the sandbox.
        files = std::make_unique<RememberedFiles>(path(QStringLiteral("ListFiles.dat")));
        listFiles = new TDlg_ListFiles(dialogs, *files, form.get());
        context.fileList = listFiles;
        context.Dlg_View_2a = new TDlg_View_2a(dialogs, form.get());
        context.Dlg_View_2a->setFileList(listFiles);
        context.Dlg_View_2a->setPictures(&context.pictures);
        context.AboutBox = new TAboutBox(context, form.get());
        // Tests that want the maximising tick run it themselves.
        form->Timer1->stop();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    void TearDown() override {
        form.reset();
        files.reset();
        static_cast<Application*>(qApp)->setDialogs(nullptr);
    }

    QString path(const QString& name) const { return m_sandbox.filePath(name); }
    QString folder() const { return m_sandbox.path(); }

    // A JPEG whose pixels tell their place, so any picture loads at its own size.
    QString makeJpeg(const QString& name, int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(40, 90, 160));
        const QString file = path(name);
        EXPECT_TRUE(image.save(file, "JPG")) << file.toStdString();
        return file;
    }

    void openFolder(const QString& folder) { form->ListDir->setDirectory(folder); }

    QRect itemRect(int row) const {
        return form->ListFile->visualItemRect(form->ListFile->item(row));
    }

    // A click, and then the picture it asked for shown (or its error reported).
    void clickItem(int row, Qt::KeyboardModifiers modifiers = {},
                   Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(form->ListFile->viewport(), button, modifiers, itemRect(row).center());
        waitForPicture();
    }

    // Runs the event loop until the picture under way has reached the window.
    void waitForPicture() {
        QDeadlineTimer deadline(60000);
        while (form->PictureLoading() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        EXPECT_FALSE(form->PictureLoading());
    }

    // Runs the event loop until `condition` holds; false when it never does.
    static bool eventually(const std::function<bool()>& condition) {
        QDeadlineTimer deadline(20000);
        QTimer tick;
        tick.start(20);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return true;
    }

    QFuture<PictureResult> pendingDecode() const {
        const PictureHandle pending = form->PendingPicture();
        return pending ? pending->future() : QFuture<PictureResult>();
    }

    // A photo that takes a while to decode, so that it can be overtaken.
    QString makeBigJpeg(const QString& name) { return WriteSlowJpeg(path(name)); }

    // Runs `act`, which opens a modal window, and hands that window to `inside` once it is up;
    // `inside` must close it.
    static void whileModal(const std::function<void()>& act,
                           const std::function<void(QWidget*)>& inside) {
        EXPECT_TRUE(WhileModal(act, inside)) << "no modal window was shown";
    }

    ScriptedDialogs dialogs;
    AppContext context{dialogs};
    std::unique_ptr<RememberedFiles> files;
    std::unique_ptr<TForm1> form;
    TDlg_ListFiles* listFiles{nullptr};

private:
    QTemporaryDir m_sandbox;
};
