#include "app/displayCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>

#include <xcb/xcb.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

const QString Advice = QStringLiteral("; запустите программу в графическом сеансе");

bool XServerAnswers(const QByteArray& display) {
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

// A socket file stays behind when its compositor dies; only a connection tells whether anyone
// listens. Speaking the protocol would take the Wayland client library for nothing else.
bool SocketAnswers(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (name.isEmpty() || size_t(name.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool answers = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}

// Whether Qt will find a platform plugin whose file name starts with `prefix`, where it looks:
// the folder named for platform plugins, then "platforms" in every library folder (qt.conf
// beside the program included, which only an application object reads).
bool HasPlatformPlugin(const QStringList& folders, const QString& prefix) {
    for (const QString& folder : folders) {
        if (!QDir(folder).entryList({prefix + QLatin1Char('*')}, QDir::Files).isEmpty())
            return true;
    }
    return false;
}

QStringList PlatformPluginFolders(int argc, char** argv) {
    QStringList folders;
    QString named = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "-platformpluginpath") == 0 ||
            qstrcmp(argv[i], "--platformpluginpath") == 0)
            named = QFile::decodeName(argv[i + 1]);
    }
    if (!named.isEmpty())
        folders << named;
    // A short-lived core application, so that the library folders are the ones the real one
    // will have.
    int count = argc;
    QCoreApplication core(count, argv);
    for (const QString& library : QCoreApplication::libraryPaths())
        folders << library + QStringLiteral("/platforms");
    return folders;
}

struct Wayland {
    QString name;   // as given, or libwayland's default
    QString socket; // the file a client connects to; empty when it cannot be named
};

// Where libwayland connects: WAYLAND_DISPLAY, or "wayland-0", in XDG_RUNTIME_DIR unless it is
// a full path.
Wayland WaylandSocket() {
    Wayland wayland;
    wayland.name = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    if (wayland.name.startsWith(QLatin1Char('/')))
        wayland.socket = wayland.name;
    else if (const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR"); !runtime.isEmpty())
        wayland.socket = runtime + QLatin1Char('/') + wayland.name;
    return wayland;
}

} // namespace

QString DisplayProblem(int argc, char** argv) {
    QByteArray platforms = qgetenv("QT_QPA_PLATFORM");
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "-platform") == 0 || qstrcmp(argv[i], "--platform") == 0)
            platforms = argv[i + 1];
    }
    // No platform named: Qt tries Wayland, then X.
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
    const bool xAnswers = wantsX && !x.isEmpty() && XServerAnswers(x);
    const Wayland wayland = WaylandSocket();
    const bool waylandSet = qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    const bool waylandAnswers =
        wantsWayland && !wayland.socket.isEmpty() && SocketAnswers(wayland.socket);
    if (!xAnswers && !waylandAnswers) {
        const QString xName = QStringLiteral("\"%1\"").arg(QString::fromLocal8Bit(x));
        const QString waylandName = QStringLiteral("Wayland \"%1\"").arg(wayland.name);
        const bool xTried = wantsX && !x.isEmpty();
        const bool waylandTried = wantsWayland && waylandSet;
        if (xTried && waylandTried)
            return QStringLiteral("pairview: нет связи ни с экраном %1, ни с экраном %2")
                       .arg(xName, waylandName) +
                   Advice;
        if (xTried)
            return QStringLiteral("pairview: нет связи с экраном %1").arg(xName) + Advice;
        if (waylandTried)
            return QStringLiteral("pairview: нет связи с экраном %1").arg(waylandName) + Advice;
        QString unset;
        if (wantsX && wantsWayland)
            unset = QStringLiteral("не заданы переменные DISPLAY и WAYLAND_DISPLAY");
        else if (wantsX)
            unset = QStringLiteral("не задана переменная DISPLAY");
        else
            unset = QStringLiteral("не задана переменная WAYLAND_DISPLAY");
        return QStringLiteral("pairview: нет экрана для окон программы (%1)").arg(unset) + Advice;
    }

    // A display answers; Qt must also have the plugin that speaks to it.
    const QStringList folders = PlatformPluginFolders(argc, argv);
    if (xAnswers && HasPlatformPlugin(folders, QStringLiteral("libqxcb"))) {
        // Qt would try the dead Wayland socket first and say so on standard error.
        if (platforms.isEmpty() && !waylandAnswers)
            qputenv("QT_QPA_PLATFORM", "xcb");
        return {};
    }
    if (waylandAnswers && HasPlatformPlugin(folders, QStringLiteral("libqwayland")))
        return {};
    if (waylandAnswers)
        return QStringLiteral("pairview: у Qt нет модуля для экрана Wayland \"%1\"; установите "
                              "пакет qt6-wayland")
            .arg(wayland.name);
    return QStringLiteral("pairview: у Qt нет модуля для экрана \"%1\"; установите пакет "
                          "qt6-qpa-plugins")
        .arg(QString::fromLocal8Bit(x));
}
