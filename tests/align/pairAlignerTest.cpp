#include "align/pairAligner.h"
#include "align/photoLikeScene.h"

#include <QTransform>
#include <QtMath>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <ostream>

namespace {

// Picture 1 is the whole scene, about 1 MP; picture 2 shows part of it through a camera that
// stood elsewhere.
const QSize kScene(1200, 900);

struct AlignCase {
    const char* name;
    double scale;
    double rotationDegrees;
    // The scene point at the middle of picture 2, as a share of the scene's sides.
    QPointF middle;
    // Where in picture 1 the user's frame is, from that point.
    QPointF anchorOffset;
};

void PrintTo(const AlignCase& c, std::ostream* os) {
    *os << c.name;
}

const PhotoLikeScene& Scene() {
    static const PhotoLikeScene scene(kScene, 7);
    return scene;
}

// The whole scene as a photo, made once for every case.
const QImage& Picture1() {
    static const QImage picture = AsPhoto(Scene().render(kScene), 1.0, 3.0, 80, 1);
    return picture;
}

class PairAlignerAccuracy : public ::testing::TestWithParam<AlignCase> {};

TEST_P(PairAlignerAccuracy, RecoversTheTransformOfACameraView) {
    const AlignCase& c = GetParam();
    // A crop of about 85 % of the scene's sides when picture 2 shows the subject smaller, of
    // 85 % of picture 1's sides in pixels when it shows it larger.
    const double share = std::min(0.85, 0.85 / c.scale);
    const QSize size2(int(std::lround(kScene.width() * share * c.scale)),
                      int(std::lround(kScene.height() * share * c.scale)));
    const QPointF middle1(c.middle.x() * kScene.width(), c.middle.y() * kScene.height());
    QTransform view;
    view.translate(size2.width() / 2.0, size2.height() / 2.0);
    view.rotate(c.rotationDegrees);
    view.scale(c.scale, c.scale);
    view.translate(-middle1.x(), -middle1.y());

    const QImage& picture1 = Picture1();
    const QImage picture2 = AsPhoto(Scene().render(size2, view), 1.1, 3.0, 80, 2);

    const QPointF anchor1 = middle1 + c.anchorOffset;

    const AlignmentResult result = PairAligner().align(picture1, picture2, anchor1);
    const auto* found = std::get_if<PairRegistration>(&result);
    ASSERT_NE(found, nullptr);
    EXPECT_NEAR(found->localScale(anchor1) / c.scale, 1.0, 0.003);
    EXPECT_NEAR(found->localRotationDegrees(anchor1), c.rotationDegrees, 0.1);
    const QPointF miss = found->map(anchor1) - view.map(anchor1);
    EXPECT_LE(std::hypot(miss.x(), miss.y()), 1.0)
        << "off by (" << miss.x() << ", " << miss.y() << ")";
    const QPointF back = found->mapBack(found->map(anchor1)) - anchor1;
    EXPECT_LE(std::hypot(back.x(), back.y()), 1e-6);
    EXPECT_GE(found->matches(), 20);
}

INSTANTIATE_TEST_SUITE_P(
    Transforms, PairAlignerAccuracy,
    ::testing::Values(AlignCase{"half", 0.5, 0.0, {0.5, 0.5}, {0, 0}},
                      AlignCase{"half_turned", 0.5, -2.0, {0.45, 0.55}, {-120, 80}},
                      AlignCase{"x0_714", 0.714, 0.3, {0.55, 0.45}, {40, -30}},
                      AlignCase{"same", 1.0, 0.0, {0.4, 0.6}, {0, 0}},
                      AlignCase{"same_turned", 1.0, 1.7, {0.6, 0.4}, {100, 60}},
                      AlignCase{"x1_4", 1.4, -0.8, {0.5, 0.45}, {-50, 20}},
                      AlignCase{"double", 2.0, 2.0, {0.45, 0.5}, {25, 25}},
                      AlignCase{"double_far_anchor", 2.0, -1.1, {0.55, 0.55}, {-200, -150}}),
    [](const ::testing::TestParamInfo<AlignCase>& info) { return info.param.name; });

TEST(PairAlignerRefusal, PicturesOfDifferentSubjects) {
    const QImage other = AsPhoto(PhotoLikeScene(kScene, 8).render(kScene), 1.0, 3.0, 80, 2);
    EXPECT_FALSE(PairAligner().align(Picture1(), other, QPointF(600, 450)).index() == 0);
}

TEST(PairAlignerRefusal, FlatGreyPictures) {
    QImage grey(kScene, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    EXPECT_FALSE(PairAligner().align(grey, grey, QPointF(600, 450)).index() == 0);
    // Camera noise on a flat subject gives features, but none that two photos share.
    EXPECT_FALSE(PairAligner()
                     .align(AsPhoto(grey, 1.0, 3.0, 80, 1), AsPhoto(grey, 1.1, 3.0, 80, 2),
                            QPointF(600, 450))
                     .index() == 0);
}

TEST(PairAlignerRefusal, EmptyPicture) {
    EXPECT_FALSE(PairAligner().align(Picture1(), QImage(), QPointF(0, 0)).index() == 0);
}

// Pictures for an 8-bit display come with a palette.
TEST(PairAlignerFormats, PalettePictureAgainstTrueColour) {
    const QImage crop = Picture1().copy(100, 80, 900, 700).convertToFormat(QImage::Format_Indexed8);
    const AlignmentResult result = PairAligner().align(Picture1(), crop, QPointF(600, 450));
    const auto* found = std::get_if<PairRegistration>(&result);
    ASSERT_NE(found, nullptr);
    EXPECT_NEAR(found->localScale({600, 450}), 1.0, 0.003);
    const QPointF miss = found->map(QPointF(600, 450)) - QPointF(500, 370);
    EXPECT_LE(std::hypot(miss.x(), miss.y()), 1.0);
}

TEST(PairAlignerCancel, AFlagSetBeforehandGivesNoResult) {
    ASSERT_TRUE(PairAligner().align(Picture1(), Picture1(), QPointF(600, 450)).index() == 0);
    std::atomic<bool> cancelled{true};
    EXPECT_FALSE(PairAligner(&cancelled).align(Picture1(), Picture1(), QPointF(600, 450)).index() ==
                 0);
}

} // namespace
