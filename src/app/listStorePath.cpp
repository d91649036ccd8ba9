#include "app/listStorePath.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

QString ListStorePath(const QString& programDir) {
    const QString beside = programDir + QStringLiteral("ListFiles.dat");
    if (QFileInfo::exists(beside) ||
        ::access(QFile::encodeName(programDir).constData(), W_OK | X_OK) == 0)
        return beside;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    return folder + QStringLiteral("/ListFiles.dat");
}
