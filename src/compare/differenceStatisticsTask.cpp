#include "compare/differenceStatisticsTask.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <optional>

namespace {

struct Outcome {
    DifferenceFigures figures;
    bool incomplete{false};
};

// Stripes add up as they arrive; one that gave nothing spoils the whole.
void Combine(Outcome& total, const std::optional<DifferenceFigures>& stripe) {
    if (stripe)
        total.figures.add(*stripe);
    else
        total.incomplete = true;
}

} // namespace

DifferenceStatisticsTask::~DifferenceStatisticsTask() {
    cancel();
}

void DifferenceStatisticsTask::start(const DifferenceMeasurement& measurement) {
    cancel();
    // Each run has its own flag: a run that was cancelled keeps seeing its flag set even after
    // the next one started.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_cancelled = cancelled;
    m_running = true;
    // More stripes than threads, so that a thread that finishes early takes another.
    const int threads = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    Outcome empty;
    empty.figures.threshold = measurement.threshold();
    auto* watcher = new QFutureWatcher<Outcome>(this);
    connect(watcher, &QFutureWatcher<Outcome>::finished, this, [this, watcher, cancelled, empty] {
        watcher->deleteLater();
        if (cancelled->load())
            return;
        m_running = false;
        const Outcome outcome = watcher->future().resultCount() ? watcher->result() : empty;
        if (outcome.incomplete)
            emit failed();
        else
            emit measured(outcome.figures);
    });
    watcher->setFuture(QtConcurrent::mappedReduced<Outcome>(
        measurement.stripes(4 * threads),
        [measurement, cancelled](const QRect& stripe) {
            return measurement.measureStripe(stripe, cancelled.get());
        },
        Combine, empty, QtConcurrent::UnorderedReduce));
}

void DifferenceStatisticsTask::cancel() {
    if (m_cancelled)
        m_cancelled->store(true);
    m_cancelled.reset();
    m_running = false;
}
