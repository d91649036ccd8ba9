// Flip and difference in picture 1's view: picture 2 through the registration, drawn as picture 1
// is drawn.
#include "compare/comparisonRenderer.h"

#include "align/photoLikeScene.h"
#include "compare/zoomedRendering.h"
#include "picture/picturePyramid.h"

#include "support/randomTexture.h"
#include "support/viewpointTurn.h"

#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>

namespace {

QImage Texture(QSize size, quint32 seed = 9) {
    return RandomTexture(size, seed);
}

PicturePyramid WithReductions(const QImage& picture) {
    PicturePyramid pyramid(picture);
    pyramid.setReductions(PicturePyramid::BuildReductions(picture));
    return pyramid;
}

PairRegistration Found(const QTransform& oneToTwo) {
    return PairRegistration::automatic(oneToTwo, PairRegistration::Kind::Perspective, {}, 0.0, 0);
}

const double Ladder[] = {1.0 / 32, 1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2, 2.0 / 3, 1.0,
                         3.0 / 2,  2.0,      3.0,     4.0,     6.0,     8.0,     16.0};

// Picture 1's own view and what the renderer shows over it, at every step of the zoom ladder:
// flip shows exactly picture 1's pixels, the difference is black wherever picture 1 is and
// empty beyond it.
struct SamePair {
    const char* name;
    QSize size2;
    QPoint at; // where picture 1 lies in picture 2
};

void PrintTo(const SamePair& c, std::ostream* os) {
    *os << c.name;
}

class SamePairTest : public ::testing::TestWithParam<SamePair> {};

TEST_P(SamePairTest, FlipIsPictureOneAndTheDifferenceBlackAtEveryZoom) {
    const SamePair& pair = GetParam();
    const QImage picture1 = Texture({301, 203});
    QImage picture2 = Texture(pair.size2, 77);
    QPainter(&picture2).drawImage(pair.at, picture1);
    const PicturePyramid one = WithReductions(picture1);
    const PicturePyramid two = WithReductions(picture2);
    ComparisonRenderer renderer;
    renderer.setPictures(&one, &two);
    renderer.setRegistration(Found(QTransform::fromTranslate(pair.at.x(), pair.at.y())));
    using Quality = ComparisonRenderer::Quality;
    for (const Quality quality : {Quality::Fine, Quality::Quick})
        for (const double zoom : Ladder) {
            const char* how = quality == Quality::Fine ? "fine" : "quick";
            const QSize size = ZoomedRendering::ZoomedSize(picture1.size(), zoom);
            // Beyond picture 1 on every side too.
            const QRect view = QRect({0, 0}, size).adjusted(-7, -5, 9, 3);
            const QImage own = ZoomedRendering::RenderPyramid(one, zoom, QRect({0, 0}, size));

            renderer.setMode(ComparisonRenderer::Mode::PictureTwo, 1);
            const ComparisonRenderer::Drawn& flipped = renderer.render(zoom, view, quality);
            EXPECT_EQ(flipped.image.copy(QRect({0, 0}, size).translated(-flipped.area.topLeft()))
                          .convertToFormat(QImage::Format_RGB32),
                      own)
                << how << " flip at " << zoom;

            renderer.setMode(ComparisonRenderer::Mode::Difference, 16);
            const ComparisonRenderer::Drawn& difference = renderer.render(zoom, view, quality);
            ASSERT_EQ(difference.area, view);
            for (int y = 0; y < view.height(); ++y)
                for (int x = 0; x < view.width(); ++x) {
                    const bool inside =
                        QRect({0, 0}, size).contains(view.left() + x, view.top() + y);
                    ASSERT_EQ(difference.image.pixel(x, y), inside ? qRgb(0, 0, 0) : 0u)
                        << how << " difference at " << zoom << ", " << x << "," << y;
                }
        }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, SamePairTest,
    ::testing::Values(SamePair{"identical", {301, 203}, {0, 0}},
                      // Moved by a multiple of the coarsest level's pixel: the levels coincide.
                      SamePair{"insideALargerOne", {460, 330}, {64, 96}}),
    [](const auto& info) { return std::string(info.param.name); });

// Two photos of one scene, picture 2 seen through a known transform, each with noise and a JPEG
// round trip: through the true registration the difference comes within a few levels of two
// photos of the same view (what resampling blurs of the scene's sharp edges), at every zoom and
// drawn either way, and a registration one pixel off (one pixel of the level drawn) shows
// clearly.
struct KnownView {
    const char* name;
    QTransform oneToTwo;
};

void PrintTo(const KnownView& c, std::ostream* os) {
    *os << c.name;
}

class KnownViewTest : public ::testing::TestWithParam<KnownView> {};

// Mean of the difference over the part of picture 1 that picture 2 covers, away from the edges.
double MeanDifference(ComparisonRenderer& renderer, double zoom, QSize picture1,
                      ComparisonRenderer::Quality quality = ComparisonRenderer::Quality::Fine) {
    const QSize size = ZoomedRendering::ZoomedSize(picture1, zoom);
    const QRect inner =
        QRect({0, 0}, size)
            .adjusted(size.width() / 8, size.height() / 8, -size.width() / 8, -size.height() / 8);
    const ComparisonRenderer::Drawn& drawn = renderer.render(zoom, inner, quality);
    double sum = 0;
    int count = 0;
    for (int y = 0; y < inner.height(); ++y)
        for (int x = 0; x < inner.width(); ++x) {
            const QRgb pixel = drawn.image.pixel(x + inner.left() - drawn.area.left(),
                                                 y + inner.top() - drawn.area.top());
            if (qAlpha(pixel) != 255)
                continue;
            sum += qRed(pixel) + qGreen(pixel) + qBlue(pixel);
            count += 3;
        }
    return count > inner.width() * inner.height() ? sum / count : 1e9;
}

TEST_P(KnownViewTest, DifferenceThroughTheTruthIsNoise) {
    const QSize size(640, 480);
    const PhotoLikeScene scene(size, 31);
    const QTransform& truth = GetParam().oneToTwo;
    const PicturePyramid one = WithReductions(AsPhoto(scene.render(size), 1.0, 2.0, 92, 1));
    const PicturePyramid two = WithReductions(AsPhoto(scene.render(size, truth), 1.0, 2.0, 92, 2));
    ComparisonRenderer renderer;
    renderer.setPictures(&one, &two);
    renderer.setMode(ComparisonRenderer::Mode::Difference, 1);
    // The noise alone: two photos of the same view.
    const PicturePyramid same = WithReductions(AsPhoto(scene.render(size), 1.0, 2.0, 92, 3));
    ComparisonRenderer noise;
    noise.setPictures(&one, &same);
    noise.setMode(ComparisonRenderer::Mode::Difference, 1);
    using Quality = ComparisonRenderer::Quality;
    for (const Quality quality : {Quality::Fine, Quality::Quick})
        for (const double zoom : {1.0 / 4, 2.0 / 3, 1.0, 3.0}) {
            const char* how = quality == Quality::Fine ? "fine" : "quick";
            const double floor = MeanDifference(noise, zoom, size, quality);
            renderer.setRegistration(Found(truth));
            const double right = MeanDifference(renderer, zoom, size, quality);
            const double pixel = std::max(1.0, 1.0 / zoom);
            renderer.setRegistration(Found(truth * QTransform::fromTranslate(pixel, 0)));
            const double off = MeanDifference(renderer, zoom, size, quality);
            // The quick way reads picture 2 from a level as coarse as the view: below 100 % the
            // scene's sharp edges alias by a few levels more, still far from a pixel off.
            const double allowance = quality == Quality::Fine || zoom >= 1.0 ? 7.0 : 9.0;
            EXPECT_LT(right, floor + allowance) << how << " at zoom " << zoom;
            EXPECT_GT(off, 1.8 * right) << how << " at zoom " << zoom;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Views, KnownViewTest,
    ::testing::Values(KnownView{"turnedByOneDegree", QTransform().translate(12, -8).rotate(1.0)},
                      KnownView{"reducedAndTurned",
                                QTransform().translate(90, 60).rotate(-2.0).scale(0.7, 0.7)},
                      KnownView{"viewpointTurned20Degrees", ViewpointTurn({640, 480}, 20, 5)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ComparisonRenderer, APartDrawnAlreadyIsNotDrawnAgainUntilSomethingChanges) {
    const QImage picture = Texture({200, 150});
    const PicturePyramid one = WithReductions(picture);
    const PicturePyramid two = WithReductions(picture);
    ComparisonRenderer renderer;
    renderer.setPictures(&one, &two);
    renderer.setMode(ComparisonRenderer::Mode::PictureTwo, 1);
    renderer.setRegistration(Found({}));
    const qint64 first = renderer.render(1.0, {10, 10, 50, 50}).image.cacheKey();
    EXPECT_EQ(renderer.render(1.0, {20, 20, 30, 30}).image.cacheKey(), first);
    // Moved beyond what was drawn: drawn again, with a margin for the next steps.
    const ComparisonRenderer::Drawn& moved = renderer.render(1.0, {70, 10, 50, 50});
    EXPECT_NE(moved.image.cacheKey(), first);
    EXPECT_TRUE(moved.area.contains(QRect(60, 0, 70, 70)));
    const qint64 second = moved.image.cacheKey();
    renderer.setRegistration(Found(QTransform::fromTranslate(1, 0)));
    const qint64 third = renderer.render(1.0, {70, 10, 50, 50}).image.cacheKey();
    EXPECT_NE(third, second);
    // A reduced view drawn the quick way during a drag is drawn the fine way once it settles.
    const qint64 quick =
        renderer.render(0.5, {0, 0, 50, 50}, ComparisonRenderer::Quality::Quick).image.cacheKey();
    EXPECT_NE(quick, third);
    EXPECT_NE(
        renderer.render(0.5, {0, 0, 50, 50}, ComparisonRenderer::Quality::Fine).image.cacheKey(),
        quick);
}

} // namespace
