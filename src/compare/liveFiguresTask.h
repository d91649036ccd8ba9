#pragma once

#include "compare/sampledMeasurement.h"

#include <QElapsedTimer>
#include <QObject>
#include <QRect>

#include <atomic>
#include <memory>
#include <optional>

class QTimer;

// The difference figures of what pane 1 shows, kept up to date while the view moves without
// holding the window up: each request is measured on the global thread pool within a budget of
// pixels (SampledMeasurement), one at a time and at most every `MinimumInterval` ms. A request
// made while one is measured waits, and only the newest waiting one is measured next; each
// measurement that was not cancelled is reported, so the figures follow a drag as it goes.
class LiveFiguresTask : public QObject {
    Q_OBJECT
public:
    static constexpr int MinimumInterval = 50;
    // Pixels measured of each part: a pane's whole view at 100 % and above, but for a pane
    // larger than 1200 x 1200 device pixels.
    static constexpr qint64 Budget = 1440000;

    struct Request {
        QImage picture1;
        ResampledBand resample;
        int threshold{0};
        LevelsMatch levels;
        // Parts of picture 1: what the pane shows and what lies inside its frame.
        QRect visible;
        QRect frame;
    };
    struct Figures {
        SampledMeasurement::Result visible;
        SampledMeasurement::Result frame;
    };

    explicit LiveFiguresTask(QObject* parent = nullptr);
    ~LiveFiguresTask() override;

    void request(Request request);
    // Drops the request waiting and the measurement under way: neither is reported.
    void cancel();
    bool busy() const { return m_running || m_waiting.has_value(); }

signals:
    void measured(const LiveFiguresTask::Figures& figures);

private:
    // Starts the waiting request now, or once the interval since the last start is over.
    void schedule();
    void startWaiting();

    std::optional<Request> m_waiting;
    bool m_running{false};
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    QElapsedTimer m_sinceStart;
    QTimer* m_delay;
};
