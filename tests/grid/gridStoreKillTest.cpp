#include "grid/gridStore.h"
#include "grid/stringGrid.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// A saving process killed at any moment leaves the last completed store or a later one: never a
// store that fails to load, and never one with fewer rows than a save that had finished.
TEST(GridStoreKill, InterruptedSaveLeavesACompleteStore) {
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("ListFiles.dat"));
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    QRandomGenerator random(seed);

    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        QProcess saver;
        saver.start(QStringLiteral(GRID_STORE_SAVER), {store});
        ASSERT_TRUE(saver.waitForStarted());
        // At least one save completes, then the kill lands anywhere in the following ones.
        while (!saver.canReadLine())
            ASSERT_TRUE(saver.waitForReadyRead(30000));
        QThread::usleep(random.bounded(30000));
        saver.kill();
        ASSERT_TRUE(saver.waitForFinished(30000));

        int completed = 0;
        while (saver.canReadLine())
            completed = std::max(completed, saver.readLine().trimmed().toInt());
        ASSERT_GE(completed, 2000);

        StringGrid grid;
        ASSERT_TRUE(GridLoadFromFile(&grid, store));
        ASSERT_GE(grid.RowCount(), completed);
        const int last = grid.RowCount() - 1;
        for (int col = 0; col < grid.ColCount(); ++col)
            ASSERT_EQ(grid.Cells(col, last), QStringLiteral("r%1c%2 Привет").arg(last).arg(col));
    }
}

} // namespace
