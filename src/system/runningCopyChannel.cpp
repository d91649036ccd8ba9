#include "system/runningCopyChannel.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// Tells the channel's messages from anything else that might answer at the socket's path. The
// second kind adds the activation token; the first is still taken.
const QString Greeting = QStringLiteral("pairview files 2");
const QString GreetingWithoutToken = QStringLiteral("pairview files 1");
const char Taken = 'K';
// A few paths fit many times over; anything larger is not from a start of this program.
constexpr qint64 MessageLimit = 1 << 20;

} // namespace

QString RunningCopySocketPath(const QString& markerFolder, const QString& markerName) {
    QString path = markerFolder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + markerName + QStringLiteral(".socket");
}

long long PeerUserId(qintptr socketDescriptor) {
    struct ucred peer {};
    socklen_t length = sizeof peer;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
        length != sizeof peer)
        return -1;
    return peer.uid;
}

bool HandFilesToRunningCopy(const QString& socketPath, const QStringList& files,
                            const QString& activationToken, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(int(qMax<qint64>(deadline.remainingTime(), 0))))
            break;
        // Not there yet, or left behind by a copy that ended: try again until the time is up.
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    // The running copy's user must be ours too, or the files would go to a stranger.
    if (PeerUserId(socket.socketDescriptor()) != ::getuid())
        return false;

    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << Greeting << files << activationToken;
    socket.write(message);
    if (!socket.waitForBytesWritten(int(qMax<qint64>(deadline.remainingTime(), 0))) &&
        socket.bytesToWrite() > 0)
        return false;
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == Taken;
}

RunningCopyServer::RunningCopyServer(QObject* parent)
    : QObject(parent)
    , m_server(new QLocalServer(this)) {
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &RunningCopyServer::takeConnection);
}

RunningCopyServer::~RunningCopyServer() {
    m_server->close();
}

bool RunningCopyServer::listen(const QString& socketPath) {
    QLocalServer::removeServer(socketPath);
    return m_server->listen(socketPath);
}

QString RunningCopyServer::socketPath() const {
    return m_server->fullServerName();
}

void RunningCopyServer::takeConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The socket's permissions keep other users out; this holds even when they do not.
        if (PeerUserId(socket->socketDescriptor()) != ::getuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFiles(socket); });
        if (socket->bytesAvailable() > 0)
            readFiles(socket);
    }
}

void RunningCopyServer::readFiles(QLocalSocket* socket) {
    if (socket->bytesAvailable() > MessageLimit) {
        socket->abort();
        return;
    }
    QDataStream in(socket);
    in.startTransaction();
    QString greeting;
    QStringList files;
    QString activationToken;
    in >> greeting;
    if (in.status() == QDataStream::ReadPastEnd) {
        in.rollbackTransaction(); // incomplete so far
        return;
    }
    // A greeting that cannot be ours ends the conversation.
    if (in.status() != QDataStream::Ok ||
        (greeting != Greeting && greeting != GreetingWithoutToken)) {
        socket->abort();
        return;
    }
    in >> files;
    if (greeting == Greeting)
        in >> activationToken;
    if (!in.commitTransaction()) {
        if (in.status() == QDataStream::ReadCorruptData)
            socket->abort();
        return;
    }
    socket->putChar(Taken);
    socket->flush();
    socket->disconnectFromServer();
    emit filesHandedOver(files, activationToken);
}
