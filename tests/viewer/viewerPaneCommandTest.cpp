// A pane's own file commands and the moves back to the start.
#include "viewerFixture.h"

#include "viewer/paneWidgets.h"

#include <QFile>
#include <QLabel>
#include <QTest>

namespace {

using PaneCommandTest = ViewerTest;

QPoint HalfOf(const QWidget* panel) {
    return {panel->width() / 2, panel->height() / 2};
}

TEST_F(PaneCommandTest, NewFileKeepsTheDraggedPlaceAndResetsTheReadout) {
    const QString third = makePicture(QStringLiteral("third.jpg"), {300, 200});
    showPair(m_file1, m_file2, [&] {
        m_view.Image1MouseDown(Qt::LeftButton, 0, 0);
        m_view.Image1MouseMove(Qt::NoModifier, -302, -202);
        m_view.Image1MouseUp();
        ASSERT_EQ(m_view.Image1->pos(), QPoint(-300, -200));
        const QRect frame1 = m_view.Bevel1->geometry();
        const QString readout2 = m_view.Label_XY_2->text();

        m_dialogs.answerOpenFile(third);
        action("N29")->trigger();
        EXPECT_EQ(m_view.FileName_1, third);
        EXPECT_EQ(m_view.Label_fn_1->text(), QStringLiteral("third.jpg"));
        EXPECT_EQ(m_view.Image1->geometry(), QRect(-300, -200, 300, 200));
        EXPECT_EQ(m_view.Label_Im1->geometry(), m_view.Image1->geometry());
        EXPECT_EQ(QPoint(m_view.Pos_X_1, m_view.Pos_Y_1), HalfOf(m_view.Panel4));
        EXPECT_EQ(m_view.Bevel1->geometry(), frame1);
        EXPECT_EQ(m_view.Label_XY_2->text(), readout2);
        EXPECT_EQ(m_view.FileName_2, m_file2);
        EXPECT_TRUE(m_dialogs.errors().isEmpty());
    });
}

TEST_F(PaneCommandTest, OpenFileDialogStartsFromThePanesFile) {
    showPair(m_file1, m_file2, [&] {
        m_dialogs.answerOpenFile(QString()); // cancelled
        action("N30")->trigger();
        const auto asked = m_dialogs.callsOf(ScriptedDialogs::Kind::OpenFile);
        ASSERT_EQ(asked.size(), 1u);
        const OpenFileRequest& request = asked[0].request;
        EXPECT_EQ(request.title, QStringLiteral("Откройте файл N 2"));
        EXPECT_EQ(request.folder, m_dir.path() + QLatin1Char('/'));
        EXPECT_EQ(request.fileName, QStringLiteral("second.bmp"));
        ASSERT_FALSE(request.filters.isEmpty());
        EXPECT_TRUE(request.filters.at(request.selectedFilter).contains(QStringLiteral("*.jpg")));
        // Cancelled: nothing changes.
        EXPECT_EQ(m_view.FileName_2, m_file2);
        EXPECT_EQ(m_view.Image2->size(), QSize(640, 480));
    });
}

struct FailedLoadCase {
    const char* name;
    const char* file;
    bool create;
    const char* errorPart;
};

void PrintTo(const FailedLoadCase& failedCase, std::ostream* os) {
    *os << failedCase.name;
}

class FailedLoadTest : public ViewerTest, public ::testing::WithParamInterface<FailedLoadCase> {};

TEST_P(FailedLoadTest, ReportsTheErrorAndKeepsTheOldPictureUnderTheNewPath) {
    const FailedLoadCase& c = GetParam();
    const QString bad = m_dir.filePath(QLatin1String(c.file));
    if (c.create) {
        QFile file(bad);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("text");
    }
    showPair(m_file1, m_file2, [&] {
        m_view.Image1MouseDown(Qt::LeftButton, 0, 0);
        m_view.Image1MouseMove(Qt::NoModifier, 15, 25);
        m_view.Image1MouseUp();
        const QRect picture = m_view.Image1->geometry();
        const QString readout = m_view.Label_XY_1->text();

        m_dialogs.answerOpenFile(bad);
        action("N29")->trigger();
        ASSERT_EQ(m_dialogs.errors().size(), 1);
        EXPECT_TRUE(m_dialogs.errors().first().contains(QLatin1String(c.errorPart)))
            << m_dialogs.errors().first().toStdString();
        EXPECT_EQ(m_view.FileName_1, bad);
        EXPECT_FALSE(m_view.Image1->picture().isNull());
        EXPECT_EQ(m_view.Image1->geometry(), picture);
        EXPECT_EQ(m_view.Label_Im1->geometry(), picture);
        EXPECT_EQ(m_view.Label_fn_1->text(), QStringLiteral("first.bmp"));
        EXPECT_EQ(m_view.Label_XY_1->text(), readout);

        // The next open starts from the path that failed.
        m_dialogs.answerOpenFile(QString());
        action("N29")->trigger();
        const auto asked = m_dialogs.callsOf(ScriptedDialogs::Kind::OpenFile);
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[1].request.fileName, QLatin1String(c.file));
    });
}

INSTANTIATE_TEST_SUITE_P(Files, FailedLoadTest,
                         ::testing::Values(FailedLoadCase{"missing", "deleted.jpg", false,
                                                          "Cannot open file"},
                                           FailedLoadCase{"unknownExtension", "notes.txt", true,
                                                          "Unknown picture file extension (.txt)"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaneCommandTest, MoveToStartBringsOnePaneHome) {
    showPair(m_file1, m_file2, [&] {
        m_view.Image2MouseDown(Qt::LeftButton, 0, 0);
        m_view.Image2MouseMove(Qt::ControlModifier, -50, -30);
        m_view.Image2MouseUp();
        const QRect picture1 = m_view.Image1->geometry();
        const QString readout1 = m_view.Label_XY_1->text();
        ASSERT_NE(picture1.topLeft(), QPoint(2, 2));

        action("N35")->trigger();
        EXPECT_EQ(m_view.Image2->geometry(), QRect(2, 2, 640, 480));
        EXPECT_EQ(m_view.Label_Im2->geometry(), m_view.Image2->geometry());
        EXPECT_EQ(QPoint(m_view.Pos_X_2, m_view.Pos_Y_2), HalfOf(m_view.Panel5));
        EXPECT_EQ(m_view.Image1->geometry(), picture1);
        EXPECT_EQ(m_view.Label_XY_1->text(), readout1);
    });
}

TEST_F(PaneCommandTest, CtrlZeroBringsBothPanesHome) {
    showPair(m_file1, m_file2, [&] {
        m_view.Image1MouseDown(Qt::LeftButton, 0, 0);
        m_view.Image1MouseMove(Qt::ControlModifier, 40, -30);
        m_view.Image1MouseUp();
        ASSERT_EQ(m_view.Image2->pos(), QPoint(42, -28));

        m_view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_view));
        QTest::keyClick(&m_view, Qt::Key_0, Qt::ControlModifier);
        EXPECT_EQ(m_view.Image1->pos(), QPoint(2, 2));
        EXPECT_EQ(m_view.Image2->pos(), QPoint(2, 2));
        EXPECT_EQ(m_view.Label_Im1->geometry(), m_view.Image1->geometry());
        EXPECT_EQ(m_view.Label_Im2->geometry(), m_view.Image2->geometry());
        EXPECT_EQ(QPoint(m_view.Pos_X_1, m_view.Pos_Y_1), HalfOf(m_view.Panel4));
        EXPECT_EQ(QPoint(m_view.Pos_X_2, m_view.Pos_Y_2), HalfOf(m_view.Panel5));
        EXPECT_EQ(m_view.Label_XY_2->text(),
                  QStringLiteral("X=%1   Y=%2").arg(m_view.Pos_X_2).arg(m_view.Pos_Y_2));
    });
}

} // namespace
