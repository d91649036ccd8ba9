#pragma once

#include "app/application.h"
#include "filelist/dlgListFiles.h"
#include "filelist/rememberedFiles.h"
#include "grid/gridStore.h"
#include "grid/stringGrid.h"
#include "grid/stringGridView.h"
#include "support/modalWindow.h"
#include "support/scriptedDialogs.h"
#include "util/programDir.h"
#include "widgets/captionPanel.h"
#include "widgets/navySplitter.h"
#include "widgets/pictureControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The list dialog over scripted dialogs, with ProgramDir() on a sandbox folder that starts
// without a store.
class ListDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_sandbox.isValid());
        m_oldProgramDir = ProgramDir();
        SetProgramDir(m_sandbox.path() + QStringLiteral("/"));
        static_cast<Application*>(qApp)->setDialogs(&dialogs);
        model = std::make_unique<RememberedFiles>(store());
        dlg = std::make_unique<TDlg_ListFiles>(dialogs, *model);
    }

    void TearDown() override {
        dlg.reset();
        model.reset();
        static_cast<Application*>(qApp)->setDialogs(nullptr);
        SetProgramDir(m_oldProgramDir);
    }

    QString path(const QString& name) const { return m_sandbox.filePath(name); }
    QString store() const { return path(QStringLiteral("ListFiles.dat")); }

    QString makeJpeg(const QString& name, int width = 64, int height = 48,
                     QColor colour = QColor(40, 90, 160)) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        const QString file = path(name);
        EXPECT_TRUE(image.save(file, "JPG")) << file.toStdString();
        return file;
    }

    QString makeFile(const QString& name, const QByteArray& bytes) {
        const QString file = path(name);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly)) << file.toStdString();
        out.write(bytes);
        return file;
    }

    QByteArray storeBytes() const {
        QFile in(store());
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // The store as the program reads it, in a grid of its own.
    std::unique_ptr<StringGrid> storedGrid() const {
        auto grid = std::make_unique<StringGrid>();
        EXPECT_TRUE(GridLoadFromFile(grid.get(), store())) << "no usable store";
        return grid;
    }

    // Adds a file answering its note box with `note` (nullopt: Cancel).
    qint64 add(QString file, const std::optional<QString>& note = QString()) {
        dialogs.answerInput(note);
        return dlg->AddFileToList(file);
    }

    // Shows the dialog without a modal loop of its own, laid out, for clicking its controls.
    void showDialog() {
        dlg->LoadList();
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    }

    // Scrolled into view first, as a user would, since a fit may have pushed it aside.
    void clickCell(int col, int row) {
        dlg->SG_FilesView->scrollTo(dlg->SG_Files->index(row, col));
        QTest::mouseClick(dlg->SG_FilesView->viewport(), Qt::LeftButton, {},
                          dlg->SG_FilesView->cellRect(col, row).center());
    }

    void doubleClickCell(int col, int row) {
        const QPoint at = dlg->SG_FilesView->cellRect(col, row).center();
        clickCell(col, row);
        QTest::mouseDClick(dlg->SG_FilesView->viewport(), Qt::LeftButton, {}, at);
    }

    void setShow(bool on) {
        if (dlg->CheckBox1->isChecked() != on)
            QTest::mouseClick(dlg->CheckBox1, Qt::LeftButton);
        ASSERT_EQ(dlg->CheckBox1->isChecked(), on);
    }

    // Runs ShowList and hands the dialog to `inside` once it is up; `inside` must close it.
    bool showList(const std::function<void()>& inside) {
        bool result = false;
        const bool seen = WhileModal([&] { result = dlg->ShowList(); }, [&](QWidget*) { inside(); },
                                     [&](QWidget* modal) { return modal == dlg.get(); });
        EXPECT_TRUE(seen) << "the list was not shown";
        return result;
    }

    // Runs the event loop until the preview under way has come (or its error has been told).
    void settle() const {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !dlg->PreviewLoading(); }, 60000));
    }

    // Once the preview under way has come.
    bool previewShown() const {
        settle();
        return !dlg->ImageView->isHidden() && !dlg->ImageView->picture().isNull();
    }

    ScriptedDialogs dialogs;
    std::unique_ptr<RememberedFiles> model;
    std::unique_ptr<TDlg_ListFiles> dlg;

private:
    QTemporaryDir m_sandbox;
    QString m_oldProgramDir;
};
