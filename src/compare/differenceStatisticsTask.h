#pragma once

#include "compare/differenceFigures.h"
#include "compare/differenceMeasurement.h"

#include <QObject>

#include <atomic>
#include <memory>

// The difference figures of a whole overlap, measured on the global thread pool so that the
// window keeps painting. One measurement at a time: starting another or cancelling drops the
// one in progress; it stops at its next band and its result is never reported.
class DifferenceStatisticsTask : public QObject {
    Q_OBJECT
public:
    explicit DifferenceStatisticsTask(QObject* parent = nullptr)
        : QObject(parent) {}
    ~DifferenceStatisticsTask() override;

    void start(const DifferenceMeasurement& measurement);
    void cancel();
    bool running() const { return m_running; }

signals:
    // Exactly one of these ends each run that was neither cancelled nor replaced.
    void measured(const DifferenceFigures& figures);
    // A band of picture 2 could not be resampled.
    void failed();

private:
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    bool m_running{false};
};
