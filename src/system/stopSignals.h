#pragma once

#include <QObject>

class QSocketNotifier;

// The system's requests to stop the program (SIGTERM at the end of a session or from kill,
// SIGINT from Ctrl+C in a terminal, SIGHUP when the terminal goes), turned into a Qt signal on
// the thread that made the object, so that the program can end as if its main window were
// closed instead of dying in the middle of whatever it was doing. One object at a time; the
// default handling comes back when it goes.
class StopSignals : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

signals:
    void stopRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier* m_notifier{nullptr};
};
