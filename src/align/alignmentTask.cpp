#include "align/alignmentTask.h"

#include "util/errors.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace {

struct Outcome {
    AlignmentResult result{AlignmentRefusal{AlignmentRefusal::Reason::Cancelled}};
    std::optional<QString> error;
};

} // namespace

AlignmentTask::~AlignmentTask() {
    cancel();
}

void AlignmentTask::start(const QImage& picture1, const QImage& picture2, const QPointF& anchor1) {
    run([picture1, picture2, anchor1](const PairAligner& aligner) {
        return aligner.align(picture1, picture2, anchor1);
    });
}

void AlignmentTask::refine(const QImage& picture1, const QImage& picture2,
                           const PairRegistration& current, const QPointF& anchor1) {
    run([picture1, picture2, current, anchor1](const PairAligner& aligner) {
        return aligner.refine(picture1, picture2, current, anchor1);
    });
}

void AlignmentTask::run(const std::function<AlignmentResult(const PairAligner&)>& work) {
    cancel();
    // Each run has its own flag: a run that was cancelled keeps seeing its flag set even after
    // the next one started.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_cancelled = cancelled;
    m_running = true;
    auto* watcher = new QFutureWatcher<Outcome>(this);
    connect(watcher, &QFutureWatcher<Outcome>::finished, this, [this, watcher, cancelled] {
        watcher->deleteLater();
        if (cancelled->load())
            return;
        m_running = false;
        const Outcome outcome = watcher->result();
        if (outcome.error) {
            emit failed(*outcome.error);
        } else if (const auto* registration = std::get_if<PairRegistration>(&outcome.result)) {
            emit aligned(*registration);
        } else {
            const auto& refusal = std::get<AlignmentRefusal>(outcome.result);
            // Only a cancelled run stops early, and this one was not.
            if (refusal.reason != AlignmentRefusal::Reason::Cancelled)
                emit refused(refusal);
        }
    });
    watcher->setFuture(QtConcurrent::run([work, cancelled] {
        Outcome outcome;
        try {
            outcome.result = work(PairAligner(cancelled.get()));
        } catch (const PairviewError& e) {
            outcome.error = e.text();
        } catch (const std::exception& e) {
            // Out of memory for the reduced copies, say: reported like any other error.
            outcome.error = QString::fromLocal8Bit(e.what());
        }
        return outcome;
    }));
}

void AlignmentTask::cancel() {
    if (m_cancelled)
        m_cancelled->store(true);
    m_cancelled.reset();
    m_running = false;
}
