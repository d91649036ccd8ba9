#include "util/iniFile.h"

#include "util/numbers.h"
#include "util/textUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QStringView>

namespace {

// Longest value handed out, in characters: what a 2048-character buffer with its terminator
// holds.
constexpr qsizetype MaxValueLength = 2047;

// In INI lines a tab is as much a blank as a space, so that hand-edited files with tabs around
// "=" or a section name read the same as the files the program writes itself. The text helpers'
// rule that only the space is blank applies to the values handed out afterwards.
bool isIniBlank(QChar ch) {
    return ch == QLatin1Char(' ') || ch == QLatin1Char('\t');
}

QStringView trimBlanks(QStringView text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isIniBlank(text.at(start)))
        ++start;
    while (end > start && isIniBlank(text.at(end - 1)))
        --end;
    return text.sliced(start, end - start);
}

// Cuts after MaxValueLength characters, never between the two halves of a surrogate pair.
QStringView cutValue(QStringView value) {
    qsizetype units = 0;
    for (qsizetype characters = 0; units < value.size() && characters < MaxValueLength;
         ++characters) {
        const bool pair = value.at(units).isHighSurrogate() && units + 1 < value.size() &&
                          value.at(units + 1).isLowSurrogate();
        units += pair ? 2 : 1;
    }
    return value.first(units);
}

// Names are trimmed the same way when read from the file and when looked up.
QString lookupName(QStringView name) {
    return trimBlanks(name).toString().toCaseFolded();
}

} // namespace

IniFile IniFile::load(const QString& path) {
    // Only regular files: a folder has no text, and opening a FIFO or a device could block or
    // never end.
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

// A line whose first non-blank character is "[" and that has a "]" opens the section named
// between the "[" and the last "]". Within a section, a line with an "=" defines the key before
// the first "=". Lines before the first section, lines without "=" and lines opening a section
// without a closing "]" define nothing. No comments, no quoting, no line continuation.
//
// The first occurrence wins, of a section and of a key within it: a later section of the same
// name is skipped whole. That keeps the header of a file intact when free text further down
// happens to look like a section header or a key, as cell texts in the grid store may.
IniFile IniFile::parse(const QByteArray& bytes) {
    IniFile ini;
    const QString text = DecodeUtf8Or1251(bytes);
    const QStringView all(text);
    Keys* keys = nullptr;

    qsizetype lineStart = 0;
    while (lineStart < all.size()) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < all.size() && all.at(lineEnd) != QLatin1Char('\n') &&
               all.at(lineEnd) != QLatin1Char('\r'))
            ++lineEnd;
        const QStringView line = trimBlanks(all.sliced(lineStart, lineEnd - lineStart));
        lineStart = lineEnd + 1;

        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.lastIndexOf(QLatin1Char(']'));
            if (close < 0)
                continue;
            const QString name = lookupName(line.sliced(1, close - 1));
            // Taken only here, after the one insertion into m_sections that could move it.
            keys = ini.m_sections.contains(name) ? nullptr : &ini.m_sections[name];
            continue;
        }
        if (!keys)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString key = lookupName(line.first(equals));
        if (key.isEmpty() || keys->contains(key))
            continue;
        keys->insert(key, cutValue(trimBlanks(line.sliced(equals + 1))).toString());
    }
    return ini;
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const {
    const auto sectionIt = m_sections.constFind(lookupName(section));
    if (sectionIt == m_sections.cend())
        return std::nullopt;
    const auto keyIt = sectionIt->constFind(lookupName(key));
    if (keyIt == sectionIt->cend())
        return std::nullopt;
    return *keyIt;
}

QString IniFile::readText(const QString& section, const QString& key,
                          const QString& defaultText) const {
    QString result = value(section, key).value_or(defaultText);
    TrimSpaces(result);
    return result;
}

int IniFile::readInt(const QString& section, const QString& key, int defaultValue) const {
    const std::optional<QString> text = value(section, key);
    int result = defaultValue;
    if (text && TextToInt(*text, result))
        return result;
    return defaultValue;
}

QString IniReadText(const QString& path, const QString& section, const QString& key,
                    const QString& defaultText) {
    return IniFile::load(path).readText(section, key, defaultText);
}

int IniReadInt(const QString& path, const QString& section, const QString& key, int defaultValue) {
    return IniFile::load(path).readInt(section, key, defaultValue);
}
