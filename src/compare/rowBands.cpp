/*
 * Cuts the rows into adjoining bands and blocks until the thread pool has worked through them.
 */
#include "compare/rowBands.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <numeric>
#include <vector>

void InRowBands(int rows, int width, const std::function<void(int firstRow, int endRow)>& work) {
    constexpr qint64 SmallArea = 128 * 128;
    const int cores = QThreadPool::globalInstance()->maxThreadCount();
    if (rows <= 0 || width <= 0)
        return;
    if (qint64(rows) * width < SmallArea || cores < 2) {
        work(0, rows);
        return;
    }
    // No more bands than rows, so that none is empty.
    const int bands = std::min(rows, 8 * cores);
    std::vector<int> indexes(static_cast<size_t>(bands));
    std::iota(indexes.begin(), indexes.end(), 0);
    QtConcurrent::blockingMap(indexes, [&](int band) {
        // 10 rows in 4 bands give 0-2, 2-5, 5-7 and 7-10, each end exclusive.
        work(int(qint64(rows) * band / bands), int(qint64(rows) * (band + 1) / bands));
    });
}
