#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// A later start with files hands them to the running copy through a local socket beside the
// running-copy marker. Only processes of the same user get through: the socket is made for the
// owner alone, and the running copy also checks each caller's user id with the kernel.

// The socket's path: the marker's path with ".socket" appended.
QString RunningCopySocketPath(const QString& markerFolder, const QString& markerName);

// Hands `files` to the copy listening at `socketPath`, waiting up to `timeoutMs` for it to take
// them (a copy that has just taken the marker may not listen yet). The launcher's activation
// token of this start goes with them, for the running copy to come to the front with. True when
// the copy confirmed.
bool HandFilesToRunningCopy(const QString& socketPath, const QStringList& files,
                            const QString& activationToken = {}, int timeoutMs = 10000);

// The running copy's end of the channel.
class RunningCopyServer : public QObject {
    Q_OBJECT
public:
    explicit RunningCopyServer(QObject* parent = nullptr);
    ~RunningCopyServer() override;

    // Starts listening at `socketPath`, replacing what a copy that ended without clean-up left
    // there (the caller holds the marker, so no living copy owns it). False when it cannot.
    bool listen(const QString& socketPath);
    QString socketPath() const;

signals:
    // Files from another start of the same user, already confirmed to that start, with that
    // start's activation token (empty when it had none).
    void filesHandedOver(const QStringList& files, const QString& activationToken);

private:
    void takeConnection();
    void readFiles(QLocalSocket* socket);

    QLocalServer* m_server;
};

// The user id of the process at the other end of a connected local socket; -1 when unknown.
long long PeerUserId(qintptr socketDescriptor);
