#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

// The process holding a flock() on `path`, read from /proc/locks so that looking does not take
// the lock itself (which could make a copy starting at that moment see the marker as held);
// 0 when none.
inline qint64 MarkerHolder(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return 0;
    const QString inode = QStringLiteral(":%1").arg(quint64(info.st_ino));
    // "1: FLOCK  ADVISORY  WRITE 10574 fe:00:10952961 0 EOF"
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QStringList fields =
            QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() >= 6 && fields[1] == QLatin1String("FLOCK") && fields[5].endsWith(inode))
            return fields[4].toLongLong();
    }
    return 0;
}
