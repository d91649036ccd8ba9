// The file list follows its folder: files made, renamed and removed by other programs are shown
// or left out, and what the user had chosen stays chosen.
#include "widgets/fileList.h"

#include "support/printers.h"
#include "util/nativeNames.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include <cstdio>
#include <unistd.h>

namespace {

class FollowingList : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        list.resize(200, 300);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    void touch(const QString& name) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    }

    QStringList names() const {
        QStringList shown;
        for (int row = 0; row < list.count(); ++row)
            shown << list.item(row)->text();
        return shown;
    }

    QStringList selectedNames() const {
        QStringList selected;
        for (int row = 0; row < list.count(); ++row)
            if (list.item(row)->isSelected())
                selected << list.item(row)->text();
        return selected;
    }

    QString currentName() const { return list.currentItem() ? list.currentItem()->text() : "-"; }

    // Runs the event loop until the list shows exactly `expected`; false when it never does.
    bool shows(const QStringList& expected) {
        QDeadlineTimer deadline(20000);
        while (names() != expected) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
        return true;
    }

    void select(const QStringList& selected, const QString& current) {
        list.clearSelection();
        for (int row = 0; row < list.count(); ++row) {
            QListWidgetItem* item = list.item(row);
            if (item->text() == current)
                list.setCurrentItem(item, QItemSelectionModel::NoUpdate);
            item->setSelected(selected.contains(item->text()));
        }
    }

    QTemporaryDir m_dir;
    FileList list;
};

TEST_F(FollowingList, ShowsFilesMadeRenamedAndRemovedKeepingTheSelection) {
    for (const char* name : {"b.jpg", "c.jpg", "d.jpg", "notes.txt"})
        touch(name);
    list.setMask("*.jpg");
    list.setDirectory(m_dir.path());
    ASSERT_EQ(names(), QStringList({"b.jpg", "c.jpg", "d.jpg"}));
    select({"b.jpg", "d.jpg"}, "d.jpg");
    QSignalSpy userChanges(&list, &FileList::userChanged);
    QSignalSpy folderChanges(&list, &FileList::folderChanged);

    touch("a.jpg");
    touch("e.txt"); // not matched: no entry
    ASSERT_TRUE(shows({"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
    EXPECT_EQ(selectedNames(), QStringList({"b.jpg", "d.jpg"}));
    EXPECT_EQ(currentName(), "d.jpg");

    ASSERT_TRUE(QFile::remove(path("c.jpg")));
    ASSERT_TRUE(shows({"a.jpg", "b.jpg", "d.jpg"}));
    EXPECT_EQ(selectedNames(), QStringList({"b.jpg", "d.jpg"}));

    // Renamed, the current entry stays current and selected under its new name.
    ASSERT_TRUE(QFile::rename(path("d.jpg"), path("ab.jpg")));
    ASSERT_TRUE(shows({"a.jpg", "ab.jpg", "b.jpg"}));
    EXPECT_EQ(selectedNames(), QStringList({"ab.jpg", "b.jpg"}));
    EXPECT_EQ(currentName(), "ab.jpg");
    EXPECT_EQ(list.fileName(), path("ab.jpg"));

    // Renamed to a name the mask leaves out, it goes.
    ASSERT_TRUE(QFile::rename(path("ab.jpg"), path("ab.bak")));
    ASSERT_TRUE(shows({"a.jpg", "b.jpg"}));
    EXPECT_EQ(selectedNames(), QStringList({"b.jpg"}));

    EXPECT_EQ(userChanges.count(), 0) << "no change here is the user's";
    EXPECT_GE(folderChanges.count(), 4);
}

// The removed current entry's place keeps the focus mark, on nothing selected, so no command
// acts on a file the user did not choose.
TEST_F(FollowingList, RemovedCurrentEntryLeavesTheMarkInItsPlaceUnselected) {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        touch(name);
    list.setDirectory(m_dir.path());
    select({"b.jpg"}, "b.jpg");
    ASSERT_TRUE(QFile::remove(path("b.jpg")));
    ASSERT_TRUE(shows({"a.jpg", "c.jpg"}));
    EXPECT_EQ(list.currentRow(), 1);
    EXPECT_EQ(selectedNames(), QStringList());
    EXPECT_EQ(list.fileName(), QString());
}

// Scrolled down the list, the entry at the top stays at the top when entries come above it.
TEST_F(FollowingList, ScrolledViewKeepsItsTopEntry) {
    for (int i = 10; i < 90; ++i)
        touch(QStringLiteral("p%1.jpg").arg(i));
    list.setDirectory(m_dir.path());
    list.scrollToItem(list.item(40), QAbstractItemView::PositionAtTop);
    ASSERT_GT(list.verticalScrollBar()->value(), 0);
    const QString top = list.itemAt(list.viewport()->rect().topLeft())->text();
    QStringList expected = names();
    for (int i = 0; i < 5; ++i) {
        touch(QStringLiteral("a%1.jpg").arg(i));
        expected.insert(i, QStringLiteral("a%1.jpg").arg(i));
    }
    ASSERT_TRUE(shows(expected));
    EXPECT_EQ(list.itemAt(list.viewport()->rect().topLeft())->text(), top);
}

// A folder named in an old code page is followed too.
TEST_F(FollowingList, FolderWithANameInAnOldCodePage) {
    const QString folder =
        NameFromNative(NativeName(m_dir.path()) + QByteArray("/\xD4\xEE\xF2\xEE"));
    ASSERT_EQ(::mkdir(NativeName(folder).constData(), 0700), 0);
    list.setDirectory(folder);
    EXPECT_EQ(list.count(), 0);
    const QByteArray file = NativeName(folder) + "/new.jpg";
    FILE* made = std::fopen(file.constData(), "w");
    ASSERT_NE(made, nullptr);
    std::fclose(made);
    EXPECT_TRUE(shows({"new.jpg"}));
    ::unlink(file.constData());
    ::rmdir(NativeName(folder).constData()); // QTemporaryDir cannot name them
}

// A removed folder empties the list.
TEST_F(FollowingList, RemovedFolderEmptiesTheList) {
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("sub"));
    const QString sub = path("sub");
    QFile(sub + "/a.jpg").open(QIODevice::WriteOnly);
    list.setDirectory(sub);
    ASSERT_EQ(names(), QStringList({"a.jpg"}));
    ASSERT_TRUE(QDir(sub).removeRecursively());
    EXPECT_TRUE(shows({}));
}

} // namespace
