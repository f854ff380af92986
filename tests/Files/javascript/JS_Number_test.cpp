#include <gtest/gtest.h>

#include <cmath>

#include "Code/Code_RValue.h"
#include "javascript/JS_Number.h"

namespace {

TEST(JSStringToNumber, WholeTextMustBeANumber) {
    struct Case { const char* text; double value; };
    const Case cases[] = {
        {"42", 42},          {"  -7.5\t\n", -7.5},   {"", 0},              {" \r\n ", 0},
        {".5", 0.5},         {"5.", 5},              {"+1e3", 1000},       {"1E-2", 0.01},
        {"Infinity", INFINITY}, {"+Infinity", INFINITY}, {"-Infinity", -INFINITY}, {" Infinity ", INFINITY},
        {"\xC2\xA0" "3\xE2\x80\xA8", 3},   // no-break space before, line separator after
        {"1e400", INFINITY}, {"-0", -0.0},
    };
    for (const Case& c : cases) {
        double v = JS_StringToNumber(c.text);
        EXPECT_EQ(v, c.value) << '"' << c.text << '"';
        EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << '"' << c.text << '"';
    }
    const char* notNumbers[] = {"12abc", "abc", ".", "e5", "1e", "1e+", "--1", "+-1", "infinity", "inf",
                                "nan", "NaN", "Infinityx", "1 2", "0x10", "\0011"};
    for (const char* text : notNumbers) EXPECT_TRUE(std::isnan(JS_StringToNumber(text))) << '"' << text << '"';
    EXPECT_EQ(JS_StringToNumber(nullptr), 0.0);
}

TEST(JSToNumber, ConvertsEveryKindItKnows) {
    RValue out;
    RValue in = RValue_MakeInt64(-(1LL << 40));
    EXPECT_EQ(F_JS_ToNumber(&out, &in), 0);
    EXPECT_EQ(out.kind, VALUE_REAL);
    EXPECT_EQ(out.val, -1099511627776.0);
    in = RValue_MakeInt32(-3);
    F_JS_ToNumber(&out, &in);
    EXPECT_EQ(out.val, -3.0);
    in = RValue_MakeBool(true);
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
    EXPECT_EQ(F_JS_ToNumber(&out, &in), 0);
    EXPECT_TRUE(std::isnan(out.val));
    in = RValue_MakePtr(nullptr);
    EXPECT_EQ(F_JS_ToNumber(&out, &in), 1) << "a pointer cannot be converted";
    EXPECT_EQ(out.kind, VALUE_REAL);
    in = RValue_MakeUnset();
    EXPECT_EQ(F_JS_ToNumber(&out, &in), 1);
}

}  // namespace
