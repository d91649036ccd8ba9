#pragma once

#include <QString>

// Reads one value of an INI-format file (section and key names without regard to case, the
// value after the first "=" with spaces trimmed at both ends, at most 2047 characters). Files in
// UTF-8 and in code page 1251 are both accepted. Never fails: missing file, section or key give
// the default.
QString IniReadText(const QString& path, const QString& section, const QString& key,
                    const QString& defaultText);
int IniReadInt(const QString& path, const QString& section, const QString& key, int defaultValue);
