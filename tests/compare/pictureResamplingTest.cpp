// Picture 2 resampled into picture 1's pixels through a registration.
#include "compare/pictureResampling.h"

#include "align/pairRegistration.h"
#include "align/photoLikeScene.h"
#include "picture/picturePyramid.h"

#include "support/randomTexture.h"
#include "support/viewpointTurn.h"

#include <QRandomGenerator>
#include <QtMath>

#include <gtest/gtest.h>

#include <cmath>

namespace {

QImage Texture(QSize size, quint32 seed = 7) {
    return RandomTexture(size, seed);
}

PairRegistration Registration(const QTransform& oneToTwo) {
    return PairRegistration::automatic(oneToTwo, PairRegistration::Kind::Perspective, {}, 0.0, 0);
}

// Transforms that carry pixel centres onto pixel centres, so that every covered pixel must be
// one pixel of picture 2, unblended: checked against the plain look-up of that pixel.
struct ExactCase {
    const char* name;
    QTransform oneToTwo;
    QRect area;
};

void PrintTo(const ExactCase& c, std::ostream* os) {
    *os << c.name;
}

class ExactResamplingTest : public ::testing::TestWithParam<ExactCase> {};

TEST_P(ExactResamplingTest, EveryCoveredPixelIsItsPixelOfPictureTwo) {
    const QImage picture2 = Texture({61, 47});
    const ExactCase& c = GetParam();
    const QImage result = ResampleIntoPictureOne(picture2, Registration(c.oneToTwo), c.area);
    ASSERT_EQ(result.format(), QImage::Format_ARGB32);
    ASSERT_EQ(result.size(), c.area.size());
    int covered = 0;
    for (int y = 0; y < c.area.height(); ++y)
        for (int x = 0; x < c.area.width(); ++x) {
            const QPointF centre2 =
                c.oneToTwo.map(QPointF(c.area.left() + x + 0.5, c.area.top() + y + 0.5));
            const QPoint pixel2(int(std::floor(centre2.x())), int(std::floor(centre2.y())));
            const QRgb got = result.pixel(x, y);
            if (picture2.rect().contains(pixel2)) {
                ++covered;
                ASSERT_EQ(got, picture2.pixel(pixel2)) << x << "," << y;
            } else {
                ASSERT_EQ(got, 0u) << x << "," << y;
            }
        }
    EXPECT_GT(covered, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Transforms, ExactResamplingTest,
    ::testing::Values(
        ExactCase{"identity", QTransform(), QRect(0, 0, 61, 47)},
        ExactCase{"shift", QTransform::fromTranslate(7, -3), QRect(-10, -10, 80, 70)},
        // A turn by 90 degrees about a pixel corner, and a half turn: pixel centres stay centres.
        ExactCase{"quarterTurn", QTransform(0, 1, -1, 0, 40, 5), QRect(-5, -5, 70, 70)},
        ExactCase{"halfTurn", QTransform(-1, 0, 0, -1, 61, 47), QRect(0, 0, 61, 47)},
        ExactCase{"mirror", QTransform(-1, 0, 0, 1, 61, 0), QRect(0, 0, 61, 47)},
        // A whole-pixel shift written as a projective matrix scaled by 2.
        ExactCase{"projectiveShift", QTransform(2, 0, 0, 0, 2, 0, 6, 8, 2), QRect(-4, -4, 70, 60)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureResampling, CopyEnlargedByReplicationComesBackBitForBit) {
    const QImage picture1 = Texture({40, 30});
    const QImage picture2 = picture1.scaled(80, 60, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // A centre of picture 1 maps onto the corner between four equal pixels of picture 2.
    const QImage result =
        ResampleIntoPictureOne(picture2, Registration(QTransform::fromScale(2, 2)), {0, 0, 40, 30});
    EXPECT_EQ(result.convertToFormat(QImage::Format_RGB32), picture1);
}

TEST(PictureResampling, FractionsOfAPixelBlendTheNeighbours) {
    // A ramp of 8 levels a pixel: a shift by a fraction f reads 8 x (x + f).
    QImage ramp(32, 4, QImage::Format_RGB32);
    for (int y = 0; y < ramp.height(); ++y)
        for (int x = 0; x < ramp.width(); ++x)
            ramp.setPixel(x, y, qRgb(8 * x, 255 - 8 * x, 100));
    for (const double fraction : {0.125, 0.25, 0.5, 0.75}) {
        const QImage result = ResampleIntoPictureOne(
            ramp, Registration(QTransform::fromTranslate(fraction, 0)), {0, 0, 31, 4});
        for (int x = 0; x < 31; ++x) {
            const QRgb got = result.pixel(x, 2);
            EXPECT_NEAR(qRed(got), 8 * (x + fraction), 1.0) << fraction << " at " << x;
            EXPECT_NEAR(qGreen(got), 255 - 8 * (x + fraction), 1.0) << fraction << " at " << x;
            EXPECT_EQ(qBlue(got), 100);
            EXPECT_EQ(qAlpha(got), 255);
        }
    }
}

TEST(PictureResampling, ACentreOnTheEdgeIsCoveredAndOneOnTheFarEdgeIsNot) {
    const QImage picture2 = Texture({10, 10});
    // Shifted by half a pixel: pixel 0's centre lands on picture 2's left edge, pixel 10's on its
    // right edge.
    const QImage result = ResampleIntoPictureOne(
        picture2, Registration(QTransform::fromTranslate(-0.5, -0.5)), {0, 0, 11, 11});
    EXPECT_EQ(result.pixel(0, 0), picture2.pixel(0, 0));
    EXPECT_EQ(result.pixel(9, 9) >> 24, 255u);
    EXPECT_EQ(result.pixel(10, 5), 0u);
    EXPECT_EQ(result.pixel(5, 10), 0u);
}

TEST(PictureResampling, BeyondTheHorizonNothingIsCovered) {
    const QImage picture2 = Texture({50, 50});
    // w = 1 - x / 20: picture 1's pixels right of x = 20 lie behind the projection.
    const QTransform horizon(1, 0, -0.05, 0, 1, 0, 0, 0, 1);
    const QImage result = ResampleIntoPictureOne(picture2, Registration(horizon), {0, 0, 60, 10});
    for (int x = 20; x < 60; ++x)
        EXPECT_EQ(result.pixel(x, 5), 0u) << x;
    EXPECT_EQ(result.pixel(0, 5) >> 24, 255u);
}

// A row is not projected pixel by pixel: a perspective is followed in spans, and the columns
// well inside picture 2 are read without looking out for its edges. Each pixel must still come
// out as the same pixel projected alone would (a position a step of 1/256 of a pixel apart
// across and down may blend the fine texture a level differently in each direction): where the
// perspective bends fast, close to the horizon, and where rows wider than a span run into
// picture 2, along and across its edges.
TEST(PictureResampling, RowsMatchEachPixelProjectedAlone) {
    const QImage picture2 = Texture({900, 600});
    struct Case {
        const char* name;
        QTransform oneToTwo;
        QRect area;
        bool acrossTheEdges{true};
    };
    const Case cases[] = {
        {"viewpointTurned", ViewpointTurn({300, 120}, 25, -10), {-3, -2, 57, 40}, false},
        // w = 1 - x / 60 falls from 1 to 0.05 across the row: picture 2's positions run from 0
        // to 1140, bending more at every step.
        {"nearTheHorizon", QTransform(1, 0, -1.0 / 60, 0, 1, 0, 0, 0, 1), {-3, -2, 57, 40}, false},
        {"turnedAcrossTheEdges",
         QTransform().translate(-30.3, -3.4).rotate(3.0),
         {-20, -4, 1000, 14}},
        {"shrunkAcrossTheEdges",
         QTransform(1.7, 0.02, -0.03, 1.7, -40.25, 575.5),
         {-5, -3, 600, 14}},
        {"slantedAcrossTheEdges", ViewpointTurn({900, 600}, 20, 5), {-520, 140, 1100, 12}},
        // A reduced level of a slanted view: the perspective bends four times as much from one
        // of its pixels to the next, along rows as long as a span.
        {"slantedAtAQuarter",
         QTransform::fromScale(4, 4) * ViewpointTurn({3600, 2400}, 25, -10) *
             QTransform::fromScale(0.25, 0.25),
         {40, 200, 820, 8},
         false},
    };
    for (const Case& c : cases) {
        const QRect& area = c.area;
        const QImage rows = WarpPicture(picture2, c.oneToTwo, area);
        int covered = 0;
        int uncovered = 0;
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x) {
                const QImage alone =
                    WarpPicture(picture2, c.oneToTwo, {area.left() + x, area.top() + y, 1, 1});
                const QRgb want = alone.pixel(0, 0);
                const QRgb got = rows.pixel(x, y);
                ASSERT_EQ(qAlpha(got), qAlpha(want)) << c.name << " at " << x << "," << y;
                covered += qAlpha(want) == 255;
                uncovered += qAlpha(want) == 0;
                ASSERT_LE(std::abs(qRed(got) - qRed(want)), 2) << c.name << " at " << x << "," << y;
                ASSERT_LE(std::abs(qGreen(got) - qGreen(want)), 2)
                    << c.name << " at " << x << "," << y;
                ASSERT_LE(std::abs(qBlue(got) - qBlue(want)), 2)
                    << c.name << " at " << x << "," << y;
            }
        EXPECT_GT(covered, area.width() * area.height() / 2) << c.name;
        EXPECT_TRUE(!c.acrossTheEdges || uncovered > 0) << c.name;
    }
}

// A view shared out among the cores in bands of rows is the one resampled on one thread, bit
// for bit: an odd height, so that the bands differ in size, and a part outside picture 2.
TEST(PictureResampling, EveryCoreGivesTheSamePixelsAsOne) {
    const QImage picture2 = Texture({900, 600});
    const QRect area(-40, -25, 700, 517);
    for (const QTransform& oneToTwo :
         {QTransform().translate(20.25, -7.5).rotate(1.0), ViewpointTurn({900, 600}, 25, -10)}) {
        const QImage one = WarpPicture(picture2, oneToTwo, area, WarpThreads::One);
        const QImage every = WarpPicture(picture2, oneToTwo, area, WarpThreads::EveryCore);
        ASSERT_EQ(one.size(), area.size());
        EXPECT_TRUE(one == every);
    }
}

TEST(PictureResampling, TranslucentPixelsComeOutWithStraightAlpha) {
    QImage picture2(4, 4, QImage::Format_ARGB32);
    picture2.fill(qRgba(200, 100, 50, 128));
    const QImage result =
        ResampleIntoPictureOne(picture2.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                               Registration({}), {0, 0, 5, 4});
    const QRgb got = result.pixel(1, 1);
    EXPECT_EQ(qAlpha(got), 128);
    EXPECT_NEAR(qRed(got), 200, 2);
    EXPECT_NEAR(qGreen(got), 100, 2);
    EXPECT_NEAR(qBlue(got), 50, 2);
    EXPECT_EQ(result.pixel(4, 1), 0u);
}

// A view of the scene resampled through the true transform gives back the straight view, within
// what bilinear resampling blurs of its anti-aliased edges, and better than through the truth
// moved by a quarter of a pixel any way: a convention off by half a pixel, or a transform taken
// the wrong way round, shows here.
struct SceneCase {
    const char* name;
    QTransform oneToTwo;
};

void PrintTo(const SceneCase& c, std::ostream* os) {
    *os << c.name;
}

class SceneResamplingTest : public ::testing::TestWithParam<SceneCase> {};

double MeanDifference(const QImage& resampled, const QImage& picture1, const QRect& inner) {
    double sum = 0;
    int count = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x) {
            const QRgb a = resampled.pixel(x, y), b = picture1.pixel(x, y);
            if (qAlpha(a) != 255)
                continue;
            sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                   std::abs(qBlue(a) - qBlue(b));
            count += 3;
        }
    return count ? sum / count : 1e9;
}

TEST_P(SceneResamplingTest, TrueTransformGivesPictureOneBackBestOfItsNeighbours) {
    const QSize size(400, 300);
    const PhotoLikeScene scene(size, 23);
    const QImage picture1 = scene.render(size);
    const QTransform& truth = GetParam().oneToTwo;
    const QImage picture2 = scene.render(size, truth);
    const QRect inner(20, 20, 360, 260);
    auto error = [&](QPointF offset) {
        const QTransform moved = truth * QTransform::fromTranslate(offset.x(), offset.y());
        return MeanDifference(
            ResampleIntoPictureOne(picture2, Registration(moved), picture1.rect()), picture1,
            inner);
    };
    const double atTruth = error({0, 0});
    EXPECT_LT(atTruth, 6.0);
    for (const QPointF offset :
         {QPointF(0.25, 0), QPointF(-0.25, 0), QPointF(0, 0.25), QPointF(0, -0.25)})
        EXPECT_GT(error(offset), 1.1 * atTruth) << offset.x() << "," << offset.y();
}

QTransform Similarity(double scale, double degrees, QPointF shift) {
    return QTransform().translate(shift.x(), shift.y()).rotate(degrees).scale(scale, scale);
}

INSTANTIATE_TEST_SUITE_P(
    KnownViews, SceneResamplingTest,
    ::testing::Values(SceneCase{"shiftByFractions", QTransform::fromTranslate(3.3, -4.7)},
                      SceneCase{"turnedByOneDegree", Similarity(1.0, 1.0, {5, -3})},
                      SceneCase{"reducedAndTurned", Similarity(0.8, -2.0, {30, 40})},
                      SceneCase{"enlargedAndTurned", Similarity(1.6, 2.0, {-150, -120})},
                      SceneCase{"viewpointTurned15Degrees", ViewpointTurn({400, 300}, 15, 0)},
                      SceneCase{"viewpointTurnedAndTilted", ViewpointTurn({400, 300}, 20, -10)}),
    [](const auto& info) { return std::string(info.param.name); });

// A level of picture 1's pyramid is taken from the level of picture 2's that has the same pixel
// size: an identical pair gives its own level bit for bit at every level, and so does a copy
// enlarged twice by replication from the next level up.
TEST(LevelResampling, IdenticalAndDoubledPairsGivePictureOnesLevelsExactly) {
    const QImage picture = Texture({203, 157}, 11);
    PicturePyramid one(picture);
    one.setReductions(PicturePyramid::BuildReductions(picture));
    const QImage doubled =
        picture.scaled(picture.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    PicturePyramid two(doubled);
    two.setReductions(PicturePyramid::BuildReductions(doubled));
    ASSERT_GE(one.levelCount(), 6);
    // Up to the level whose double has a level above it.
    for (int level = 0; level + 1 < two.levelCount(); ++level) {
        for (const int finer : {0, 1, 2}) {
            const QImage& expected = one.level(level);
            const QRect area = expected.rect();
            EXPECT_EQ(ResampleLevelIntoPictureOne(one, Registration({}), level, area, finer)
                          .convertToFormat(QImage::Format_RGB32),
                      expected)
                << "identical, level " << level << ", finer " << finer;
            EXPECT_EQ(ResampleLevelIntoPictureOne(two, Registration(QTransform::fromScale(2, 2)),
                                                  level, area, finer)
                          .convertToFormat(QImage::Format_RGB32),
                      expected)
                << "doubled, level " << level << ", finer " << finer;
        }
    }
}

// A level of a turned and reduced view, resampled through the truth, comes close to the same
// level of the straight view, and closer than through the truth moved by half a pixel of the
// level.
TEST(LevelResampling, ALevelOfATurnedViewMatchesTheSameLevelOfTheStraightOne) {
    const QSize size(800, 600);
    const PhotoLikeScene scene(size, 5);
    const QTransform truth = Similarity(0.7, 1.5, {60, 40});
    PicturePyramid one(scene.render(size));
    one.setReductions(PicturePyramid::BuildReductions(one.picture()));
    PicturePyramid two(scene.render(size, truth));
    two.setReductions(PicturePyramid::BuildReductions(two.picture()));
    for (int level = 1; level <= 3; ++level) {
        const QImage& expected = one.level(level);
        const QRect inner = expected.rect().adjusted(4, 4, -expected.width() / 3, -4);
        auto error = [&](double shift) {
            const QTransform moved = QTransform::fromTranslate(shift, 0) * truth;
            return MeanDifference(
                ResampleLevelIntoPictureOne(two, Registration(moved), level, expected.rect()),
                expected, inner);
        };
        const double atTruth = error(0);
        const double halfAPixelOff = error(std::ldexp(0.5, level));
        EXPECT_LT(atTruth, 8.0) << "level " << level;
        EXPECT_GT(halfAPixelOff, 1.3 * atTruth) << "level " << level;
    }
}

} // namespace
