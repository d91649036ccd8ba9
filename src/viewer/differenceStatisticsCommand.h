#pragma once

#include "compare/differenceMeasurement.h"

#include <QObject>

class Dialogs;
class DifferenceStatisticsTask;
struct DifferenceFigures;

// "Статистика разности...": the difference figures of the pair's whole overlap, measured on
// other threads under the busy cursor, then shown in a box. Esc, another command or a new pair
// cancels it, and nothing is shown then.
class DifferenceStatisticsCommand : public QObject {
    Q_OBJECT
public:
    explicit DifferenceStatisticsCommand(Dialogs& dialogs, QObject* parent = nullptr);
    ~DifferenceStatisticsCommand() override;

    // The measurement of picture 1's `pictureOnePixels` pixels, with or without picture 2's
    // levels matched first. A run under way is dropped.
    void start(const DifferenceMeasurement& measurement, qint64 pictureOnePixels,
               bool levelsMatched);
    void cancel();
    bool running() const;

signals:
    // The box was shown and closed.
    void shown();

private:
    void show(const DifferenceFigures& figures);
    void endWait();

    Dialogs& m_dialogs;
    DifferenceStatisticsTask* m_task;
    bool m_busyCursor{false};
    qint64 m_pictureOnePixels{0};
    bool m_levelsMatched{false};
};
