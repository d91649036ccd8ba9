// Names held by their bytes: they lead back to exactly those bytes, and show as code page 1251
// where they are not UTF-8.
#include "util/nativeNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct NameCase {
    // Doubles as the suffix of the GoogleTest name through the generator below, so it must be
    // unique and made of letters, digits or underscores.
    const char* name;
    QByteArray bytes;
    const char* shown; // UTF-8
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.name;
}

class NativeNames : public ::testing::TestWithParam<NameCase> {};

// Two separate promises: the held string gives back the same bytes, and its shown form may differ
// from it. Shown text is therefore no substitute for the held name when a file has to be opened.
TEST_P(NativeNames, LeadBackToTheirBytesAndShowAs1251WhereNotUtf8) {
    const QString held = NameFromNative(GetParam().bytes);
    EXPECT_EQ(NativeName(held), GetParam().bytes);
    EXPECT_EQ(ShownName(held), QString::fromUtf8(GetParam().shown));
}

// The choice is not made for the whole name: in PathOfMixedParts the UTF-8 folder stays as it is
// while the bytes of the next one show as code page 1251. Surrogates and overlong forms count as
// not UTF-8, so ED A0 80 shows as three characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, NativeNames,
    ::testing::Values(NameCase{"Ascii", "plain.jpg", "plain.jpg"},
                      NameCase{"Utf8", "Снимок 😀.jpg", "Снимок 😀.jpg"},
                      NameCase{"Cp1251", "\xD4\xEE\xF2\xEE.jpg", "Фото.jpg"},
                      NameCase{"Latin1", "caf\xE9.jpg", "cafй.jpg"},
                      NameCase{"CutUtf8Sequence", "a\xD0", "aР"},
                      NameCase{"EncodedSurrogate", "\xED\xA0\x80", "н\u00A0Ђ"},
                      NameCase{"Overlong", "\xC0\xAF", "АЇ"},
                      NameCase{"PathOfMixedParts", "/home/Фото/\xCF\xE0\xEF\xEA\xE0/x.jpg",
                               "/home/Фото/Папка/x.jpg"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.name; });

TEST(NativeNames, FileKindsAreAskedByTheRealBytes) {
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + "/\xCF\xE0\xEF\xEA\xE0";
    // Plain system calls take the bytes as they are, which puts names on disk that are not valid
    // UTF-8.
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const int fd = ::open((folder + "/\xF4.jpg").constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const QString heldFolder = NameFromNative(folder);
    EXPECT_TRUE(IsFolderPath(heldFolder));
    EXPECT_FALSE(IsRegularFilePath(heldFolder));
    EXPECT_TRUE(IsRegularFilePath(NameFromNative(folder + "/\xF4.jpg")));
    EXPECT_FALSE(IsFolderPath(NameFromNative(folder + "/\xF4.jpg")));
    // Differs from the existing file in one byte that is not UTF-8; a lossy conversion could make
    // the two names equal.
    EXPECT_FALSE(IsRegularFilePath(NameFromNative(folder + "/\xF5.jpg")));
    EXPECT_FALSE(IsRegularFilePath(QString()));
}

} // namespace
