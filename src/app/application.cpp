#include "app/application.h"

#include "app/programIcon.h"
#include "app/version.h"
#include "dialogs/dialogs.h"
#include "util/errors.h"

#include <QDebug>

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv) {
    // The name captions the message boxes. No display name is set: Qt would append it to the
    // caption of every window, and the windows' captions are fixed texts.
    // It is also the class of the windows on X11, which the menu entry's StartupWMClass names.
    setApplicationName(QStringLiteral("pairview"));
    setApplicationVersion(QLatin1String(PairviewVersion));
    // On Wayland the windows' app_id: how a dock finds the menu entry and its icon.
    setDesktopFileName(QLatin1String(PairviewAppId));
    setWindowIcon(ProgramIcon());
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const PairviewError& error) {
        reportError(error.text());
    } catch (const std::exception& error) {
        reportError(QString::fromUtf8(error.what()));
    }
    return true;
}

void Application::reportError(const QString& text) {
    if (m_dialogs)
        m_dialogs->error(text);
    else
        qWarning().noquote() << text;
}
