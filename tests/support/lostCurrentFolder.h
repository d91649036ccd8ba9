#pragma once

// Puts the test process in a current folder the system can no longer name: one that was removed
// after the process entered it, or one deeper than PATH_MAX. The shell's $PWD is set as a shell
// would set it, or left unset. Everything is put back when the object goes.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

class LostCurrentFolder {
public:
    enum class Kind { Removed, TooDeep };

    LostCurrentFolder(Kind kind, bool shellKnowsIt)
        : m_savedPwd(qgetenv("PWD")) {
        char saved[PATH_MAX];
        if (::getcwd(saved, sizeof saved))
            m_savedFolder = saved;
        QDir(m_sandbox.path()).mkpath(QStringLiteral("kept/lost"));
        m_kept = m_sandbox.path() + QStringLiteral("/kept");
        QString path = m_kept + QStringLiteral("/lost");
        if (::chdir(QFile::encodeName(path).constData()) != 0)
            return;
        if (kind == Kind::Removed) {
            QDir(path).removeRecursively();
        } else {
            // Entered step by step, by relative names: the whole path is never handed over.
            const QByteArray step(200, 'd');
            while (path.size() <= PATH_MAX + 200) {
                if (::mkdir(step.constData(), 0700) != 0 || ::chdir(step.constData()) != 0)
                    return;
                path += QLatin1Char('/') + QString::fromLatin1(step);
            }
        }
        if (shellKnowsIt)
            qputenv("PWD", QFile::encodeName(path));
        else
            qunsetenv("PWD");
        m_path = path;
    }

    ~LostCurrentFolder() {
        if (!m_savedFolder.isEmpty() && ::chdir(m_savedFolder.constData()) != 0)
            m_savedFolder.clear();
        if (m_savedPwd.isNull())
            qunsetenv("PWD");
        else
            qputenv("PWD", m_savedPwd);
        // rm walks a tree deeper than PATH_MAX, which QDir cannot.
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), m_sandbox.path()});
    }

    bool isValid() const { return !m_path.isEmpty(); }
    // The lost folder's path as the shell would name it.
    QString path() const { return m_path; }
    // The folder above the lost one that is still there and short enough to use.
    QString keptFolder() const { return m_kept; }

private:
    QTemporaryDir m_sandbox;
    QByteArray m_savedFolder;
    QByteArray m_savedPwd;
    QString m_kept;
    QString m_path;
};
