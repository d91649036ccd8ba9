#pragma once

#include "util/textUtils.h"

#include <QByteArray>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringList>

// The lines of a store's bytes worked out from all of them at once, as the store used to be read:
// UTF-16 with its mark and valid UTF-8 read as such, anything else as code page 1251; a line ends
// at CR, LF or CR LF; a final line break makes no extra line; a NUL byte ends the text. The
// reference the piecewise StoreLineReader is checked against, in the tests and the store fuzzer.
inline QStringList WholeStoreLines(QByteArray bytes) {
    const auto encoding = QStringConverter::encodingForData(bytes);
    if (encoding &&
        (*encoding == QStringConverter::Utf16LE || *encoding == QStringConverter::Utf16BE)) {
        QStringDecoder decoder(*encoding);
        bytes = QString(decoder(bytes)).toUtf8();
    }
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    const QString text = DecodeUtf8Or1251(bytes);
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && text.at(end) != QLatin1Char('\r') && text.at(end) != QLatin1Char('\n'))
            ++end;
        lines.append(text.mid(start, end - start));
        if (end + 1 < size && text.at(end) == QLatin1Char('\r') &&
            text.at(end + 1) == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
    return lines;
}
