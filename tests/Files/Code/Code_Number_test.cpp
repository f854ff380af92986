/*
 * Tests that the Number_ routines read and print numbers as the C library does in the C locale,
 * whatever the process locale is. Reals and integers are checked for value and characters
 * consumed, with integers saturating at their limits. Truncation to 32 and 64 bits is checked
 * where NaN, infinities and out-of-range values give the lowest value. Fixed, integer and %g
 * output are compared against snprintf and known text.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Code/Code_Number.h"

namespace ZK_UNITY_ID {

namespace {

struct RealCase {
    const char* text;
    double value;
    int used;   // characters consumed
};

TEST(NumberParse, ReadsRealsAsTheCLibraryDoesInTheCLocale) {
    // An exponent or hex prefix without digits is not consumed ("1e" and "0x" stop after one
    // character). Overflow gives ±HUGE_VAL and underflow gives 0, both consuming the whole number.
    const RealCase cases[] = {
        {"2.5", 2.5, 3},          {"  -2.5xyz", -2.5, 6},   {"+.5", 0.5, 3},
        {"1e3", 1000.0, 3},       {"1e", 1.0, 1},           {"1e+", 1.0, 1},
        {"0x1A", 26.0, 4},        {"0x", 0.0, 1},           {"0x1p4", 16.0, 5},
        {"abc", 0.0, 0},          {"", 0.0, 0},             {"-", 0.0, 0},
        {"--5", 0.0, 0},          {"\t\n 7", 7.0, 4},       {"12abc", 12.0, 2},
        {"1e400", HUGE_VAL, 5},   {"-1e400", -HUGE_VAL, 6}, {"1e-400", 0.0, 6},
        {"123456789e-500", 0.0, 14}, {"0.000001e309", 1e303, 12},
        {"inf", HUGE_VAL, 3},     {"-Infinity", -HUGE_VAL, 9},
    };
    for (const RealCase& c : cases) {
        const char* end = nullptr;
        double v = Number_ParseReal(c.text, &end);
        EXPECT_DOUBLE_EQ(v, c.value) << '"' << c.text << '"';
        EXPECT_EQ(end - c.text, c.used) << '"' << c.text << '"';
    }
    EXPECT_TRUE(std::isnan(Number_ParseReal("nan")));
    // A null text reads as 0.
    EXPECT_EQ(Number_ParseReal(nullptr), 0.0);
}

TEST(NumberParse, IgnoresTheProcessLocale) {
    // A locale with a decimal comma must not change how "2.5" reads or how 2.5 prints.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied, since setlocale's returned string may be overwritten by the next call.
    std::string saved = old ? old : "C";
    // Two common decimal-comma locales are tried; either may be missing on the machine.
    bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    EXPECT_EQ(Number_ParseReal("2.5"), 2.5);
    char buf[64];
    Number_FormatFixed2(buf, sizeof buf, 2.5);
    EXPECT_STREQ(buf, "2.50");
    // The locale is restored before the skip so later tests see the old one.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!switched) GTEST_SKIP() << "no locale with a decimal comma installed; checked in the C locale only";
}

struct IntCase {
    const char* text;
    int base;
    int64_t value64;
    int32_t value32;
    int used;
};

TEST(NumberParse, ReadsIntegersAndSaturates) {
    // The 32-bit results saturate at the INT32 limits while the 64-bit ones hold 3000000000.
    // "-9223372036854775809" saturates to INT64_MIN yet still consumes all 20 characters. "0xg"
    // consumes only the 0.
    const IntCase cases[] = {
        {"42", 10, 42, 42, 2},
        {"  -17z", 10, -17, -17, 5},
        {"ff", 16, 255, 255, 2},
        {"0xff", 16, 255, 255, 4},
        {"0xg", 16, 0, 0, 1},
        {"0x", 10, 0, 0, 1},
        {"12abc", 10, 12, 12, 2},
        {"abc", 10, 0, 0, 0},
        {"3000000000", 10, 3000000000LL, INT32_MAX, 10},
        {"-3000000000", 10, -3000000000LL, INT32_MIN, 11},
        {"99999999999999999999", 10, INT64_MAX, INT32_MAX, 20},
        {"-9223372036854775808", 10, INT64_MIN, INT32_MIN, 20},
        {"-9223372036854775809", 10, INT64_MIN, INT32_MIN, 20},
    };
    for (const IntCase& c : cases) {
        const char* end = nullptr;
        EXPECT_EQ(Number_ParseInt64(c.text, c.base, &end), c.value64) << c.text;
        EXPECT_EQ(end - c.text, c.used) << c.text;
        EXPECT_EQ(Number_ParseInt32(c.text, c.base), c.value32) << c.text;
    }
}

TEST(NumberTrunc, GivesTheLowestValueForNaNInfinitiesAndOutOfRange) {
    // Truncation is toward zero; just past the top, 2147483648.0 gives INT32_MIN, not INT32_MAX.
    EXPECT_EQ(Number_TruncInt32(2.9), 2);
    EXPECT_EQ(Number_TruncInt32(-2.9), -2);
    EXPECT_EQ(Number_TruncInt32(2147483647.9), 2147483647);
    EXPECT_EQ(Number_TruncInt32(-2147483648.9), INT32_MIN);
    EXPECT_EQ(Number_TruncInt32(2147483648.0), INT32_MIN);
    EXPECT_EQ(Number_TruncInt32(NAN), INT32_MIN);
    EXPECT_EQ(Number_TruncInt32(-INFINITY), INT32_MIN);
    EXPECT_EQ(Number_TruncInt64(-9223372036854775808.0), INT64_MIN);
    EXPECT_EQ(Number_TruncInt64(9223372036854775808.0), INT64_MIN);
    EXPECT_EQ(Number_TruncInt64(1e20), INT64_MIN);
    EXPECT_EQ(Number_TruncInt64(NAN), INT64_MIN);
    // -1e15 - 0.5 is exact in a double and truncates toward zero to -1e15.
    EXPECT_EQ(Number_TruncInt64(-1e15 - 0.5), -1000000000000000LL);
}

TEST(NumberFormat, PrintsFixedTwoDecimalsAndIntegers) {
    char buf[512];
    const std::pair<double, const char*> fixed[] = {
        {5.25, "5.25"}, {1.0 / 3.0, "0.33"}, {-2.5, "-2.50"}, {1e20, "100000000000000000000.00"},
        {0.005, "0.01"}, {0.015, "0.01"}};   // 0.015 is just below its decimal text
    for (auto [d, text] : fixed) {
        Number_FormatFixed2(buf, sizeof buf, d);
        char expected[512];
        // Each value is checked against snprintf's %.2f and against the fixed text.
        std::snprintf(expected, sizeof expected, "%.2f", d);
        EXPECT_STREQ(buf, expected) << d;
        EXPECT_STREQ(buf, text) << d;
    }
    // DBL_MAX prints 309 integer digits plus ".00", 312 characters, fitting the 512-byte buffer.
    Number_FormatFixed2(buf, sizeof buf, 1.7976931348623157e308);
    EXPECT_EQ(std::strlen(buf), 309u + 3u);
    Number_FormatInt64(buf, sizeof buf, INT64_MIN);
    EXPECT_STREQ(buf, "-9223372036854775808");
}


TEST(NumberFormat, GFormEqualsPrintfInTheCLocale) {
    // Random bit patterns cover every exponent; a few fixed values the boundaries of the form.
    std::mt19937_64 random(20261213);
    std::vector<double> values = {0.0, -0.0, 0.1, 100000, 1234567, 999999.5, 1e-5, 0.0001, 1e16, -3.14159265,
                                  std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::denorm_min()};
    for (int i = 0; i < 4000; ++i) {
        // Random bits read as a double reach every exponent, including NaN, infinities and
        // subnormals.
        uint64_t bits = random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        values.push_back(d);
        // Multiples of 1/8 below 2.5e6 are exact in binary, testing how short decimals are
        // rounded.
        values.push_back(static_cast<double>(static_cast<int64_t>(random() % 20000000)) / 8.0);
    }
    for (double d : values) {
        char buf[64], expected[64];
        Number_FormatG(buf, sizeof buf, d);
        std::snprintf(expected, sizeof expected, "%g", d);
        EXPECT_STREQ(buf, expected) << d;
    }
}

}  // namespace

}  // namespace ZK_UNITY_ID
