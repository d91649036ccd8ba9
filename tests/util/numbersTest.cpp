/*
 * Checks TextToInt, which reports success by its return value and delivers the number through a
 * reference. One test body serves three tables: decimal texts, hexadecimal texts and texts that
 * must be refused. Leading spaces are accepted, but nothing may follow the number.
 */
#include "util/numbers.h"
#include "support/printers.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct IntCase {
    const char* text;
    std::optional<int> expected; // nullopt: refused
};

void PrintTo(const IntCase& c, std::ostream* os) {
    PrintTo(QString::fromUtf8(c.text), os);
}

class TextToIntCases : public ::testing::TestWithParam<IntCase> {};

TEST_P(TextToIntCases, ConvertsOrLeavesValueUntouched) {
    const IntCase& c = GetParam();
    // No row expects this number, so a refused text that still wrote to value would be noticed.
    constexpr int Untouched = 424242;
    int value = Untouched;
    const bool ok = TextToInt(QString::fromUtf8(c.text), value);
    EXPECT_EQ(ok, c.expected.has_value());
    EXPECT_EQ(value, c.expected.value_or(Untouched));
}

// The bounds are checked on both sides, and leading zeros do not count as overflow. The smallest
// int is spelled as a difference because 2147483648 alone does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Decimal, TextToIntCases,
    ::testing::Values(IntCase{"0", 0}, IntCase{"12", 12}, IntCase{"-5", -5}, IntCase{"+7", 7},
                      IntCase{"   12", 12}, IntCase{"007", 7}, IntCase{"-0", 0},
                      IntCase{"2147483647", 2147483647}, IntCase{"+2147483647", 2147483647},
                      IntCase{"-2147483648", -2147483647 - 1},
                      IntCase{"00000000000000000002147483647", 2147483647},
                      IntCase{"2147483648", std::nullopt}, IntCase{"-2147483649", std::nullopt},
                      IntCase{"99999999999999999999", std::nullopt}));

// The prefix may be $, x or 0x in either case, with no sign before or after it. Digits give a
// 32-bit pattern, so $80000000 is the smallest int and $100000000, which needs a 33rd bit, is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Hexadecimal, TextToIntCases,
    ::testing::Values(IntCase{"0x1F", 31}, IntCase{"0X1f", 31}, IntCase{"$1F", 31},
                      IntCase{"x1f", 31}, IntCase{"X1F", 31}, IntCase{"  $ff", 255},
                      IntCase{"$7FFFFFFF", 2147483647}, IntCase{"$80000000", -2147483647 - 1},
                      IntCase{"FFFFFFFF", std::nullopt}, // hexadecimal needs its prefix
                      IntCase{"$FFFFFFFF", -1}, IntCase{"0xffffffff", -1},
                      IntCase{"$000000001", 1}, // leading zeros do not count against 32 bits
                      IntCase{"$100000000", std::nullopt}, IntCase{"0x100000000", std::nullopt},
                      IntCase{"0x", std::nullopt}, IntCase{"$", std::nullopt},
                      IntCase{"x", std::nullopt}, IntCase{"-0x1", std::nullopt},
                      IntCase{"+$1", std::nullopt}, IntCase{"-$1", std::nullopt},
                      IntCase{"$-1", std::nullopt}, IntCase{"0x1G", std::nullopt},
                      IntCase{"00x1", std::nullopt}, IntCase{"0x 1", std::nullopt}));

// Spaces are skipped in front but not behind, tabs not at all, and digits of other scripts are not
// digits here.
INSTANTIATE_TEST_SUITE_P(
    Refused, TextToIntCases,
    ::testing::Values(
        IntCase{"", std::nullopt}, IntCase{"   ", std::nullopt}, IntCase{"+", std::nullopt},
        IntCase{"-", std::nullopt}, IntCase{"12abc", std::nullopt}, IntCase{"12 ", std::nullopt},
        IntCase{" 12 ", std::nullopt}, IntCase{"1 2", std::nullopt}, IntCase{"\t12", std::nullopt},
        IntCase{"12\n", std::nullopt}, IntCase{"1.0", std::nullopt}, IntCase{"1e3", std::nullopt},
        IntCase{"--1", std::nullopt}, IntCase{"+-1", std::nullopt}, IntCase{"- 1", std::nullopt},
        IntCase{"١٢", std::nullopt}, IntCase{"１２", std::nullopt})); // full-width digits

} // namespace
