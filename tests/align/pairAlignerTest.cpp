#include "align/pairAligner.h"
#include "align/alignmentText.h"
#include "align/photoLikeScene.h"
#include "align/twoDepthScene.h"

#include <QTransform>
#include <QtMath>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <ostream>
#include <vector>

namespace {

using Kind = PairRegistration::Kind;
using Reason = AlignmentRefusal::Reason;

// Picture 1 is the whole scene, about 1 MP.
const QSize kScene(1200, 900);

const PhotoLikeScene& Scene() {
    static const PhotoLikeScene scene(kScene, 7);
    return scene;
}

const QImage& Picture1() {
    static const QImage picture = AsPhoto(Scene().render(kScene), 1.0, 3.0, 80, 1);
    return picture;
}

double Distance(QPointF a, QPointF b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// What a registration must be at a point of picture 1 whose true match is `truth`: the match
// within a pixel, and an error it reports within half a pixel of the real one.
void ExpectExactAt(const AlignmentResult& result, QPointF point1, QPointF truth) {
    const auto* found = std::get_if<PairRegistration>(&result);
    ASSERT_NE(found, nullptr) << "refused: "
                              << RefusalText(std::get<AlignmentRefusal>(result)).toStdString();
    const double miss = Distance(found->map(point1), truth);
    EXPECT_LE(miss, 1.0) << "at (" << point1.x() << ", " << point1.y() << ")";
    EXPECT_NEAR(found->accuracy(), miss, 0.5) << "at (" << point1.x() << ", " << point1.y() << ")";
    EXPECT_LE(Distance(found->measuredAt(), point1), 1e-6);
    EXPECT_EQ(found->source(), PairRegistration::Source::Automatic);
}

// ---- Scale, turn and shift: a camera that zoomed, turned and moved across ----

struct SimilarityCase {
    const char* name;
    double scale;
    double rotationDegrees;
    // The scene point at the middle of picture 2, as a share of the scene's sides.
    QPointF middle;
    // Where in picture 1 the user's frame is, from that point.
    QPointF anchorOffset;
    Kind kind;
};

void PrintTo(const SimilarityCase& c, std::ostream* os) {
    *os << c.name;
}

class SimilarityPairs : public ::testing::TestWithParam<SimilarityCase> {};

TEST_P(SimilarityPairs, TheFramesPointMatchesWithTheSimplestTransform) {
    const SimilarityCase& c = GetParam();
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
    const QImage picture2 = AsPhoto(Scene().render(size2, view), 1.1, 3.0, 80, 2);
    const QPointF anchor1 = middle1 + c.anchorOffset;

    const AlignmentResult result = PairAligner().align(Picture1(), picture2, anchor1);
    ExpectExactAt(result, anchor1, view.map(anchor1));
    const auto* found = std::get_if<PairRegistration>(&result);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->kind(), c.kind);
    EXPECT_NEAR(found->localScale(anchor1) / c.scale, 1.0, 0.003);
    EXPECT_NEAR(found->localRotationDegrees(anchor1), c.rotationDegrees, 0.1);
    EXPECT_GE(found->matches(), 20);
}

INSTANTIATE_TEST_SUITE_P(
    Transforms, SimilarityPairs,
    ::testing::Values(
        SimilarityCase{"half", 0.5, 0.0, {0.5, 0.5}, {0, 0}, Kind::Similarity},
        SimilarityCase{"half_turned", 0.5, -2.0, {0.45, 0.55}, {-120, 80}, Kind::Similarity},
        SimilarityCase{"x0_714", 0.714, 0.3, {0.55, 0.45}, {40, -30}, Kind::Similarity},
        SimilarityCase{"shifted", 1.0, 0.0, {0.4, 0.6}, {0, 0}, Kind::Shift},
        SimilarityCase{"same_turned", 1.0, 1.7, {0.6, 0.4}, {100, 60}, Kind::Similarity},
        SimilarityCase{"x1_4", 1.4, -0.8, {0.5, 0.45}, {-50, 20}, Kind::Similarity},
        SimilarityCase{"double", 2.0, 2.0, {0.45, 0.5}, {25, 25}, Kind::Similarity},
        SimilarityCase{
            "double_far_anchor", 2.0, -1.1, {0.55, 0.55}, {-200, -150}, Kind::Similarity}),
    [](const ::testing::TestParamInfo<SimilarityCase>& info) { return info.param.name; });

// ---- A change of viewpoint: the camera turned about the subject, a homography ----

// The view of a flat subject from a camera turned by `yaw` about the vertical and `pitch` about
// the horizontal through the subject's middle, then zoomed by `scale` and turned by `roll`.
QTransform Viewpoint(QSize size, double yaw, double pitch, double scale, double roll) {
    const double f = 1.2 * size.width();
    const double a = qDegreesToRadians(yaw), b = qDegreesToRadians(pitch);
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    // The plane's point (x, y, 0) seen by a camera at distance f, turned by R = Ry(a) Rx(b).
    const double r00 = ca, r01 = sa * sb, r10 = 0, r11 = cb, r20 = -sa, r21 = ca * sb;
    const QTransform camera(f * r00, f * r10, r20, f * r01, f * r11, r21, 0, 0, f);
    QTransform after;
    after.translate(size.width() / 2.0, size.height() / 2.0);
    after.rotate(roll);
    after.scale(scale, scale);
    return QTransform::fromTranslate(-size.width() / 2.0, -size.height() / 2.0) * camera * after;
}

struct ViewpointCase {
    const char* name;
    double yaw, pitch, scale, roll;
};

void PrintTo(const ViewpointCase& c, std::ostream* os) {
    *os << c.name;
}

class ViewpointPairs : public ::testing::TestWithParam<ViewpointCase> {};

TEST_P(ViewpointPairs, ThePointUnderEachFrameMatches) {
    const ViewpointCase& c = GetParam();
    const QTransform view = Viewpoint(kScene, c.yaw, c.pitch, c.scale, c.roll);
    // Darker, as from another side of the light.
    const QImage picture2 = AsPhoto(Scene().render(kScene, view), 0.8, 3.0, 80, 3);
    for (const QPointF anchor1 : {QPointF(600, 450), QPointF(380, 300), QPointF(820, 610)}) {
        const AlignmentResult result = PairAligner().align(Picture1(), picture2, anchor1);
        ExpectExactAt(result, anchor1, view.map(anchor1));
        const auto* found = std::get_if<PairRegistration>(&result);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->kind(), Kind::Perspective);
        // The scale where it was measured is the one the viewer's panes take.
        const PairRegistration truth =
            PairRegistration::automatic(view, Kind::Perspective, anchor1, 0, 0);
        EXPECT_NEAR(found->localScale(anchor1) / truth.localScale(anchor1), 1.0, 0.01);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Homographies, ViewpointPairs,
    ::testing::Values(ViewpointCase{"yaw10", 10, 0, 1.0, 0},
                      ViewpointCase{"yaw18_pitch6_smaller_turned", 18, 6, 0.8, 1.0},
                      ViewpointCase{"yaw25_larger", -25, 0, 1.3, -0.5},
                      ViewpointCase{"pitch15_yaw8_half", 8, 15, 0.6, 0}),
    [](const ::testing::TestParamInfo<ViewpointCase>& info) { return info.param.name; });

// ---- Parallax: a near object over a far subject, the camera moved sideways ----

class ParallaxPair : public ::testing::Test {
protected:
    const TwoDepthScene scene{kScene, QRectF(640, 200, 420, 380), 21};
    const QPointF farShift{-18.3, 2.6};
    const QPointF nearShift{-41.7, 4.2};
    const QImage picture1 = AsPhoto(scene.render({0, 0}, {0, 0}), 1.0, 3.0, 80, 4);
    const QImage picture2 = AsPhoto(scene.render(farShift, nearShift), 1.05, 3.0, 80, 5);

    QPointF truth(QPointF point1) const { return scene.match(point1, farShift, nearShift); }
};

TEST_F(ParallaxPair, EachPointMatchesOnItsOwnLayer) {
    for (const QPointF anchor1 :
         {QPointF(300, 450), QPointF(850, 390), QPointF(760, 300), QPointF(500, 750)}) {
        ExpectExactAt(PairAligner().align(picture1, picture2, anchor1), anchor1, truth(anchor1));
    }
}

TEST_F(ParallaxPair, RefiningAtAnotherPointOnlyMovesTheMatchThere) {
    const QPointF far1(300, 450), near1(850, 390);
    const AlignmentResult first = PairAligner().align(picture1, picture2, far1);
    ExpectExactAt(first, far1, truth(far1));
    const auto& registration = std::get<PairRegistration>(first);
    const AlignmentResult refined = PairAligner().refine(picture1, picture2, registration, near1);
    ExpectExactAt(refined, near1, truth(near1));
    // The whole pictures' fit stays the start for the next point, and the count of its matches.
    const auto& again = std::get<PairRegistration>(refined);
    EXPECT_EQ(again.wholeFit(), registration.wholeFit());
    EXPECT_EQ(again.matches(), registration.matches());
    EXPECT_EQ(again.kind(), registration.kind());
    // And back.
    ExpectExactAt(PairAligner().refine(picture1, picture2, again, far1), far1, truth(far1));
}

// ---- Pictures the aligner must not claim to have aligned ----

// ---- Pictures the aligner must not claim to have aligned exactly ----

TEST(PairAlignerHonesty, AWarpNoTransformFitsIsNeverClaimedExactWhenItIsNot) {
    // Picture 2 is picture 1 rippled: every point moved by up to 4 pixels in waves 90 pixels
    // long. No homography follows that, and a patch sees a good part of a wave.
    const auto ripple = [](QPointF p) {
        return QPointF(4 * std::sin(2 * M_PI * p.y() / 90), 4 * std::cos(2 * M_PI * p.x() / 90));
    };
    const QImage& picture1 = Picture1();
    QImage picture2(picture1.size(), QImage::Format_RGB32);
    for (int y = 0; y < picture2.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture2.scanLine(y));
        for (int x = 0; x < picture2.width(); ++x) {
            // Picture 2's pixel shows picture 1's detail from where the ripple moved it.
            const QPointF from = QPointF(x + 0.5, y + 0.5) - ripple(QPointF(x + 0.5, y + 0.5));
            row[x] = picture1.pixel(std::clamp(int(from.x()), 0, picture1.width() - 1),
                                    std::clamp(int(from.y()), 0, picture1.height() - 1));
        }
    }
    for (const QPointF anchor1 : {QPointF(600, 450), QPointF(333, 222), QPointF(871, 655)}) {
        const AlignmentResult result = PairAligner().align(picture1, picture2, anchor1);
        const auto* found = std::get_if<PairRegistration>(&result);
        if (!found)
            continue;
        // The point q of picture 2 with q - ripple(q) = anchor1: the ripple changes by at most a
        // third of a pixel per pixel, so the steps close in on it.
        QPointF truth = anchor1;
        for (int step = 0; step < 30; ++step)
            truth = anchor1 + ripple(truth);
        const double miss = Distance(found->map(anchor1), truth);
        // Frames more than 2 pixels apart are never called aligned.
        if (miss > 2.0) {
            EXPECT_GT(found->accuracy(), kApproximateAbove) << "off by " << miss;
        }
    }
}

struct RefusalCase {
    const char* name;
    QImage picture1, picture2;
    AlignmentRefusal expected;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

QImage Grey(QSize size) {
    QImage grey(size, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    return grey;
}

class PairAlignerRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(PairAlignerRefusal, GivesTheReason) {
    const AlignmentResult result =
        PairAligner().align(GetParam().picture1, GetParam().picture2, QPointF(600, 450));
    const auto* refusal = std::get_if<AlignmentRefusal>(&result);
    ASSERT_NE(refusal, nullptr) << "aligned";
    const AlignmentRefusal& expected = GetParam().expected;
    EXPECT_EQ(refusal->reason, expected.reason) << RefusalText(*refusal).toStdString();
    EXPECT_EQ(refusal->picture, expected.picture);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PairAlignerRefusal,
    ::testing::Values(
        RefusalCase{"different_subjects",
                    Picture1(),
                    AsPhoto(PhotoLikeScene(kScene, 8).render(kScene), 1.0, 3.0, 80, 2),
                    {Reason::NoMatch}},
        RefusalCase{"flat_grey_second", Picture1(), Grey(kScene), {Reason::FlatPicture, 2}},
        // Camera noise on a flat subject gives features, but none that two photos share.
        RefusalCase{"noisy_grey_first",
                    AsPhoto(Grey(kScene), 1.0, 3.0, 80, 1),
                    AsPhoto(Grey(kScene), 1.1, 3.0, 80, 2),
                    {Reason::FlatPicture, 1}},
        RefusalCase{"empty_second", Picture1(), QImage(), {Reason::FlatPicture, 2}}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// Pictures for an 8-bit display come with a palette.
TEST(PairAlignerFormats, PalettePictureAgainstTrueColour) {
    const QImage crop = Picture1().copy(100, 80, 900, 700).convertToFormat(QImage::Format_Indexed8);
    ExpectExactAt(PairAligner().align(Picture1(), crop, QPointF(600, 450)), QPointF(600, 450),
                  QPointF(500, 370));
}

TEST(PairAlignerCancel, AFlagSetBeforehandGivesNoResult) {
    const AlignmentResult aligned = PairAligner().align(Picture1(), Picture1(), QPointF(600, 450));
    ASSERT_TRUE(std::holds_alternative<PairRegistration>(aligned));
    std::atomic<bool> cancelled{true};
    for (const AlignmentResult& result :
         {PairAligner(&cancelled).align(Picture1(), Picture1(), QPointF(600, 450)),
          PairAligner(&cancelled)
              .refine(Picture1(), Picture1(), std::get<PairRegistration>(aligned),
                      QPointF(300, 300))}) {
        const auto* refusal = std::get_if<AlignmentRefusal>(&result);
        ASSERT_NE(refusal, nullptr);
        EXPECT_EQ(refusal->reason, Reason::Cancelled);
    }
}

} // namespace
