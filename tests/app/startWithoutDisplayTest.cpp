// The real program started where no display can be reached: it must end at once with status 1
// and one line that says why, not abort inside Qt.
#include "support/markerHolder.h"
#include "support/programCopies.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct NoDisplay {
    const char* name;
    const char* platform; // QT_QPA_PLATFORM; nullptr leaves it unset
    const char* display;  // DISPLAY; nullptr leaves it unset
    const char* waylandDisplay;
    const char* expectedStart;
};

void PrintTo(const NoDisplay& c, std::ostream* os) {
    *os << c.name;
}

class StartWithoutDisplay : public ::testing::TestWithParam<NoDisplay> {};

TEST_P(StartWithoutDisplay, EndsWithStatusOneAndOneLineSayingWhy) {
    QTemporaryDir sandbox;
    QProcessEnvironment environment = ProgramEnvironment(sandbox.path());
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(name);
    const auto set = [&environment](const char* name, const char* value) {
        if (value)
            environment.insert(name, value);
    };
    set("QT_QPA_PLATFORM", GetParam().platform);
    set("DISPLAY", GetParam().display);
    set("WAYLAND_DISPLAY", GetParam().waylandDisplay);

    ProgramCopies copies;
    QProcess* program = copies.start(PAIRVIEW_EXE, {}, sandbox.path(), environment);
    ASSERT_TRUE(program->waitForFinished(60000));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 1);
    const QString error = QString::fromUtf8(program->readAllStandardError());
    EXPECT_EQ(error.count('\n'), 1) << error.toStdString();
    EXPECT_TRUE(error.startsWith(QString::fromUtf8(GetParam().expectedStart)))
        << error.toStdString();
    EXPECT_EQ(program->readAllStandardOutput(), "");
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

INSTANTIATE_TEST_SUITE_P(
    Cases, StartWithoutDisplay,
    ::testing::Values(
        NoDisplay{"NothingSet", nullptr, nullptr, nullptr,
                  "pairview: нет экрана для окон программы (не задана переменная DISPLAY)"},
        NoDisplay{"XPlatformWithoutDisplay", "xcb", nullptr, nullptr,
                  "pairview: нет экрана для окон программы"},
        NoDisplay{"DisplayNobodyServes", nullptr, ":59999", nullptr,
                  "pairview: нет связи с экраном \":59999\""},
        NoDisplay{"WaylandSocketMissing", "wayland;xcb", ":59999", "wayland-59999",
                  "pairview: нет связи с экраном \":59999\""}),
    [](const ::testing::TestParamInfo<NoDisplay>& info) { return info.param.name; });

} // namespace
