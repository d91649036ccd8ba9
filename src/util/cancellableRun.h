#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <memory>

// Runs `work(cancelled)` on the global thread pool and hands its result to `finished` on
// `owner`'s thread. Each run has a flag of its own, stored in `flag` (the owner's current run, to
// set when it cancels): a cancelled run keeps seeing its flag set even after the next run
// started, and `finished` is never called for it.
template <typename Work, typename Finished>
void RunCancellable(QObject* owner, std::shared_ptr<std::atomic<bool>>& flag, Work work,
                    Finished finished) {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    flag = cancelled;
    using Outcome = decltype(work(static_cast<const std::atomic<bool>*>(nullptr)));
    auto* watcher = new QFutureWatcher<Outcome>(owner);
    QObject::connect(watcher, &QFutureWatcher<Outcome>::finished, owner,
                     [watcher, cancelled, finished] {
                         watcher->deleteLater();
                         if (!cancelled->load())
                             finished(watcher->result());
                     });
    watcher->setFuture(
        QtConcurrent::run([work = std::move(work), cancelled] { return work(cancelled.get()); }));
}
