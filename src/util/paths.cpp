/*
 * Splits a path by index, with each part measured from nameStart.
 */
#include "util/paths.h"

namespace {

qsizetype nameStart(const QString& path) {
    return path.lastIndexOf(QLatin1Char('/')) + 1;
}

} // namespace

QString FolderPart(const QString& path) {
    return path.left(nameStart(path));
}

QString NamePart(const QString& path) {
    return path.mid(nameStart(path));
}

QString ExtensionPart(const QString& path) {
    const qsizetype point = path.lastIndexOf(QLatin1Char('.'));
    // No point gives -1; "a.b/c" gives 1, before the name's start at 4.
    if (point < nameStart(path))
        return {};
    return path.mid(point);
}
