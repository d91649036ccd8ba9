// Saves a growing grid to the store named on the command line, over and over, and reports each
// completed save on stdout as its row count. The kill test stops it at random moments.
// With "once TEXT" after the store it saves one grid holding TEXT in cell (1, 1) and ends: 0 when
// saved, 1 with the error on stderr; the direct-write test runs it as another user.
#include "grid/gridStore.h"
#include "grid/stringGrid.h"
#include "util/errors.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString store = QString::fromLocal8Bit(argv[1]);
    StringGrid grid;
    if (argc == 4 && qstrcmp(argv[2], "once") == 0) {
        grid.setCells(1, 1, QString::fromLocal8Bit(argv[3]));
        try {
            GridSaveToFile(&grid, store, true);
        } catch (const PairviewError& error) {
            std::fprintf(stderr, "%s\n", qPrintable(error.text()));
            return 1;
        }
        return 0;
    }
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
