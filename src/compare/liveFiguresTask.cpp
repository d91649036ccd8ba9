/*
 * Measures figures for a stream of requests, spacing out the starts. request() stores the newest
 * one, schedule() starts it or sets the timer, and the end of a run calls schedule() again for
 * what arrived meanwhile.
 */
#include "compare/liveFiguresTask.h"

#include "util/cancellableRun.h"

#include <QTimer>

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
    // Replaces a request that has not started yet, so intermediate ones are skipped.
    m_waiting = std::move(request);
    schedule();
}

void LiveFiguresTask::schedule() {
    // Returning loses nothing: the end of the run or the timer picks the waiting request up.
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
    // Emptied before the run starts, so that a request arriving during it is kept for the next.
    m_waiting.reset();
    m_running = true;
    m_sinceStart.start();
    using Outcome = std::optional<Figures>;
    RunCancellable(
        this, m_cancelled,
        [request](const std::atomic<bool>* cancelled) -> Outcome {
            const SampledMeasurement measurement(request.picture1, request.resample,
                                                 request.threshold, request.levels);
            const auto visible = measurement.measure(request.visible, Budget, cancelled);
            const auto frame = measurement.measure(request.frame, Budget, cancelled);
            if (!visible || !frame)
                return std::nullopt;
            return Figures{*visible, *frame};
        },
        [this](const Outcome& figures) {
            // Must come before schedule(), which does nothing while a run is marked as going on.
            m_running = false;
            if (figures)
                emit measured(*figures);
            schedule();
        });
}
