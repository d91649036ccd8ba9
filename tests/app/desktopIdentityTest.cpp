// The program as the desktop sees it: the same name in the menu entry, the windows' X11 class
// and the Wayland app_id, and its own icon on every window.
#include "app/appContext.h"
#include "app/appWindows.h"
#include "app/programIcon.h"
#include "support/scriptedDialogs.h"

#include <QApplication>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The value of KEY in the menu entry's [Desktop Entry] group.
QString DesktopEntryValue(const QString& key) {
    QSettings entry(QStringLiteral(PAIRVIEW_DESKTOP_ENTRY), QSettings::IniFormat);
    return entry.value(QStringLiteral("Desktop Entry/") + key).toString();
}

TEST(DesktopIdentity, MenuEntryWindowClassAndAppIdAgree) {
    // Docks on Wayland find the entry by the app_id Qt takes from the desktop file name.
    EXPECT_EQ(QGuiApplication::desktopFileName() + QStringLiteral(".desktop"),
              QFileInfo(QStringLiteral(PAIRVIEW_DESKTOP_ENTRY)).fileName());
    // On X11 the class part of WM_CLASS is the application's name; docks match it against
    // StartupWMClass.
    EXPECT_EQ(DesktopEntryValue(QStringLiteral("StartupWMClass")),
              QCoreApplication::applicationName());
    EXPECT_EQ(DesktopEntryValue(QStringLiteral("Icon")), QGuiApplication::desktopFileName());
}

TEST(DesktopIdentity, EveryWindowCarriesTheProgramsIcon) {
    const QImage expected = ProgramIcon().pixmap(32).toImage();
    ASSERT_FALSE(expected.isNull()) << "the icon was not drawn from its SVG";
    // Not a blank square: the SVG was drawn.
    EXPECT_GT(expected.convertToFormat(QImage::Format_ARGB32).pixel(16, 16) >> 24, 0u);
    EXPECT_FALSE(ProgramIcon().pixmap(256).isNull());

    QTemporaryDir sandbox;
    ASSERT_TRUE(sandbox.isValid());
    ScriptedDialogs dialogs;
    AppContext context(dialogs);
    context.listStore = sandbox.filePath(QStringLiteral("ListFiles.dat"));
    AppWindows windows(context);
    const QList<QWidget*> all = {&windows.form1(), &windows.viewer(), &windows.listFiles(),
                                 &windows.aboutBox()};
    for (QWidget* window : all) {
        EXPECT_EQ(window->windowIcon().pixmap(32).toImage(), expected)
            << window->objectName().toStdString();
    }
}

} // namespace
