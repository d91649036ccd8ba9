#pragma once

// Files a test makes for the code under test to read.

#include <QByteArray>
#include <QFile>
#include <QString>

// Writes `bytes` to the file at `path`, replacing what it held; whether all of them went.
inline bool WriteWholeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
