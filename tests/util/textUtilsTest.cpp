/*
 * Checks the text helpers: trimming, replacing and repeating characters, reading decimal
 * fractions, and telling UTF-8 from code page 1251. The trimming and replacing helpers work in
 * place or write to a destination, so several tests look at what happens to the source, to old
 * content and to a variable passed as both. TextToFloat is covered by tables of accepted and
 * refused texts plus tests for sign, precision and locale. The last part decodes whole byte
 * strings, where IsValidUtf8 draws the line.
 */
#include "util/textUtils.h"

#include "support/printers.h"
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

struct TrimCase {
    const char* text;
    const char* right; // after TrimRightSpaces
    const char* left;  // after TrimLeftSpaces
    const char* both;  // after TrimSpaces
};

void PrintTo(const TrimCase& c, std::ostream* os) {
    PrintTo(QString::fromUtf8(c.text), os);
}

class Trim : public ::testing::TestWithParam<TrimCase> {};

// The three in-place functions each start from a fresh copy, since they change their argument;
// Trimmed returns its result and must agree with TrimSpaces.
TEST_P(Trim, RemovesOnlyOuterSpaces) {
    const TrimCase& c = GetParam();
    QString right = QString::fromUtf8(c.text);
    TrimRightSpaces(right);
    EXPECT_EQ(right, QString::fromUtf8(c.right));

    QString left = QString::fromUtf8(c.text);
    TrimLeftSpaces(left);
    EXPECT_EQ(left, QString::fromUtf8(c.left));

    QString both = QString::fromUtf8(c.text);
    TrimSpaces(both);
    EXPECT_EQ(both, QString::fromUtf8(c.both));
    EXPECT_EQ(Trimmed(QString::fromUtf8(c.text)), QString::fromUtf8(c.both));
}

// Trimming stops at the first character that is not U+0020, so the spaces behind the tab in "\t
// a" stay, as does the one before the line break in "a \n".
INSTANTIATE_TEST_SUITE_P(
    Cases, Trim,
    ::testing::Values(TrimCase{"", "", "", ""}, TrimCase{"   ", "", "", ""},
                      TrimCase{"  a  b  ", "  a  b", "a  b  ", "a  b"},
                      TrimCase{"x", "x", "x", "x"},
                      // tabs, line breaks and the no-break space are ordinary characters
                      TrimCase{"\t  a", "\t  a", "\t  a", "\t  a"},
                      TrimCase{"a \n", "a \n", "a \n", "a \n"},
                      TrimCase{" \r\n ", " \r\n", "\r\n ", "\r\n"},
                      TrimCase{"\u00a0a\u00a0", "\u00a0a\u00a0", "\u00a0a\u00a0", "\u00a0a\u00a0"},
                      TrimCase{" Файл ", " Файл", "Файл ", "Файл"}));

// The old content is longer than the result, so a leftover of it would show.
TEST(TrimmedCopy, LeavesSourceAndReplacesDestination) {
    const QString source = QStringLiteral("  a b ");
    QString destination = QStringLiteral("old content");
    TrimmedCopy(source, destination);
    EXPECT_EQ(destination, QStringLiteral("a b"));
    EXPECT_EQ(source, QStringLiteral("  a b "));
}

// Source and destination are the same object here, so clearing the destination before reading the
// source would lose the text.
TEST(TrimmedCopy, SameVariableAsSourceAndDestination) {
    QString text = QStringLiteral("  a b ");
    TrimmedCopy(text, text);
    EXPECT_EQ(text, QStringLiteral("a b"));
}

TEST(TrimSpaces, ChangesOnlyTheGivenCopy) {
    const QString original = QStringLiteral(" shared ");
    QString copy = original; // implicitly shared until written
    // The first write has to detach the copy; changing the shared buffer would alter original too.
    TrimSpaces(copy);
    EXPECT_EQ(copy, QStringLiteral("shared"));
    EXPECT_EQ(original, QStringLiteral(" shared "));
}

TEST(ReplaceChar, ReplacesEveryOccurrenceAndKeepsTheSource) {
    const QString source = QStringLiteral("1,2,,3");
    QString destination = QStringLiteral("stale");
    ReplaceChar(u',', u'.', source, destination);
    EXPECT_EQ(destination, QStringLiteral("1.2..3"));
    EXPECT_EQ(source, QStringLiteral("1,2,,3"));

    // Replacing a character by itself must end and leave the text equal.
    ReplaceChar(u'a', u'a', QStringLiteral("banana"), destination);
    EXPECT_EQ(destination, QStringLiteral("banana"));

    // An empty source still overwrites the destination, which holds "banana" at this point.
    ReplaceChar(u'a', u'b', QString(), destination);
    EXPECT_EQ(destination, QString());
}

TEST(ReplaceChar, SameVariableAndExactCharacterMatch) {
    QString text = QStringLiteral("Яя-яЯ");
    ReplaceChar(u'я', u'*', text, text);
    EXPECT_EQ(text, QStringLiteral("Я*-*Я")); // no case folding
}

TEST(ReplaceCharInPlace, KeepsTheLength) {
    QString text = QStringLiteral("a\tb\tc");
    ReplaceCharInPlace(u'\t', u' ', text);
    EXPECT_EQ(text, QStringLiteral("a b c"));
    // A null string has no characters to visit and must come back empty.
    QString empty;
    ReplaceCharInPlace(u'a', u'b', empty);
    EXPECT_TRUE(empty.isEmpty());
}

// The result replaces the destination, it is not appended. Zero and negative counts give an empty
// text.
TEST(RepeatChar, CountsAndNonPositiveCounts) {
    QString destination = QStringLiteral("previous");
    RepeatChar(u'W', 3, destination);
    EXPECT_EQ(destination, QStringLiteral("WWW"));
    RepeatChar(u'а', 1, destination);
    EXPECT_EQ(destination, QStringLiteral("а"));
    RepeatChar(u'W', 0, destination);
    EXPECT_EQ(destination, QString());
    // Filled again because the zero count has just emptied it; otherwise the negative count could
    // do nothing and still pass.
    destination = QStringLiteral("previous");
    RepeatChar(u'W', -5, destination);
    EXPECT_EQ(destination, QString());
}

// --- TextToFloat -----------------------------------------------------------------------------

constexpr double Default = -777.25; // a value none of the accepted texts spells

struct FloatCase {
    const char* text;
    double expected; // Default when the text must be refused
};

void PrintTo(const FloatCase& c, std::ostream* os) {
    PrintTo(QString::fromUtf8(c.text), os);
}

class TextToFloatCases : public ::testing::TestWithParam<FloatCase> {};

TEST_P(TextToFloatCases, ReadsOrFallsBack) {
    const FloatCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    const double result = TextToFloat(text, Default);
    // Compares doubles exactly, so a result one rounding step away fails.
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(text, QString::fromUtf8(c.text)); // the caller's text is untouched
}

// Point and comma both serve as the decimal sign, and digits may be missing on either side of it.
// Range is judged on the whole value, not on the exponent: "0.0000000001e318" is 1e308 and fits,
// although 1e318 alone would not. A zero mantissa stays zero however large the exponent.
INSTANTIATE_TEST_SUITE_P(
    Accepted, TextToFloatCases,
    ::testing::Values(
        FloatCase{"1.5", 1.5}, FloatCase{"1,5", 1.5}, FloatCase{" 1.5 ", 1.5},
        FloatCase{"  -1,5  ", -1.5}, FloatCase{"-2e3", -2000.0}, FloatCase{"2E-3", 0.002},
        FloatCase{"+2e+3", 2000.0}, FloatCase{".5", 0.5}, FloatCase{",5", 0.5},
        FloatCase{"5.", 5.0}, FloatCase{"5,", 5.0}, FloatCase{"0", 0.0}, FloatCase{"007", 7.0},
        FloatCase{"0.000125", 0.000125}, FloatCase{"1200.0", 1200.0}, FloatCase{"1.05", 1.05},
        FloatCase{"0.1", 0.1}, FloatCase{"123456789012345678901234567890", 1.2345678901234568e29},
        FloatCase{"1.7976931348623157e308", std::numeric_limits<double>::max()},
        FloatCase{"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
        // a mantissa without any digit is zero
        FloatCase{".", 0.0}, FloatCase{",", 0.0}, FloatCase{"-.", 0.0}, FloatCase{"e5", 0.0},
        FloatCase{".e-2", 0.0},
        // too small for a double: the nearest double, zero
        FloatCase{"1e-400", 0.0}, FloatCase{"0.0000001e-320", 0.0},
        FloatCase{"0e999999999999999999999", 0.0}, FloatCase{"0.0000000001e318", 1e308}));

// An exponent mark needs digits after it, so "e" is refused while "e5" is zero. A second separator
// is refused as well, which rules out digit grouping as in "1,234.5". Too large a value falls back
// to the default, unlike one too small, which becomes zero.
INSTANTIATE_TEST_SUITE_P(
    Refused, TextToFloatCases,
    ::testing::Values(
        FloatCase{"", Default}, FloatCase{"   ", Default}, FloatCase{"+", Default},
        FloatCase{" - ", Default}, FloatCase{"1 5", Default}, FloatCase{"1e", Default},
        FloatCase{"1e+", Default}, FloatCase{"1,234.5", Default}, FloatCase{"1.2.3", Default},
        FloatCase{"--1", Default}, FloatCase{"+-1", Default}, FloatCase{"1e2.5", Default},
        FloatCase{"1e2e3", Default}, FloatCase{"\t1", Default}, FloatCase{"1\n", Default},
        FloatCase{"1\u00a0", Default}, FloatCase{"0x10", Default}, FloatCase{"inf", Default},
        FloatCase{"nan", Default}, FloatCase{"1 000", Default}, FloatCase{"1'000", Default},
        FloatCase{"١", Default}, // a digit, but not an ASCII one
        FloatCase{"1f", Default}, FloatCase{"e", Default},
        // too large for a double
        FloatCase{"1e309", Default}, FloatCase{"-1e400", Default},
        FloatCase{"1e99999999999999999999999", Default}, FloatCase{"2e308", Default}));

// Tested with signbit because -0.0 and 0.0 compare equal, so the tables cannot see the sign.
TEST(TextToFloat, NegativeZeroAndSignedUnderflowKeepTheSign) {
    EXPECT_TRUE(std::signbit(TextToFloat(QStringLiteral("-0"), 1.0)));
    EXPECT_TRUE(std::signbit(TextToFloat(QStringLiteral("-1e-400"), 1.0)));
    EXPECT_FALSE(std::signbit(TextToFloat(QStringLiteral("1e-400"), 1.0)));
}

TEST(TextToFloat, LongMantissaIsRoundedCorrectly) {
    // 0.1 written with many extra digits that do not change the nearest double.
    const QString text = QStringLiteral("0.1") + QString(500, u'0') + QStringLiteral("1");
    // The extra digit adds 1e-502, far less than half the gap between neighbouring doubles near
    // 0.1.
    EXPECT_EQ(TextToFloat(text, Default), 0.1);
    // The 1 stands at decimal place 100001, and the exponent moves it back by 100000 places, which
    // gives 0.1. Limiting the digits read or the size of the exponent would break this.
    const QString zeros = QStringLiteral("0.") + QString(100000, u'0') + QStringLiteral("1e100000");
    EXPECT_EQ(TextToFloat(zeros, Default), 0.1);
}

TEST(TextToFloat, IgnoresTheProcessLocale) {
    // Copied into a string because a later setlocale call may overwrite the buffer behind the
    // returned pointer.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // Systems spell the same locale differently, so both forms are tried and the first one
    // installed is used.
    const char* commaLocales[] = {"ru_RU.UTF-8", "ru_RU.utf8", "de_DE.UTF-8", "de_DE.utf8"};
    bool switched = false;
    for (const char* name : commaLocales)
        if (std::setlocale(LC_NUMERIC, name)) {
            switched = true;
            break;
        }
    // Nothing to restore on this way out: a failed setlocale leaves the locale as it was.
    if (!switched)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    // A reader that follows the locale would stop at the point and see 2, or accept the comma
    // number with its space as grouping.
    const double point = TextToFloat(QStringLiteral("2.25"), Default);
    const double grouped = TextToFloat(QStringLiteral("1 234,5"), Default);
    // The locale belongs to the whole process, so it is put back before the checks and later tests
    // run under the old one.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(point, 2.25);
    EXPECT_EQ(grouped, Default);
}

} // namespace

namespace {

struct Utf8Case {
    QByteArray bytes;
    bool valid;
};

void PrintTo(const Utf8Case& c, std::ostream* os) {
    *os << c.bytes.toHex(' ').toStdString();
}

class Utf8Validity : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Validity, AgreesWithTheStandard) {
    EXPECT_EQ(IsValidUtf8(GetParam().bytes), GetParam().valid);
}

// Overlong means that a shorter form exists: E0 9F BF would be U+07FF, which fits two bytes, and
// F0 8F BF BF would be U+FFFF, which fits three. F4 8F BF BF is the last valid sequence; F4 90 80
// 80 would be U+110000. A sequence cut short is invalid both at the end of the text and before
// another character.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Validity,
    ::testing::Values(Utf8Case{"", true}, Utf8Case{"plain ascii\r\n", true},
                      Utf8Case{"\xD0\x9F\xD1\x80\xD0\xB8", true}, // При
                      Utf8Case{"\xE2\x84\x96", true},             // №
                      Utf8Case{"\xF0\x9F\x98\x80", true},         // an emoji
                      Utf8Case{"\xF4\x8F\xBF\xBF", true},         // U+10FFFF
                      Utf8Case{"\xEF\xBF\xBF", true},             // U+FFFF
                      Utf8Case{"\xC0\x80", false},                // overlong NUL
                      Utf8Case{"\xC1\xBF", false},                // overlong
                      Utf8Case{"\xE0\x9F\xBF", false},            // overlong
                      Utf8Case{"\xF0\x8F\xBF\xBF", false},        // overlong
                      Utf8Case{"\xED\xA0\x80", false},            // surrogate
                      Utf8Case{"\xF4\x90\x80\x80", false},        // beyond U+10FFFF
                      Utf8Case{"\xF5\x80\x80\x80", false}, Utf8Case{"\xFF", false},
                      Utf8Case{"\x80", false},   // lone continuation
                      Utf8Case{"ab\xD0", false}, // cut short at the end
                      Utf8Case{"\xE2\x84", false}, Utf8Case{"\xE2\x84x", false},
                      Utf8Case{"\xCF\xF0\xE8", false})); // При in code page 1251

// Bytes that are valid UTF-8 are read as such, and otherwise the whole text is taken as code page
// 1251; there is no mixing within one text.
TEST(DecodeUtf8Or1251, ChoosesTheEncodingForTheWholeText) {
    const QString russian = QStringLiteral("Примечание №1 «ёлка»");
    QStringEncoder encoder("windows-1251");
    const QByteArray legacy = encoder(russian);
    // Makes sure that the sample has no character outside the code page; a substituted one would
    // make the comparison below fail for the wrong reason.
    ASSERT_FALSE(encoder.hasError());
    EXPECT_EQ(DecodeUtf8Or1251(legacy), russian);
    EXPECT_EQ(DecodeUtf8Or1251(russian.toUtf8()), russian);
    EXPECT_EQ(DecodeUtf8Or1251(QByteArray("\xEF\xBB\xBF") + russian.toUtf8()), russian);
    // only the first mark is dropped; a second one is text
    EXPECT_EQ(DecodeUtf8Or1251(QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx")), QStringLiteral("\uFEFFx"));
    // one byte that is not UTF-8 turns the whole text into code page 1251
    EXPECT_EQ(DecodeUtf8Or1251(QByteArray("\xD0\x9F\xA0")), QStringLiteral("Рџ\u00a0"));
    // The explicit length keeps the NUL and the b behind it; the text must not end at the zero
    // byte.
    EXPECT_EQ(DecodeUtf8Or1251(QByteArray("a\0b", 3)), QString::fromLatin1("a\0b", 3));
}

} // namespace
