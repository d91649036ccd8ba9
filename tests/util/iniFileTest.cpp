/*
 * Checks reading of INI text on two levels. IniFile::parse turns bytes into an object that value,
 * readText and readInt query; IniReadText and IniReadInt answer the same questions from a file
 * path. value returns an optional, so a missing key differs from an empty one, while the other
 * readers take a default. Most tests parse literals in memory; those on the IniFiles fixture write
 * files to a temporary folder to cover encodings and paths that cannot be read.
 */
#include "util/iniFile.h"
#include "support/printers.h"
#include "support/testFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

QByteArray cp1251(const QString& text) {
    // Looked up by name, so the tests that use this depend on a Qt build that knows the code page.
    QStringEncoder encoder("windows-1251");
    // The encoder's call yields a lazy proxy; the QByteArray return type makes the conversion
    // happen here, while the encoder still exists.
    return encoder(text);
}

class IniFiles : public ::testing::Test {
protected:
    // Returns the path even when writing fails; the failed expectation is recorded and the test
    // goes on.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(WriteWholeFile(path, bytes)) << path.toStdString();
        return path;
    }
    QTemporaryDir m_dir;
};

// The header of a grid store, column blocks included, as the list dialog saves it.
const QByteArray StoreLike = "[~~~COMMON]\r\n"
                             "ItsMe=~9977553311\r\n"
                             "FontName=MS Sans Serif\r\n"
                             "ColCount=2\r\n"
                             "RowCount=3\r\n"
                             "COL_0=30\r\n"
                             "\r\n"
                             "[~~-^v-~COL_0]\r\n"
                             "N\r\n"
                             "[~~~COMMON]\r\n"  // a cell text that looks like a header
                             "ItsMe=forged\r\n" // and one that looks like a key
                             "\r\n"
                             "[~~-^v-~COL_1]\r\n"
                             "note=with equals\r\n"
                             "\r\n";

// A cell holding "[~~~COMMON]" opens a section whose name was already seen, so the lines under it
// are skipped and the forged ItsMe cannot replace the real one. Reading resumes at the next new
// header, which is why the note in the last block is still found.
TEST(IniFile, StoreHeaderSurvivesCellsThatLookLikeKeys) {
    const IniFile ini = IniFile::parse(StoreLike);
    EXPECT_EQ(ini.readText("~~~COMMON", "ItsMe", ""), QStringLiteral("~9977553311"));
    EXPECT_EQ(ini.readInt("~~~COMMON", "ColCount", 0), 2);
    EXPECT_EQ(ini.readInt("~~~COMMON", "RowCount", 0), 3);
    EXPECT_EQ(ini.readInt("~~~COMMON", "COL_0", 0), 30);
    // COL_1 occurs as part of a section name but not as a key of ~~~COMMON, so the default comes
    // back.
    EXPECT_EQ(ini.readInt("~~~COMMON", "COL_1", -1), -1);
    EXPECT_EQ(ini.readText("~~~COMMON", "FontName", "x"), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(ini.value("~~-^v-~COL_1", "note"), QStringLiteral("with equals"));
}

// Case is ignored for Cyrillic as well as Latin letters, in section and key names alike. The whole
// name has to match: "Width2" does not find "Width".
TEST(IniFile, NamesMatchWithoutRegardToCase) {
    const IniFile ini =
        IniFile::parse(QStringLiteral("[Main]\nWidth=5\n[Фото]\nИмя=a.jpg\n").toUtf8());
    EXPECT_EQ(ini.readInt("MAIN", "width", 0), 5);
    EXPECT_EQ(ini.readInt("main", "WIDTH", 0), 5);
    EXPECT_EQ(ini.readText(QStringLiteral("ФОТО"), QStringLiteral("имя"), ""),
              QStringLiteral("a.jpg"));
    EXPECT_EQ(ini.value("Main", "Width2"), std::nullopt);
    EXPECT_EQ(ini.value("Other", "Width"), std::nullopt);
}

// A line is split at its first equals sign, so "formula=a=b=c" has the value "a=b=c". Spaces and
// tabs around name and value go, those inside the value stay. Of two equal keys the first one
// counts.
TEST(IniFile, ValueRules) {
    const IniFile ini = IniFile::parse("[s]\n"
                                       "empty=\n"
                                       "blank=   \t \n"
                                       "padded =  a  b  \n"
                                       "\t tabbed\t=\tv\t\n"
                                       "formula=a=b=c\n"
                                       "  indented=1\n"
                                       "dup=first\n"
                                       "dup=second\n"
                                       "novalue\n"
                                       "=orphan\n");
    // Passes for a present but empty value; a missing key would be nullopt, which does not equal
    // an empty QString.
    EXPECT_EQ(ini.value("s", "empty"), QString());
    EXPECT_EQ(ini.readText("s", "empty", "default"), QString()); // present: not the default
    EXPECT_EQ(ini.value("s", "blank"), QString());
    EXPECT_EQ(ini.value("s", "padded"), QStringLiteral("a  b"));
    EXPECT_EQ(ini.value("s", "tabbed"), QStringLiteral("v"));
    EXPECT_EQ(ini.value("s", "formula"), QStringLiteral("a=b=c"));
    EXPECT_EQ(ini.value("s", "indented"), QStringLiteral("1"));
    EXPECT_EQ(ini.value("s", "dup"), QStringLiteral("first"));
    EXPECT_EQ(ini.value("s", "novalue"), std::nullopt);
    // "=orphan" has an empty name and is not stored, so asking for the empty key finds nothing.
    EXPECT_EQ(ini.value("s", ""), std::nullopt);
}

// A key belongs to the last valid header above it. Since "[b" is ignored, m=2 still falls under a,
// and lines before the first header belong nowhere, not even to a section named "". Spaces around
// the brackets and inside them are dropped, so "  [ c ]  " is c.
TEST(IniFile, SectionRules) {
    const IniFile ini = IniFile::parse("before=0\n"
                                       "[a]\nk=1\n"
                                       "[b\n" // no closing bracket: not a section, line ignored
                                       "m=2\n"
                                       "  [ c ]  \n"
                                       "k=3\n"
                                       "[A]\n" // the same section again: skipped whole
                                       "k=4\nn=5\n");
    EXPECT_EQ(ini.value("", "before"), std::nullopt);
    EXPECT_EQ(ini.value("a", "k"), QStringLiteral("1"));
    EXPECT_EQ(ini.value("a", "m"), QStringLiteral("2"));
    EXPECT_EQ(ini.value("b", "m"), std::nullopt);
    EXPECT_EQ(ini.value("c", "k"), QStringLiteral("3"));
    // The repeated section adds nothing, not even a key that its first appearance lacked.
    EXPECT_EQ(ini.value("a", "n"), std::nullopt);
}

TEST(IniFile, LineBreaksOfEveryKind) {
    for (const char* eol : {"\r\n", "\n", "\r"}) {
        // Shown as hex because the raw characters would be invisible in the failure message.
        SCOPED_TRACE(QByteArray(eol).toHex().toStdString());
        // The doubled break makes an empty line that must not end the section, and the last line
        // has no break but still counts.
        const QByteArray text = QByteArray("[s]") + eol + "a=1" + eol + eol + "b=2";
        const IniFile ini = IniFile::parse(text);
        EXPECT_EQ(ini.value("s", "a"), QStringLiteral("1"));
        EXPECT_EQ(ini.value("s", "b"), QStringLiteral("2"));
    }
}

// The limit counts characters, not UTF-16 units: 2046 letters and an emoji are 2047 characters but
// 2048 units, and the emoji must not be split into half a surrogate pair. Outer blanks are trimmed
// before the cut, so a space at the cut survives in value: after 2046 letters the first of two
// spaces is character 2047 and "d" is lost.
TEST(IniFile, ValuesAreCutAt2047Characters) {
    const QString longValue = QString(2047, u'я') + QStringLiteral("tail");
    const IniFile ini = IniFile::parse(
        (QStringLiteral("[s]\nlong=") + longValue + QStringLiteral("\nexact=") +
         QString(2047, u'b') + QStringLiteral("\nspaceAtCut=") + QString(2046, u'c') +
         QStringLiteral("  d\nemoji=") + QString(2046, u'e') + QStringLiteral("😀x\n"))
            .toUtf8());
    EXPECT_EQ(ini.value("s", "long"), QString(2047, u'я'));
    EXPECT_EQ(ini.value("s", "exact"), QString(2047, u'b'));
    // the cut may leave a space at the end, which the text reading trims
    EXPECT_EQ(ini.value("s", "spaceAtCut"), QString(2046, u'c') + u' ');
    EXPECT_EQ(ini.readText("s", "spaceAtCut", ""), QString(2046, u'c'));
    // 2047 characters, one of them outside the basic plane
    EXPECT_EQ(ini.value("s", "emoji"), QString(2046, u'e') + QStringLiteral("😀"));
}

TEST(IniFile, ReadTextTrimsValueAndDefault) {
    const IniFile ini = IniFile::parse("[s]\nk=\t x \t\n");
    // The default goes through the same trimming as a stored value.
    EXPECT_EQ(ini.readText("s", "missing", "  x  "), QStringLiteral("x"));
    EXPECT_EQ(ini.readText("s", "k", ""), QStringLiteral("x"));
}

struct IntValueCase {
    const char* value;
    int expected;
};

void PrintTo(const IntValueCase& c, std::ostream* os) {
    PrintTo(QString::fromUtf8(c.value), os);
}

class IniReadIntValues : public ::testing::TestWithParam<IntValueCase> {};

// No accepted row converts to this number, so it can only mean that the text was refused.
constexpr int IntDefault = -99;

TEST_P(IniReadIntValues, ConvertsOrGivesTheDefault) {
    // The text becomes the value of a parsed line, so outer spaces and tabs are gone before
    // conversion. That is why " 12 " and "\t7\t" succeed here although TextToInt refuses "12 " and
    // "\t12".
    const IniFile ini = IniFile::parse(QByteArray("[s]\nk=") + GetParam().value + "\n");
    EXPECT_EQ(ini.readInt("s", "k", IntDefault), GetParam().expected);
}

// Hexadecimal is taken as a 32-bit pattern, so "$FFFFFFFF" is -1, while decimal 2147483648 is one
// past the largest int and gives the default.
INSTANTIATE_TEST_SUITE_P(Cases, IniReadIntValues,
                         ::testing::Values(IntValueCase{" 12 ", 12}, IntValueCase{"-5", -5},
                                           IntValueCase{"0x1F", 31}, IntValueCase{"$1F", 31},
                                           IntValueCase{"$FFFFFFFF", -1}, IntValueCase{"\t7\t", 7},
                                           IntValueCase{"12abc", IntDefault},
                                           IntValueCase{"", IntDefault},
                                           IntValueCase{"1 2", IntDefault},
                                           IntValueCase{"2147483648", IntDefault}));

TEST(IniFile, ReadIntMissingKey) {
    EXPECT_EQ(IniFile::parse("[s]\n").readInt("s", "k", IntDefault), IntDefault);
    // A default-constructed IniFile acts as an empty one.
    EXPECT_EQ(IniFile().readInt("s", "k", 3), 3);
}

TEST(IniFile, JunkNeverDefinesAnything) {
    QByteArray junk;
    // 7919 is odd, so 256 steps in a row produce each byte value once and the 4096 bytes hold 16
    // such rounds. The sequence is fixed, so a failure can be repeated.
    for (int i = 0; i < 4096; ++i)
        junk.append(char((i * 7919 + 13) % 256));
    junk.append("\n[s]\nk=1\n");
    const IniFile ini = IniFile::parse(junk);
    EXPECT_EQ(ini.readInt("s", "k", 0), 1); // junk before a section never reaches it
    EXPECT_EQ(IniFile::parse(QByteArray()).value("s", "k"), std::nullopt);
    // An unfinished header, and in the next line an empty header with an empty key, must not
    // become an entry with empty names.
    EXPECT_EQ(IniFile::parse(QByteArray("[", 1)).value("", ""), std::nullopt);
    EXPECT_EQ(IniFile::parse(QByteArray("[]\n=\n]", 7)).value("", ""), std::nullopt);
}

// One text in two encodings has to give equal answers, including the caseless match of Cyrillic
// names, which works only after the bytes are decoded correctly.
TEST_F(IniFiles, Cp1251AndUtf8FilesReadTheSame) {
    const QString text = QStringLiteral("[Список]\r\nПапка=  /home/Фото/  \r\nИмя=Ёлка №1\r\n");
    const QString legacy = write("legacy.ini", cp1251(text));
    const QString modern = write("modern.ini", text.toUtf8());
    for (const QString& path : {legacy, modern}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(IniReadText(path, QStringLiteral("список"), QStringLiteral("ПАПКА"), ""),
                  QStringLiteral("/home/Фото/"));
        EXPECT_EQ(IniReadText(path, QStringLiteral("Список"), QStringLiteral("Имя"), ""),
                  QStringLiteral("Ёлка №1"));
    }
}

// If the mark stayed in front of the bracket, the first line would not be a header and k would
// belong to no section, giving "none".
TEST_F(IniFiles, Utf8ByteOrderMarkIsNotPartOfTheFirstSection) {
    const QString path = write("bom.ini", QByteArray("\xEF\xBB\xBF[s]\nk=v\n"));
    EXPECT_EQ(IniReadText(path, "s", "k", "none"), QStringLiteral("v"));
}

// A missing file, a folder, an empty path and a device that yields no bytes end the same way, with
// the default, and for text that default is still trimmed.
TEST_F(IniFiles, UnreadableFilesGiveTheDefault) {
    const QString folder = m_dir.filePath("folder.ini");
    ASSERT_TRUE(QDir().mkdir(folder));
    for (const QString& path :
         {m_dir.filePath("missing.ini"), folder, QString(), QStringLiteral("/dev/null")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(IniReadText(path, "s", "k", " d "), QStringLiteral("d"));
        EXPECT_EQ(IniReadInt(path, "s", "k", 8), 8);
    }
}

TEST_F(IniFiles, ReadIntFromFile) {
    const QString path = write("n.ini", "[~~~COMMON]\r\nFontSize= 12 \r\nRowCount=$1F\r\n"
                                        "ColCount=12abc\r\n");
    EXPECT_EQ(IniReadInt(path, "~~~common", "fontsize", 8), 12);
    EXPECT_EQ(IniReadInt(path, "~~~COMMON", "RowCount", 0), 31);
    // The key exists, but its text is not a number, so the result is the default and not the
    // leading 12.
    EXPECT_EQ(IniReadInt(path, "~~~COMMON", "ColCount", 0), 0);
    EXPECT_EQ(IniReadInt(path, "~~~COMMON", "FixedRows", 4), 4);
}

} // namespace
