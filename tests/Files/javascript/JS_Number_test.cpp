/*
 * Tests the script runtime's number rules: whole-text parsing of strings, conversion of each value
 * kind, shortest-digit formatting into a caller's buffer, wrapping to 32-bit integers, radix
 * digits, and argument readers that parse texts the same way. Case tables are checked by value and
 * by sign bit, since EXPECT_EQ alone counts -0 and 0 as equal.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/Code_RValue.h"
#include "Code/Code_ArgGetters.h"
#include "Code/Code_StringHelpers.h"
#include "javascript/JS_Number.h"

namespace ZK_UNITY_ID {

namespace {

TEST(JSStringToNumber, WholeTextMustBeANumber) {
    struct Case { const char* text; double value; };
    // Hex texts wrap to a signed 32-bit value ("0xFFFFFFFF" gives -1, "0x80000000" gives
    // -2147483648), while decimal texts keep the double range, so "1e400" overflows to Infinity;
    // empty or all-space text gives 0.
    const Case cases[] = {
        {"42", 42},          {"  -7.5\t\n", -7.5},   {"", 0},              {" \r\n ", 0},
        {".5", 0.5},         {"5.", 5},              {"+1e3", 1000},       {"1E-2", 0.01},
        {"Infinity", INFINITY}, {"+Infinity", INFINITY}, {"-Infinity", -INFINITY}, {" Infinity ", INFINITY},
        {"\xC2\xA0" "3\xE2\x80\xA8", 3},   // no-break space before, line separator after
        {"1e400", INFINITY}, {"-0", -0.0},
        {"0x10", 16},        {"0xFFFFFFFF", -1},     {"0x80000000", -2147483648.0}, {" 0X1a\t", 26},
        {"\xE3\x80\x80 12 \xE2\x80\xA9", 12},   // ideographic space before, paragraph separator after
    };
    for (const Case& c : cases) {
        double v = JS_StringToNumber(c.text);
        EXPECT_EQ(v, c.value) << '"' << c.text << '"';
        // The sign check is what makes the "-0" case mean something: it must come back as -0, not
        // +0.
        EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << '"' << c.text << '"';
    }
    // Each of these must give NaN, checked with isnan because NaN never equals itself; the
    // Infinity spelling is case-sensitive and trailing junk after a number is refused.
    const char* notNumbers[] = {"12abc", "abc", ".", "e5", "1e", "1e+", "--1", "+-1", "infinity", "inf",
                                "nan", "NaN", "Infinityx", "1 2", "0x", "0xg", "\0011",
                                ("\xC2\x85" "1")};   // U+0085 is no white space: the fixed list ends at U+00A0
    for (const char* text : notNumbers) EXPECT_TRUE(std::isnan(JS_StringToNumber(text))) << '"' << text << '"';
    // A null text reads like an empty one, as 0 and not NaN.
    EXPECT_EQ(JS_StringToNumber(nullptr), 0.0);
}

TEST(JSToNumber, ConvertsEveryKindItKnows) {
    RValue out;
    RValue in = RValue_MakeInt64(-(1LL << 40));
    // A return of 0 means the conversion succeeded; -(2^40) is exact in a double, so no rounding
    // hides here.
    EXPECT_EQ(F_JS_ToNumber(&out, &in), 0);
    EXPECT_EQ(out.kind, VALUE_REAL);
    EXPECT_EQ(out.val, -1099511627776.0);
    in = RValue_MakeInt32(-3);
    F_JS_ToNumber(&out, &in);
    EXPECT_EQ(out.val, -3.0);
    in = RValue_MakeBool(true);
    // The bool's payload is overwritten with 0.25 and comes out unchanged, so the conversion reads
    // the stored number rather than mapping to 0 or 1.
    in.val = 0.25;
    F_JS_ToNumber(&out, &in);
    EXPECT_EQ(out.val, 0.25) << "a bool as stored";
    in = RValue_MakeUndefined();
    F_JS_ToNumber(&out, &in);
    EXPECT_TRUE(std::isnan(out.val));
    in.kind = VALUE_NULL;
    EXPECT_EQ(F_JS_ToNumber(&out, &in), 0);
    EXPECT_EQ(out.val, 0.0);
    in = RValue_MakeObject(nullptr);
    EXPECT_EQ(F_JS_ToNumber(&out, &in), 1) << "no object, no primitive value";
    // Kinds the runtime does not convert answer 0 and leave the caller's value.
    RValue engineKinds[] = {RValue_MakePtr(nullptr), RValue_MakeInt32(0)};
    engineKinds[1].kind = VALUE_ITERATOR;   // no payload is read
    for (const RValue& v : engineKinds) {
        // Out is preset to int32 77 so the check below can prove these kinds leave it untouched.
        out = RValue_MakeInt32(77);
        EXPECT_EQ(F_JS_ToNumber(&out, &v), 0);
        EXPECT_EQ(out.kind, VALUE_INT32);
        EXPECT_EQ(out.v32, 77);
    }
    in = RValue_MakeUnset();
    EXPECT_EQ(F_JS_ToNumber(&out, &in), 1) << "an unset operand is reported by its user";
}

TEST(JSFormatDouble, LayoutOfTheShortestDigits) {
    struct Case { double value; const char* text; };
    const Case cases[] = {
        {1.5e21, "1500000000000000000000"}, {1e21, "1e+21"}, {1.2345678901234568e20, "123456789012345680000"},
        {5e-324, "5e-324"}, {1.7976931348623157e308, "1.7976931348623157e+308"}, {1e22, "1e+22"},
        {0.000001, "0.000001"}, {1.5e-7, "1.5e-7"}, {-2.5, "-2.5"}, {123, "123"}, {0.1, "0.1"},
        {-0.0, "-0"}, {NAN, "NaN"}, {-INFINITY, "-Infinity"}, {100, "100"}, {1.25e-5, "0.0000125"},
    };
    for (const Case& c : cases) {
        char buf[256];
        ASSERT_NE(JS_FormatDouble(buf, c.value, sizeof buf), nullptr) << c.text;
        EXPECT_STREQ(buf, c.text);
    }
    char small[16];
    // A null return means the layout did not fit the buffer; 0.5 fits in 16 bytes, the 21-digit
    // layout does not.
    EXPECT_EQ(JS_FormatDouble(small, 1.2345678901234568e20, sizeof small), nullptr) << "17 digits need 23 bytes";
    EXPECT_NE(JS_FormatDouble(small, 0.5, sizeof small), nullptr);
    EXPECT_EQ(JS_FormatDouble(small, 1, 9), nullptr) << "under 10 bytes always fails";
}

TEST(JSIntegers, TruncationTo64BitsThenWrapping) {
    struct Case { double in; double int32; double uint32; };
    const Case cases[] = {
        {2147483648.0, -2147483648.0, 2147483648.0}, {4294967295.0, -1, 4294967295.0}, {-1.5, -1, 4294967295.0},
        {1e20, 0, 0}, {9223372036854775808.0, 0, 0}, {-9223372036854775808.0, 0, 0},
        {9223372036854774784.0, -1024, 4294966272.0}, {4294967301.9, 5, 5}, {NAN, 0, 0}, {-INFINITY, 0, 0}, {-0.0, 0, 0},
    };
    for (const Case& c : cases) {
        RValue v = RValue_MakeReal(c.in), a, b;
        ASSERT_EQ(F_JS_ToInt32(&a, &v), 0);
        ASSERT_EQ(F_JS_ToUint32(&b, &v), 0);
        EXPECT_EQ(a.val, c.int32) << c.in;
        EXPECT_EQ(b.val, c.uint32) << c.in;
        // A zero result must be +0 even from -0 or -1e20-style inputs.
        if (c.int32 == 0) { EXPECT_FALSE(std::signbit(a.val)) << c.in; }
    }
    // A failed conversion leaves the output as it was.
    RValue none = RValue_MakeObject(nullptr), out = RValue_MakeInt32(9);
    EXPECT_EQ(F_JS_ToInt32(&out, &none), 1);
    EXPECT_EQ(out.kind, VALUE_INT32);
    // ToInteger truncates toward zero, turns NaN into 0 and keeps infinities and the sign of -0.
    const std::pair<double, double> integers[] = {{-2.7, -2}, {NAN, 0}, {-INFINITY, -INFINITY}, {-0.0, -0.0}, {3.99, 3}};
    for (auto [in, want] : integers) {
        RValue v = RValue_MakeReal(in);
        double got = F_JS_ToInteger(&v);
        EXPECT_EQ(got, want) << in;
        EXPECT_EQ(std::signbit(got), std::signbit(want)) << in;
    }
    // Letters count the same in either case; a digit value at or above the radix gives -1.
    EXPECT_EQ(JS_DigitValue('z', 36), 35);
    EXPECT_EQ(JS_DigitValue('Z', 36), 35);
    EXPECT_EQ(JS_DigitValue('a', 10), -1);
    EXPECT_TRUE(JS_IsRadixDigit('1', 2));
    EXPECT_FALSE(JS_IsRadixDigit('2', 2));
}

TEST(JSToNumber, ArgumentReadersTakeTextsByTheSameRules) {
    RValue args[2];
    RValue_CreateString(&args[0], " 0x1A ");
    RValue_CreateString(&args[1], "Infinity");
    // The argument reader trims spaces and accepts hex, as JS_StringToNumber does.
    EXPECT_EQ(ZKGetReal(args, 0), 26.0);
    EXPECT_EQ(ZKGetReal(args, 1), INFINITY);
    RValue_Free(&args[0]);
    RValue_Free(&args[1]);
}

}  // namespace

}  // namespace ZK_UNITY_ID
