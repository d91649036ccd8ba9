/*
 * Exercises the single-instance guard within one process, from the marker's name through the
 * choice of its folder to taking it. The name, folder and dialogs are passed in where possible, so
 * most tests need no change of the environment. The folder choice tests do change environment
 * variables, which belong to the whole process, and therefore save and restore them. A marker once
 * taken stays held after the call returns, and the tests rely on this when a second call in the
 * same process must be refused.
 */
#include "system/runningCopyMarker.h"
#include "support/scriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct NameCase {
    const char* executablePath;
    const char* markerName;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.executablePath;
}

class MarkerName : public ::testing::TestWithParam<NameCase> {};

TEST_P(MarkerName, IsTheFileNameCutBeforeItsLastFullStop) {
    // Both sides are compared as UTF-8 bytes, so a failed case with a Cyrillic name prints
    // readable text.
    EXPECT_EQ(RunningCopyMarkerName(QString::fromUtf8(GetParam().executablePath)).toStdString(),
              GetParam().markerName);
}

// In pair.view.bin only the part after the last full stop goes, leaving pair.view. Cutting
// .pairview would leave an empty name and cutting ..x would leave a single full stop, which names
// the folder itself, so both stay whole.
INSTANTIATE_TEST_SUITE_P(
    Names, MarkerName,
    ::testing::Values(NameCase{"/usr/bin/pairview", "pairview"},
                      NameCase{"/opt/pv/pairview.bin", "pairview"},
                      NameCase{"/opt/pv/pair.view.bin", "pair.view"},
                      NameCase{"/opt/pv/pairview.", "pairview"},
                      NameCase{"/opt/v1.2/pairview", "pairview"}, // a full stop in the folder
                      // Backslashes and colons are ordinary name characters here.
                      NameCase{"/opt/C:\\Tools\\viewer.exe", "C:\\Tools\\viewer"},
                      NameCase{"/opt/a:b", "a:b"}, NameCase{"pairview.exe", "pairview"},
                      // A cut that would leave nothing, or the folder itself, keeps the name.
                      NameCase{"/opt/.pairview", ".pairview"}, NameCase{"/opt/..x", "..x"},
                      NameCase{"/opt/Просмотр.exe", "Просмотр"}));

// Every test has a fresh marker folder, so markers still held from earlier tests in this process
// do not matter even where the names are the same.
class Guard : public ::testing::Test {
protected:
    QString folder() const { return m_dir.path(); }

    QTemporaryDir m_dir;
    ScriptedDialogs m_dialogs;
};

TEST_F(Guard, FirstCopyRunsSecondIsRefusedWithItsFileNameAndExtension) {
    // pairview.bin becomes the marker pairview. The later pairview.exe shortens to the same name
    // and is refused, while other.bin gets a marker of its own.
    EXPECT_TRUE(CheckSingleInstance(true, m_dialogs, "/opt/pv/pairview.bin", folder()));
    EXPECT_TRUE(m_dialogs.messages().isEmpty());

    // Another folder and another extension give the same marker.
    EXPECT_FALSE(CheckSingleInstance(true, m_dialogs, "/home/ann/pairview.exe", folder()));
    EXPECT_EQ(m_dialogs.messages(),
              QStringList{"Одна копия приложения : \"pairview.exe\" - уже работает"});

    // Drops the refusal recorded above; otherwise the check for no messages would see it.
    m_dialogs.clear();
    EXPECT_TRUE(CheckSingleInstance(true, m_dialogs, "/opt/pv/other.bin", folder()));
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
}

TEST_F(Guard, RefusesSilentlyWithoutMessages) {
    ASSERT_TRUE(CheckSingleInstance(false, m_dialogs, "/opt/quiet", folder()));
    EXPECT_FALSE(CheckSingleInstance(false, m_dialogs, "/opt/quiet", folder()));
    // A folder named like the marker brings about a failure, not a refusal, so both ways of
    // returning false are covered by the check for silence below.
    ASSERT_TRUE(QDir(folder()).mkdir("taken"));
    EXPECT_FALSE(CheckSingleInstance(false, m_dialogs, "/opt/taken.bin", folder()));
    EXPECT_TRUE(m_dialogs.calls().empty());
}

TEST_F(Guard, SomethingElseInTheMarkersPlaceIsAFailure) {
    ASSERT_TRUE(QDir(folder()).mkdir("folder"));
    // Opening a pipe only for writing waits until somebody reads it, so a guard that opened
    // whatever it found could hang here instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder() + "/fifo").constData(), 0600), 0);
    // The link points at a name that does not exist. Opening it with permission to create would
    // make that file somewhere else, which the last check of this test looks for.
    ASSERT_TRUE(QFile::link(folder() + "/elsewhere", folder() + "/link"));

    for (const char* name : {"folder", "fifo", "link"}) {
        // The messages are compared as a whole list, so those of the previous name have to go
        // first.
        m_dialogs.clear();
        EXPECT_FALSE(
            CheckSingleInstance(true, m_dialogs, QStringLiteral("/opt/%1.exe").arg(name), folder()))
            << name;
        EXPECT_EQ(m_dialogs.messages(), QStringList{"Ошибка выделения памяти"}) << name;
    }
    EXPECT_FALSE(QFile::exists(folder() + "/elsewhere")) << "the link was followed";
}

TEST_F(Guard, MissingOrUnusableFolderIsAFailure) {
    EXPECT_EQ(TakeRunningCopyMarker(folder() + "/missing", "pairview"), MarkerOutcome::Failed);
    // An empty folder must be refused as such; joined with the name it could otherwise turn into
    // /pairview or a path in the current folder.
    EXPECT_EQ(TakeRunningCopyMarker(QString(), "pairview"), MarkerOutcome::Failed);
    EXPECT_FALSE(CheckSingleInstance(true, m_dialogs, "/opt/pairview", QString()));
    EXPECT_EQ(m_dialogs.messages(), QStringList{"Ошибка выделения памяти"});
}

TEST_F(Guard, LeftOverMarkerFileOfAnEndedCopyIsTakenAgain) {
    // The file is closed again and nothing holds it, as after a copy that was killed. Its mere
    // existence must not count as a running copy.
    QFile stale(folder() + "/pairview");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    EXPECT_EQ(TakeRunningCopyMarker(folder(), "pairview"), MarkerOutcome::Taken);
    // The added slash still leads to the same file, so the answer shows that the marker follows
    // the file and not the spelling of its path.
    EXPECT_EQ(TakeRunningCopyMarker(folder() + "/", "pairview"), MarkerOutcome::HeldByAnotherCopy);
}

TEST(PrivateFolder, IsCreatedForTheUserAloneWhenMissing) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/pairview-test";
    ASSERT_TRUE(PreparePrivateFolder(folder));
    struct stat info {};
    // lstat looks at the entry itself, so a link to a folder would not pass for a folder.
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask drops the file type bits and leaves the nine rights, of which only the owner's
    // three may be set.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(PreparePrivateFolder(folder)) << "an existing private folder is used as it is";
}

TEST(PrivateFolder, RefusesLinksFilesAndFoldersOthersMayWrite) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
    // The target is a real folder, so a check that followed the link could accept it; the link
    // alone has to be reason enough to refuse.
    ASSERT_TRUE(QFile::link(dir.path() + "/real", dir.path() + "/link"));
    EXPECT_FALSE(PreparePrivateFolder(dir.path() + "/link"));

    QFile file(dir.path() + "/file");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(PreparePrivateFolder(dir.path() + "/file"));

    ASSERT_TRUE(QDir(dir.path()).mkdir("open"));
    // The rights are set separately because mkdir is subject to the umask, which would usually
    // take the write right away from others.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path() + "/open").constData(), 0777), 0);
    EXPECT_FALSE(PreparePrivateFolder(dir.path() + "/open"));
}

TEST(MarkerFolder, IsTheRuntimeFolderWhenThereIsOne) {
    QTemporaryDir dir;
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing. Testing for null puts back exactly what was there.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    EXPECT_EQ(RunningCopyMarkerFolder(), dir.path());
    if (saved.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", saved);
}

// The environment a marker folder is chosen in: runtime, temporary and home folders of a sandbox.
class MarkerFolderSandbox {
public:
    // Saves three variables but redirects only two: the runtime folder is set by the test body
    // once the case has prepared it. Both fallback parents exist from the start, so a case only
    // adds what it wants to be in the way.
    MarkerFolderSandbox() {
        for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR", "HOME"})
            m_saved.push_back({name, qgetenv(name)});
        QDir(m_dir.path()).mkpath("tmp");
        QDir(m_dir.path()).mkpath("home");
        qputenv("TMPDIR", QFile::encodeName(path("tmp")));
        qputenv("HOME", QFile::encodeName(path("home")));
    }
    // Runs on a skipped or failed test too, so XDG_RUNTIME_DIR, which the test body changes, never
    // leaks into the next case. The folder itself is removed after this body, when the environment
    // no longer points at it.
    ~MarkerFolderSandbox() {
        for (const auto& [name, value] : m_saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    QString path(const QString& name) const { return m_dir.path() + "/" + name; }
    // For user number 1000 this is tmp/pairview-1000 in the sandbox; the number keeps users who
    // share a temporary folder apart.
    QString sharedFallback() const { return path("tmp/pairview-%1").arg(::getuid()); }
    QString homeFallback() const { return path("home/.cache/pairview"); }

private:
    QTemporaryDir m_dir;
    std::vector<std::pair<const char*, QByteArray>> m_saved;
};

enum class Expected { Runtime, Shared, Home };

struct FolderCase {
    const char* name;
    // Prepares the sandbox and gives $XDG_RUNTIME_DIR; empty to leave it unset. A reason in
    // `skip` when the machine cannot give the case.
    std::function<QString(MarkerFolderSandbox&, QString& skip)> prepare;
    Expected expected;
};

void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.name;
}

bool IsRoot() {
    return ::getuid() == 0;
}

constexpr uid_t Nobody = 65534;

// Gives a folder that is private in its rights but belongs to somebody else, so ownership is the
// only thing left to refuse it for. Without root the owner cannot be changed and the case is
// skipped.
QString OwnedByNobody(const QString& folder, QString& skip) {
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    // The test for root comes first, so an ordinary user does not even try the chown.
    if (!IsRoot() || ::chown(QFile::encodeName(folder).constData(), Nobody, Nobody) != 0)
        skip = "giving a folder to another user needs root";
    return folder;
}

class MarkerFolderChoice : public ::testing::TestWithParam<FolderCase> {};

TEST_P(MarkerFolderChoice, IsAPrivateFolderOfTheUserThatCanHoldTheMarker) {
    MarkerFolderSandbox sandbox;
    QString skip;
    // The sandbox must exist before this call, since the case builds its folders in it, and the
    // environment is set only afterwards from the path it gives back.
    const QString runtime = GetParam().prepare(sandbox, skip);
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    if (runtime.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

    const QString expected = GetParam().expected == Expected::Runtime  ? runtime
                             : GetParam().expected == Expected::Shared ? sandbox.sharedFallback()
                                                                       : sandbox.homeFallback();
    // The choice is made from the environment at this moment: the runtime folder first, then the
    // shared one, then the one under the home folder.
    const QString folder = RunningCopyMarkerFolder();
    EXPECT_EQ(folder, expected);
    // Taking a marker proves that the chosen folder can really hold one, which the comparison of
    // paths alone does not show.
    EXPECT_EQ(TakeRunningCopyMarker(folder, "pairview"), MarkerOutcome::Taken);
}

// The cases down to RuntimeOfAnotherUser vary the runtime folder and leave the shared fallback
// usable. The last two rule out the runtime folder and spoil the shared fallback, so the home
// folder is all that remains.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkerFolderChoice,
    ::testing::Values(
        FolderCase{"PrivateRuntimeFolder",
                   [](MarkerFolderSandbox& box, QString&) {
                       // mkpath is subject to the umask, so the exact rights are set afterwards in
                       // each of these cases.
                       QDir().mkpath(box.path("run"));
                       ::chmod(QFile::encodeName(box.path("run")).constData(), 0700);
                       return box.path("run");
                   },
                   Expected::Runtime},
        FolderCase{"NoRuntimeFolder", [](MarkerFolderSandbox&, QString&) { return QString(); },
                   Expected::Shared},
        FolderCase{"RuntimeIsProc", [](MarkerFolderSandbox&, QString&) { return QString("/proc"); },
                   Expected::Shared},
        FolderCase{"RuntimeIsRelative",
                   [](MarkerFolderSandbox&, QString&) { return QString("run"); }, Expected::Shared},
        FolderCase{"RuntimeIsMissing",
                   [](MarkerFolderSandbox& box, QString&) { return box.path("missing"); },
                   Expected::Shared},
        FolderCase{"RuntimeIsReadOnly",
                   [](MarkerFolderSandbox& box, QString& skip) {
                       // 0500 lets the owner list and enter the folder but not create a file in
                       // it: it is private, yet of no use for a marker.
                       QDir().mkpath(box.path("run"));
                       ::chmod(QFile::encodeName(box.path("run")).constData(), 0500);
                       if (IsRoot())
                           skip = "root writes into read-only folders; a read-only mount would "
                                  "need mount rights (the /proc case covers it)";
                       return box.path("run");
                   },
                   Expected::Shared},
        FolderCase{"RuntimeOthersMayWrite",
                   [](MarkerFolderSandbox& box, QString&) {
                       // With 0777 another user could remove or replace the marker, so belonging
                       // to the right user is not enough.
                       QDir().mkpath(box.path("run"));
                       ::chmod(QFile::encodeName(box.path("run")).constData(), 0777);
                       return box.path("run");
                   },
                   Expected::Shared},
        FolderCase{"RuntimeOfAnotherUser",
                   [](MarkerFolderSandbox& box, QString& skip) {
                       return OwnedByNobody(box.path("run"), skip);
                   },
                   Expected::Shared},
        FolderCase{"SharedFallbackPlantedByAnotherUser",
                   [](MarkerFolderSandbox& box, QString& skip) {
                       // The path it returns is dropped because this case prepares the fallback.
                       // /proc then rules out the runtime folder, where no marker file can be
                       // created.
                       OwnedByNobody(box.sharedFallback(), skip);
                       return QString("/proc");
                   },
                   Expected::Home},
        FolderCase{"SharedFallbackIsALink",
                   [](MarkerFolderSandbox& box, QString&) {
                       QDir().mkpath(box.path("elsewhere"));
                       // The link stands exactly where the shared fallback would be made and leads
                       // to a folder of the user's own, so it is refused for being a link and not
                       // for its owner.
                       QFile::link(box.path("elsewhere"), box.sharedFallback());
                       return QString();
                   },
                   Expected::Home}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

} // namespace
