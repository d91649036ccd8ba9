// Program entry: one copy only, the four windows created once and hidden, then the loop.
#include "app/appContext.h"
#include "app/appWindows.h"
#include "app/application.h"
#include "dialogs/qtDialogs.h"
#include "system/runningCopyMarker.h"
#include "system/shellQt.h"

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
    AppWindows windows(context);

    windows.form1().show();
    app.exec();
    return 0;
}
