#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <optional>

class QIODevice;

// Reads the lines of a grid store a piece at a time: UTF-16 with its mark turned into UTF-8,
// nothing from the first NUL byte on, a line ending at CR, LF or CR LF, no extra line after a
// final line break. What a store costs is then the lines the caller
// keeps, not the file: a store of hundreds of megabytes behind a small header is read through a
// buffer of `chunkBytes`.
class StoreLineReader {
public:
    // Lines are handed over cut after this many bytes; no line of a real store comes near it.
    static constexpr qsizetype MaxLineBytes = 64 * 1024;

    explicit StoreLineReader(QIODevice& device, qsizetype chunkBytes = 1024 * 1024);

    // The next line's bytes, at most MaxLineBytes of them (`cut` tells that the line went on);
    // false after the last line.
    bool next(QByteArray& line, bool& cut);

    // Once next() has given false: whether everything read was valid UTF-8, in which case the
    // store's lines are UTF-8, otherwise code page 1251 (valid UTF-8 is taken as UTF-8).
    bool utf8() const { return m_utf8 && m_unfinished.isEmpty(); }
    // The bytes taken from the device so far.
    qint64 bytesRead() const { return m_bytesRead; }

private:
    // The next piece of the text into m_piece; false when there is none.
    bool fill();
    // Reads up to `size` bytes of the device into m_raw; false at its end or on an error.
    bool readRaw(qsizetype size);
    void checkUtf8(const char* data, qsizetype size);

    QIODevice& m_device;
    qsizetype m_chunkBytes;
    QByteArray m_raw;
    QByteArray m_piece; // the text being split, as UTF-8 or single bytes
    qsizetype m_pos{0};
    qint64 m_bytesRead{0};
    bool m_started{false};
    bool m_ended{false};
    bool m_afterCr{false};
    qint64 m_linesGiven{0};
    std::optional<QStringDecoder> m_utf16;
    QString m_highSurrogate; // the last of a UTF-16 piece, waiting for its other half
    bool m_utf8{true};
    QByteArray m_unfinished; // a UTF-8 sequence the piece ended inside of
};

// Decodes a line StoreLineReader gave: as UTF-8 or code page 1251, the
// choice the reader made; a UTF-8 byte-order mark is skipped only at the start of the first line.
class StoreLineDecoder {
public:
    explicit StoreLineDecoder(bool utf8);
    QString operator()(QByteArrayView line, bool firstLine);

private:
    bool m_utf8;
    QStringDecoder m_decoder;
};
