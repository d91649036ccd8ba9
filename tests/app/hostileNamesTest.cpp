// File names that a shell, a separator rule or an 8-bit code page would change: the main window
// lists them, shows them and hands them to the comparison viewer exactly as they are.
#include "form1TestSupport.h"

#include "viewer/paneWidgets.h"
#include "widgets/pictureControl.h"

#include <QLabel>

namespace {

const char* const Names[] = {
    "two  spaces and a trailing one .jpg",
    " leading space.jpg",
    "it's \"quoted\".jpg",
    "semi;colon & pipe | amp.jpg",
    "$(touch pwned) `id` ${HOME}.jpg",
    "line\nbreak.jpg",
    "Снимок экрана ёЁ.jpg",
    "日本語 😀 ✓ ½.jpg", // none of these is in code page 1251
    "back\\slash c:colon.jpg",
    "-starts with a dash.jpg",
    "[brackets] *star* ?mark% 20.JPG",
    "tab\there.jpg",
};
constexpr int NameCount = int(sizeof Names / sizeof *Names);

class HostileNames : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Each picture has its own size, so a file mixed up with another shows up at once.
        for (int i = 0; i < NameCount; ++i)
            makeJpeg(name(i), size(i).width(), size(i).height());
        openFolder(folder());
    }

    static QString name(int i) { return QString::fromUtf8(Names[i]); }
    static QSize size(int i) { return QSize(40 + i, 30 + 2 * i); }

    int rowOf(int i) const {
        const QList<QListWidgetItem*> found = form->ListFile->findItems(name(i), Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1) << Names[i];
        return found.isEmpty() ? -1 : form->ListFile->row(found.first());
    }
};

TEST_F(HostileNames, AreListedAndShownUnchanged) {
    QStringList listed;
    for (int row = 0; row < form->ListFile->count(); ++row)
        listed << form->ListFile->item(row)->text();
    QStringList expected;
    for (int i = 0; i < NameCount; ++i)
        expected << name(i);
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed, expected);

    for (int i = 0; i < NameCount; ++i) {
        SCOPED_TRACE(Names[i]);
        const int row = rowOf(i);
        ASSERT_GE(row, 0);
        clickItem(row);
        EXPECT_EQ(form->ListFile->fileName(), path(name(i)));
        EXPECT_FALSE(form->Image1->isHidden());
        EXPECT_EQ(form->Image1->picture().size(), size(i));
    }
    EXPECT_TRUE(dialogs.calls().empty()) << dialogs.calls().front().text.toStdString();
}

TEST_F(HostileNames, ReachTheViewerUnchanged) {
    TDlg_View_2a* viewer = context.Dlg_View_2a;
    for (int i = 0; i < NameCount; i += 2) {
        const int j = (i + 1) % NameCount;
        SCOPED_TRACE(std::string(Names[i]) + " and " + Names[j]);
        clickItem(rowOf(i));
        clickItem(rowOf(j), Qt::ControlModifier);
        ASSERT_EQ(form->ListFile->selectedItems().size(), 2);
        // The viewer takes the two in list order.
        const bool inOrder = rowOf(i) < rowOf(j);
        const int first = inOrder ? i : j;
        const int second = inOrder ? j : i;

        // The menu item, not its key: after the first comparison the offscreen platform never
        // hands the activation back to the main window, and keys are tested elsewhere.
        whileModal([&] { form->N7->trigger(); },
                   [&](QWidget* modal) {
                       EXPECT_EQ(modal, viewer);
                       EXPECT_EQ(viewer->FileName_1, path(name(first)));
                       EXPECT_EQ(viewer->FileName_2, path(name(second)));
                       EXPECT_EQ(viewer->Label_fn_1->text(), name(first));
                       EXPECT_EQ(viewer->Label_fn_2->text(), name(second));
                       EXPECT_EQ(viewer->Image1->picture().size(), size(first));
                       EXPECT_EQ(viewer->Image2->picture().size(), size(second));
                       viewer->accept();
                   });
    }
    EXPECT_TRUE(dialogs.calls().empty()) << dialogs.calls().front().text.toStdString();
}

} // namespace
