// Program entry: one copy only, the four windows created once and hidden, then the loop.
#include "app/aboutBox.h"
#include "app/appContext.h"
#include "app/form1.h"
#include "filelist/dlgListFiles.h"
#include "platform/application.h"
#include "platform/qtDialogs.h"
#include "platform/runningCopyMarker.h"
#include "platform/shellQt.h"
#include "viewer/dlgView2a.h"

#include <memory>

int main(int argc, char** argv) {
    Application app(argc, argv);
    const std::unique_ptr<Dialogs> boxes = CreateDialogs();
    Dialogs& dialogs = *boxes;
    app.setDialogs(&dialogs);

    // Before any window exists: a second copy only says so and ends.
    if (!CheckSingleInstance(true, dialogs))
        return 0;

    AppContext context(dialogs);
    QtShell shell;
    context.shell = &shell;
    TForm1 form1(context);
    context.Form1 = &form1;
    TDlg_View_2a view(context, &form1);
    context.Dlg_View_2a = &view;
    TDlg_ListFiles listFiles(context, &form1);
    context.Dlg_ListFiles = &listFiles;
    TAboutBox aboutBox(context, &form1);
    context.AboutBox = &aboutBox;

    form1.show();
    app.exec();
    return 0;
}
