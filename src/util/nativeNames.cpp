/*
 * Converts names between the system's bytes and the text the program holds, with each stray byte
 * kept as one surrogate unit. NameFromNative writes these escapes and NativeName turns them back
 * into bytes. The path checks, and ShownName for parts with escapes, go through NativeName to get
 * at the bytes.
 */
#include "util/nativeNames.h"

#include "util/textUtils.h"

#include <QStringList>

#include <sys/stat.h>

namespace {

// A stray byte is 0x80 or above, since ASCII is valid by itself; 0xE9 is held as U+DCE9.
constexpr char16_t kEscapeBase = 0xDC00;

// Length of the UTF-8 sequence a lead byte starts; 0 for a byte that cannot lead one.
int SequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

bool IsEscapedByte(char16_t unit) {
    return unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF;
}

bool StatPath(const QString& path, struct stat& info) {
    return !path.isEmpty() && ::stat(NativeName(path).constData(), &info) == 0;
}

} // namespace

QString NameFromNative(const QByteArray& bytes) {
    if (IsValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    QString name;
    name.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        const int length = SequenceLength(static_cast<unsigned char>(bytes[i]));
        const QByteArray sequence = bytes.mid(i, length);
        // Near the end mid() gives fewer bytes than asked, hence the size check. With E9 20 left,
        // E9 asks for three bytes and gets two, so it is escaped alone and the space is read next
        // as itself.
        if (length > 0 && sequence.size() == length && IsValidUtf8(sequence)) {
            name += QString::fromUtf8(sequence);
            i += length;
        } else {
            name += QChar(char16_t(kEscapeBase + static_cast<unsigned char>(bytes[i])));
            ++i;
        }
    }
    return name;
}

QByteArray NativeName(const QString& name) {
    bool escaped = false;
    for (const QChar ch : name)
        escaped = escaped || IsEscapedByte(ch.unicode());
    if (!escaped)
        return name.toUtf8();
    QByteArray bytes;
    bytes.reserve(name.size() * 2);
    QString run;
    const auto flush = [&bytes, &run] {
        bytes += run.toUtf8();
        run.clear();
    };
    for (const QChar ch : name) {
        if (IsEscapedByte(ch.unicode())) {
            // The text gathered so far goes out before the raw byte, or the bytes would change
            // order.
            flush();
            bytes += char(ch.unicode() - kEscapeBase);
        } else {
            run += ch;
        }
    }
    flush();
    return bytes;
}

QString ShownName(const QString& name) {
    QStringList parts = name.split(QLatin1Char('/'));
    for (QString& part : parts) {
        bool escaped = false;
        for (const QChar ch : part)
            escaped = escaped || IsEscapedByte(ch.unicode());
        // Parts without escapes stay as they are, so one old folder name does not alter its
        // neighbours.
        if (escaped)
            part = DecodeUtf8Or1251(NativeName(part));
    }
    return parts.join(QLatin1Char('/'));
}

bool IsFolderPath(const QString& path) {
    struct stat info {};
    return StatPath(path, info) && S_ISDIR(info.st_mode);
}

bool IsRegularFilePath(const QString& path) {
    struct stat info {};
    return StatPath(path, info) && S_ISREG(info.st_mode);
}
