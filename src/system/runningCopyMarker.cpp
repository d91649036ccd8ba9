#include "system/runningCopyMarker.h"

#include "dialogs/dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString FileNameOf(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

QString RunningCopyMarkerName(const QString& executablePath) {
    const QString fileName = FileNameOf(executablePath);
    const qsizetype stop = fileName.lastIndexOf(QLatin1Char('.'));
    const QString name = stop < 0 ? fileName : fileName.left(stop);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return fileName;
    return name;
}

bool PreparePrivateFolder(const QString& folder) {
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    // lstat, not stat: a link planted in the folder's place must not lead the marker elsewhere.
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 022) == 0;
}

bool IsUsableRuntimeFolder(const QString& folder) {
    if (!folder.startsWith(QLatin1Char('/')))
        return false;
    const QByteArray native = QFile::encodeName(folder);
    // The session may give the folder through a link, so this one is followed; what it leads to
    // must still be the user's own.
    struct stat info {};
    if (::stat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid() || (info.st_mode & 022) != 0)
        return false;
    // Owner and mode say nothing of a read-only mount or of /proc, where even root cannot make
    // a file: only making one tells.
    QByteArray probe = native + "/.pairview-probe-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.constData());
    return true;
}

QString RunningCopyMarkerFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (IsUsableRuntimeFolder(runtime))
        return runtime;
    const QString shared = QDir::tempPath() + QStringLiteral("/pairview-%1").arg(::getuid());
    if (PreparePrivateFolder(shared) && IsUsableRuntimeFolder(shared))
        return shared;
    // Someone else's folder in that place, or a /tmp that cannot be written: the home folder is
    // the user's own.
    const QString home = qEnvironmentVariable("HOME");
    if (!home.startsWith(QLatin1Char('/')))
        return {};
    const QString own = home + QStringLiteral("/.cache/pairview");
    QDir().mkpath(home + QStringLiteral("/.cache"));
    return PreparePrivateFolder(own) && IsUsableRuntimeFolder(own) ? own : QString();
}

MarkerOutcome TakeRunningCopyMarker(const QString& folder, const QString& name) {
    if (folder.isEmpty() || name.isEmpty())
        return MarkerOutcome::Failed;
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += name;

    // O_NONBLOCK so that a FIFO in the marker's place cannot hang the start; O_NOFOLLOW so that a
    // link there is refused rather than followed.
    const int fd =
        ::open(QFile::encodeName(path).constData(),
               O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0)
        return MarkerOutcome::Failed;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return MarkerOutcome::Failed;
    }
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked == 0)
        return MarkerOutcome::Taken; // the descriptor is kept open on purpose: it is the marker
    const bool heldElsewhere = errno == EWOULDBLOCK;
    ::close(fd);
    return heldElsewhere ? MarkerOutcome::HeldByAnotherCopy : MarkerOutcome::Failed;
}

bool ReportMarkerOutcome(MarkerOutcome outcome, bool showMessages, Dialogs& dialogs,
                         const QString& executablePath) {
    switch (outcome) {
    case MarkerOutcome::Taken:
        return true;
    case MarkerOutcome::HeldByAnotherCopy:
        if (showMessages)
            dialogs.message(QStringLiteral("Одна копия приложения : \"") +
                            FileNameOf(executablePath) + QStringLiteral("\" - уже работает"));
        return false;
    case MarkerOutcome::Failed:
        break;
    }
    if (showMessages)
        dialogs.message(QStringLiteral("Ошибка выделения памяти"));
    return false;
}

bool CheckSingleInstance(bool showMessages, Dialogs& dialogs, const QString& executablePath,
                         const QString& markerFolder) {
    return ReportMarkerOutcome(
        TakeRunningCopyMarker(markerFolder, RunningCopyMarkerName(executablePath)), showMessages,
        dialogs, executablePath);
}

bool CheckSingleInstance(bool showMessages, Dialogs& dialogs) {
    return CheckSingleInstance(showMessages, dialogs, QCoreApplication::applicationFilePath(),
                               RunningCopyMarkerFolder());
}
