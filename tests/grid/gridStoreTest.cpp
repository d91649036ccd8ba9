/*
 * Checks saving a grid to a text store and loading it back, by comparing exact bytes in one
 * direction and snapshots of the whole grid in the other. Most tests share a fixture with its own
 * temporary folder: they either save a grid and inspect the file, or build a store by hand from
 * lines, write it there and load it. Parameterised suites then vary one thing at a time, such as
 * the signature, the counts, the column blocks or the encoding. Refused input has to leave the
 * grid as it was, so those tests take a snapshot before the call and compare it afterwards.
 */
#include "grid/gridStore.h"
#include "grid/gridStoreTestSupport.h"
#include "grid/wholeStoreLines.h"

#include "util/errors.h"

#include <QDir>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Lines joined with CR LF after each one, as UTF-8.
QByteArray storeBytes(const QStringList& lines) {
    // The last line gets its CR LF too, so an empty string at the end of the list becomes a blank
    // line: {"a", ""} gives "a\r\n\r\n".
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

// A store header with the given counts, for hand-made stores.
QStringList header(const QString& counts) {
    // Each space in the counts starts a new line, and the empty string at the end closes the
    // section. "ColCount=3 RowCount=4" therefore gives seven lines: four fixed ones, two counts
    // and the blank. The font differs from a new grid's, so a test can tell whether it was read.
    return QStringList{QStringLiteral("[~~~COMMON]"), QStringLiteral("ItsMe=~9977553311"),
                       QStringLiteral("FontName=Arial"), QStringLiteral("FontSize=10")} +
           counts.split(QLatin1Char(' ')) + QStringList{QString()};
}

bool isValidUtf8(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end count as an error; otherwise the decoder would
    // hold it back and wait for more bytes.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The decoding happens when the result is turned into a QString, and hasError means nothing
    // before that. The text itself is not needed.
    const QString text = utf8.decode(bytes);
    return !utf8.hasError();
}

// GoogleTest builds a new fixture for each test, so no store survives from one test to the next,
// and the folder is deleted with the fixture.
class GridStoreTest : public ::testing::Test {
protected:
    QString path(const QString& name = QStringLiteral("ListFiles.dat")) const {
        return dir.filePath(name);
    }
    // Replaces whatever store the test had at path() and passes on the loader's result. An
    // exception from the loader goes through to the caller, which the tests of the fixed counts
    // rely on. The write is checked with EXPECT because ASSERT can only be used in functions
    // returning void.
    bool load(StringGrid& grid, const QByteArray& bytes) {
        EXPECT_TRUE(writeBytes(path(), bytes));
        return GridLoadFromFile(&grid, path());
    }

    QTemporaryDir dir;
};

// Runs in the given folder and goes back to the previous one afterwards.
class WorkingFolder {
public:
    // The current folder belongs to the whole process, so it has to be remembered before the
    // change and put back, or later relative names would resolve against a folder that is deleted
    // with its test.
    explicit WorkingFolder(const QString& folder)
        : m_previous(QDir::currentPath()) {
        EXPECT_TRUE(QDir::setCurrent(folder));
    }
    ~WorkingFolder() { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};

// The list of selected files as the documented example has it, with "/" for the separator: saved
// under the relative name "D:/Tools/ListFiles.dat", every byte is known.
TEST_F(GridStoreTest, WritesTheListStoreByteForByte) {
    // The FileName line repeats the name given to the save, so an absolute path in the temporary
    // folder would make the bytes differ from run to run. A relative name keeps them fixed.
    StringGrid grid;
    fillListGrid(grid, QStringLiteral("D:/Photos/"));
    grid.setDefaultRowHeight(18);
    for (const auto& [col, width] : {std::pair{0, 30}, {1, 36}, {2, 42}, {3, 66}, {4, 66}})
        grid.setColWidths(col, width); // as the list dialog fits them
    // Where drive letters have no meaning, this makes a folder literally called "D:" inside the
    // temporary one.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("D:/Tools")));
    {
        // The inner block puts the old working folder back before the file is read, which goes by
        // the temporary folder's full path.
        WorkingFolder inSandbox(dir.path());
        ASSERT_TRUE(GridSaveToFile(&grid, QStringLiteral("D:/Tools/ListFiles.dat"), true));
    }

    const QByteArray expected = "[~~~COMMON]\r\n"
                                "ItsMe=~9977553311\r\n"
                                "FileName=D:/Tools/ListFiles.dat\r\n"
                                "FontName=MS Sans Serif\r\n"
                                "FontSize=8\r\n"
                                "ColCount=5\r\n"
                                "RowCount=3\r\n"
                                "FixedCols=1\r\n"
                                "FixedRows=1\r\n"
                                "DefaultRowHeight=18\r\n"
                                "COL_0=30\r\n"
                                "COL_1=36\r\n"
                                "COL_2=42\r\n"
                                "COL_3=66\r\n"
                                "COL_4=66\r\n"
                                "\r\n"
                                "[~~-^v-~COL_0]\r\n"
                                "N\xef/\xef\r\n" // "Nп/п" in code page 1251
                                "1\r\n"
                                "2\r\n"
                                "\r\n"
                                "[~~-^v-~COL_1]\r\n"
                                "\xd4\xe0\xe9\xeb\r\n" // "Файл"
                                "a.jpg\r\n"
                                "b.jpg\r\n"
                                "\r\n"
                                "[~~-^v-~COL_2]\r\n"
                                "\xd0\xe0\xe7\xec\xe5\xf0\r\n" // "Размер"
                                "52114\r\n"
                                "48770\r\n"
                                "\r\n"
                                "[~~-^v-~COL_3]\r\n"
                                "\xcf\xf0\xe8\xec\xe5\xf7\xe0\xed\xe8\xe5\r\n" // "Примечание"
                                "x\r\n"
                                "\r\n" // the empty note of row 2
                                "\r\n"
                                "[~~-^v-~COL_4]\r\n"
                                "\xcf\xe0\xef\xea\xe0\r\n" // "Папка"
                                "D:/Photos/\r\n"
                                "D:/Photos/\r\n"
                                "\r\n";
    const QByteArray written = readBytes(path(QStringLiteral("D:/Tools/ListFiles.dat")));
    EXPECT_EQ(written, expected);
    // The header takes 16 lines: the section line, nine keys, five widths and the closing blank.
    // Each of the five column blocks takes 5: its header, three texts and a blank. That makes 16 +
    // 25 = 41.
    EXPECT_EQ(written.count("\r\n"), 41);
}

TEST_F(GridStoreTest, FileNameLineHoldsTheTrimmedName) {
    StringGrid grid;
    // Reading the file back through path(), without the spaces, also shows that the trimmed name
    // is the one the file is created under.
    ASSERT_TRUE(GridSaveToFile(&grid, QStringLiteral("  ") + path() + QStringLiteral("  "), true));
    EXPECT_TRUE(readBytes(path()).contains("\r\nFileName=" + path().toUtf8() + "\r\n"));
}

struct Size {
    int cols, rows;
};

class GridStoreLineCount : public GridStoreTest, public ::testing::WithParamInterface<Size> {};

// The 11 lines are the section line, nine keys and the blank that closes the header. Each column
// adds one width line and a block of rows + 2 lines, for its header and closing blank. With 12
// columns and 7 rows that is 11 + 12 + 12 * 9 = 131.
TEST_P(GridStoreLineCount, IsElevenPlusColumnsPlusColumnBlocks) {
    const auto [cols, rows] = GetParam();
    StringGrid grid;
    grid.setColCount(cols);
    grid.setRowCount(rows);
    // Text in the last cell pins down the end of the file: the text, its line break, then the
    // blank line that closes the last block.
    grid.setCells(cols - 1, rows - 1, QStringLiteral("last"));
    ASSERT_TRUE(GridSaveToFile(&grid, path(), true));

    const QByteArray bytes = readBytes(path());
    EXPECT_EQ(bytes.count("\r\n"), 11 + cols + cols * (rows + 2));
    // A pair counts once in each total, so equal totals mean that no LF and no CR stands alone.
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n")) << "a line break without its CR";
    EXPECT_EQ(bytes.count('\r'), bytes.count("\r\n")) << "a CR without its line break";
    EXPECT_TRUE(bytes.endsWith("\r\nlast\r\n\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Sizes, GridStoreLineCount,
                         ::testing::Values(Size{1, 1}, Size{1, 4}, Size{5, 3}, Size{3, 1},
                                           Size{12, 7}));

TEST_F(GridStoreTest, RoundTripRestoresEverythingTheStoreCarries) {
    StringGrid source;
    source.setColCount(4);
    source.setRowCount(6);
    source.setFixedCols(2);
    // Zero is a legal count of fixed rows and has to come back as zero, not as a default.
    source.setFixedRows(0);
    source.setFontName(QStringLiteral("DejaVu Sans"));
    source.setFontSize(11);
    source.setDefaultRowHeight(21);
    for (int col = 0; col < 4; ++col) {
        // The widths are 40, 47, 54 and 61, so a width restored to the wrong column would show.
        source.setColWidths(col, 40 + col * 7);
        for (int row = 0; row < 6; ++row)
            source.setCells(col, row, QStringLiteral("c%1 r%2").arg(col).arg(row));
    }
    // Three texts that a careless reader would damage: spaces around a text must not be trimmed,
    // an empty cell in mid-column must not end the block, and brackets, "=" or a column name
    // inside a text must not be taken for a key or a header.
    source.setCells(1, 2, QStringLiteral("  spaces around  "));
    source.setCells(2, 3, QString());
    source.setCells(3, 0, QStringLiteral("Привет, [мир] = ~COL_1"));
    ASSERT_TRUE(GridSaveToFile(&source, path(), true));

    StringGrid target; // different in every respect beforehand
    // More columns and fewer rows than the source, so the load has to shrink the grid one way and
    // grow it the other.
    target.setColCount(9);
    target.setRowCount(2);
    target.setDefaultRowHeight(40);
    ASSERT_TRUE(GridLoadFromFile(&target, path()));

    EXPECT_EQ(GridState::of(target), GridState::of(source));
}

// The loader applies a stored width or height only when it is above zero. Here 0 and -5 are passed
// over and columns 0 and 1 keep the target's 33, while 70 is taken; the stored height 0 leaves the
// target's 19.
TEST_F(GridStoreTest, WidthsAndHeightNotAboveZeroKeepTheTargetsValues) {
    StringGrid source;
    source.setColCount(3);
    source.setColWidths(0, 0);
    source.setColWidths(1, -5);
    source.setColWidths(2, 70);
    source.setDefaultRowHeight(0);
    ASSERT_TRUE(GridSaveToFile(&source, path(), true));

    StringGrid target;
    target.setDefaultColWidth(33);
    target.setDefaultRowHeight(19);
    ASSERT_TRUE(GridLoadFromFile(&target, path()));
    EXPECT_EQ(target.ColWidths(0), 33);
    EXPECT_EQ(target.ColWidths(1), 33);
    EXPECT_EQ(target.ColWidths(2), 70);
    EXPECT_EQ(target.DefaultRowHeight(), 19);
}

TEST_F(GridStoreTest, FontNameComesBackTrimmedAndDefaultsWhenMissing) {
    StringGrid source;
    source.setFontName(QStringLiteral("  Padded Font  "));
    ASSERT_TRUE(GridSaveToFile(&source, path(), true));
    StringGrid target;
    ASSERT_TRUE(GridLoadFromFile(&target, path()));
    EXPECT_EQ(target.FontName(), QStringLiteral("Padded Font"));

    // Missing font keys reset the font to the defaults, unlike widths and heights that are not
    // above zero, which leave the target's values. The grid's own Arial 14 must not survive.
    StringGrid other;
    other.setFontName(QStringLiteral("Arial"));
    other.setFontSize(14);
    ASSERT_TRUE(
        load(other, storeBytes({QStringLiteral("[~~~COMMON]"), QStringLiteral("ItsMe=~9977553311"),
                                QStringLiteral("ColCount=2"), QStringLiteral("RowCount=2")})));
    EXPECT_EQ(other.FontName(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(other.FontSize(), 8);
}

struct SignatureCase {
    const char* name;
    QStringList lines; // the first two lines of the store
    bool accepted;
};

class GridStoreSignature : public GridStoreTest,
                           public ::testing::WithParamInterface<SignatureCase> {};

// The lines after the signature are valid in each case, so the signature alone decides. When it is
// accepted, the one text of column 1 lands in row 0; when it is refused, the load returns false
// without touching the grid.
TEST_P(GridStoreSignature, DecidesWhetherTheStoreIsRead) {
    const SignatureCase& c = GetParam();
    QStringList lines = c.lines;
    lines << QStringLiteral("ColCount=2") << QStringLiteral("RowCount=3") << QString()
          << QStringLiteral("[~~-^v-~COL_1]") << QStringLiteral("loaded");
    StringGrid grid;
    const GridState before = GridState::of(grid);

    EXPECT_EQ(load(grid, storeBytes(lines)), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(grid.ColCount(), 2);
        EXPECT_EQ(grid.Cells(1, 0), QStringLiteral("loaded"));
    } else {
        EXPECT_EQ(GridState::of(grid), before);
    }
}

const QString Common = QStringLiteral("[~~~COMMON]");

// Section and key are matched without regard to case, and spaces around the key and the value are
// dropped. The value itself has to match in full: a changed or added digit, a space inside it or a
// missing tilde refuses the store.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridStoreSignature,
    ::testing::Values(
        SignatureCase{"exact", {Common, QStringLiteral("ItsMe=~9977553311")}, true},
        SignatureCase{"spaces", {Common, QStringLiteral("ItsMe =   ~9977553311   ")}, true},
        SignatureCase{"keyCase", {Common, QStringLiteral("ITSME=~9977553311")}, true},
        SignatureCase{"sectionCase",
                      {QStringLiteral("[~~~common]"), QStringLiteral("ItsMe=~9977553311")},
                      true},
        SignatureCase{"oneDigit", {Common, QStringLiteral("ItsMe=~9977553312")}, false},
        SignatureCase{"added", {Common, QStringLiteral("ItsMe=~99775533110")}, false},
        SignatureCase{"noTilde", {Common, QStringLiteral("ItsMe=9977553311")}, false},
        SignatureCase{"innerSpace", {Common, QStringLiteral("ItsMe=~9977 553311")}, false},
        SignatureCase{"empty", {Common, QStringLiteral("ItsMe=")}, false},
        SignatureCase{"missing", {Common, QStringLiteral("ItsYou=~9977553311")}, false},
        SignatureCase{"otherSection",
                      {QStringLiteral("[COMMON]"), QStringLiteral("ItsMe=~9977553311")},
                      false}),
    [](const auto& info) { return std::string(info.param.name); });

struct CountsCase {
    const char* name;
    QString counts;
};

class GridStoreRefusedCounts : public GridStoreTest,
                               public ::testing::WithParamInterface<CountsCase> {};

// The signature is right and a column block follows, so only the counts can cause the refusal.
// They have to be checked before anything is applied, because the text, the font and the size must
// all stay as they were.
TEST_P(GridStoreRefusedCounts, LeaveTheGridUnchanged) {
    StringGrid grid;
    grid.setCells(1, 1, QStringLiteral("kept"));
    const GridState before = GridState::of(grid);
    QStringList lines = header(GetParam().counts);
    lines << QStringLiteral("[~~-^v-~COL_1]") << QStringLiteral("x") << QStringLiteral("y");

    EXPECT_FALSE(load(grid, storeBytes(lines)));
    EXPECT_EQ(GridState::of(grid), before);
}

// Both counts must be present and at least 1, and there are upper limits. 1001 columns are too
// many, though 1000 load in the next test. In the last case 1000 columns are allowed alone and
// 10001 rows are far below the million that also loads, so it is their product, 10,001,000 cells,
// that is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridStoreRefusedCounts,
    ::testing::Values(CountsCase{"zeroCols", QStringLiteral("ColCount=0 RowCount=3")},
                      CountsCase{"zeroRows", QStringLiteral("ColCount=3 RowCount=0")},
                      CountsCase{"negative", QStringLiteral("ColCount=-2 RowCount=3")},
                      CountsCase{"missingCols", QStringLiteral("RowCount=3 FixedRows=1")},
                      CountsCase{"missingRows", QStringLiteral("ColCount=3 FixedRows=1")},
                      CountsCase{"notANumber", QStringLiteral("ColCount=3 RowCount=three")},
                      CountsCase{"absurdRows", QStringLiteral("ColCount=5 RowCount=2000000000")},
                      CountsCase{"absurdCols", QStringLiteral("ColCount=1001 RowCount=2")},
                      CountsCase{"tooManyCells", QStringLiteral("ColCount=1000 RowCount=10001")}),
    [](const auto& info) { return std::string(info.param.name); });

// The second load goes from a million rows to a thousand columns: done in the wrong order it would
// pass through a billion cells.
TEST_F(GridStoreTest, LargestAllowedCountsAreRead) {
    StringGrid grid;
    // A header without column blocks is enough for a load to succeed; the cells simply get no
    // texts from the file.
    ASSERT_TRUE(load(grid, storeBytes(header(QStringLiteral("ColCount=1 RowCount=1000000")))));
    EXPECT_EQ(grid.RowCount(), 1000000);
    ASSERT_TRUE(load(grid, storeBytes(header(QStringLiteral("ColCount=1000 RowCount=2")))));
    EXPECT_EQ(grid.ColCount(), 1000);
}

struct FixedCase {
    const char* name;
    QString counts;
    int cols, rows, fixedCols; // what took effect before the error
};

class GridStoreFixedOutOfRange : public GridStoreTest,
                                 public ::testing::WithParamInterface<FixedCase> {};

// A bad fixed count is an exception, not a false result, and what was applied before it is not
// rolled back. The order is visible here: column and row counts, fixed columns, fixed rows, and
// only then the font and the texts. With "FixedCols=2 FixedRows=4" on 4 rows, the 2 is kept and
// the 4 throws.
TEST_P(GridStoreFixedOutOfRange, RaisesTheRangeErrorAfterTheEarlierCounts) {
    const FixedCase& c = GetParam();
    StringGrid grid;
    grid.setCells(0, 1, QStringLiteral("kept"));
    QStringList lines = header(c.counts);
    lines << QStringLiteral("[~~-^v-~COL_0]") << QStringLiteral("x") << QStringLiteral("y");

    EXPECT_THROW(load(grid, storeBytes(lines)), PairviewError);
    EXPECT_EQ(grid.ColCount(), c.cols);
    EXPECT_EQ(grid.RowCount(), c.rows);
    EXPECT_EQ(grid.FixedCols(), c.fixedCols);
    // The header names Arial, so the old name shows that the load stopped before the font.
    EXPECT_EQ(grid.FontName(), QStringLiteral("MS Sans Serif")) << "font read after the error";
    // The block's second text, "y", belongs in this cell and would have replaced "kept".
    EXPECT_EQ(grid.Cells(0, 1), QStringLiteral("kept")) << "texts read after the error";
}

// A fixed count has to lie between 0 and one less than its total. When the fixed columns
// themselves are refused, the grid keeps its earlier value, which is 1 for a new grid with more
// than one column.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridStoreFixedOutOfRange,
    ::testing::Values(
        FixedCase{"colsEqualCount", QStringLiteral("ColCount=3 RowCount=4 FixedCols=3"), 3, 4, 1},
        FixedCase{"colsNegative", QStringLiteral("ColCount=3 RowCount=4 FixedCols=-1"), 3, 4, 1},
        FixedCase{"rowsEqualCount", QStringLiteral("ColCount=3 RowCount=4 FixedCols=2 FixedRows=4"),
                  3, 4, 2},
        FixedCase{"rowsNegative", QStringLiteral("ColCount=3 RowCount=4 FixedCols=0 FixedRows=-2"),
                  3, 4, 0},
        // A single column lowers the fixed columns to 0 before the fixed count from the file.
        FixedCase{"oneColumn", QStringLiteral("ColCount=1 RowCount=4 FixedCols=1"), 1, 4, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Missing fixed counts are set to 0, whereas a missing column or row count refuses the store. A
// new grid starts with one fixed column, so the first check would fail if the old value were kept.
TEST_F(GridStoreTest, MissingFixedCountsMeanNone) {
    StringGrid grid;
    ASSERT_TRUE(load(grid, storeBytes(header(QStringLiteral("ColCount=3 RowCount=4")))));
    EXPECT_EQ(grid.FixedCols(), 0);
    EXPECT_EQ(grid.FixedRows(), 0);
}

// Column 0's texts after loading a store of 5 rows over a grid whose column 0 holds "old0".."old4".
struct BlockCase {
    const char* name;
    QStringList afterHeader; // the lines after the header section
    QStringList column0;
};

class GridStoreColumnBlocks : public GridStoreTest,
                              public ::testing::WithParamInterface<BlockCase> {};

// Texts go into the column from row 0 down until the block or the rows run out. Rows the block
// does not reach keep their old text, so a reader that cleared the column first would fail here.
TEST_P(GridStoreColumnBlocks, FillTheColumnAsFarAsTheyReach) {
    StringGrid grid;
    grid.setColCount(2);
    grid.setCols(0, {QStringLiteral("old0"), QStringLiteral("old1"), QStringLiteral("old2"),
                     QStringLiteral("old3"), QStringLiteral("old4")});
    ASSERT_TRUE(load(grid, storeBytes(header(QStringLiteral("ColCount=2 RowCount=5")) +
                                      GetParam().afterHeader)));
    EXPECT_EQ(grid.Cols(0), GetParam().column0);
}

// In "long" the block has eight lines for five rows, so "f", "g" and the blank are dropped. In
// "blockBeforeHeader" a proper header has already come first, so the later "[~~~COMMON]" and
// "ColCount=9" are plain texts: the four lines fill rows 0 to 3 and row 4 keeps "old4".
INSTANTIATE_TEST_SUITE_P(
    Cases, GridStoreColumnBlocks,
    ::testing::Values(
        BlockCase{"full",
                  {"[~~-^v-~COL_0]", "a", "b", "c", "d", "e", "", "[~~-^v-~COL_1]", "z", ""},
                  {"a", "b", "c", "d", "e"}},
        // The block's closing empty line fills the row after the texts.
        BlockCase{"short",
                  {"[~~-^v-~COL_0]", "a", "b", "", "[~~-^v-~COL_1]", "z", ""},
                  {"a", "b", "", "old3", "old4"}},
        BlockCase{"long",
                  {"[~~-^v-~COL_0]", "a", "b", "c", "d", "e", "f", "g", ""},
                  {"a", "b", "c", "d", "e"}},
        BlockCase{"missing", {"[~~-^v-~COL_1]", "z", ""}, {"old0", "old1", "old2", "old3", "old4"}},
        BlockCase{"headerIsLastLine", {"[~~-^v-~COL_0]"}, {"old0", "old1", "old2", "old3", "old4"}},
        BlockCase{"emptyBody",
                  {"[~~-^v-~COL_0]", "[~~-^v-~COL_1]", "z"},
                  {"old0", "old1", "old2", "old3", "old4"}},
        BlockCase{"headerCaseMatters",
                  {"[~~-^V-~COL_0]", "a", "", "[~~-^v-~col_0]", "b", ""},
                  {"old0", "old1", "old2", "old3", "old4"}},
        BlockCase{"firstOfTwoHeaders",
                  {"[~~-^v-~COL_0]", "first", "", "[~~-^v-~COL_0]", "second", ""},
                  {"first", "", "old2", "old3", "old4"}},
        // Any line that starts like a column header ends the block, even one no column has.
        BlockCase{"endsAtAnyColumnHeader",
                  {"[~~-^v-~COL_0]", "a", "[~~-^v-~COL_x", "b", ""},
                  {"a", "old1", "old2", "old3", "old4"}},
        BlockCase{"leadingZeroIsAnotherName",
                  {"[~~-^v-~COL_00]", "a", "", "[~~-^v-~COL_0]", "b", ""},
                  {"b", "", "old2", "old3", "old4"}},
        // Other bracketed lines are texts of the column.
        BlockCase{"otherSectionsAreTexts",
                  {"[~~-^v-~COL_0]", "[~~~COMMON]", "ItsMe=x", " [~~-^v-~COL_1]", ""},
                  {"[~~~COMMON]", "ItsMe=x", " [~~-^v-~COL_1]", "", "old4"}},
        BlockCase{"blockBeforeHeader",
                  {"[~~-^v-~COL_0]", "a", "", "[~~~COMMON]", "ColCount=9"},
                  {"a", "", "[~~~COMMON]", "ColCount=9", "old4"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Cells of a column are stored one per line, so a break inside a cell looks like two cells. Column
// 1 is written as five texts, h, one, two, three and four, and the reader takes the first four for
// its four rows, losing "four". Column 0 is unharmed because each block is found by its own
// header, not by counting lines.
TEST_F(GridStoreTest, LineBreakInACellShiftsTheRestOfTheColumn) {
    StringGrid source;
    source.setColCount(2);
    source.setRowCount(4);
    source.setCols(1, {QStringLiteral("h"), QStringLiteral("one\r\ntwo"), QStringLiteral("three"),
                       QStringLiteral("four")});
    source.setCols(
        0, {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    ASSERT_TRUE(GridSaveToFile(&source, path(), true));

    StringGrid target;
    ASSERT_TRUE(GridLoadFromFile(&target, path()));
    EXPECT_EQ(target.Cols(1), (QStringList{QStringLiteral("h"), QStringLiteral("one"),
                                           QStringLiteral("two"), QStringLiteral("three")}));
    EXPECT_EQ(target.Cols(0), source.Cols(0)) << "other columns are not affected";
}

struct EncodingCase {
    const char* name;
    QString text;
    bool cp1251; // the file is in code page 1251, not UTF-8
};

class GridStoreEncoding : public GridStoreTest,
                          public ::testing::WithParamInterface<EncodingCase> {};

// The encoding is chosen for the whole file, not per cell. "Папка" fits code page 1251 and serves
// as the witness: it takes 5 bytes there and 10 in UTF-8, so its bytes show which one was used.
// One character outside 1251 in another cell moves it to UTF-8 as well.
TEST_P(GridStoreEncoding, RoundTripsInTheNarrowestEncodingThatHoldsIt) {
    const EncodingCase& c = GetParam();
    StringGrid source;
    source.setCells(0, 0, QStringLiteral("Папка"));
    source.setCells(2, 3, c.text);
    ASSERT_TRUE(GridSaveToFile(&source, path(), true));

    const QByteArray bytes = readBytes(path());
    if (c.cp1251) {
        EXPECT_TRUE(bytes.contains("\r\n\xcf\xe0\xef\xea\xe0\r\n"));
        // The file carries no mark of its encoding, so a 1251 store has to be invalid as UTF-8 for
        // a reader to tell the two apart.
        EXPECT_FALSE(isValidUtf8(bytes));
    } else {
        EXPECT_TRUE(bytes.contains("\r\n" + QStringLiteral("Папка").toUtf8() + "\r\n"));
        EXPECT_TRUE(bytes.contains(c.text.toUtf8()));
        EXPECT_FALSE(bytes.startsWith("\xef\xbb\xbf")) << "no byte-order mark";
    }
    StringGrid target;
    ASSERT_TRUE(GridLoadFromFile(&target, path()));
    EXPECT_EQ(target.Cells(2, 3), c.text);
    EXPECT_EQ(target.Cells(0, 0), QStringLiteral("Папка"));
}

// The limit is the code page, not the alphabet: the no-break space, the section sign and the
// degree sign exist in 1251, but "ä" and "é" do not.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridStoreEncoding,
    ::testing::Values(EncodingCase{"cyrillic", QStringLiteral("Ёлка, ёжик, №5 «в кавычках» — €"),
                                   true},
                      EncodingCase{"latinInCp1251", QStringLiteral("a\u00a0b\u00a7\u00b0"), true},
                      EncodingCase{"japanese", QStringLiteral("写真.jpg"), false},
                      EncodingCase{"latinOutsideCp1251", QStringLiteral("Fjällräven é"), false},
                      EncodingCase{"emoji", QStringLiteral("😀 snapshot"), false}),
    [](const auto& info) { return std::string(info.param.name); });

// A grid whose only non-ASCII text is `text`: its code page 1251 bytes may happen to form valid
// UTF-8, which a reader would take for UTF-8.
struct AmbiguousCase {
    const char* name;
    QString text;
    // The bytes expected in the file for this cell.
    QByteArray written;
};

class GridStoreAmbiguousBytes : public GridStoreTest,
                                public ::testing::WithParamInterface<AmbiguousCase> {};

// It is not enough for the text to fit 1251. Written that way, "ВЁ" would be C2 A8 and come back
// as "¨", so the save has to use UTF-8 and write D0 92 D0 81. The other cells hold no Cyrillic,
// since a single byte sequence that is invalid as UTF-8 would remove the ambiguity.
TEST_P(GridStoreAmbiguousBytes, AreWrittenSoThatTheyReadBackTheSame) {
    const AmbiguousCase& c = GetParam();
    StringGrid source;
    source.setCells(3, 2, c.text);
    ASSERT_TRUE(GridSaveToFile(&source, path(), true));
    EXPECT_TRUE(readBytes(path()).contains("\r\n" + c.written + "\r\n"));

    StringGrid target;
    ASSERT_TRUE(GridLoadFromFile(&target, path()));
    EXPECT_EQ(target.Cells(3, 2), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GridStoreAmbiguousBytes,
    ::testing::Values(
        // 1251 "ВЁ" is C2 A8, UTF-8 for "¨"; "Рё" is D0 B8, UTF-8 for "и".
        AmbiguousCase{"capitalVeYo", QStringLiteral("ВЁ"), QStringLiteral("ВЁ").toUtf8()},
        AmbiguousCase{"twoPairs", QStringLiteral("ВЁ, Рё"), QStringLiteral("ВЁ, Рё").toUtf8()},
        // A lone continuation byte: no reader takes it for UTF-8, so it stays in 1251.
        AmbiguousCase{"notUtf8", QStringLiteral("ЁЛКА"), "\xa8\xcb\xca\xc0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridStoreTest, ReadsHandWrittenStoresInEitherEncoding) {
    const QStringList lines = {QStringLiteral("[~~~COMMON]"),
                               QStringLiteral("ItsMe=~9977553311"),
                               QStringLiteral("FontName=Шрифт"),
                               QStringLiteral("ColCount=1"),
                               QStringLiteral("RowCount=1"),
                               QString(),
                               QStringLiteral("[~~-^v-~COL_0]"),
                               QStringLiteral("Ячейка"),
                               QString()};
    // Code page 1251 is not among the encodings QStringConverter lists by value, so it is asked
    // for by name.
    QStringEncoder cp1251("windows-1251");
    // join puts breaks only between the lines, so the last one is added by hand to match
    // storeBytes.
    const QByteArray encodings[] = {storeBytes(lines), cp1251(lines.join("\r\n") + "\r\n")};
    for (const QByteArray& bytes : encodings) {
        StringGrid grid;
        ASSERT_TRUE(load(grid, bytes));
        EXPECT_EQ(grid.FontName(), QStringLiteral("Шрифт"));
        EXPECT_EQ(grid.Cells(0, 0), QStringLiteral("Ячейка"));
    }
}

TEST_F(GridStoreTest, NulByteEndsTheTexts) {
    QByteArray bytes = storeBytes(header(QStringLiteral("ColCount=1 RowCount=3")) +
                                  QStringList{QStringLiteral("[~~-^v-~COL_0]"), QStringLiteral("a"),
                                              QStringLiteral("b"), QStringLiteral("c")});
    // The length has to be given: built from the literal alone, the array would stop at the NUL
    // and hold just "b". The search text occurs once, in the column block.
    bytes.replace("b\r\n", QByteArray("b\0\r\n", 4));
    StringGrid grid;
    grid.setRowCount(3);
    grid.setCells(0, 2, QStringLiteral("old"));
    ASSERT_TRUE(load(grid, bytes));
    // The row being read at the NUL still gets its text "b". "c" lies behind the NUL and is not
    // seen, so row 2 keeps "old", and the load still counts as a success.
    EXPECT_EQ(grid.Cols(0), (QStringList{"a", "b", "old"}));
}

// A NUL ends the header too: no value read from a store can carry one into the next save, where
// it would cut off the column blocks written after it.
TEST_F(GridStoreTest, NulByteEndsTheHeaderAndTheStoreStillRoundTrips) {
    QByteArray bytes =
        storeBytes({QStringLiteral("[~~~COMMON]"), QStringLiteral("ItsMe=~9977553311"),
                    QStringLiteral("ColCount=2"), QStringLiteral("RowCount=2"),
                    QStringLiteral("FontName=Ar#ial"), QStringLiteral("FontSize=12")});
    // "#" stands in for the NUL while the lines are built, and occurs only in the font name.
    bytes.replace('#', '\0');
    StringGrid grid;
    grid.setCells(1, 1, QStringLiteral("text"));
    ASSERT_TRUE(load(grid, bytes));
    EXPECT_EQ(grid.FontName(), QStringLiteral("Ar"));
    EXPECT_EQ(grid.FontSize(), 8) << "read after the NUL";

    // Saving what was just loaded and reading it again shows that the shortened font name carries
    // no NUL along: the cell (1, 1) comes after it in the file and still arrives.
    ASSERT_TRUE(GridSaveToFile(&grid, path(QStringLiteral("again.dat")), true));
    StringGrid again;
    ASSERT_TRUE(GridLoadFromFile(&again, path(QStringLiteral("again.dat"))));
    EXPECT_EQ(GridState::of(again), GridState::of(grid));
}

// The store is replaced through a temporary file; it must still end up like a file written in
// place: an existing store keeps its permissions, a new one gets the usual ones, not the
// temporary file's owner-only access.
TEST_F(GridStoreTest, SaveKeepsTheStoresPermissions) {
    StringGrid grid;
    ASSERT_TRUE(GridSaveToFile(&grid, path(), true));
    const QFile::Permissions shared =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(path(), shared));
    ASSERT_TRUE(GridSaveToFile(&grid, path(), true));
    // On Unix, Qt also reports the current user's own rights as the User flags. They were not part
    // of what was set, so they are masked out before the comparison.
    EXPECT_EQ(QFile::permissions(path()) & ~(QFile::ReadUser | QFile::WriteUser), shared);

    // umask can be read only by setting it, so it is put back at once. It is needed just for the
    // failure message.
    const mode_t mask = umask(0);
    umask(mask);
    const QString fresh = path(QStringLiteral("fresh.dat"));
    // A file written directly under the same name shows which permissions a new file gets here. It
    // is removed again so that the save has to create the store and cannot copy them from an
    // existing file.
    ASSERT_TRUE(writeBytes(fresh, "plain"));
    const QFile::Permissions plain = QFile::permissions(fresh);
    ASSERT_TRUE(QFile::remove(fresh));
    ASSERT_TRUE(GridSaveToFile(&grid, fresh, true));
    EXPECT_EQ(QFile::permissions(fresh), plain) << "umask " << mask;
}

// An empty name, a name of spaces and an existing file without leave to overwrite all give false,
// not an exception. The last must also leave the old content intact. Without that leave, a name
// not yet in use is still written.
TEST_F(GridStoreTest, SaveRefusesEmptyNamesAndExistingFilesWithoutOverwrite) {
    StringGrid grid;
    EXPECT_FALSE(GridSaveToFile(&grid, QString(), true));
    EXPECT_FALSE(GridSaveToFile(&grid, QStringLiteral("   "), true));

    ASSERT_TRUE(writeBytes(path(), "precious"));
    EXPECT_FALSE(GridSaveToFile(&grid, path(), false));
    EXPECT_EQ(readBytes(path()), QByteArray("precious"));

    EXPECT_TRUE(GridSaveToFile(&grid, path(QStringLiteral("new.dat")), false));
    EXPECT_TRUE(GridSaveToFile(&grid, path(), true));
    EXPECT_TRUE(readBytes(path()).startsWith("[~~~COMMON]\r\n"));
}

TEST_F(GridStoreTest, LoadRefusesEmptyMissingAndNonFileNames) {
    StringGrid grid;
    const GridState before = GridState::of(grid);
    EXPECT_FALSE(GridLoadFromFile(&grid, QString()));
    EXPECT_FALSE(GridLoadFromFile(&grid, QStringLiteral("  ")));
    EXPECT_FALSE(GridLoadFromFile(&grid, path(QStringLiteral("missing.dat"))));
    // The folder exists, so a check for existence alone would let it through.
    EXPECT_FALSE(GridLoadFromFile(&grid, dir.path()));
    EXPECT_EQ(GridState::of(grid), before);
}

TEST_F(GridStoreTest, LoadTrimsTheNameAndLeavesTheCallersTextAlone) {
    StringGrid source;
    source.setCells(1, 1, QStringLiteral("x"));
    ASSERT_TRUE(GridSaveToFile(&source, path(), true));
    const QString name = QStringLiteral(" ") + path() + QStringLiteral("  ");
    // Compared after the load to show that trimming did not change the string the caller passed.
    const QString copy = name;
    StringGrid target;
    EXPECT_TRUE(GridLoadFromFile(&target, name));
    EXPECT_EQ(target.Cells(1, 1), QStringLiteral("x"));
    EXPECT_EQ(name, copy);
}

// Saving and loading let waiting events through after each column.
TEST_F(GridStoreTest, PendingEventsRunWhileWorking) {
    // The order matters: "load" reads the store that "save" has just left at path().
    const std::pair<const char*, std::function<void(StringGrid&)>> operations[] = {
        {"save",
         [this](StringGrid& grid) {
             GridSaveToFile(&grid, path(), true);
         }},
        {"load",
         [this](StringGrid& grid) {
             GridLoadFromFile(&grid, path());
         }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        StringGrid grid;
        bool ran = false;
        // A timer of 0 ms fires only when events are processed. The test starts no event loop
        // itself, so the flag can turn true only if the save or the load lets events through.
        QTimer::singleShot(0, [&ran] { ran = true; });
        operation(grid);
        EXPECT_TRUE(ran);
    }
}

struct ExtractCase {
    const char* name;
    QString section;
    QStringList lines;
    bool result;
    // What the list holds after the call, on success and on failure.
    QStringList after;
};

class ExtractSectionTest : public ::testing::TestWithParam<ExtractCase> {};

// The list is both input and output: the lines searched are replaced by the block's body, so a
// caller that wants another block needs a copy. A name that is not found empties the list, while
// an empty name leaves it alone.
TEST_P(ExtractSectionTest, CutsTheBodyOfOneColumnBlock) {
    const ExtractCase& c = GetParam();
    QStringList lines = c.lines;
    EXPECT_EQ(ExtractSection(c.section, &lines), c.result);
    EXPECT_EQ(lines, c.after);
}

// The blank line between "c" and "d" is there to show that a blank does not end a block.
const QStringList TwoBlocks = {"[~~~COMMON]",
                               "ItsMe=~9977553311",
                               "",
                               "[~~-^v-~COL_0]",
                               "a",
                               "b",
                               "",
                               "[~~-^v-~COL_1]",
                               "c",
                               "",
                               "d",
                               ""};

// The name is given without brackets and is trimmed, but the header line has to match exactly,
// even to a trailing space. A body runs to the next line that starts like a column header, or to
// the end. "headerIsLast" and "emptyBody" both leave an empty list; the result is true only where
// another line follows the header.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractSectionTest,
    ::testing::Values(
        ExtractCase{"first", "~~-^v-~COL_0", TwoBlocks, true, {"a", "b", ""}},
        ExtractCase{"last", "~~-^v-~COL_1", TwoBlocks, true, {"c", "", "d", ""}},
        ExtractCase{"nameTrimmed", "  ~~-^v-~COL_1 ", TwoBlocks, true, {"c", "", "d", ""}},
        ExtractCase{"notFound", "~~-^v-~COL_2", TwoBlocks, false, {}},
        ExtractCase{"caseSensitive", "~~-^v-~col_0", TwoBlocks, false, {}},
        ExtractCase{"emptyName", "   ", TwoBlocks, false, TwoBlocks},
        ExtractCase{"headerIsLast", "~~-^v-~COL_0", {"x", "[~~-^v-~COL_0]"}, false, {}},
        ExtractCase{"headerNotTrimmed", "~~-^v-~COL_0", {"[~~-^v-~COL_0] ", "a"}, false, {}},
        ExtractCase{"anyCommonSection", "~~~COMMON", TwoBlocks, true, {"ItsMe=~9977553311", ""}},
        ExtractCase{"emptyBody", "~~-^v-~COL_0", {"[~~-^v-~COL_0]", "[~~-^v-~COL_9"}, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExtractSection, NoListGivesFalse) {
    EXPECT_FALSE(ExtractSection(QStringLiteral("~~-^v-~COL_0"), nullptr));
}

} // namespace

namespace {

// A store as some editors save it: the same lines behind a byte-order mark, or in UTF-16.
struct MarkedStoreCase {
    const char* name;
    std::function<QByteArray(const QString&)> encode;
};

// GoogleTest finds this function by the argument's type and uses it to show the parameter. These
// names contain spaces and hyphens, which test names may not, so the suite numbers its tests and
// the readable name appears only here.
void PrintTo(const MarkedStoreCase& c, std::ostream* os) {
    *os << c.name;
}

class GridStoreMarkedEncodings : public GridStoreTest,
                                 public ::testing::WithParamInterface<MarkedStoreCase> {};

// The same text is encoded in each marked form and has to give the same lines and the same grid.
// Comparing the lines first also shows that the mark is removed: left in place, it would stick to
// "[~~~COMMON]" and the header would not match.
TEST_P(GridStoreMarkedEncodings, AreReadLikeThePlainStore) {
    const QString text =
        (header(QStringLiteral("ColCount=2 RowCount=2 FixedCols=1 FixedRows=1")) +
         QStringList{QStringLiteral("[~~-^v-~COL_0]"), QStringLiteral("N"), QStringLiteral("1"),
                     QString(), QStringLiteral("[~~-^v-~COL_1]"), QStringLiteral("Файл"),
                     QStringLiteral("фото ВЁ.jpg"), QString()})
            .join(QStringLiteral("\r\n")) +
        QStringLiteral("\r\n");
    const QByteArray bytes = GetParam().encode(text);
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // The text ends with CR LF, so split returns an empty piece after it that is not a line of the
    // store.
    lines.removeLast(); // after the final line break
    EXPECT_EQ(WholeStoreLines(bytes), lines);
    StringGrid grid;
    ASSERT_TRUE(load(grid, bytes));
    EXPECT_EQ(grid.FontName(), QStringLiteral("Arial"));
    EXPECT_EQ(grid.Cols(1), QStringList({QStringLiteral("Файл"), QStringLiteral("фото ВЁ.jpg")}));
    EXPECT_EQ(grid.Cols(0), QStringList({QStringLiteral("N"), QStringLiteral("1")}));
}

QByteArray Utf16(const QString& text, QStringConverter::Encoding encoding) {
    // WriteBom is needed because the encoder writes no mark by default. It comes out once, before
    // the first text, so each call uses a new encoder.
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder(text);
}

INSTANTIATE_TEST_SUITE_P(
    Marks, GridStoreMarkedEncodings,
    ::testing::Values(MarkedStoreCase{"UTF-8 with a mark",
                                      [](const QString& text) {
                                          return "\xEF\xBB\xBF" + text.toUtf8();
                                      }},
                      MarkedStoreCase{"UTF-16 LE",
                                      [](const QString& text) {
                                          return Utf16(text, QStringConverter::Utf16LE);
                                      }},
                      MarkedStoreCase{"UTF-16 BE", [](const QString& text) {
                                          return Utf16(text, QStringConverter::Utf16BE);
                                      }}));

// The store's own path is written into its header; a folder name with line breaks or keys of its
// own must neither add header lines nor put keys ahead of the real ones.
TEST_F(GridStoreTest, FileNameWithLineBreaksAndKeysStaysOneHeaderLine) {
    // Holds all three kinds of line break, each followed by something that would pass for a key.
    // Written as it is, the name would put "ColCount=1" and "RowCount=1" ahead of the real counts.
    const QString folder = QStringLiteral("odd\r\nColCount=1\rRowCount=1\nItsMe=x = y");
    ASSERT_TRUE(QDir(dir.path()).mkpath(folder));
    const QString store = dir.filePath(folder + QStringLiteral("/ListFiles.dat"));
    StringGrid grid;
    fillListGrid(grid, QStringLiteral("/photos/"));
    ASSERT_TRUE(GridSaveToFile(&grid, store, true));
    const QList<QByteArray> lines = readBytes(store).split('\n');
    // Splitting gives one piece more than there are line breaks. The rest is the usual count for 5
    // columns and 3 rows, 11 + 5 + 25 = 41, so the name has added no line.
    EXPECT_EQ(lines.size() - 1, 11 + 5 + 5 * (3 + 2));
    EXPECT_EQ(DecodeStoreCell(QString::fromUtf8(lines.at(2).chopped(1)).mid(9)), store);

    StringGrid reloaded;
    ASSERT_TRUE(GridLoadFromFile(&reloaded, store));
    EXPECT_EQ(GridState::of(reloaded), GridState::of(grid));
}

} // namespace
