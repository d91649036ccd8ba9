#include "compare/liveFiguresTask.h"

#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

LiveFiguresTask::LiveFiguresTask(QObject* parent)
    : QObject(parent)
    , m_delay(new QTimer(this)) {
    m_delay->setSingleShot(true);
    connect(m_delay, &QTimer::timeout, this, &LiveFiguresTask::startWaiting);
}

LiveFiguresTask::~LiveFiguresTask() {
    cancel();
}

void LiveFiguresTask::request(Request request) {
    m_waiting = std::move(request);
    schedule();
}

void LiveFiguresTask::schedule() {
    if (!m_waiting || m_running || m_delay->isActive())
        return;
    const qint64 since = m_sinceStart.isValid() ? m_sinceStart.elapsed() : MinimumInterval;
    if (since >= MinimumInterval)
        startWaiting();
    else
        m_delay->start(int(MinimumInterval - since));
}

void LiveFiguresTask::cancel() {
    m_waiting.reset();
    m_delay->stop();
    if (m_cancelled)
        m_cancelled->store(true);
    m_cancelled.reset();
    m_running = false;
}

void LiveFiguresTask::startWaiting() {
    if (!m_waiting || m_running)
        return;
    const Request request = std::move(*m_waiting);
    m_waiting.reset();
    // Each run has its own flag, so that a run cancelled stays cancelled after the next starts.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_cancelled = cancelled;
    m_running = true;
    m_sinceStart.start();
    using Outcome = std::optional<Figures>;
    auto* watcher = new QFutureWatcher<Outcome>(this);
    connect(watcher, &QFutureWatcher<Outcome>::finished, this, [this, watcher, cancelled] {
        watcher->deleteLater();
        if (cancelled->load())
            return;
        m_running = false;
        const Outcome figures = watcher->result();
        if (figures)
            emit measured(*figures);
        schedule();
    });
    watcher->setFuture(QtConcurrent::run([request, cancelled]() -> Outcome {
        const SampledMeasurement measurement(request.picture1, request.resample, request.threshold,
                                             request.levels);
        const auto visible = measurement.measure(request.visible, Budget, cancelled.get());
        const auto frame = measurement.measure(request.frame, Budget, cancelled.get());
        if (!visible || !frame)
            return std::nullopt;
        return Figures{*visible, *frame};
    }));
}
