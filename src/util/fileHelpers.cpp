#include "util/fileHelpers.h"

#include "util/paths.h"
#include "util/textUtils.h"

#include <QFile>
#include <QFileInfo>

namespace {

QString qtPatterns(const QString& mask) {
    QStringList patterns;
    const QStringList parts = mask.split(QLatin1Char(';'));
    for (QString pattern : parts) {
        TrimSpaces(pattern);
        if (pattern.isEmpty())
            continue;
        // On Windows "*.*" matches every name; here a name need not have a point.
        patterns << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
    }
    return patterns.join(QLatin1Char(' '));
}

} // namespace

QString FileTypeList(const QString& mask, const QString& fileNameBoxText) {
    QString list;
    if (!mask.isEmpty()) {
        list = QStringLiteral("Файлы типа|") + mask;
    } else {
        const QString extension = ExtensionPart(fileNameBoxText);
        if (!extension.isEmpty())
            list = QStringLiteral("Файлы типа *") + extension + QStringLiteral("|*") + extension;
    }
    if (!list.isEmpty() && !list.endsWith(QLatin1Char('|')))
        list += QLatin1Char('|');
    list += QStringLiteral("Все файлы|*.*");
    return list;
}

QStringList FileTypeFilters(const QString& typeList) {
    QStringList filters;
    const QStringList parts = typeList.split(QLatin1Char('|'));
    // A description left without a mask at the end is dropped, as the Windows dialog does.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = qtPatterns(parts.at(i + 1));
        if (patterns.isEmpty())
            continue;
        const QString description = Trimmed(parts.at(i));
        filters << (description.isEmpty()
                        ? patterns
                        : description + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return filters;
}

// The size is 64-bit, so files of 2 GiB and more give their true size rather than a wrapped
// or capped one.
qint64 FileSizeOf(QString path) {
    TrimSpaces(path);
    if (path.isEmpty())
        return 0;
    // Only regular files: a folder counts as no file, and opening a FIFO for reading could block.
    const QFileInfo info(path);
    if (!info.isFile())
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return qMax<qint64>(file.size(), 0);
}
