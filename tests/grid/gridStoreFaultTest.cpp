// Saving the store when the disk or the folder will not take it: the error reaches the
// application's error report and the store that was there stays whole.
#include "grid/gridStore.h"
#include "grid/gridStoreTestSupport.h"

#include "app/application.h"
#include "support/fileSizeLimit.h"
#include "support/scriptedDialogs.h"
#include "util/callThroughNotify.h"
#include "util/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// A small tmpfs mounted on a folder for the test's lifetime. Mounting needs CAP_SYS_ADMIN; without
// it `error` says why.
class SmallTmpfs {
public:
    SmallTmpfs(const QString& folder, int kilobytes)
        : m_folder(folder.toLocal8Bit()) {
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
        if (mount("tmpfs", m_folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                  options.constData()) != 0)
            error = QString::fromLocal8Bit(std::strerror(errno));
        else
            m_mounted = true;
    }
    ~SmallTmpfs() {
        if (m_mounted)
            umount2(m_folder.constData(), MNT_DETACH);
    }
    bool makeReadOnly() {
        return mount(nullptr, m_folder.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

    QString error;

private:
    QByteArray m_folder;
    bool m_mounted{false};
};

// A list far larger than the old store: 20000 rows, about 300 KB.
void fillBig(StringGrid& grid) {
    grid.setRowCount(20000);
    for (int row = 0; row < grid.RowCount(); ++row)
        grid.setRows(row, {QString::number(row), QStringLiteral("photo %1.jpg").arg(row)});
}

class GridStoreFault : public ::testing::Test {
protected:
    void SetUp() override {
        application()->setDialogs(&dialogs);
        folder = dir.path();
    }
    void TearDown() override { application()->setDialogs(nullptr); }

    static Application* application() { return qobject_cast<Application*>(qApp); }
    QString store() const { return folder + QStringLiteral("/ListFiles.dat"); }

    void saveOldStore() {
        StringGrid old;
        old.setCells(1, 1, QStringLiteral("old store"));
        ASSERT_TRUE(GridSaveToFile(&old, store(), true));
        oldBytes = readBytes(store());
        ASSERT_FALSE(oldBytes.isEmpty());
    }

    // Saves as a command handler would: the error ends the save and is reported, and the folder
    // holds the old store, whole, and nothing else.
    void expectSaveReportedAndOldStoreKept(StringGrid& grid) {
        bool finished = false;
        CallThroughNotify([&] {
            GridSaveToFile(&grid, store(), true);
            finished = true;
        });
        EXPECT_FALSE(finished) << "the save was reported as done";
        ASSERT_EQ(dialogs.errors().size(), 1);
        EXPECT_TRUE(dialogs.errors().front().contains(store()))
            << dialogs.errors().front().toStdString();

        EXPECT_EQ(readBytes(store()), oldBytes);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{QStringLiteral("ListFiles.dat")})
            << "a temporary file was left behind";
        StringGrid reloaded;
        ASSERT_TRUE(GridLoadFromFile(&reloaded, store()));
        EXPECT_EQ(reloaded.Cells(1, 1), QStringLiteral("old store"));
    }

    QTemporaryDir dir;
    QString folder;
    QByteArray oldBytes;
    ScriptedDialogs dialogs;
};

TEST_F(GridStoreFault, WriteCutShortByAFileSizeLimit) {
    saveOldStore();
    StringGrid big;
    fillBig(big);
    FileSizeLimit limit(4096);
    expectSaveReportedAndOldStoreKept(big);
}

TEST_F(GridStoreFault, FullDisk) {
    folder = dir.filePath(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkpath(folder));
    SmallTmpfs disk(folder, 64);
    if (!disk.error.isEmpty())
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << disk.error.toStdString()
                     << "; needs root or CAP_SYS_ADMIN); WriteCutShortByAFileSizeLimit covers a "
                        "write that fails part-way";
    saveOldStore();
    StringGrid big;
    fillBig(big);
    expectSaveReportedAndOldStoreKept(big);

    // Once there is room again the same save goes through.
    StringGrid small;
    small.setCells(1, 1, QStringLiteral("new store"));
    ASSERT_TRUE(GridSaveToFile(&small, store(), true));
    StringGrid reloaded;
    ASSERT_TRUE(GridLoadFromFile(&reloaded, store()));
    EXPECT_EQ(reloaded.Cells(1, 1), QStringLiteral("new store"));
}

// Root writes into folders without write permission, so for root the folder is a read-only mount.
TEST_F(GridStoreFault, ReadOnlyFolder) {
    folder = dir.filePath(QStringLiteral("readonly"));
    ASSERT_TRUE(QDir().mkpath(folder));
    std::unique_ptr<SmallTmpfs> disk;
    if (geteuid() == 0) {
        disk = std::make_unique<SmallTmpfs>(folder, 64);
        if (!disk->error.isEmpty())
            GTEST_SKIP() << "running as root, which writes into any folder, and cannot mount a "
                            "read-only tmpfs here ("
                         << disk->error.toStdString() << ")";
    }
    saveOldStore();
    if (disk)
        ASSERT_TRUE(disk->makeReadOnly());
    else // a store that may be written would be rewritten in place
        ASSERT_TRUE(QFile::setPermissions(store(), QFile::ReadOwner) &&
                    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));

    StringGrid grid;
    grid.setCells(1, 1, QStringLiteral("new store"));
    expectSaveReportedAndOldStoreKept(grid);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(GridStoreFault, NamesThatCannotBeAFile) {
    ASSERT_TRUE(writeBytes(dir.filePath(QStringLiteral("plain")), "a file, not a folder"));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("folder/inside")));
    StringGrid grid;
    for (const char* name : {"plain/ListFiles.dat", "folder"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(GridSaveToFile(&grid, dir.filePath(QString::fromUtf8(name)), true),
                     PairviewError);
    }
    EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("plain"))), QByteArray("a file, not a folder"));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("folder/inside"))).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("folder"), QStringLiteral("plain")}));
}

} // namespace
