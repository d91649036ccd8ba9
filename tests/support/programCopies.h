#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// What the real program sees when a test starts it: the offscreen platform, its marker and
// socket in `runtimeFolder`, and every box a line on standard output, answered at once.
inline QProcessEnvironment ProgramEnvironment(const QString& runtimeFolder) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_RUNTIME_DIR", runtimeFolder);
    environment.insert("PAIRVIEW_TEST_BOXES", "print");
    return environment;
}

// The processes a test starts; those still running at its end are killed, so that none
// outlives the test or its folders.
class ProgramCopies {
public:
    ProgramCopies() = default;
    ProgramCopies(const ProgramCopies&) = delete;
    ProgramCopies& operator=(const ProgramCopies&) = delete;
    ~ProgramCopies() {
        for (auto& process : m_processes) {
            process->kill();
            process->waitForFinished();
        }
    }

    // Starts `program` with `arguments` in `folder`.
    QProcess* start(const QString& program, const QStringList& arguments, const QString& folder,
                    const QProcessEnvironment& environment) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(folder);
        process->start(program, arguments);
        EXPECT_TRUE(process->waitForStarted()) << program.toStdString();
        m_processes.push_back(std::move(process));
        return m_processes.back().get();
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

// The process ends (or has ended) by itself within a minute, with status 0, having written
// `expectedOutput` and nothing else.
inline void ExpectEndedQuietly(QProcess* process, const QString& expectedOutput = {}) {
    ASSERT_TRUE(process->state() == QProcess::NotRunning || process->waitForFinished(60000));
    EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process->exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(process->readAllStandardOutput()), expectedOutput);
}

// The box a second copy shows before it ends.
inline QString RefusalLine() {
    return QStringLiteral("message: Одна копия приложения : \"pairview\" - уже работает\n");
}
