// The folder list when the folder it is asked for cannot be shown as it is.
#include "widgets/directoryList.h"

#include "support/lostCurrentFolder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// What the program asked for at start-up before it knew better: the current folder as Qt names
// it, which is empty once the system cannot name it.
TEST(DirectoryList, InARemovedCurrentFolderShowsTheFolderAboveIt) {
    LostCurrentFolder lost(LostCurrentFolder::Kind::Removed, true);
    ASSERT_TRUE(lost.isValid());
    DirectoryList list;
    list.setDirectory(QDir::currentPath());
    EXPECT_EQ(list.directory(), lost.keptFolder());
    ASSERT_GT(list.count(), 0);
    EXPECT_EQ(DirectoryList::folderOf(list.currentItem()), lost.keptFolder());
}

TEST(DirectoryList, AFolderGoneSinceItWasShownGivesWayToTheNearestOneAbove) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("a/b/c"));
    DirectoryList list;
    list.setDirectory(dir.filePath("a/b/c"));
    ASSERT_TRUE(QDir(dir.filePath("a/b")).removeRecursively());
    list.setDirectory(dir.filePath("a/b/c"));
    EXPECT_EQ(list.directory(), dir.filePath("a"));
}

} // namespace
