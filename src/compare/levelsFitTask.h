#pragma once

#include "compare/differenceMeasurement.h"
#include "compare/levelsMatch.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <optional>

// Picture 2's levels fitted to picture 1's over their overlap, on the global thread pool:
// every `Step`-th row of the overlap is resampled and every `Step`-th pixel of it taken into
// the LevelsHistogram, which is then fitted. Starting another fit or cancelling drops the one
// under way, whose result is never reported.
class LevelsFitTask : public QObject {
    Q_OBJECT
public:
    static constexpr int Step = 4;

    explicit LevelsFitTask(QObject* parent = nullptr)
        : QObject(parent) {}
    ~LevelsFitTask() override;

    // `area` of picture 1, picture 2 resampled into it by `resample`.
    void start(const QImage& picture1, const ResampledBand& resample, const QRect& area);
    void cancel();
    bool running() const { return m_running; }

    // The same, waiting for it: nothing once `cancelled` is set.
    static std::optional<LevelsMatch> Fit(const QImage& picture1, const ResampledBand& resample,
                                          const QRect& area,
                                          const std::atomic<bool>* cancelled = nullptr);

signals:
    void fitted(const LevelsMatch& levels);

private:
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    bool m_running{false};
};
