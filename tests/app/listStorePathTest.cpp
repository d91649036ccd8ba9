// Where the list of remembered files is kept: beside a copy run from a folder of the user's own,
// in the user's data folder for an installed program, whoever runs it.
#include "app/listStorePath.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

enum class Kept { BesideTheProgram, InTheDataFolder };

struct StoreCase {
    const char* name;
    // The program's folder: a folder of the test's own, the folder the program is installed
    // into, or one that another user owns.
    enum class Folder { Own, InstallFolder, OtherUsers, Missing } folder;
    bool writable;
    // A list is already there beside the program (for an installed one: root's list of old).
    bool storeBeside;
    Kept expected;
};

void PrintTo(const StoreCase& c, std::ostream* os) {
    *os << c.name;
}

class ListStorePathTest : public ::testing::TestWithParam<StoreCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_sandbox.isValid());
        m_dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir(m_dataFolder).removeRecursively();
    }
    void TearDown() override {
        // So that the sandbox can be removed; a folder given to another user was root's doing,
        // and root removes it all the same.
        QFile::setPermissions(programDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(m_dataFolder).removeRecursively();
    }

    QString programDir() const { return m_sandbox.path() + QStringLiteral("/bin/"); }
    // Root may write anywhere, so a read-only folder means nothing to it; and only root can
    // hand a folder to another user.
    static bool isRoot() { return ::geteuid() == 0; }

    QString m_dataFolder;

private:
    QTemporaryDir m_sandbox;
};

TEST_P(ListStorePathTest, KeepsTheListWhereItsUserFindsItAgain) {
    const StoreCase& c = GetParam();
    using Folder = StoreCase::Folder;
    if (!c.writable && c.folder == Folder::Own && c.expected == Kept::InTheDataFolder && isRoot())
        GTEST_SKIP() << "running as root, for whom no folder is read-only";
    if (c.folder == Folder::OtherUsers && !isRoot())
        GTEST_SKIP() << "only root can give a folder to another user";

    const QString store = programDir() + "ListFiles.dat";
    QString installFolder = QStringLiteral("/nonexistent/bin");
    if (c.folder != Folder::Missing) {
        ASSERT_TRUE(QDir().mkpath(programDir()));
        if (c.storeBeside) {
            QFile file(store);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        QFile::Permissions permissions = QFile::ReadOwner | QFile::ExeOwner;
        if (c.writable)
            permissions |= QFile::WriteOwner;
        ASSERT_TRUE(QFile::setPermissions(programDir(), permissions));
        if (c.folder == Folder::InstallFolder)
            installFolder = programDir();
        if (c.folder == Folder::OtherUsers) {
            ASSERT_EQ(::chown(QFile::encodeName(programDir()).constData(), 65534, -1), 0);
        }
    }

    const QString chosen = ListStorePath(programDir(), installFolder);
    if (c.expected == Kept::BesideTheProgram) {
        EXPECT_EQ(chosen, store);
        EXPECT_FALSE(QFileInfo::exists(m_dataFolder)) << "the data folder was made for nothing";
    } else {
        EXPECT_EQ(chosen, m_dataFolder + "/ListFiles.dat");
        EXPECT_TRUE(QFileInfo(m_dataFolder).isDir()) << "the store could not be saved there";
        EXPECT_TRUE(m_dataFolder.endsWith("/pairview")) << m_dataFolder.toStdString();
    }
}

using Folder = StoreCase::Folder;
INSTANTIATE_TEST_SUITE_P(
    Places, ListStorePathTest,
    ::testing::Values(StoreCase{"PortableCopyInAWritableFolder", Folder::Own, true, false,
                                Kept::BesideTheProgram},
                      StoreCase{"PortableCopyWithItsListInAReadOnlyFolder", Folder::Own, false,
                                true, Kept::BesideTheProgram},
                      StoreCase{"PortableCopyInAReadOnlyFolder", Folder::Own, false, false,
                                Kept::InTheDataFolder},
                      StoreCase{"FolderGone", Folder::Missing, false, false, Kept::InTheDataFolder},
                      // What root's copy left beside the installed program is nobody's list.
                      StoreCase{"InstalledWithAListBesideIt", Folder::InstallFolder, true, true,
                                Kept::InTheDataFolder},
                      StoreCase{"InstalledInAWritableFolder", Folder::InstallFolder, true, false,
                                Kept::InTheDataFolder},
                      StoreCase{"AnotherUsersFolderWithAList", Folder::OtherUsers, true, true,
                                Kept::InTheDataFolder}),
    [](const ::testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

// The system's own folders count as installed ones for everybody, root included, even when the
// program was put there by hand: nothing is ever written beside a program in /usr/bin.
TEST(ListStorePathSystemFolders, ProgramsInTheSystemsFoldersKeepTheirListInTheDataFolder) {
    const QString dataStore =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/ListFiles.dat";
    for (const QString& folder : {QStringLiteral("/usr/bin/"), QStringLiteral("/usr/local/bin/"),
                                  QStringLiteral("/bin/")}) {
        if (QFileInfo(folder).isDir()) {
            EXPECT_EQ(ListStorePath(folder, QString()), dataStore) << folder.toStdString();
        }
    }
}

} // namespace
