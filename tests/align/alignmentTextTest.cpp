/*
 * Pins down, character by character, the texts users read about an alignment: numbers with a set
 * count of significant digits, the summary of a registration and the reason for a refusal. Each
 * group is a table of cases run through one parameterised test, with a separate test for a summary
 * whose scale depends on the point of measurement. The expected texts are UTF-8 literals, so they
 * go through QString::fromUtf8() before comparing.
 */
#include "align/alignmentText.h"
#include "align/alignmentRefusal.h"
#include "align/pairRegistration.h"
#include "support/printers.h"

#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace {

struct SignificantCase {
    double value;
    const char* text;
};

class SignificantTextTest : public ::testing::TestWithParam<SignificantCase> {};

TEST_P(SignificantTextTest, FourDigitsWithAComma) {
    EXPECT_EQ(SignificantText(GetParam().value, 4), QString::fromUtf8(GetParam().text));
}

// Digits are counted after rounding: 9.99996 carries over to 10,00 and not 10,000. Zeros ahead of
// the first significant digit do not count, so 0.0625 becomes 0,06250, while trailing zeros are
// kept to fill up the four.
INSTANTIATE_TEST_SUITE_P(
    Factors, SignificantTextTest,
    ::testing::Values(SignificantCase{0.714, "0,7140"}, SignificantCase{0.71396, "0,7140"},
                      SignificantCase{0.5, "0,5000"}, SignificantCase{1.0, "1,000"},
                      SignificantCase{1.4, "1,400"}, SignificantCase{2.0, "2,000"},
                      SignificantCase{12.345, "12,35"}, SignificantCase{9.99996, "10,00"},
                      SignificantCase{0.099996, "0,1000"}, SignificantCase{0.0625, "0,06250"}));

// A registration with the given scale and clockwise turn about the origin, measured there.
PairRegistration Turned(double scale, double degrees, double accuracy,
                        PairRegistration::Kind kind = PairRegistration::Kind::Similarity) {
    // With y pointing down a positive angle turns clockwise. The scale is the same both ways, so
    // its order with the turn does not matter.
    QTransform t;
    t.rotate(degrees);
    t.scale(scale, scale);
    return PairRegistration::automatic(t, kind, QPointF(0, 0), accuracy, 412);
}

struct SummaryCase {
    const char* name;
    PairRegistration registration;
    const char* text;
};

// GoogleTest finds this by argument type and prints the case's name in place of the struct's raw
// bytes.
void PrintTo(const SummaryCase& c, std::ostream* os) {
    *os << c.name;
}

class AlignmentSummaryTest : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(AlignmentSummaryTest, TellsScaleTurnMatchesAndAccuracy) {
    EXPECT_EQ(AlignmentSummary(GetParam().registration), QString::fromUtf8(GetParam().text));
}

// A perspective that leaves the origin's neighbourhood 0.8 times as large, unturned.
PairRegistration Perspective() {
    // x maps to 0.8x / (0.0002x + 0.0001y + 1), and y likewise. At the origin the divisor is 1,
    // which leaves a scale of 0.8; at (1000, 0) it is already 1.2.
    return PairRegistration::automatic(QTransform(0.8, 0, 0.0002, 0, 0.8, 0.0001, 0, 0, 1),
                                       PairRegistration::Kind::Perspective, QPointF(0, 0), 0.34,
                                       722);
}

// Accuracies of 1.0 and 1.04 both print as 1,0, but only the second is called approximate, so the
// unrounded value decides. An accuracy of 0.04 prints as 0,1 and not 0,0. The names become parts
// of test names and must be unique, made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Lines, AlignmentSummaryTest,
    ::testing::Values(
        SummaryCase{"clockwise", Turned(0.71401, 0.27, 0.26),
                    "Выровнено: масштаб 0,7140, поворот 0,3° по часовой стрелке, совпадений 412, "
                    "точность 0,3 пикс."},
        SummaryCase{"anticlockwise", Turned(1.25, -1.74, 0.04),
                    "Выровнено: масштаб 1,250, поворот 1,7° против часовой стрелки, совпадений "
                    "412, точность 0,1 пикс."},
        // A turn that rounds to nothing has no direction, and no minus sign.
        SummaryCase{"unturned", Turned(2, -0.04, 1.0),
                    "Выровнено: масштаб 2,000, поворот 0,0°, совпадений 412, точность 1,0 пикс."},
        SummaryCase{"approximate", Turned(0.5, 0, 1.04),
                    "Выровнено приблизительно: масштаб 0,5000, поворот 0,0°, совпадений 412, "
                    "точность 1,0 пикс."},
        SummaryCase{"perspective", Perspective(),
                    "Выровнено: перспектива, масштаб 0,8000, поворот 0,0°, совпадений 722, "
                    "точность 0,3 пикс."},
        // Nothing measured, nothing claimed.
        SummaryCase{"unmeasured", Turned(1, 0, std::nan("")),
                    "Выровнено: масштаб 1,000, поворот 0,0°, совпадений 412"}),
    [](const ::testing::TestParamInfo<SummaryCase>& info) { return info.param.name; });

TEST(AlignmentSummary, ScaleAndTurnAreThoseWhereItWasMeasured) {
    // Both coordinates are divided by 0.001x + 1, which is 2 at x = 1000. There lengths shrink to
    // 1/4 along x and 1/2 along y, so areas shrink to 1/8, and the scale is the square root of
    // that, 0.3536.
    QTransform shrinking(1, 0, 0.001, 0, 1, 0, 0, 0, 1);
    const auto at = [&](QPointF point) {
        return AlignmentSummary(PairRegistration::automatic(
            shrinking, PairRegistration::Kind::Perspective, point, 0.2, 50));
    };
    // The comma after the number is part of the match, so extra digits would fail.
    EXPECT_TRUE(at({0, 0}).contains(QStringLiteral("масштаб 1,000,")));
    // At x = 1000 the area shrinks eightfold: sqrt(1/8).
    EXPECT_TRUE(at({1000, 0}).contains(QStringLiteral("масштаб 0,3536,")))
        << at({1000, 0}).toStdString();
}

struct RefusalCase {
    AlignmentRefusal refusal;
    const char* text;
};

class RefusalTextTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTextTest, GivesTheReason) {
    EXPECT_EQ(RefusalText(GetParam().refusal), QString::fromUtf8(GetParam().text));
}

using Reason = AlignmentRefusal::Reason;
// The braces fill AlignmentRefusal in member order: the reason, the picture's number, then the
// points found and the points needed. FewCommonPoints passes 0 as the picture just to reach the
// counts, and its text names no picture.
INSTANTIATE_TEST_SUITE_P(
    Reasons, RefusalTextTest,
    ::testing::Values(
        RefusalCase{{Reason::FlatPicture, 2},
                    "Не удалось выровнять изображения: изображение 2 однородное, на нём нет "
                    "деталей"},
        RefusalCase{{Reason::FewCommonPoints, 0, 12, 20},
                    "Не удалось выровнять изображения: слишком мало общих точек (12 из 20 "
                    "нужных)"},
        RefusalCase{{Reason::NoMatch},
                    "Не удалось выровнять изображения: на них разные сюжеты, общих деталей не "
                    "найдено"}));

} // namespace
