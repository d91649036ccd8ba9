// The panes when the device pixel ratio of their screen changes while the viewer is open (a
// Wayland output set from 1.5 to 1, a window moved to a screen of another scale): the next paint
// is at one photo pixel per device pixel at 100 %, and the readouts tell what is under the frames.
#include "viewerFixture.h"

#include "viewer/paneWidgets.h"

#include <QImage>
#include <QScreen>
#include <QWidget>
#include <QtGui/private/qhighdpiscaling_p.h>

namespace {

// Each pixel tells its own place: red and green the low bytes of x and y, blue their high bits.
QRgb PlaceColour(int x, int y) {
    return qRgb(x & 0xFF, y & 0xFF, ((x >> 8) << 4) | (y >> 8));
}
QPoint PlaceOf(QRgb colour) {
    return {qRed(colour) | ((qBlue(colour) >> 4) << 8),
            qGreen(colour) | ((qBlue(colour) & 0xF) << 8)};
}

class PixelRatioChange : public ViewerTest {
protected:
    ~PixelRatioChange() override { QHighDpiScaling::setScreenFactor(m_view.screen(), 1.0); }

    QString makePlacePicture(const QString& name, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, PlaceColour(x, y));
        const QString file = m_dir.filePath(name);
        EXPECT_TRUE(image.save(file, "PNG"));
        return file;
    }
};

TEST_F(PixelRatioChange, NextPaintIsPixelTrueAndTheReadoutsTellWhatIsUnderTheFrame) {
    const QString file1 = makePlacePicture("a.png", {1200, 900});
    const QString file2 = makePlacePicture("b.png", {1100, 800});
    showPair(file1, file2, [&] {
        // Away from home, so that a place kept wrongly shows.
        m_view.Image1MouseDown(Qt::LeftButton, 300, 300);
        m_view.Image1MouseMove({}, 137, 211);
        m_view.Image1MouseUp();
        for (const double ratio : {2.0, 1.5, 1.0}) {
            SCOPED_TRACE(ratio);
            QHighDpiScaling::setScreenFactor(m_view.screen(), ratio);
            for (QWidget* panel : {m_view.Panel4, m_view.Panel5}) {
                const QImage shot = panel->grab().toImage();
                ASSERT_DOUBLE_EQ(shot.devicePixelRatio(), ratio);
                const bool first = panel == m_view.Panel4;
                const QPoint readout = first ? QPoint(m_view.Pos_X_1, m_view.Pos_Y_1)
                                             : QPoint(m_view.Pos_X_2, m_view.Pos_Y_2);
                // The device pixel at the panel's centre shows the readout's photo pixel, and its
                // neighbours the photo pixels beside it.
                const QPoint centre(int(shot.width() / 2), int(shot.height() / 2));
                const QPoint under = PlaceOf(shot.pixel(centre));
                EXPECT_LE((under - (readout - QPoint(2, 2))).manhattanLength(), 1)
                    << "under the centre: " << under.x() << ", " << under.y();
                EXPECT_EQ(PlaceOf(shot.pixel(centre + QPoint(1, 0))), under + QPoint(1, 0));
                EXPECT_EQ(PlaceOf(shot.pixel(centre + QPoint(0, 1))), under + QPoint(0, 1));
                EXPECT_EQ(PlaceOf(shot.pixel(centre + QPoint(7, 5))), under + QPoint(7, 5));
            }
        }
    });
}

} // namespace
