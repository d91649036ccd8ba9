// A store that may be written in a folder that may not (a shared or installed program's folder):
// the save cannot put a temporary file beside it, so it rewrites the store in place.
#include "grid/gridStore.h"
#include "grid/gridStoreTestSupport.h"

#include "support/fileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

constexpr uid_t Nobody = 65534;

class GridStoreDirectWrite : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(folder));
        StringGrid old;
        old.setCells(1, 1, QStringLiteral("old store"));
        ASSERT_TRUE(GridSaveToFile(&old, store, true));
        oldBytes = readBytes(store);

        // Root writes into any folder, so for root the save runs as another user who may write
        // the store but not its folder.
        ASSERT_TRUE(QFile::setPermissions(dir.path(), everyone | QFile::WriteOwner));
        ASSERT_TRUE(QFile::setPermissions(store, QFile::ReadOwner | QFile::WriteOwner |
                                                     QFile::ReadOther | QFile::WriteOther));
        ASSERT_TRUE(QFile::setPermissions(folder, everyone));
    }

    void TearDown() override { QFile::setPermissions(folder, everyone | QFile::WriteOwner); }

    // Saves a grid holding `text` in cell (1, 1) from another process; its exit code (0 saved,
    // 1 refused with the error on stderr, which `error` receives).
    int save(const QString& text, QString* error = nullptr) {
        QProcess saver;
        if (geteuid() == 0)
            saver.setChildProcessModifier([] {
                if (setgid(Nobody) != 0 || setuid(Nobody) != 0)
                    _exit(3);
            });
        saver.start(QStringLiteral(GRID_STORE_SAVER), {store, QStringLiteral("once"), text});
        EXPECT_TRUE(saver.waitForFinished(60000));
        EXPECT_NE(saver.exitCode(), 3) << "cannot become another user here";
        if (error)
            *error = QString::fromLocal8Bit(saver.readAllStandardError());
        return saver.exitCode();
    }

    QStringList folderFiles() const {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    const QFile::Permissions everyone = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("program"));
    const QString store = folder + QStringLiteral("/ListFiles.dat");
    QByteArray oldBytes;
};

TEST_F(GridStoreDirectWrite, WritableStoreInAFolderThatIsNotIsRewrittenInPlace) {
    QString error;
    EXPECT_EQ(save(QStringLiteral("new store"), &error), 0) << error.toStdString();

    StringGrid reloaded;
    ASSERT_TRUE(GridLoadFromFile(&reloaded, store));
    EXPECT_EQ(reloaded.Cells(1, 1), QStringLiteral("new store"));
    EXPECT_EQ(folderFiles(), QStringList{QStringLiteral("ListFiles.dat")});
}

TEST_F(GridStoreDirectWrite, StoreThatDoesNotFitInPlaceGetsItsOldContentsBack) {
    QString error;
    {
        // A full disk: the new store is longer than the room the old one had.
        FileSizeLimit limit(rlim_t(oldBytes.size()));
        EXPECT_EQ(save(QStringLiteral("new store, longer than the old one"), &error), 1);
    }
    EXPECT_TRUE(error.contains(store)) << error.toStdString();
    EXPECT_EQ(readBytes(store), oldBytes);
    EXPECT_EQ(folderFiles(), QStringList{QStringLiteral("ListFiles.dat")});
}

} // namespace
