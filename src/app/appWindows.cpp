/*
 * Creates the windows in dependency order and publishes them in the shared context as plain
 * pointers, which do not own them and are valid only while this object lives. Paths already set in
 * the context are kept.
 */
#include "app/appWindows.h"

#include "app/appContext.h"
#include "app/listStorePath.h"
#include "system/userSettings.h"
#include "util/programDir.h"

AppWindows::AppWindows(AppContext& context) {
    if (context.settingsPath.isEmpty())
        context.settingsPath = UserSettingsPath();
    // The main window receives the context while its window pointers are still unset, so its
    // constructor cannot rely on them.
    m_form1 = std::make_unique<TForm1>(context);
    // The main window has just set ProgramDir.
    if (context.listStore.isEmpty())
        context.listStore = ListStorePath(ProgramDir());
    m_rememberedFiles = std::make_unique<RememberedFiles>(context.listStore);
    m_listFiles =
        std::make_unique<TDlg_ListFiles>(context.dialogs, *m_rememberedFiles, m_form1.get());
    context.fileList = m_listFiles.get();
    m_viewer = std::make_unique<TDlg_View_2a>(context.dialogs, m_form1.get());
    m_viewer->setFileList(m_listFiles.get());
    m_viewer->setPictures(&context.pictures);
    m_viewer->setSettingsPath(context.settingsPath);
    context.Dlg_View_2a = m_viewer.get();
    // The main window is also this box's Qt parent, so the box must be destroyed first, or it
    // would be deleted twice.
    m_aboutBox = std::make_unique<TAboutBox>(context, m_form1.get());
    context.AboutBox = m_aboutBox.get();
}
