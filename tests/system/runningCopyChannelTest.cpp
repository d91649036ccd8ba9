// What a later start hands to the running copy through the socket: its files and its launcher's
// activation token, which the running copy needs to come to the front on Wayland.
#include "system/runningCopyChannel.h"

#include <QDataStream>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <future>

namespace {

class RunningCopyChannel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_sandbox.isValid());
        ASSERT_TRUE(m_server.listen(m_sandbox.filePath("pairview.socket")));
    }
    QString socketPath() const { return m_sandbox.filePath("pairview.socket"); }
    // Connected as another start would be, with nothing sent yet.
    void connectAsAnotherStart(QLocalSocket& socket) const {
        socket.connectToServer(socketPath());
        ASSERT_TRUE(socket.waitForConnected(5000));
    }
    static QByteArray Message(const QString& greeting, const QStringList& files) {
        QByteArray message;
        QDataStream out(&message, QIODevice::WriteOnly);
        out << greeting << files;
        return message;
    }

    QTemporaryDir m_sandbox;
    RunningCopyServer m_server;
};

TEST_F(RunningCopyChannel, FilesAndTokenReachTheRunningCopy) {
    QSignalSpy spy(&m_server, &RunningCopyServer::filesHandedOver);
    const QStringList files = {"/photos/a.jpg", "/photos/б в.jpg"};
    for (const QString& token : {QStringLiteral("launcher-token_1:2"), QString()}) {
        spy.clear();
        // The later start waits for the running copy's answer, which needs this event loop.
        auto handed = std::async(std::launch::async, [&] {
            return HandFilesToRunningCopy(socketPath(), files, token, 10000);
        });
        ASSERT_TRUE(spy.wait(10000));
        EXPECT_TRUE(handed.get());
        ASSERT_EQ(spy.size(), 1);
        EXPECT_EQ(spy.at(0).at(0).toStringList(), files);
        EXPECT_EQ(spy.at(0).at(1).toString(), token);
    }
}

// A start of the version before the token still hands its files over.
TEST_F(RunningCopyChannel, MessageWithoutATokenIsStillTaken) {
    QSignalSpy spy(&m_server, &RunningCopyServer::filesHandedOver);
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(connectAsAnotherStart(socket));
    const QByteArray message = Message(QStringLiteral("pairview files 1"), {"/photos/a.jpg"});
    // In two pieces, as a slow start might send it.
    socket.write(message.left(7));
    socket.flush();
    socket.write(message.mid(7));
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.at(0).at(0).toStringList(), QStringList{"/photos/a.jpg"});
    EXPECT_EQ(spy.at(0).at(1).toString(), QString());
    ASSERT_TRUE(socket.bytesAvailable() > 0 || socket.waitForReadyRead(5000));
    EXPECT_EQ(socket.read(1), "K");
}

TEST_F(RunningCopyChannel, StrangerGreetingIsCutOff) {
    QSignalSpy spy(&m_server, &RunningCopyServer::filesHandedOver);
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(connectAsAnotherStart(socket));
    const QByteArray message = Message(QStringLiteral("someone else 1"), {"/photos/a.jpg"});
    socket.write(message);
    socket.flush();
    // The server answers in this thread's event loop, which the wait keeps turning.
    EXPECT_TRUE(QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(spy.size(), 0);
}

} // namespace
