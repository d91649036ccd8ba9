#include "app/application.h"

#include "app/version.h"
#include "dialogs/dialogs.h"
#include "util/errors.h"

#include <QDebug>

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv) {
    // The name captions the message boxes. No display name is set: Qt would append it to the
    // caption of every window, and the windows' captions are fixed texts.
    setApplicationName(QStringLiteral("pairview"));
    setApplicationVersion(QLatin1String(PairviewVersion));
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
