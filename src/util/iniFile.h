#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// Reads one value of an INI-format file (section and key names without regard to case, the
// value after the first "=" with spaces and tabs trimmed at both ends, at most 2047 characters).
// Files in UTF-8 and in code page 1251 are both accepted. Never fails: missing file, section or
// key give the default.
QString IniReadText(const QString& path, const QString& section, const QString& key,
                    const QString& defaultText);
int IniReadInt(const QString& path, const QString& section, const QString& key, int defaultValue);

// An INI text parsed once for many lookups, so that a caller reading several keys of a large file
// does not read and decode it again for each of them. The rules are those of IniReadText.
class IniFile {
public:
    // A file that cannot be read (missing, a folder, not a regular file) gives an empty IniFile.
    static IniFile load(const QString& path);
    // Valid UTF-8 is read as UTF-8, anything else as code page 1251.
    static IniFile parse(const QByteArray& bytes);

    // The value as written (blanks at both ends removed, at most 2047 characters), or nullopt when
    // the section or the key is missing. A key with nothing after its "=" gives the empty text.
    std::optional<QString> value(const QString& section, const QString& key) const;
    // The value, or the default, with spaces trimmed at both ends.
    QString readText(const QString& section, const QString& key, const QString& defaultText) const;
    // The value converted with TextToInt; the default for a missing key, an empty value or a
    // value that does not convert.
    int readInt(const QString& section, const QString& key, int defaultValue) const;

private:
    using Keys = QHash<QString, QString>; // case-folded key name -> value
    QHash<QString, Keys> m_sections;      // case-folded section name -> keys
};
