// Saves a growing grid to the store named on the command line, over and over, and reports each
// completed save on stdout as its row count. The kill test stops it at random moments.
#include "grid/gridStore.h"
#include "grid/stringGrid.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString store = QString::fromLocal8Bit(argv[1]);
    StringGrid grid;
    grid.setRowCount(1);
    for (int rows = 2000;; ++rows) {
        const int from = grid.RowCount();
        grid.setRowCount(rows);
        for (int row = from; row < rows; ++row)
            for (int col = 0; col < grid.ColCount(); ++col)
                grid.setCells(col, row, QStringLiteral("r%1c%2 Привет").arg(row).arg(col));
        GridSaveToFile(&grid, store, true);
        std::printf("%d\n", rows);
        std::fflush(stdout);
    }
}
