#include "app/displayCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>

#include <xcb/xcb.h>

namespace {

bool XServerAnswers(const QByteArray& display) {
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

// A Wayland session counts when its socket is there and Qt has the plugin to speak to it;
// connecting would need the Wayland client library for nothing else.
bool WaylandReachable(const QByteArray& display) {
    if (display.isEmpty())
        return false;
    const QString name = QFile::decodeName(display);
    const QString socket = name.startsWith(QLatin1Char('/'))
                               ? name
                               : qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1Char('/') + name;
    if (!QFileInfo::exists(socket))
        return false;
    const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                       QStringLiteral("/platforms"));
    return !plugins.entryList({QStringLiteral("libqwayland*")}, QDir::Files).isEmpty();
}

} // namespace

QString DisplayProblem(int argc, char** argv) {
    QByteArray platforms = qgetenv("QT_QPA_PLATFORM");
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "-platform") == 0 || qstrcmp(argv[i], "--platform") == 0)
            platforms = argv[i + 1];
    }
    // No platform named: Qt takes Wayland in a Wayland session and X otherwise.
    bool wantsX = platforms.isEmpty();
    bool wantsWayland = platforms.isEmpty();
    for (const QByteArray& entry : platforms.split(';')) {
        const qsizetype options = entry.indexOf(':');
        const QByteArray name = options < 0 ? entry : entry.left(options);
        if (name == "xcb")
            wantsX = true;
        else if (name.startsWith("wayland"))
            wantsWayland = true;
        else if (!name.isEmpty())
            return {}; // one that draws into memory or onto the console
    }
    const QByteArray x = qgetenv("DISPLAY");
    if (wantsX && !x.isEmpty() && XServerAnswers(x))
        return {};
    if (wantsWayland && WaylandReachable(qgetenv("WAYLAND_DISPLAY")))
        return {};
    if (x.isEmpty())
        return QStringLiteral("pairview: нет экрана для окон программы (не задана переменная "
                              "DISPLAY); запустите программу в графическом сеансе");
    return QStringLiteral("pairview: нет связи с экраном \"%1\"; запустите программу в "
                          "графическом сеансе")
        .arg(QString::fromLocal8Bit(x));
}
