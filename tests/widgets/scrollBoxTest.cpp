// The scroll box and the picture control it scrolls: ranges, positions, alignment, auto-size,
// and what actually reaches the screen.
#include "widgets/scrollBox.h"
#include "widgets/pictureControl.h"

#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A picture whose every pixel tells where it is: red = x, green = y (modulo 256), blue = 77.
QImage CoordinatePicture(int width, int height) {
    // RGB32 holds each pixel as one opaque QRgb, so a row can be written through a QRgb pointer
    // and later compared exactly with qRgb values.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // Asked for anew on each row, since QImage decides where a row starts in memory.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x & 0xff, y & 0xff, 77);
    }
    return image;
}

// Four flat quadrants, so smoothing shows no colour away from where they meet.
QImage Quadrants(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    // A new QImage has undefined contents, so the four rectangles must cover it. The right and
    // bottom ones take the remainder of an odd size: a width of 5 splits into 2 and 3.
    painter.fillRect(0, 0, width / 2, height / 2, Qt::red);
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, Qt::green);
    painter.fillRect(0, height / 2, width / 2, height - height / 2, Qt::blue);
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::yellow);
    return image;
}

// Googletest builds a new fixture for each test, so scroll positions, alignment and auto-size
// never carry over from one test to the next.
class ScrollBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        box.resize(300, 200);
        picture = new PictureControl;
        // The offset of 2 enters the sums in the tests: a picture 1000 wide ends at 1002. The 20
        // by 20 size shows whether auto-size has acted.
        picture->setGeometry(2, 2, 20, 20);
        picture->hide();
        box.addControl(picture);
        box.show();
        // The box must be on screen first, because isVisible() on a scroll bar is true only when
        // its parents are shown too.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    }

    // The box's client area as it is drawn on screen.
    QImage clientPixels() {
        // The grab takes in the frame and the scroll bars. The copy starts inside the frame and
        // stops at the client size, so (0, 0) in the result is the first client pixel.
        const QImage whole = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
        return whole.copy(QRect(box.contentsRect().topLeft(), box.clientSize()));
    }

    ScrollBox box;
    PictureControl* picture{nullptr};
};

TEST_F(ScrollBoxTest, RangeIsTheFarEdgeOfAVisibleControl) {
    picture->setPicture(CoordinatePicture(1000, 700));
    EXPECT_EQ(picture->geometry(), QRect(2, 2, 1000, 700)) << "auto-size keeps the position";
    EXPECT_EQ(box.range(), QSize(0, 0)) << "hidden controls add nothing";
    EXPECT_FALSE(box.horzScrollBar()->isVisible());

    picture->show();
    EXPECT_EQ(box.range(), QSize(1002, 702));
    ASSERT_TRUE(box.horzScrollBar()->isVisible());
    ASSERT_TRUE(box.vertScrollBar()->isVisible());
    // The last position puts the far edge of the range at the far edge of the client area, hence
    // range less client size.
    EXPECT_EQ(box.horzScrollBar()->maximum(), 1002 - box.clientSize().width());
    EXPECT_EQ(box.vertScrollBar()->maximum(), 702 - box.clientSize().height());
    EXPECT_LT(box.clientSize().width(), box.contentsRect().width()) << "room left for the bar";
}

TEST_F(ScrollBoxTest, PositionsAreLimitedAndFollowAShrinkingRange) {
    picture->setPicture(CoordinatePicture(1000, 700));
    picture->show();
    box.setHorzPosition(5000);
    box.setVertPosition(-3);
    EXPECT_EQ(box.horzPosition(), 1002 - box.clientSize().width());
    EXPECT_EQ(box.vertPosition(), 0);

    // 600 is within reach while the range is 1002, as the client area is at most 300 wide. With a
    // range of 502 it is not, so loading the narrower picture must pull the position back.
    box.setHorzPosition(600);
    picture->setPicture(CoordinatePicture(500, 700));
    EXPECT_EQ(box.horzPosition(), 502 - box.clientSize().width());

    picture->hide();
    EXPECT_EQ(box.horzPosition(), 0);
    EXPECT_EQ(box.vertPosition(), 0);
    EXPECT_FALSE(box.horzScrollBar()->isVisible());
    EXPECT_FALSE(box.vertScrollBar()->isVisible());
}

TEST_F(ScrollBoxTest, ABarAppearsWhenTheOtherBarTakesTheRoomItNeeds) {
    // Fits the width of the bare box, but not beside a vertical bar.
    const int width = box.contentsRect().width() - 2 - 5;
    // The far edge lies 5 pixels short of the contents width. The height of 1002 calls for a
    // vertical bar, which takes more than those 5 pixels, so the need for a horizontal bar has to
    // be judged again after the vertical one is placed.
    picture->setPicture(CoordinatePicture(width, 1000));
    picture->show();
    EXPECT_TRUE(box.vertScrollBar()->isVisible());
    EXPECT_TRUE(box.horzScrollBar()->isVisible());
    EXPECT_GT(box.horzScrollBar()->maximum(), 0);
}

TEST_F(ScrollBoxTest, ClientAlignedControlFillsTheClientAreaAndAddsNoRange) {
    picture->setPicture(CoordinatePicture(1000, 700));
    picture->show();
    // Scrolled first, so that the return to 0 below is a real change.
    box.setHorzPosition(100);
    picture->setAlign(PictureControl::Align::Client);
    EXPECT_EQ(box.range(), QSize(0, 0));
    EXPECT_EQ(box.horzPosition(), 0);
    EXPECT_EQ(picture->geometry(), QRect(QPoint(0, 0), box.clientSize()));

    box.resize(400, 250);
    EXPECT_EQ(picture->geometry(), QRect(QPoint(0, 0), box.clientSize())) << "follows the box";

    picture->setAlign(PictureControl::Align::None); // keeps the place and size it had
    EXPECT_EQ(picture->geometry(), QRect(QPoint(0, 0), box.clientSize()));
    // No longer aligned, the control counts again. It starts at (0, 0), so its far edge is exactly
    // the client size.
    EXPECT_EQ(box.range(), box.clientSize());
}

TEST_F(ScrollBoxTest, AutoSizeAppliesWhenTurnedOnOrOnLoadingButNotToAnEmptyPicture) {
    picture->setAutoSize(false);
    picture->setPicture(CoordinatePicture(300, 100));
    EXPECT_EQ(picture->size(), QSize(20, 20));
    picture->setAutoSize(true);
    EXPECT_EQ(picture->size(), QSize(300, 100));
    // A size set by hand stands even with auto-size on, which lets the next call show that it does
    // not measure the picture again.
    picture->setWidth(5);
    picture->setAutoSize(true); // the value it already has: nothing changes
    EXPECT_EQ(picture->size(), QSize(5, 100));
    picture->clearPicture();
    // A null image measures 0 by 0, and taking that size would make the control vanish.
    picture->setPicture(QImage());
    EXPECT_EQ(picture->size(), QSize(5, 100));
}

TEST_F(ScrollBoxTest, ScrolledNaturalSizePictureShowsThePixelsAtTheScrollPosition) {
    picture->setPicture(CoordinatePicture(1000, 700));
    picture->show();
    box.setHorzPosition(130);
    box.setVertPosition(90);
    const QImage shown = clientPixels();
    // Client pixel (x, y) shows picture pixel (x + 130 - 2, y + 90 - 2).
    for (const QPoint at : {QPoint(0, 0), QPoint(57, 31), QPoint(shown.width() - 1, 10)})
        EXPECT_EQ(shown.pixel(at), qRgb((at.x() + 128) & 0xff, (at.y() + 88) & 0xff, 77))
            << at.x() << "," << at.y();
}

TEST_F(ScrollBoxTest, StretchedPictureCoversTheControlScaledInBothDirections) {
    // 800 by 600 exceeds the box both ways and 100 by 60 is smaller both ways. The two differ in
    // proportion, yet both must fill the client area, so the aspect ratio is not kept.
    const QImage quadrants = Quadrants(800, 600);
    for (const QImage& image : {quadrants, quadrants.scaled(100, 60)}) { // reduced, enlarged
        picture->setPicture(image);
        picture->setAlign(PictureControl::Align::Client);
        picture->setStretch(true);
        picture->show();
        const QImage shown = clientPixels();
        const int w = shown.width();
        const int h = shown.height();
        EXPECT_EQ(shown.pixel(3, 3), QColor(Qt::red).rgb());
        EXPECT_EQ(shown.pixel(w - 4, 3), QColor(Qt::green).rgb());
        EXPECT_EQ(shown.pixel(3, h - 4), QColor(Qt::blue).rgb());
        EXPECT_EQ(shown.pixel(w - 4, h - 4), QColor(Qt::yellow).rgb());
        // Four pixels from the centre is clear of the smoothed seam, yet close enough to catch a
        // picture scaled wrongly or drawn off its place.
        EXPECT_EQ(shown.pixel(w / 2 - 4, h / 2 - 4), QColor(Qt::red).rgb());
        EXPECT_EQ(shown.pixel(w / 2 + 4, h / 2 + 4), QColor(Qt::yellow).rgb());
    }
}

TEST_F(ScrollBoxTest, ScrolledStretchedControlShowsTheRightPartOfThePicture) {
    // A control larger than the box, not client-aligned, reducing its picture by 4.
    picture->setAutoSize(false);
    // Stretching alone would not show a reduction if the control took the picture's size, so
    // auto-size is off before the picture is loaded.
    picture->setStretch(true);
    picture->setPicture(Quadrants(4000, 3000));
    picture->setBounds(QRect(2, 2, 1000, 750));
    picture->show();
    box.setHorzPosition(400);
    box.setVertPosition(300);
    // The quadrants meet at control point (500, 375), shown at client (102, 77).
    const QImage shown = clientPixels();
    // Each sample lies 10 pixels from the meeting point both ways. Client x 92 is control x 92 +
    // 400 - 2 = 490, which is picture x 1960, just left of the seam at 2000.
    EXPECT_EQ(shown.pixel(92, 67), QColor(Qt::red).rgb());
    EXPECT_EQ(shown.pixel(112, 67), QColor(Qt::green).rgb());
    EXPECT_EQ(shown.pixel(92, 87), QColor(Qt::blue).rgb());
    EXPECT_EQ(shown.pixel(112, 87), QColor(Qt::yellow).rgb());
}

TEST_F(ScrollBoxTest, WheelScrollsDownAndWithShiftSideways) {
    picture->setPicture(CoordinatePicture(1000, 1000));
    picture->show();
    const QPoint centre = box.rect().center();
    // An angle delta of -120 is one notch of a common wheel turned towards the user. The pixel
    // delta is left null, so only the angle can drive the scrolling.
    QWheelEvent down(centre, box.mapToGlobal(centre), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    // sendEvent delivers before it returns and does not take ownership, so the event can live on
    // the stack and the position can be read at once.
    QApplication::sendEvent(&box, &down);
    EXPECT_GT(box.vertPosition(), 0);
    EXPECT_EQ(box.horzPosition(), 0);
    // The delta is still vertical; Shift alone makes the difference.
    QWheelEvent sideways(centre, box.mapToGlobal(centre), {}, {0, -120}, Qt::NoButton,
                         Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&box, &sideways);
    EXPECT_GT(box.horzPosition(), 0);
}

} // namespace
