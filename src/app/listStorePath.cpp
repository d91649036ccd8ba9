/*
 * Chooses the path of ListFiles.dat by trying the cases in order: an installed program, a store or
 * writable folder beside the program, then the data folder as fallback. The file itself is not
 * created here.
 */
#include "app/listStorePath.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {

// Folders a package or an administrator installs programs into; what lies there is shared by
// all users, whoever owns it.
bool InSystemFolders(const QString& canonicalFolder) {
    for (const char* root : {"/usr/", "/opt/", "/bin/", "/sbin/", "/snap/", "/app/"}) {
        // The added slash makes whole names match: "/opt" becomes "/opt/" and counts, "/optical"
        // becomes "/optical/" and does not.
        if ((canonicalFolder + QLatin1Char('/')).startsWith(QLatin1String(root)))
            return true;
    }
    return false;
}

bool IsInstalled(const QString& programDir, const QString& installBinDir) {
    const QFileInfo folder(programDir);
    // Links are resolved, so a link into /usr counts as installed; a missing folder gives an empty
    // path.
    const QString canonical = folder.canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    if (!installBinDir.isEmpty() && canonical == QFileInfo(installBinDir).canonicalFilePath())
        return true;
    return InSystemFolders(canonical) || folder.ownerId() != ::geteuid();
}

QString InUsersDataFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    return folder + QStringLiteral("/ListFiles.dat");
}

} // namespace

QString ListStorePath(const QString& programDir, const QString& installBinDir) {
    if (IsInstalled(programDir, installBinDir))
        return InUsersDataFolder();
    const QString beside = programDir + QStringLiteral("ListFiles.dat");
    // A store already there stays in use even when the folder is read-only.
    if (QFileInfo::exists(beside) ||
        ::access(QFile::encodeName(programDir).constData(), W_OK | X_OK) == 0)
        return beside;
    return InUsersDataFolder();
}

QString ListStorePath(const QString& programDir) {
    return ListStorePath(programDir, QStringLiteral(PAIRVIEW_INSTALL_BINDIR));
}
