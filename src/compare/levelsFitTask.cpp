/*
 * Gathers a sparse histogram of both pictures' levels and fits it. Fit() does the work on the
 * calling thread, while start() passes it to RunCancellable and reports the outcome through
 * fitted(). Restarting and destruction both go through cancel().
 */
#include "compare/levelsFitTask.h"

#include "compare/levelsHistogram.h"
#include "util/cancellableRun.h"

LevelsFitTask::~LevelsFitTask() {
    cancel();
}

std::optional<LevelsMatch> LevelsFitTask::Fit(const QImage& picture1, const ResampledBand& resample,
                                              const QRect& area,
                                              const std::atomic<bool>* cancelled) {
    // Keeps the scan line reads within picture 1. With nothing left the loop does not run, and the
    // empty histogram fits to unchanged levels.
    const QRect inside = area & picture1.rect();
    const QImage one = picture1.format() == QImage::Format_RGB32 ||
                               picture1.format() == QImage::Format_ARGB32 ||
                               picture1.format() == QImage::Format_ARGB32_Premultiplied
                           ? picture1
                           : picture1.convertToFormat(QImage::Format_RGB32);
    LevelsHistogram histogram;
    for (int y = inside.top(); y <= inside.bottom(); y += Step) {
        if (cancelled && cancelled->load(std::memory_order_relaxed))
            return std::nullopt;
        // Rows are resampled singly, so the skipped ones cost nothing; a 400 x 400 area gives 100
        // rows of 100 samples.
        QImage row = resample(QRect(inside.left(), y, inside.width(), 1));
        // addRow() reads inside.width() pixels, so a null or narrower row must not reach it.
        if (row.size() != QSize(inside.width(), 1))
            return std::nullopt;
        if (row.format() != QImage::Format_ARGB32)
            row.convertTo(QImage::Format_ARGB32);
        histogram.addRow(reinterpret_cast<const QRgb*>(one.constScanLine(y)) + inside.left(),
                         reinterpret_cast<const QRgb*>(row.constScanLine(0)), inside.width(), Step);
    }
    return histogram.fit();
}

void LevelsFitTask::start(const QImage& picture1, const ResampledBand& resample,
                          const QRect& area) {
    cancel();
    m_running = true;
    RunCancellable(
        this, m_cancelled,
        [picture1, resample, area](const std::atomic<bool>* cancelled) {
            return Fit(picture1, resample, area, cancelled);
        },
        [this](const std::optional<LevelsMatch>& levels) {
            // Cleared before the signal, so that a directly connected slot sees the run as over
            // and may start another.
            m_running = false;
            // A band that could not be resampled leaves the levels as they are.
            emit fitted(levels.value_or(LevelsMatch()));
        });
}

void LevelsFitTask::cancel() {
    if (m_cancelled)
        m_cancelled->store(true);
    m_cancelled.reset();
    m_running = false;
}
