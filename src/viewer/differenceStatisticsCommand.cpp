/*
 * Runs one statistics measurement at a time and reports it in a box. start sets the busy cursor
 * and launches the task; a result, a failure or cancel each end in endWait, which restores the
 * cursor.
 */
#include "viewer/differenceStatisticsCommand.h"

#include "compare/differenceStatisticsTask.h"
#include "compare/measurementText.h"
#include "dialogs/dialogs.h"

#include <QCursor>
#include <QGuiApplication>

DifferenceStatisticsCommand::DifferenceStatisticsCommand(Dialogs& dialogs, QObject* parent)
    : QObject(parent)
    , m_dialogs(dialogs)
    , m_task(new DifferenceStatisticsTask(this)) {
    connect(m_task, &DifferenceStatisticsTask::measured, this, &DifferenceStatisticsCommand::show);
    connect(m_task, &DifferenceStatisticsTask::failed, this, [this] {
        endWait();
        m_dialogs.error(QStringLiteral("Не удалось сравнить снимки: снимок 2 не удалось "
                                       "перенести в пиксели снимка 1."));
    });
}

DifferenceStatisticsCommand::~DifferenceStatisticsCommand() {
    // Without this, destroying the command during a run would leave the busy cursor on the
    // application.
    cancel();
}

void DifferenceStatisticsCommand::start(const DifferenceMeasurement& measurement,
                                        qint64 pictureOnePixels, bool levelsMatched) {
    // The task reports figures alone, so what else the text needs is kept here until show.
    m_pictureOnePixels = pictureOnePixels;
    m_levelsMatched = levelsMatched;
    // Override cursors form a stack. A restart during a run must not push a second one, as endWait
    // pops one.
    if (!m_busyCursor) {
        // The busy arrow rather than the wait cursor: the window stays usable, and Esc cancels.
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        m_busyCursor = true;
    }
    m_task->start(measurement);
}

void DifferenceStatisticsCommand::cancel() {
    m_task->cancel();
    endWait();
}

bool DifferenceStatisticsCommand::running() const {
    return m_task->running();
}

void DifferenceStatisticsCommand::show(const DifferenceFigures& figures) {
    // Done before the message, so that the box does not appear under the busy cursor.
    endWait();
    m_dialogs.message(StatisticsText(figures, m_pictureOnePixels, m_levelsMatched));
    emit shown();
}

void DifferenceStatisticsCommand::endWait() {
    if (m_busyCursor) {
        m_busyCursor = false;
        QGuiApplication::restoreOverrideCursor();
    }
}
