#pragma once

#include "align/pairAligner.h"

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

// One alignment at a time, on a thread of the global pool, so that the window keeps painting
// while it works. Starting another or cancelling drops the one in progress: it stops at its next
// stage and its result is never reported.
class AlignmentTask : public QObject {
    Q_OBJECT
public:
    explicit AlignmentTask(QObject* parent = nullptr)
        : QObject(parent) {}
    ~AlignmentTask() override;

    // The pictures are shared with the caller, not copied.
    void start(const QImage& picture1, const QImage& picture2, const QPointF& anchor1);
    // Makes `current`, found for the same pictures, exact at another point (PairAligner::refine).
    void refine(const QImage& picture1, const QImage& picture2, const PairRegistration& current,
                const QPointF& anchor1);
    void cancel();
    bool running() const { return m_running; }

signals:
    // Exactly one of these ends each run that was neither cancelled nor replaced.
    void aligned(const PairRegistration& registration);
    void refused(const AlignmentRefusal& refusal);
    // The aligner threw; the text is the error's.
    void failed(const QString& error);

private:
    void run(const std::function<AlignmentResult(const PairAligner&)>& work);

    std::shared_ptr<std::atomic<bool>> m_cancelled;
    bool m_running{false};
};
