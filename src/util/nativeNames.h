#pragma once

#include <QByteArray>
#include <QString>

// File names as the program holds them. The system names files by bytes, and a name written by
// another system (code page 1251 from old archives and cards written on Windows, or Latin-1) is
// often not UTF-8. Such a name is held with each byte that is not part of valid UTF-8 as a lone
// surrogate U+DC80..U+DCFF, so the text leads back to exactly the bytes it came from; valid
// UTF-8 is held as its text, as Qt holds it. QFile and QFileInfo cannot open a held name that
// carries such bytes: open it by NativeName.

// The held text of a name or path as the system gives it.
QString NameFromNative(const QByteArray& bytes);

// The bytes of a held name or path, for the system's calls.
QByteArray NativeName(const QString& name);

// What to show of a held name or path: each part between "/" that is not UTF-8 is read as code
// page 1251 (this program's users' old names), where every byte is some letter.
QString ShownName(const QString& name);

// Whether a held path names a folder, or a regular file; links are followed.
bool IsFolderPath(const QString& path);
bool IsRegularFilePath(const QString& path);
