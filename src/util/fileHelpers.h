#pragma once

#include <QString>
#include <QStringList>

// Size in bytes of the file, or 0 on every failure (empty name, missing file, a folder).
// Sizes of 2 GiB and more come back whole: the result is 64-bit.
qint64 FileSizeOf(QString path);

// The open-file dialog's type list: alternating descriptions and masks joined by "|", the
// entry for the mask (or, without one, for the extension of the file-name box's text) first and
// "Все файлы|*.*" last.
QString FileTypeList(const QString& mask, const QString& fileNameBoxText);
// A "|"-joined type list in Qt's filter syntax, one filter per entry, e.g. "Файлы типа (*.jpg)".
// Masks joined by ";" become one filter; "*.*" becomes "*" so that names without a point match.
QStringList FileTypeFilters(const QString& typeList);
