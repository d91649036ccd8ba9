/*
 * Runs an aligner call away from the caller and turns its outcome into a signal. Both public entry
 * points wrap their arguments in a closure and pass it to run, which retires any earlier run
 * first. One callback there does the work and packs result or exception text into an Outcome; the
 * other unpacks it and emits.
 */
#include "align/alignmentTask.h"

#include "util/cancellableRun.h"
#include "util/errors.h"

#include <exception>

namespace {

// The error takes precedence: when work throws, result keeps its Cancelled default and is not
// looked at.
struct Outcome {
    AlignmentResult result{AlignmentRefusal{AlignmentRefusal::Reason::Cancelled}};
    std::optional<QString> error;
};

} // namespace

AlignmentTask::~AlignmentTask() {
    cancel();
}

void AlignmentTask::start(const QImage& picture1, const QImage& picture2, const QPointF& anchor1) {
    // Captured by value, since the closure outlives this call; copying a QImage only shares its
    // pixels.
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
    // Must come before the next line, because cancel clears m_running.
    cancel();
    m_running = true;
    RunCancellable(
        this, m_cancelled,
        [work](const std::atomic<bool>* cancelled) {
            Outcome outcome;
            try {
                outcome.result = work(PairAligner(cancelled));
            } catch (const PairviewError& e) {
                outcome.error = e.text();
            } catch (const std::exception& e) {
                // Out of memory for the reduced copies, say: reported like any other error.
                outcome.error = QString::fromLocal8Bit(e.what());
            }
            return outcome;
        },
        [this](const Outcome& outcome) {
            // Cleared before emitting, so a directly connected slot sees running() as false and
            // may start another run without its flag being overwritten afterwards.
            m_running = false;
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
}

void AlignmentTask::cancel() {
    if (m_cancelled)
        m_cancelled->store(true);
    m_cancelled.reset();
    m_running = false;
}
