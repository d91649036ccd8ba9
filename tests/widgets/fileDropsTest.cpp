// Files dragged from a file manager: which drags a window takes, and when the files reach it.
#include "widgets/fileDrops.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace {

// Checks how FileDrops judges a drag and hands over its files, using made-up events and no real
// window. Each DragCase goes through Files, AcceptDrag and TakeDrop with the same limit, and the
// three must agree on whether the drag is taken. The files must reach the callback once the event
// loop runs, not during the drop, and a last test deletes the receiver in between.
struct DragCase {
    const char* name;
    QList<QUrl> urls; // none: the drag carries text only
    int most;
    // The paths expected in drag order, duplicates kept; empty means the whole drag is refused.
    QStringList taken;
};

// gtest finds this by the argument's type and prints the name in failure messages.
void PrintTo(const DragCase& drag, std::ostream* os) {
    *os << drag.name;
}

const QUrl A = QUrl::fromLocalFile(QStringLiteral("/photos/a.jpg"));
// The space shows that the path comes back as a plain file name and not with %20 in it.
const QUrl B = QUrl::fromLocalFile(QStringLiteral("/photos/b b.jpg"));
const QUrl Web(QStringLiteral("https://example.org/c.jpg"));

class FileDrag : public ::testing::TestWithParam<DragCase> {
protected:
    // The caller keeps the data alive while events point to it, since a Qt drop event does not own
    // its mime data.
    std::unique_ptr<QMimeData> data() const {
        auto data = std::make_unique<QMimeData>();
        data->setText(QStringLiteral("a.jpg"));
        // Skipped for an empty list, so that the text-only drag carries no URL format at all.
        if (!GetParam().urls.isEmpty())
            data->setUrls(GetParam().urls);
        return data;
    }
};

TEST_P(FileDrag, IsTakenOnlyWhenItCarriesLocalFilesAndNoMoreThanWanted) {
    const DragCase& drag = GetParam();
    const auto carried = data();
    EXPECT_EQ(FileDrops::Files(carried.get(), drag.most), drag.taken);

    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, carried.get(), Qt::LeftButton, {});
    // Starting from ignored makes sure that an accepted event is the work of AcceptDrag and not
    // the state it was created in.
    enter.ignore();
    FileDrops::AcceptDrag(&enter, drag.most);
    EXPECT_EQ(enter.isAccepted(), !drag.taken.isEmpty());

    QObject receiver;
    // One entry for each call, so a callback run twice shows up as well as wrong files.
    QList<QStringList> opened;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, carried.get(), Qt::LeftButton, {});
    drop.ignore();
    FileDrops::TakeDrop(&drop, &receiver, drag.most,
                        [&](const QStringList& files) { opened << files; });
    EXPECT_EQ(drop.isAccepted(), !drag.taken.isEmpty());
    EXPECT_TRUE(opened.isEmpty()) << "not while the drop is still going on";
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QList<QStringList> expected;
    if (!drag.taken.isEmpty())
        expected << drag.taken;
    EXPECT_EQ(opened, expected) << "once, after the drop";
}

// A drag is taken whole or not at all: two files with a limit of 1 give none rather than the
// first, and one web address spoils the local file beside it.
INSTANTIATE_TEST_SUITE_P(
    Drags, FileDrag,
    ::testing::Values(DragCase{"OneFile", {A}, 1, {"/photos/a.jpg"}},
                      DragCase{"TwoFilesWhereOneIsWanted", {A, B}, 1, {}},
                      DragCase{"ThreeFilesWhereAnyNumberIs",
                               {A, B, A},
                               FileDrops::AnyNumber,
                               {"/photos/a.jpg", "/photos/b b.jpg", "/photos/a.jpg"}},
                      DragCase{"AWebAddress", {Web}, 1, {}},
                      DragCase{"AFileAndAWebAddress", {A, Web}, FileDrops::AnyNumber, {}},
                      DragCase{"TextOnly", {}, FileDrops::AnyNumber, {}}),
    [](const ::testing::TestParamInfo<DragCase>& info) { return info.param.name; });

TEST(FileDrop, ReachesNothingOnceTheReceiverIsGone) {
    QMimeData data;
    data.setUrls({A});
    auto receiver = std::make_unique<QObject>();
    bool opened = false;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
    FileDrops::TakeDrop(&drop, receiver.get(), 1, [&](const QStringList&) { opened = true; });
    // The receiver goes after the drop has been taken but before the event loop runs, which is
    // when the files would be delivered.
    receiver.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
}

} // namespace
