#include "system/folderListing.h"

#include "support/lostCurrentFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Creates an empty file, or empties an existing one. A failed assertion here returns from this
// helper only, so the calling test records the failure and still runs on.
void Touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

TEST(ListFolderFiles, TakesOrdinaryVisibleFilesMatchingTheMaskWithoutRegardToCaseSortedByName) {
    QTemporaryDir dir;
    // Only a name ending in a full stop and jpg, in whatever case, fits the mask: d.jpeg,
    // e.jpg.txt and the bare jpg fall out, and .hidden.jpg fits but is hidden.
    for (const char* name : {"b.jpg", "A.JPG", "c.Jpg", "d.jpeg", "e.jpg.txt", "jpg", ".hidden.jpg",
                             "Б.jpg", "a2.jpg"})
        Touch(dir.filePath(name));
    // The next four entries all fit the mask by name, so only their kind decides: the folder, the
    // pipe and the link to nothing are left out, and the link to a real file stays.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.jpg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.jpg")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(dir.filePath("b.jpg"), dir.filePath("link.jpg")));
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), dir.filePath("broken.jpg")));

    // A.JPG comes before a2.jpg because the full stop has a lower character code than the digit 2,
    // and the Cyrillic name follows the Latin ones.
    EXPECT_EQ(ListFolderFiles(dir.path(), "*.jpg"),
              QStringList({"A.JPG", "a2.jpg", "b.jpg", "c.Jpg", "link.jpg", "Б.jpg"}));
}

TEST(ListFolderFiles, MissingFolderGivesNothing) {
    QTemporaryDir dir;
    EXPECT_TRUE(ListFolderFiles(dir.filePath("missing"), "*.jpg").isEmpty());
}

TEST(ListSubfolders, LeavesOutFilesAndHiddenFolders) {
    QTemporaryDir dir;
    for (const char* name : {"b", "A", ".cache", "c"})
        ASSERT_TRUE(QDir(dir.path()).mkdir(name));
    Touch(dir.filePath("file"));
    EXPECT_EQ(ListSubfolders(dir.path()), QStringList({"A", "b", "c"}));
}

TEST(JoinPath, AddsOneSlashOnlyWhereNeeded) {
    EXPECT_EQ(JoinPath("/home/ann", "a.jpg"), "/home/ann/a.jpg");
    EXPECT_EQ(JoinPath("/home/ann/", "a.jpg"), "/home/ann/a.jpg");
    EXPECT_EQ(JoinPath("/", "a.jpg"), "/a.jpg");
    EXPECT_EQ(JoinPath("", "a.jpg"), "a.jpg");
}

TEST(FolderChain, RunsFromTheRootDownToTheFolder) {
    EXPECT_EQ(FolderChain("/"), QStringList{"/"});
    EXPECT_EQ(FolderChain("/home/ann/"), QStringList({"/", "/home", "/home/ann"}));
    EXPECT_EQ(FolderChain("/home/./ann/../bob"), QStringList({"/", "/home", "/home/bob"}));
}

TEST(NearestExistingFolder, ClimbsToAFolderThatIsThereAndNeverPastTheRoot) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("a/b"));
    Touch(dir.filePath("a/file"));
    EXPECT_EQ(NearestExistingFolder(dir.filePath("a/b")), dir.filePath("a/b"));
    EXPECT_EQ(NearestExistingFolder(dir.filePath("a/b/gone/deeper")), dir.filePath("a/b"));
    // a/file exists but is no folder, so the climb has to go one step further, to a.
    EXPECT_EQ(NearestExistingFolder(dir.filePath("a/file/x")), dir.filePath("a"));
    // A name of 5000 characters is longer than Linux file systems allow, so the lookup fails with
    // another error than a plain missing file; it must count as missing all the same.
    EXPECT_EQ(NearestExistingFolder(dir.filePath("a/b") + "/" + QString(5000, 'x')),
              dir.filePath("a/b"));
    EXPECT_EQ(NearestExistingFolder("/no-such-folder-here"), "/");
    // Text that does not begin at the root has no folder to climb to and gives an empty result,
    // not the current folder.
    EXPECT_EQ(NearestExistingFolder(""), "");
    EXPECT_EQ(NearestExistingFolder("relative/path"), "");
}

struct LostStart {
    const char* name;
    LostCurrentFolder::Kind kind;
    bool shellKnowsIt;
};

void PrintTo(const LostStart& lost, std::ostream* out) {
    *out << lost.name;
}

class StartFolderWhenLost : public ::testing::TestWithParam<LostStart> {};

// The kernel still names a removed folder, so the folder above it is found even without $PWD;
// a path too deep has no name at all, and then only the shell's memory of it leads back up.
TEST_P(StartFolderWhenLost, IsTheNearestFolderAboveThatIsThere) {
    LostCurrentFolder lost(GetParam().kind, GetParam().shellKnowsIt);
    ASSERT_TRUE(lost.isValid());
    const QString start = StartFolder();
    EXPECT_TRUE(QFileInfo(start).isDir()) << start.toStdString();
    if (GetParam().kind == LostCurrentFolder::Kind::Removed) {
        EXPECT_EQ(start, lost.keptFolder());
    } else if (GetParam().shellKnowsIt) {
        // The slash added to start makes the match end at a whole folder name and proves that
        // start lies strictly above the lost path.
        EXPECT_TRUE(lost.path().startsWith(start + "/")) << start.toStdString();
        // Being longer than the kept folder shows that the climb stopped deep in the chain and did
        // not fall back to its beginning.
        EXPECT_GT(start.size(), lost.keptFolder().size());
    } else {
        EXPECT_EQ(start, QDir::homePath());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartFolderWhenLost,
    ::testing::Values(LostStart{"RemovedShellKnows", LostCurrentFolder::Kind::Removed, true},
                      LostStart{"RemovedNoShell", LostCurrentFolder::Kind::Removed, false},
                      LostStart{"TooDeepShellKnows", LostCurrentFolder::Kind::TooDeep, true},
                      LostStart{"TooDeepNoShell", LostCurrentFolder::Kind::TooDeep, false}),
    [](const ::testing::TestParamInfo<LostStart>& info) { return info.param.name; });

TEST(RealVolumes, AlwaysHoldTheRootAndNoSystemMounts) {
    const QList<Volume> volumes = RealVolumes();
    ASSERT_FALSE(volumes.isEmpty());
    EXPECT_EQ(volumes.first().root, "/");
    for (const Volume& volume : volumes) {
        EXPECT_FALSE(volume.root.startsWith("/proc")) << volume.root.toStdString();
        EXPECT_FALSE(volume.root.startsWith("/sys")) << volume.root.toStdString();
        // The comparison with the slash keeps a volume such as /device from being taken for
        // something under /dev.
        EXPECT_FALSE(volume.root == "/dev" || volume.root.startsWith("/dev/"))
            << volume.root.toStdString();
    }
}

} // namespace
