// A picture drawn at a zoom from its reduction pyramid.
#include "compare/zoomedRendering.h"

#include "picture/picturePyramid.h"
#include "support/randomTexture.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>

namespace {

QImage Texture(QSize size, quint32 seed = 3) {
    return RandomTexture(size, seed);
}

PicturePyramid WithReductions(const QImage& picture) {
    PicturePyramid pyramid(picture);
    pyramid.setReductions(PicturePyramid::BuildReductions(picture));
    return pyramid;
}

// The zoom ladder's steps, and zooms between them as fitting leaves them.
const double Zooms[] = {1.0 / 32, 1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2, 2.0 / 3, 1.0,  3.0 / 2,
                        2.0,      3.0,      4.0,     6.0,     8.0,     16.0,    0.37, 1.37};

class ZoomTest : public ::testing::TestWithParam<double> {};

// Drawn in pieces, each from only the level pixels it says it reads, a picture comes out as it
// does drawn whole: what a device pixel shows depends on nothing but its place.
TEST_P(ZoomTest, PiecesFromTheirOwnLevelPixelsMatchTheWhole) {
    const double zoom = GetParam();
    const QImage picture = Texture({301, 203});
    const PicturePyramid pyramid = WithReductions(picture);
    const QSize zoomedSize = ZoomedRendering::ZoomedSize(picture.size(), zoom);
    const QRect all(QPoint(0, 0), zoomedSize);
    const QImage whole = ZoomedRendering::RenderPyramid(pyramid, zoom, all);
    ASSERT_EQ(whole.size(), zoomedSize);

    const ZoomedRendering rendering(zoom, pyramid.levelCount());
    const QImage& level = pyramid.level(rendering.level());
    QRandomGenerator random(quint32(zoom * 1000));
    for (int piece = 0; piece < 40; ++piece) {
        const int left = int(random.bounded(zoomedSize.width()));
        const int top = int(random.bounded(zoomedSize.height()));
        const QRect zoomed =
            QRect(left, top, 1 + int(random.bounded(70)), 1 + int(random.bounded(70))) & all;
        const QRect read = rendering.levelPixels(zoomed, level.size(), zoomedSize);
        ASSERT_TRUE(level.rect().contains(read)) << piece;
        const QImage drawn =
            rendering.render(level.copy(read), read.topLeft(), level.size(), zoomedSize, zoomed);
        ASSERT_EQ(drawn, whole.copy(zoomed)) << "piece " << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(Ladder, ZoomTest, ::testing::ValuesIn(Zooms));

TEST(ZoomedRendering, EnlargedPicturesAreSharpSquares) {
    const QImage picture = Texture({23, 17});
    const PicturePyramid pyramid(picture);
    for (const double zoom : {1.0, 1.5, 2.0, 3.0, 4.0, 6.0, 8.0, 16.0, 2.37}) {
        const QSize size = ZoomedRendering::ZoomedSize(picture.size(), zoom);
        const QImage drawn = ZoomedRendering::RenderPyramid(pyramid, zoom, QRect({0, 0}, size));
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const int px = std::min(int(std::floor((x + 0.5) / zoom)), picture.width() - 1);
                const int py = std::min(int(std::floor((y + 0.5) / zoom)), picture.height() - 1);
                ASSERT_EQ(drawn.pixel(x, y), picture.pixel(px, py))
                    << zoom << " at " << x << "," << y;
            }
    }
}

TEST(ZoomedRendering, HalvingsShowTheirLevelAsItIs) {
    const QImage picture = Texture({256, 192});
    const PicturePyramid pyramid = WithReductions(picture);
    for (int level = 0; level < pyramid.levelCount(); ++level) {
        const double zoom = std::ldexp(1.0, -level);
        const QImage drawn = ZoomedRendering::RenderPyramid(
            pyramid, zoom, QRect({0, 0}, ZoomedRendering::ZoomedSize(picture.size(), zoom)));
        EXPECT_EQ(drawn, pyramid.level(level)) << "level " << level;
    }
}

// Between the levels the view is bilinear from the level above, as the painter's smooth
// drawing is: within the rounding of both.
TEST(ZoomedRendering, BetweenLevelsItAgreesWithSmoothPainting) {
    // Smooth content: a bilinear reduction of it has no aliasing to disagree about.
    QImage picture(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y,
                             qRgb(int(127 + 120 * std::sin(x / 9.0)),
                                  int(127 + 120 * std::cos(y / 7.0)), (x + y) / 3));
    const PicturePyramid pyramid = WithReductions(picture);
    for (const double zoom : {2.0 / 3, 0.37, 0.75}) {
        const QSize size = ZoomedRendering::ZoomedSize(picture.size(), zoom);
        const QRect inner = QRect({0, 0}, size).adjusted(2, 2, -2, -2);
        const QImage ours = ZoomedRendering::RenderPyramid(pyramid, zoom, inner);
        const QImage painted = pyramid.render(zoom, inner);
        int worst = 0;
        for (int y = 0; y < inner.height(); ++y)
            for (int x = 0; x < inner.width(); ++x) {
                const QRgb a = ours.pixel(x, y), b = painted.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)),
                                  std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            }
        EXPECT_LE(worst, 3) << zoom;
    }
}

TEST(ZoomedRendering, WithoutReductionsItDrawsFromThePictureAndAsksForThem) {
    const QImage picture = Texture({64, 64});
    PicturePyramid pyramid(picture);
    int asked = 0;
    pyramid.setWhenReductionsWanted([&asked] { ++asked; });
    const QImage drawn = ZoomedRendering::RenderPyramid(pyramid, 0.25, {0, 0, 16, 16});
    EXPECT_EQ(drawn.size(), QSize(16, 16));
    EXPECT_EQ(asked, 1);
    ZoomedRendering::RenderPyramid(pyramid, 2.0, {0, 0, 16, 16});
    EXPECT_EQ(asked, 1);
}

TEST(ZoomedRendering, BeyondThePictureTheGridGoesOn) {
    // Reads stop at the level's edge inside the drawn picture, and go on outside it: a picture
    // resampled into this one's grid may reach further.
    const ZoomedRendering rendering(0.5, 3);
    ASSERT_EQ(rendering.level(), 1);
    const QSize level(50, 40), zoomed(50, 40);
    EXPECT_EQ(rendering.levelPixels({0, 0, 50, 40}, level, zoomed), QRect(0, 0, 50, 40));
    EXPECT_EQ(rendering.levelPixels({-6, -2, 60, 44}, level, zoomed), QRect(-6, -2, 60, 44));
    const ZoomedRendering enlarged(4.0, 3);
    EXPECT_EQ(enlarged.levelPixels({-8, 0, 8, 4}, {10, 10}, {40, 40}), QRect(-2, 0, 2, 1));
}

} // namespace
