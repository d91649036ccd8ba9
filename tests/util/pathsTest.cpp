/*
 * Checks that a path is cut after its last slash: FolderPart keeps that slash and NamePart is the
 * rest. ExtensionPart runs from the last dot of the name, dot included, and is empty without one.
 */
#include "util/paths.h"
#include "support/printers.h"

#include <gtest/gtest.h>

namespace {

struct PathCase {
    const char* path;
    const char* folder;
    const char* name;
    const char* extension;
};

void PrintTo(const PathCase& c, std::ostream* os) {
    PrintTo(QString::fromUtf8(c.path), os);
}

class PathParts : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathParts, SplitAtTheLastSlash) {
    const PathCase& c = GetParam();
    const QString path = QString::fromUtf8(c.path);
    EXPECT_EQ(FolderPart(path), QString::fromUtf8(c.folder));
    EXPECT_EQ(NamePart(path), QString::fromUtf8(c.name));
    EXPECT_EQ(ExtensionPart(path), QString::fromUtf8(c.extension));
    // Holds because the slash stays with the folder; callers can join the two parts without adding
    // one.
    EXPECT_EQ(FolderPart(path) + NamePart(path), path);
}

// The dot in "/x.d/readme" lies in the folder and gives no extension, whereas ".hidden" is its own
// extension and "name." has a lone dot.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathParts,
    ::testing::Values(
        PathCase{"", "", "", ""}, PathCase{"/home/u/Фото/a.jpg", "/home/u/Фото/", "a.jpg", ".jpg"},
        PathCase{"a.tar.gz", "", "a.tar.gz", ".gz"}, PathCase{"/home/u/", "/home/u/", "", ""},
        PathCase{"/", "/", "", ""}, PathCase{"/x.d/readme", "/x.d/", "readme", ""},
        PathCase{"/x/name.", "/x/", "name.", "."},
        PathCase{"/x/.hidden", "/x/", ".hidden", ".hidden"},
        // backslash and colon are ordinary name characters here
        PathCase{"D:\\Photos\\a.jpg", "", "D:\\Photos\\a.jpg", ".jpg"},
        PathCase{"/m/a.b\\c", "/m/", "a.b\\c", ".b\\c"}, PathCase{"/m/c:x", "/m/", "c:x", ""},
        PathCase{"//server//a.JPG", "//server//", "a.JPG", ".JPG"}));

} // namespace
