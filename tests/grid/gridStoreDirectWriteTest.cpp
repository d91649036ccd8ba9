// A store that may be written in a folder that may not (a shared or installed program's folder):
// the save cannot put a temporary file beside it, so it rewrites the store in place.
#include "grid/gridStore.h"
#include "grid/gridStoreTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

constexpr uid_t Nobody = 65534;

TEST(GridStoreDirectWrite, WritableStoreInAFolderThatIsNotIsRewrittenInPlace) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("program"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString store = folder + QStringLiteral("/ListFiles.dat");
    StringGrid old;
    old.setCells(1, 1, QStringLiteral("old store"));
    ASSERT_TRUE(GridSaveToFile(&old, store, true));

    // Root writes into any folder, so for root the save runs as another user who may write the
    // store but not its folder.
    const bool asNobody = geteuid() == 0;
    const auto everyone = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                          QFile::ReadOther | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), everyone | QFile::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(store, QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ReadOther | QFile::WriteOther));
    ASSERT_TRUE(QFile::setPermissions(folder, everyone));

    QProcess saver;
    if (asNobody)
        saver.setChildProcessModifier([] {
            if (setgid(Nobody) != 0 || setuid(Nobody) != 0)
                _exit(3);
        });
    saver.start(QStringLiteral(GRID_STORE_SAVER),
                {store, QStringLiteral("once"), QStringLiteral("new store")});
    ASSERT_TRUE(saver.waitForFinished(60000));
    QFile::setPermissions(folder, everyone | QFile::WriteOwner);
    ASSERT_NE(saver.exitCode(), 3) << "cannot become another user here";
    EXPECT_EQ(saver.exitCode(), 0) << saver.readAllStandardError().toStdString();

    StringGrid reloaded;
    ASSERT_TRUE(GridLoadFromFile(&reloaded, store));
    EXPECT_EQ(reloaded.Cells(1, 1), QStringLiteral("new store"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("ListFiles.dat")});
}

} // namespace
