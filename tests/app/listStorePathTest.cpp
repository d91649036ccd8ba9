// Where the list of remembered files is kept: beside a portable program, in the user's data
// folder for an installed one.
#include "app/listStorePath.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class ListStorePathTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_sandbox.isValid());
        m_dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir(m_dataFolder).removeRecursively();
    }
    void TearDown() override {
        QFile::setPermissions(programDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(m_dataFolder).removeRecursively();
    }

    QString programDir() const { return m_sandbox.path() + QStringLiteral("/bin/"); }
    void makeProgramDir(bool writable) {
        ASSERT_TRUE(QDir().mkpath(programDir()));
        QFile::Permissions permissions = QFile::ReadOwner | QFile::ExeOwner;
        if (writable)
            permissions |= QFile::WriteOwner;
        ASSERT_TRUE(QFile::setPermissions(programDir(), permissions));
    }
    // Root may write anywhere, so a read-only folder means nothing to it.
    static bool canTestReadOnly() { return ::geteuid() != 0; }

    QString m_dataFolder;

private:
    QTemporaryDir m_sandbox;
};

TEST_F(ListStorePathTest, WritableProgramFolderKeepsTheStoreBesideTheProgram) {
    makeProgramDir(true);
    EXPECT_EQ(ListStorePath(programDir()), programDir() + "ListFiles.dat");
    EXPECT_FALSE(QFileInfo::exists(m_dataFolder)) << "the data folder was made for nothing";
}

TEST_F(ListStorePathTest, StoreAlreadyBesideTheProgramStaysThereEvenReadOnly) {
    makeProgramDir(true);
    QFile store(programDir() + "ListFiles.dat");
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    store.close();
    makeProgramDir(false);
    EXPECT_EQ(ListStorePath(programDir()), programDir() + "ListFiles.dat");
}

TEST_F(ListStorePathTest, ReadOnlyProgramFolderPutsTheStoreInTheUsersDataFolder) {
    if (!canTestReadOnly())
        GTEST_SKIP() << "running as root, for whom no folder is read-only";
    makeProgramDir(false);
    const QString store = ListStorePath(programDir());
    EXPECT_EQ(store, m_dataFolder + "/ListFiles.dat");
    EXPECT_TRUE(QFileInfo(m_dataFolder).isDir()) << "the store could not be saved there";
    EXPECT_TRUE(m_dataFolder.endsWith("/pairview")) << m_dataFolder.toStdString();
}

TEST_F(ListStorePathTest, MissingProgramFolderPutsTheStoreInTheUsersDataFolder) {
    const QString store = ListStorePath(programDir() + "gone/");
    EXPECT_EQ(store, m_dataFolder + "/ListFiles.dat");
    EXPECT_TRUE(QFileInfo(m_dataFolder).isDir());
}

} // namespace
