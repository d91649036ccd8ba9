#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

// A small program for the launch tests: a shell script that writes down the folder it runs in
// and every argument it got, byte for byte, into a record file. It needs nothing from PATH, so
// tests may start it with a PATH of their own.
struct FakeProgram {
    struct Run {
        QString folder; // physical path, links resolved
        QStringList arguments;
    };

    // Writes the script to `path` (executable when `executable`) recording into `record`.
    static void write(const QString& path, const QString& record, bool executable = true) {
        ASSERT_FALSE(record.contains(QLatin1Char('\''))) << record.toStdString();
        const QByteArray recordName = QFile::encodeName(record);
        QFile script(path);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly)) << path.toStdString();
        script.write("#!/bin/sh\n"
                     "{ pwd -P; echo \"$#\"; for a in \"$@\"; do printf '%s' \"$a\"; printf '\\0'; "
                     "done; } > '" +
                     recordName + ".part'\n/bin/mv '" + recordName + ".part' '" + recordName +
                     "'\n");
        script.close();
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            permissions |= QFile::ExeOwner;
        ASSERT_TRUE(script.setPermissions(permissions));
    }

    // What the program wrote down, once it has run; nullopt when it did not run in time.
    static std::optional<Run> waitFor(const QString& record) {
        if (!QTest::qWaitFor([&] { return QFile::exists(record); }, 20000))
            return std::nullopt;
        QFile file(record);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        QByteArray data = file.readAll();
        const qsizetype folderEnd = data.indexOf('\n');
        const qsizetype countEnd = data.indexOf('\n', folderEnd + 1);
        if (folderEnd < 0 || countEnd < 0)
            return std::nullopt;
        Run run;
        run.folder = QFile::decodeName(data.left(folderEnd));
        const int count = data.mid(folderEnd + 1, countEnd - folderEnd - 1).toInt();
        data.remove(0, countEnd + 1);
        for (int i = 0; i < count; ++i) {
            const qsizetype end = data.indexOf('\0');
            if (end < 0)
                return std::nullopt;
            run.arguments << QString::fromUtf8(data.left(end));
            data.remove(0, end + 1);
        }
        return run;
    }
};
