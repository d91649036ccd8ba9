/*
 * Turns text into a 32-bit int one character at a time. After the leading spaces, the first
 * characters choose the hexadecimal or the decimal branch, and each checks the range as digits
 * arrive. The result is stored only once the whole text is accepted, so every failing return
 * leaves the caller's value alone.
 */
#include "util/numbers.h"

#include <cstdint>
#include <limits>

namespace {

int hexDigitValue(QChar ch) {
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace

bool TextToInt(const QString& text, int& value) {
    const qsizetype size = text.size();
    qsizetype pos = 0;
    while (pos < size && text.at(pos) == QLatin1Char(' '))
        ++pos;
    if (pos == size)
        return false;

    // Stays -1 for decimal text. A sign is looked for only there, so both "-$10" and "$-10" fail.
    qsizetype hexStart = -1;
    if (text.at(pos) == QLatin1Char('$') || text.at(pos) == QLatin1Char('x') ||
        text.at(pos) == QLatin1Char('X')) {
        hexStart = pos + 1;
    } else if (text.at(pos) == QLatin1Char('0') && pos + 1 < size &&
               (text.at(pos + 1) == QLatin1Char('x') || text.at(pos + 1) == QLatin1Char('X'))) {
        hexStart = pos + 2;
    }

    if (hexStart >= 0) {
        if (hexStart == size)
            return false;
        // Leading zeros do not count against the 32 bits; the value does.
        std::uint32_t bits = 0;
        for (qsizetype i = hexStart; i < size; ++i) {
            const int digit = hexDigitValue(text.at(i));
            // Above 0x0FFFFFFF the top four bits are in use and another shift would lose them:
            // FFFFFFF still takes an eighth digit, 10000000 takes no ninth.
            if (digit < 0 || bits > 0x0FFFFFFFu)
                return false;
            bits = (bits << 4) | std::uint32_t(digit);
        }
        value = int(bits); // the bit pattern read as two's complement: FFFFFFFF is -1
        return true;
    }

    bool negative = false;
    if (text.at(pos) == QLatin1Char('+') || text.at(pos) == QLatin1Char('-')) {
        negative = text.at(pos) == QLatin1Char('-');
        ++pos;
        if (pos == size)
            return false;
    }
    // Accumulated as a magnitude so that -2147483648 fits on its way in.
    const std::int64_t limit = negative ? -std::int64_t(std::numeric_limits<int>::min())
                                        : std::int64_t(std::numeric_limits<int>::max());
    std::int64_t magnitude = 0;
    for (; pos < size; ++pos) {
        const QChar ch = text.at(pos);
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
        magnitude = magnitude * 10 + (ch.unicode() - u'0');
        // Checking after each digit keeps the magnitude below about ten times the limit, so the
        // 64-bit sum cannot overflow however long the text is.
        if (magnitude > limit)
            return false;
    }
    value = int(negative ? -magnitude : magnitude);
    return true;
}
