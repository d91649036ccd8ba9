// The real program started where it cannot show a window: it must end at once with status 1 and
// one Russian line that names what is wrong, never abort inside Qt.
#include "support/markerHolder.h"
#include "support/programCopies.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

// A socket file with nobody listening, as a compositor that died leaves behind.
bool MakeDeadSocket(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound =
        fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

struct NoDisplay {
    const char* name;
    const char* platform; // QT_QPA_PLATFORM; nullptr leaves it unset
    const char* display;  // DISPLAY; nullptr leaves it unset
    // WAYLAND_DISPLAY, a name in the runtime folder; nullptr leaves it unset.
    const char* waylandDisplay;
    enum class Socket { None, Dead, Listening } socket;
    // The program is a copy whose qt.conf points Qt at a folder without platform plugins.
    bool withoutPlugins;
    const char* expected; // the whole line, without its line break
};

void PrintTo(const NoDisplay& c, std::ostream* os) {
    *os << c.name;
}

class StartWithoutDisplay : public ::testing::TestWithParam<NoDisplay> {};

TEST_P(StartWithoutDisplay, EndsWithStatusOneAndOneLineSayingWhy) {
    const NoDisplay& c = GetParam();
    QTemporaryDir sandbox;
    ASSERT_TRUE(sandbox.isValid());
    QProcessEnvironment environment = ProgramEnvironment(sandbox.path());
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "QT_PLUGIN_PATH",
                             "QT_QPA_PLATFORM_PLUGIN_PATH"})
        environment.remove(name);
    const auto set = [&environment](const char* name, const char* value) {
        if (value)
            environment.insert(name, value);
    };
    set("QT_QPA_PLATFORM", c.platform);
    set("DISPLAY", c.display);
    set("WAYLAND_DISPLAY", c.waylandDisplay);

    QLocalServer compositor;
    if (c.waylandDisplay) {
        const QString socket = sandbox.filePath(QString::fromUtf8(c.waylandDisplay));
        if (c.socket == NoDisplay::Socket::Dead) {
            ASSERT_TRUE(MakeDeadSocket(socket));
        } else if (c.socket == NoDisplay::Socket::Listening) {
            ASSERT_TRUE(compositor.listen(socket));
        }
    }
    QString program = QStringLiteral(PAIRVIEW_EXE);
    if (c.withoutPlugins) {
        // Everything else Qt finds as before; qt.conf only moves its plugins.
        const QString folder = sandbox.filePath("copy");
        ASSERT_TRUE(QDir().mkpath(folder + "/plugins/platforms"));
        ASSERT_TRUE(QFile::copy(program, folder + "/pairview"));
        QFile conf(folder + "/qt.conf");
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("[Paths]\nPlugins = plugins\n");
        conf.close();
        program = folder + "/pairview";
    }

    ProgramCopies copies;
    QProcess* started = copies.start(program, {}, sandbox.path(), environment);
    ASSERT_TRUE(started->waitForFinished(60000));
    EXPECT_EQ(started->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(started->exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(started->readAllStandardError()),
              QString::fromUtf8(c.expected) + '\n');
    EXPECT_EQ(started->readAllStandardOutput(), "");
}

// The check must not stand in the way where no display is needed.
TEST(StartWithoutDisplay, OffscreenPlatformStartsAsBefore) {
    QTemporaryDir sandbox;
    QProcessEnvironment environment = ProgramEnvironment(sandbox.path());
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    ProgramCopies copies;
    QProcess* program = copies.start(PAIRVIEW_EXE, {}, sandbox.path(), environment);
    ASSERT_EQ(program->state(), QProcess::Running);
    // The marker is taken after the check, once the application is up.
    const QString marker = sandbox.path() + "/pairview";
    while (MarkerHolder(marker) != program->processId() && program->state() == QProcess::Running)
        program->waitForFinished(20);
    EXPECT_EQ(program->state(), QProcess::Running) << program->readAllStandardError().toStdString();
}

using Socket = NoDisplay::Socket;

INSTANTIATE_TEST_SUITE_P(
    Cases, StartWithoutDisplay,
    ::testing::Values(
        NoDisplay{"NothingSet", nullptr, nullptr, nullptr, Socket::None, false,
                  "pairview: нет экрана для окон программы (не заданы переменные DISPLAY и "
                  "WAYLAND_DISPLAY); запустите программу в графическом сеансе"},
        NoDisplay{"XPlatformWithoutDisplay", "xcb", nullptr, nullptr, Socket::None, false,
                  "pairview: нет экрана для окон программы (не задана переменная DISPLAY); "
                  "запустите программу в графическом сеансе"},
        NoDisplay{"DisplayNobodyServes", nullptr, ":59999", nullptr, Socket::None, false,
                  "pairview: нет связи с экраном \":59999\"; запустите программу в "
                  "графическом сеансе"},
        NoDisplay{"WaylandSocketNobodyListensTo", nullptr, nullptr, "wayland-59", Socket::Dead,
                  false,
                  "pairview: нет связи с экраном Wayland \"wayland-59\"; запустите программу "
                  "в графическом сеансе"},
        NoDisplay{"WaylandSocketMissing", "wayland", nullptr, "wayland-59", Socket::None, false,
                  "pairview: нет связи с экраном Wayland \"wayland-59\"; запустите программу "
                  "в графическом сеансе"},
        NoDisplay{"BothDead", nullptr, ":59999", "wayland-59", Socket::Dead, false,
                  "pairview: нет связи ни с экраном \":59999\", ни с экраном Wayland "
                  "\"wayland-59\"; запустите программу в графическом сеансе"},
        NoDisplay{"WaylandWithoutItsPlugin", nullptr, nullptr, "wayland-59", Socket::Listening,
                  true,
                  "pairview: у Qt нет модуля для экрана Wayland \"wayland-59\"; установите пакет "
                  "qt6-wayland"}),
    [](const ::testing::TestParamInfo<NoDisplay>& info) { return info.param.name; });

} // namespace
