/*
 * Feeds byte strings through StoreLineReader and StoreLineDecoder and compares the resulting lines
 * with fixed lists or with WholeStoreLines, which works on the whole text at once. The reader
 * hands out raw bytes, and its verdict on the encoding is taken after the last line, so decoding
 * is a second pass. One table fixes the expected lines, a second repeats the comparison at several
 * piece sizes, and a last test covers the length limit.
 */
#include "grid/storeLineReader.h"
#include "grid/gridStore.h"
#include "grid/wholeStoreLines.h"

#include <QBuffer>
#include <QStringEncoder>

#include <gtest/gtest.h>

namespace {

// WriteBom puts the byte order mark in front, FF FE for little endian, which is what tells these
// bytes from 8-bit text.
QByteArray utf16(const QString& text, QStringConverter::Encoding encoding) {
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder(text);
}

struct ReaderResult {
    QStringList lines;
    bool utf8{false};
};

// Drains the reader completely before asking utf8(), because a late byte can change the answer: in
// lastByteMakesItCp1251 the final byte turns the whole text into Windows-1251. The inputs here
// stay below the line limit, so a cut line is a failure.
ReaderResult readAll(const QByteArray& bytes, qsizetype chunkBytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    StoreLineReader reader(buffer, chunkBytes);
    QByteArray line;
    bool cut = false;
    QList<QByteArray> raw;
    while (reader.next(line, cut)) {
        EXPECT_FALSE(cut);
        raw.append(line);
    }
    ReaderResult result;
    result.utf8 = reader.utf8();
    StoreLineDecoder decode(result.utf8);
    // Index 0 tells the decoder which line opens the text, the one place where a byte order mark
    // is not content.
    for (qsizetype i = 0; i < raw.size(); ++i)
        result.lines.append(decode(raw.at(i), i == 0));
    return result;
}

struct LinesCase {
    const char* name;
    QByteArray bytes;
    QStringList lines;
};

class StoreLinesTest : public ::testing::TestWithParam<LinesCase> {};

// The reader, and the whole-bytes reference the other cases compare it with.
TEST_P(StoreLinesTest, SplitsAtEveryKindOfLineBreak) {
    // A piece of 1 MiB holds each of these inputs whole, so this test is about splitting alone,
    // not about breaks that straddle two pieces.
    EXPECT_EQ(readAll(GetParam().bytes, 1 << 20).lines, GetParam().lines);
    EXPECT_EQ(WholeStoreLines(GetParam().bytes), GetParam().lines);
}

// A final break adds no line, while LF followed by CR counts as two breaks and leaves an empty
// line between a and b. The nul case passes its length, 9, because the literal would otherwise end
// at the zero byte; the unfinished b before it still counts as a line. In cp1251 the byte CF would
// start a two-byte UTF-8 sequence, but E0 cannot continue it, so the bytes are read as
// Windows-1251.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreLinesTest,
    ::testing::Values(LinesCase{"empty", "", {}}, LinesCase{"crlf", "a\r\nb\r\n", {"a", "b"}},
                      LinesCase{"noFinalBreak", "a\r\nb", {"a", "b"}},
                      LinesCase{"lf", "a\nb\n", {"a", "b"}}, LinesCase{"cr", "a\rb\r", {"a", "b"}},
                      LinesCase{"lfcr", "a\n\rb", {"a", "", "b"}},
                      LinesCase{"emptyLines", "\r\n\r\n", {"", ""}},
                      LinesCase{"nul", QByteArray("a\r\nb\0c\r\nd", 9), {"a", "b"}},
                      LinesCase{"cp1251", "\xcf\xe0\r\n", {QStringLiteral("Па")}},
                      LinesCase{"utf8", "\xd0\x9f\xd0\xb0\r\n", {QStringLiteral("Па")}}),
    [](const auto& info) { return std::string(info.param.name); });

// The utf8 field is what the reader must report at the end, not the encoding of the input: the
// UTF-16 cases expect true as well.
struct ReaderCase {
    const char* name;
    QByteArray bytes;
    bool utf8;
};

class StoreLineReaderCases : public ::testing::TestWithParam<ReaderCase> {};

// Whatever the piece size, and so wherever a piece ends (inside a CR LF, a UTF-8 sequence, a
// UTF-16 unit or surrogate pair, the mark), the lines are those of the whole bytes.
TEST_P(StoreLineReaderCases, GiveTheLinesOfTheWholeBytesAtAnyPieceSize) {
    const ReaderCase& c = GetParam();
    const QStringList whole = WholeStoreLines(c.bytes);
    // Small pieces move the cut through the text. With size 2, "a\r\nb" arrives as "a\r" and
    // "\nb", and the reader must still see one break, not two.
    for (const qsizetype chunk : {1, 2, 3, 4, 5, 7, 1 << 20}) {
        SCOPED_TRACE(chunk);
        const ReaderResult result = readAll(c.bytes, chunk);
        EXPECT_EQ(result.lines, whole);
        EXPECT_EQ(result.utf8, c.utf8);
    }
}

const QByteArray Cyrillic1251("\xCF\xF0\xE8\xE2\xE5\xF2"); // "Привет"

// The false cases each hold a sequence that is not valid UTF-8: a lead byte without its
// continuation, E2 82 lacking its third byte, or the overlong C0 80. In
// markOnlyAtTheStartIsSkipped the literal is split before b, since b is a hex digit and would be
// swallowed by the escape in front of it.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreLineReaderCases,
    ::testing::Values(
        ReaderCase{"empty", "", true},
        ReaderCase{"everyLineBreak", "a\r\nb\rc\nd\r\r\ne\n\nf", true},
        ReaderCase{"finalBreakMakesNoLine", "a\r\n", true},
        ReaderCase{"onlyBreaks", "\r\n\r\n\n", true},
        ReaderCase{"utf8", QStringLiteral("Файл\r\nкот \U0001F431\r\n").toUtf8(), true},
        ReaderCase{"cp1251", Cyrillic1251 + "\r\n" + Cyrillic1251, false},
        ReaderCase{"lastByteMakesItCp1251",
                   QStringLiteral("Файл\r\nкот\r\n").toUtf8() + Cyrillic1251.left(1), false},
        ReaderCase{"unfinishedSequenceAtTheEnd", QByteArray("ok\r\n\xE2\x82"), false},
        ReaderCase{"overlongIsNotUtf8", QByteArray("a\xC0\x80z"), false},
        ReaderCase{"markOnlyAtTheStartIsSkipped",
                   QByteArray("\xEF\xBB\xBF[a]\r\n\xEF\xBB\xBF"
                              "b\r\n"),
                   true},
        ReaderCase{"onlyTheMarkIsNoLine", QByteArray("\xEF\xBB\xBF"), true},
        ReaderCase{"onlyTheMarkBeforeANul", QByteArray("\xEF\xBB\xBF\0[a]", 7), true},
        ReaderCase{"theMarkAndABreakIsALine", QByteArray("\xEF\xBB\xBF\r\n"), true},
        ReaderCase{"markWithCp1251IsText", QByteArray("\xEF\xBB\xBF[a]\r\n") + Cyrillic1251, false},
        ReaderCase{"utf16le",
                   utf16(QStringLiteral("[a]\r\nкот \U0001F431\r\nz"), QStringConverter::Utf16LE),
                   true},
        ReaderCase{"utf16be",
                   utf16(QStringLiteral("Файл\r\n\U0001F431"), QStringConverter::Utf16BE), true},
        ReaderCase{"utf16OddLastByte", utf16(QStringLiteral("ab"), QStringConverter::Utf16LE) + "c",
                   true},
        ReaderCase{"utf32MarkIsBytes", QByteArray("\xFF\xFE\0\0a\0\0\0", 8), false},
        ReaderCase{"nulEndsTheText", QByteArray("a\r\nb\0c\r\nd", 9), true},
        ReaderCase{"nulEndsUtf16",
                   utf16(QStringLiteral("a\nb") + QChar(0) + QStringLiteral("c"),
                         QStringConverter::Utf16LE),
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

// A line past the limit comes cut, and the lines after it come whole.
TEST(StoreLineReader, CutsALineLongerThanTheLimitAndGoesOn) {
    const QByteArray longLine(StoreLineReader::MaxLineBytes + 10, 'x');
    QBuffer buffer;
    buffer.setData("a\r\n" + longLine + "\r\nb");
    buffer.open(QIODevice::ReadOnly);
    StoreLineReader reader(buffer, 4096);
    QByteArray line;
    // Starts as true so that the first call has to clear it for a short line.
    bool cut = true;
    ASSERT_TRUE(reader.next(line, cut));
    EXPECT_EQ(line, "a");
    EXPECT_FALSE(cut);
    ASSERT_TRUE(reader.next(line, cut));
    // The kept part is exactly the first MaxLineBytes bytes. The ten beyond are dropped and do not
    // come back as a line of their own, as the next call gives b.
    EXPECT_EQ(line, longLine.left(StoreLineReader::MaxLineBytes));
    EXPECT_TRUE(cut);
    ASSERT_TRUE(reader.next(line, cut));
    EXPECT_EQ(line, "b");
    EXPECT_FALSE(cut);
    EXPECT_FALSE(reader.next(line, cut));
}

} // namespace
