// "Показывать все изображения": the file list's "*.jpg" widened to every kind the loader opens,
// remembered in the user's settings from one run to the next.
#include "form1TestSupport.h"

#include "picture/pictureFormats.h"
#include "support/printers.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSettings>

namespace {

class ShowAllPictures : public MainWindowTest {
protected:
    QAction* item() const { return form->findChild<QAction*>(QStringLiteral("ShowAllPictures")); }

    void touch(const QString& name) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    }

    QStringList names() const {
        QStringList shown;
        for (int row = 0; row < form->ListFile->count(); ++row)
            shown << form->ListFile->item(row)->text();
        return shown;
    }

    // A main window as the next run makes it, on the same settings.
    std::unique_ptr<TForm1> nextRun() {
        auto next = std::make_unique<TForm1>(context);
        next->Timer1->stop();
        next->ListDir->setDirectory(folder());
        return next;
    }
};

TEST_F(ShowAllPictures, WidensTheListToEveryKindTheLoaderOpens) {
    context.settingsPath = path("settings/pairview.conf");
    form = nextRun();
    ASSERT_NE(item(), nullptr);
    EXPECT_EQ(item()->text(), QString::fromUtf8("Показывать все изображения"));
    EXPECT_TRUE(item()->isCheckable());
    EXPECT_FALSE(item()->isChecked());
    EXPECT_TRUE(form->FileMenu->actions().contains(item()));
    EXPECT_TRUE(form->PopupMenu1->actions().contains(item()));

    // One file of each kind, its extension in capitals for every other kind.
    QStringList every;
    int index = 0;
    for (const QString& extension : PictureExtensions()) {
        const QString name = QStringLiteral("p%1.%2")
                                 .arg(index, 2, 10, QLatin1Char('0'))
                                 .arg(index % 2 ? extension.toUpper() : extension);
        touch(name);
        every << name;
        ++index;
    }
    touch("notes.txt");
    touch("photo.jpg.bak");
    openFolder(folder());
    QStringList jpegs;
    for (const QString& name : every)
        if (name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive))
            jpegs << name;
    ASSERT_FALSE(jpegs.isEmpty());
    EXPECT_EQ(names(), jpegs);
    ASSERT_TRUE(every.join(' ').contains(QLatin1String(".jpeg"), Qt::CaseInsensitive));

    // What the user selected stays selected when the list widens and narrows again.
    form->ListFile->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    const QString chosen = form->ListFile->fileName();
    item()->trigger();
    EXPECT_EQ(names(), every);
    EXPECT_EQ(form->ListFile->fileName(), chosen);
    EXPECT_TRUE(QSettings(context.settingsPath, QSettings::IniFormat)
                    .value(QStringLiteral("FileList/ShowAllPictures"))
                    .toBool());

    // The next run starts with every kind shown.
    form = nextRun();
    EXPECT_TRUE(item()->isChecked());
    EXPECT_EQ(names(), every);
    item()->trigger();
    EXPECT_EQ(names(), jpegs);
    form = nextRun();
    EXPECT_FALSE(item()->isChecked());
    EXPECT_TRUE(dialogs.calls().empty());
}

// Without a settings file (the tests' windows, a home folder that cannot be written) the choice
// lasts for the run.
TEST_F(ShowAllPictures, WithoutSettingsLastsForTheRun) {
    touch("a.jpg");
    touch("b.jpeg");
    openFolder(folder());
    ASSERT_NE(item(), nullptr);
    item()->trigger();
    EXPECT_EQ(names(), QStringList({"a.jpg", "b.jpeg"}));
    form = nextRun();
    EXPECT_FALSE(item()->isChecked());
    EXPECT_EQ(names(), QStringList({"a.jpg"}));
}

} // namespace
