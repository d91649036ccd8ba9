#include "util/textUtils.h"

#include <QStringDecoder>

#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

namespace {

const QChar Space = QLatin1Char(' ');

bool isDigit(QChar ch) {
    return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
}

// Magnitudes whose decimal exponent lies beyond these bounds are certain to overflow or
// underflow a double; checking them first keeps absurd exponents away from the converter.
constexpr std::int64_t OverflowExponent = 310;
constexpr std::int64_t UnderflowExponent = -330;
// Saturation point for a written exponent; far beyond both bounds above, far below int64 limits.
constexpr std::int64_t ExponentCeiling = 1'000'000'000;

} // namespace

void TrimRightSpaces(QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == Space)
        --end;
    text.truncate(end);
}

void TrimLeftSpaces(QString& text) {
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == Space)
        ++start;
    text.remove(0, start);
}

void TrimSpaces(QString& text) {
    TrimRightSpaces(text);
    TrimLeftSpaces(text);
}

void TrimmedCopy(const QString& source, QString& destination) {
    QString copy = source; // source and destination may be the same variable
    TrimSpaces(copy);
    destination = copy;
}

void ReplaceCharInPlace(QChar oldChar, QChar newChar, QString& text) {
    for (QChar& ch : text)
        if (ch == oldChar)
            ch = newChar;
}

void ReplaceChar(QChar oldChar, QChar newChar, const QString& source, QString& destination) {
    QString copy = source;
    ReplaceCharInPlace(oldChar, newChar, copy);
    destination = copy;
}

void RepeatChar(QChar ch, int count, QString& destination) {
    destination = count > 0 ? QString(count, ch) : QString();
}

QString Trimmed(QString text) {
    TrimSpaces(text);
    return text;
}

// The accepted form is: optional sign; digits with at most one point among them, any of which
// may be absent (a mantissa with no digit at all is zero, so "." and "-e5" read as zero); an
// optional exponent of "e" or "E", an optional sign and at least one digit. The grammar is checked
// here by hand so that neither the locale nor a library's wider syntax (hexadecimal, "inf",
// "nan", inner blanks) can widen it.
//
// A magnitude too large for a double is not a usable number: it gives the default. A magnitude
// too small for the smallest denormal reads as zero of the written sign, the nearest double.
double TextToFloat(QString text, double defaultValue) {
    TrimSpaces(text);
    ReplaceChar(QLatin1Char(','), QLatin1Char('.'), text, text);

    const qsizetype size = text.size();
    if (size == 0)
        return defaultValue;

    qsizetype pos = 0;
    bool negative = false;
    if (text.at(pos) == QLatin1Char('+') || text.at(pos) == QLatin1Char('-')) {
        negative = text.at(pos) == QLatin1Char('-');
        ++pos;
        if (pos == size)
            return defaultValue;
    }

    // Significant digits without leading zeros, and how many of them stand before the point.
    std::string digits;
    std::int64_t integerDigits = 0;
    bool seenPoint = false;
    for (; pos < size; ++pos) {
        const QChar ch = text.at(pos);
        if (ch == QLatin1Char('.')) {
            if (seenPoint)
                return defaultValue;
            seenPoint = true;
        } else if (isDigit(ch)) {
            if (digits.empty() && ch == QLatin1Char('0')) {
                if (seenPoint)
                    --integerDigits; // a zero right after the point shifts the value down
            } else {
                digits.push_back(char(ch.unicode()));
                if (!seenPoint)
                    ++integerDigits;
            }
        } else {
            break;
        }
    }

    std::int64_t exponent = 0;
    if (pos < size && (text.at(pos) == QLatin1Char('e') || text.at(pos) == QLatin1Char('E'))) {
        ++pos;
        bool negativeExponent = false;
        if (pos < size && (text.at(pos) == QLatin1Char('+') || text.at(pos) == QLatin1Char('-'))) {
            negativeExponent = text.at(pos) == QLatin1Char('-');
            ++pos;
        }
        const qsizetype firstExponentDigit = pos;
        for (; pos < size && isDigit(text.at(pos)); ++pos) {
            if (exponent < ExponentCeiling)
                exponent = exponent * 10 + (text.at(pos).unicode() - '0');
        }
        if (pos == firstExponentDigit)
            return defaultValue;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (pos != size)
        return defaultValue;

    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    const double zero = negative ? -0.0 : 0.0;
    if (digits.empty())
        return zero;

    // The value is 0.<digits> times ten to this power.
    const std::int64_t scale = integerDigits + exponent;
    if (scale > OverflowExponent)
        return defaultValue;
    if (scale < UnderflowExponent)
        return zero;

    std::string normalized = "0." + digits + "e" + std::to_string(scale);
    double value = 0.0;
    const char* first = normalized.data();
    const char* last = first + normalized.size();
    const std::from_chars_result result = std::from_chars(first, last, value);
    if (result.ec == std::errc::result_out_of_range)
        return scale > 0 ? defaultValue : zero;
    if (result.ec != std::errc() || result.ptr != last)
        return defaultValue; // cannot happen for the normalized form; kept as a safety net
    return negative ? -value : value;
}

bool IsValidUtf8(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* const end = p + bytes.size();
    const auto continuation = [](unsigned char byte) {
        return (byte & 0xC0) == 0x80;
    };
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        // The range allowed for the second byte narrows for the leads that could otherwise
        // start an overlong form, a surrogate or a code point beyond U+10FFFF.
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (end - p < length || p[1] < low || p[1] > high)
            return false;
        for (int i = 2; i < length; ++i)
            if (!continuation(p[i]))
                return false;
        p += length;
    }
    return true;
}

QString DecodeUtf8Or1251(const QByteArray& bytes) {
    if (IsValidUtf8(bytes)) {
        QStringDecoder utf8(QStringConverter::Utf8); // skips one leading byte-order mark
        return utf8(bytes);
    }
    QStringDecoder cp1251("windows-1251");
    if (cp1251.isValid())
        return cp1251(bytes);
    return QString::fromLatin1(bytes); // a Qt without that code page still gives every byte
}
