#include "align/alignmentText.h"
#include "align/pairAligner.h"
#include "support/printers.h"

#include <gtest/gtest.h>

namespace {

struct SignificantCase {
    double value;
    const char* text;
};

class SignificantTextTest : public ::testing::TestWithParam<SignificantCase> {};

TEST_P(SignificantTextTest, FourDigitsWithAComma) {
    EXPECT_EQ(SignificantText(GetParam().value, 4), QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Factors, SignificantTextTest,
    ::testing::Values(SignificantCase{0.714, "0,7140"}, SignificantCase{0.71396, "0,7140"},
                      SignificantCase{0.5, "0,5000"}, SignificantCase{1.0, "1,000"},
                      SignificantCase{1.4, "1,400"}, SignificantCase{2.0, "2,000"},
                      SignificantCase{12.345, "12,35"}, SignificantCase{9.99996, "10,00"},
                      SignificantCase{0.099996, "0,1000"}, SignificantCase{0.0625, "0,06250"}));

TEST(AlignmentSummary, SaysScaleTurnAndMatches) {
    PairAlignment a;
    a.scale = 0.71401;
    a.rotationDegrees = 0.27;
    a.matches = 412;
    EXPECT_EQ(AlignmentSummary(a),
              QString::fromUtf8("Выровнено: масштаб 0,7140, поворот 0,3°, совпадений 412"));
    a.rotationDegrees = -0.01;
    EXPECT_EQ(AlignmentSummary(a),
              QString::fromUtf8("Выровнено: масштаб 0,7140, поворот 0,0°, совпадений 412"));
    // Beyond 1° the panes show the pictures visibly turned against each other.
    a.rotationDegrees = -1.74;
    EXPECT_EQ(AlignmentSummary(a),
              QString::fromUtf8("Выровнено: масштаб 0,7140, поворот -1,7° (панели изображения "
                                "не поворачивают), совпадений 412"));
}

} // namespace
