// Run at QT_SCALE_FACTOR=1.5: the frame rectangle keeps its dark outline on all four sides over a
// white picture, wherever the frame falls between device pixels.
#include "viewerFixture.h"

#include "viewer/paneWidgets.h"

#include <QImage>
#include <QPainter>

namespace {

using FrameAtFractionalScale = ViewerTest;

// True when some device pixel of `pixels` has the frame's dark colour.
bool AnyDark(const QImage& shot, const QList<QPoint>& pixels, QRgb dark) {
    for (const QPoint& at : pixels)
        if (shot.rect().contains(at) && (shot.pixel(at) & 0xFFFFFF) == (dark & 0xFFFFFF))
            return true;
    return false;
}

TEST_F(FrameAtFractionalScale, DarkOutlineShowsOnEverySideOverWhite) {
    QImage white(1200, 900, QImage::Format_RGB32);
    white.fill(Qt::white);
    const QString file = m_dir.filePath("white.png");
    ASSERT_TRUE(white.save(file, "PNG"));
    showPair(file, file, [&] {
        ASSERT_DOUBLE_EQ(m_view.Panel4->devicePixelRatioF(), 1.5);
        const QRgb dark = m_view.Bevel1->palette().color(QPalette::Dark).rgb();
        // Widths that put the centred frame on whole and on half device pixels.
        for (const int width : {300, 301, 302, 303}) {
            setPanel1Width(width);
            SCOPED_TRACE(width);
            const QImage shot = m_view.Panel4->grab().toImage();
            const QRectF frame(QPointF(m_view.Bevel1->pos()) * 1.5,
                               QSizeF(m_view.Bevel1->size()) * 1.5);
            const int midX = int(frame.center().x());
            const int midY = int(frame.center().y());
            // Each side's dark line lies within two device pixels of its edge.
            QList<QPoint> top, bottom, left, right;
            for (int d = -1; d <= 2; ++d) {
                top << QPoint(midX, int(frame.top()) + d);
                bottom << QPoint(midX, int(frame.bottom()) - d);
                left << QPoint(int(frame.left()) + d, midY);
                right << QPoint(int(frame.right()) - d, midY);
            }
            EXPECT_TRUE(AnyDark(shot, top, dark)) << "top";
            EXPECT_TRUE(AnyDark(shot, left, dark)) << "left";
            EXPECT_TRUE(AnyDark(shot, bottom, dark)) << "bottom";
            EXPECT_TRUE(AnyDark(shot, right, dark)) << "right";
        }
    });
}

} // namespace
