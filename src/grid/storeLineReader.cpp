/*
 * Splits a device's bytes into lines while holding one piece of them at a time, and finds out on
 * the way whether they are UTF-8. next() scans the current piece and asks fill() for another when
 * it runs out; fill() reads raw bytes, converts UTF-16, stops at a NUL and passes the result to
 * checkUtf8(). One bad byte near the end can still change the answer, so utf8() is settled once
 * next() has returned false, and the StoreLineDecoder for the kept lines is chosen after that.
 */
#include "grid/storeLineReader.h"

#include "util/textUtils.h"

#include <QIODevice>

#include <algorithm>

namespace {

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// How many bytes at the end of the data may be the start of a UTF-8 sequence that goes on in the
// next piece.
qsizetype unfinishedTail(const char* data, qsizetype size) {
    // Walks back over continuation bytes to the lead byte, three steps at most since no sequence
    // is longer than four. Data ending in D0 gives 1, as that lead wants two bytes; ending in D0
    // 90 gives 0, as the sequence is complete.
    for (qsizetype back = 1; back <= std::min<qsizetype>(3, size); ++back) {
        const auto byte = static_cast<unsigned char>(data[size - back]);
        if (isContinuation(byte))
            continue;
        const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

const QByteArray Utf8Mark("\xEF\xBB\xBF");

} // namespace

StoreLineReader::StoreLineReader(QIODevice& device, qsizetype chunkBytes)
    : m_device(device)
    , m_chunkBytes(std::max<qsizetype>(chunkBytes, 1)) {}

bool StoreLineReader::readRaw(qsizetype size) {
    m_raw.resize(size);
    const qint64 got = m_device.read(m_raw.data(), size);
    if (got <= 0) {
        m_raw.resize(0);
        return false;
    }
    m_raw.resize(got);
    m_bytesRead += got;
    return true;
}

void StoreLineReader::checkUtf8(const char* data, qsizetype size) {
    if (!m_utf8)
        return;
    if (!m_unfinished.isEmpty()) {
        // The sequence the last piece ended inside of, finished with this piece's first bytes.
        const auto lead = static_cast<unsigned char>(m_unfinished.front());
        const qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        const qsizetype take = std::min(size, length - m_unfinished.size());
        m_unfinished.append(data, take);
        data += take;
        size -= take;
        if (m_unfinished.size() < length)
            return;
        if (!IsValidUtf8(m_unfinished)) {
            m_utf8 = false;
            return;
        }
        m_unfinished.clear();
    }
    // The open tail is held back from the check, since a character split by the piece's end would
    // otherwise count as invalid and turn the whole store into code page 1251.
    const qsizetype open = unfinishedTail(data, size);
    if (!IsValidUtf8(QByteArray::fromRawData(data, size - open)))
        m_utf8 = false;
    else
        m_unfinished.append(data + size - open, open);
}

bool StoreLineReader::fill() {
    m_pos = 0;
    m_piece.resize(0);
    // Goes round again when a read gives no text yet, such as a UTF-16 piece holding only half of
    // a pair; next() would take an empty piece for the end.
    while (!m_ended && m_piece.isEmpty()) {
        bool got = false;
        if (!m_started) {
            m_started = true;
            // A UTF-16 or UTF-32 mark shows in the first four bytes, whatever the piece size.
            got = readRaw(std::max<qsizetype>(m_chunkBytes, 4));
            while (got && m_raw.size() < 4) {
                char more[4];
                const qint64 n = m_device.read(more, 4 - m_raw.size());
                if (n <= 0)
                    break;
                m_raw.append(more, n);
                m_bytesRead += n;
            }
            const auto encoding = QStringConverter::encodingForData(m_raw);
            if (encoding == QStringConverter::Utf16LE || encoding == QStringConverter::Utf16BE)
                m_utf16.emplace(*encoding);
        } else {
            got = readRaw(m_chunkBytes);
        }
        if (!got) {
            m_ended = true;
            if (m_highSurrogate.isEmpty())
                break;
            m_piece = m_highSurrogate.toUtf8();
            m_highSurrogate.clear();
        } else if (m_utf16) {
            // Converted piece by piece; a pair of surrogates split between two pieces is kept
            // together, as it would be in the whole text.
            QString text = m_highSurrogate + QString((*m_utf16)(m_raw));
            m_highSurrogate.clear();
            if (!text.isEmpty() && text.back().isHighSurrogate()) {
                m_highSurrogate = text.back();
                text.chop(1);
            }
            m_piece = text.toUtf8();
        } else {
            std::swap(m_piece, m_raw);
        }
        // Searched after the conversion, because plain letters in UTF-16 carry a zero byte each.
        // Cutting before checkUtf8() keeps what follows the NUL from affecting the choice of
        // encoding.
        const qsizetype nul = m_piece.indexOf('\0');
        if (nul >= 0) {
            m_piece.truncate(nul);
            m_ended = true;
        }
        checkUtf8(m_piece.constData(), m_piece.size());
    }
    return !m_piece.isEmpty();
}

bool StoreLineReader::next(QByteArray& line, bool& cut) {
    line.resize(0);
    cut = false;
    bool any = false;
    for (;;) {
        if (m_pos >= m_piece.size() && !fill()) {
            // A store that is only a UTF-8 mark has no line: read as UTF-8, its text is empty.
            if (any && m_linesGiven == 0 && utf8() && line == Utf8Mark)
                return false;
            m_linesGiven += any ? 1 : 0;
            return any;
        }
        const char* data = m_piece.constData();
        const qsizetype size = m_piece.size();
        // The flag outlives the piece and the call, so a CR ending one piece and an LF opening the
        // next make one line break, not an extra empty line.
        if (m_afterCr) {
            m_afterCr = false;
            if (data[m_pos] == '\n') {
                ++m_pos;
                continue;
            }
        }
        qsizetype end = m_pos;
        while (end < size && data[end] != '\r' && data[end] != '\n')
            ++end;
        const qsizetype length = end - m_pos;
        // Bytes past the limit are scanned but dropped, so the next call starts at the true next
        // line: a line of 70,000 bytes comes back as its first 65,536 with `cut` set.
        const qsizetype room = MaxLineBytes - line.size();
        if (length > room)
            cut = true;
        line.append(data + m_pos, std::min(length, room));
        if (end < size) {
            m_afterCr = data[end] == '\r';
            m_pos = end + 1;
            ++m_linesGiven;
            return true;
        }
        any = any || length > 0;
        m_pos = end;
    }
}

// Stateless, so a sequence broken in one line cannot spill into the next. Each line then counts as
// a fresh start, where Qt would drop a byte-order mark; ConvertInitialBom keeps it, leaving
// operator() to strip it from the first line alone.
StoreLineDecoder::StoreLineDecoder(bool utf8)
    : m_utf8(utf8)
    , m_decoder(utf8 ? QStringDecoder(QStringConverter::Utf8,
                                      QStringConverter::Flag::Stateless |
                                          QStringConverter::Flag::ConvertInitialBom)
                     : QStringDecoder("windows-1251", QStringConverter::Flag::Stateless)) {}

QString StoreLineDecoder::operator()(QByteArrayView line, bool firstLine) {
    if (m_utf8 && firstLine && line.startsWith(Utf8Mark))
        line = line.sliced(Utf8Mark.size());
    if (!m_decoder.isValid())
        return QString::fromLatin1(line); // a Qt without that code page still gives every byte
    return m_decoder.decode(line);
}
