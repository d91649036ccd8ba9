#pragma once

#include <QString>

// Path parts. "/" is the only separator: the folder part runs up to and including the last
// "/", the name part follows it, and the extension runs from the last "." of the name part to
// the end, point included (empty when the name part has no point).
QString FolderPart(const QString& path);
QString NamePart(const QString& path);
QString ExtensionPart(const QString& path);
