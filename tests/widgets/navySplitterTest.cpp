// The navy splitter: a double click on a handle shares the width of its two neighbours equally,
// in either direction and between any two of three.
#include "widgets/navySplitter.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct ShareCase {
    const char* name;
    Qt::Orientation orientation;
    QList<int> sizes;
    int handle;             // the handle double-clicked: 1 lies between widgets 0 and 1
    QList<int> sharedAfter; // the two neighbours' sizes afterwards
};

void PrintTo(const ShareCase& c, std::ostream* os) {
    *os << c.name;
}

class DoubleClickOnHandle : public ::testing::TestWithParam<ShareCase> {};

TEST_P(DoubleClickOnHandle, SharesTheNeighboursSpaceEqually) {
    const ShareCase& c = GetParam();
    NavySplitter splitter(c.orientation);
    for (int i = 0; i < c.sizes.size(); ++i) {
        auto* child = new QWidget;
        child->setMinimumSize(10, 10);
        splitter.addWidget(child);
    }
    int total = 0;
    for (int size : c.sizes)
        total += size;
    total += splitter.handleWidth() * int(c.sizes.size() - 1);
    splitter.resize(c.orientation == Qt::Horizontal ? QSize(total, 200) : QSize(200, total));
    splitter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splitter));
    splitter.setSizes(c.sizes);
    ASSERT_EQ(splitter.sizes(), c.sizes);
    QSignalSpy moved(&splitter, &QSplitter::splitterMoved);

    QSplitterHandle* handle = splitter.handle(c.handle);
    QTest::mouseDClick(handle, Qt::LeftButton, {}, handle->rect().center());

    const QList<int> after = splitter.sizes();
    EXPECT_EQ(after.mid(c.handle - 1, 2), c.sharedAfter);
    // The others keep theirs, and the windows that follow the splitter hear of it.
    for (int i = 0; i < after.size(); ++i)
        if (i != c.handle - 1 && i != c.handle) {
            EXPECT_EQ(after[i], c.sizes[i]) << "widget " << i;
        }
    EXPECT_EQ(moved.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DoubleClickOnHandle,
    ::testing::Values(ShareCase{"NarrowFirstPane", Qt::Horizontal, {320, 881}, 1, {600, 601}},
                      ShareCase{"WideFirstPane", Qt::Horizontal, {900, 100}, 1, {500, 500}},
                      ShareCase{"Vertical", Qt::Vertical, {50, 250}, 1, {150, 150}},
                      ShareCase{
                          "SecondOfTwoHandles", Qt::Horizontal, {100, 300, 100}, 2, {200, 200}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
