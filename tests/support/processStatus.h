#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A field of this process's /proc/self/status in bytes ("VmRSS", "VmHWM"), or -1.
inline qint64 ProcessStatusBytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}
