// The viewer's size, place and maximised state from one run to the next, kept in the user's
// settings file.
#include "viewerFixture.h"

#include <QScreen>

namespace {

using ViewerPlace = ViewerTest;

// Each case: how the first run leaves the viewer, and how a later run's viewer opens.
TEST_F(ViewerPlace, ALaterRunOpensTheViewerAsTheLastOneLeftIt) {
    const QRect available = m_view.screen()->availableGeometry();
    const QRect chosen(available.topLeft() + QPoint(40, 30), QSize(700, 500));
    for (const bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "moved and resized");
        const QString settings = m_dir.filePath(maximised ? "maximised.conf" : "moved.conf");
        {
            ScriptedDialogs dialogs;
            TDlg_View_2a first(dialogs);
            first.setSettingsPath(settings);
            ASSERT_TRUE(showPairIn(first, m_file1, m_file2, [&] {
                if (maximised) {
                    first.showMaximized();
                } else {
                    first.setGeometry(chosen);
                }
            }));
        }
        ScriptedDialogs dialogs;
        TDlg_View_2a later(dialogs);
        later.setSettingsPath(settings);
        QRect opened;
        bool openedMaximised = false;
        ASSERT_TRUE(showPairIn(later, m_file1, m_file2, [&] {
            opened = later.geometry();
            openedMaximised = later.isMaximized();
        }));
        EXPECT_EQ(openedMaximised, maximised);
        if (!maximised) {
            EXPECT_EQ(opened, chosen);
        }
    }
}

// The first run ever, or one that keeps nothing, opens the viewer at the design's size in the
// middle of the screen.
TEST_F(ViewerPlace, WithNothingKeptTheDesignsPlaceHolds) {
    for (const bool withSettings : {false, true}) {
        SCOPED_TRACE(withSettings ? "an empty settings file" : "no settings file");
        ScriptedDialogs dialogs;
        TDlg_View_2a view(dialogs);
        if (withSettings)
            view.setSettingsPath(m_dir.filePath("empty.conf"));
        QRect opened;
        QSize size;
        ASSERT_TRUE(showPairIn(view, m_file1, m_file2, [&] {
            opened = view.frameGeometry();
            size = view.size();
        }));
        EXPECT_EQ(size, QSize(667, 545));
        // Without a main window to measure, the frame's margins are not known before showing.
        EXPECT_LE((opened.center() - view.screen()->availableGeometry().center()).manhattanLength(),
                  4);
    }
}

} // namespace
