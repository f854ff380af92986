/*
 * Tests the runtime's JavaScript conversions and comparisons (ToString, ToInt32/ToUint32,
 * ToBoolean, relational compare, loose and strict equality) over RValues of each kind. Helpers
 * build string and null values, call the function under test, free their arguments and return a
 * plain C++ value, so most cases fit in tables. Because ToText, Less, Loose and Strict take
 * RValues by value and free them, callers pass freshly made values and never reuse them
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "Code/Code_Array.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Number.h"

namespace ZK_UNITY_ID {

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds a string RValue the caller owns and must free.
RValue Text(const char* text) {
    RValue v;
    RValue_CreateString(&v, text);
    return v;
}
// Starts from undefined and changes only the kind, giving a null value.
RValue Null() {
    RValue v = RValue_MakeUndefined();
    v.kind = VALUE_NULL;
    return v;
}

std::string ToText(RValue in) {
    RValue out;
    EXPECT_EQ(F_JS_ToString(&out, &in), 0);
    std::string text = RValue_GetCString(&out) ? RValue_GetCString(&out) : "<none>";
    RValue_Free(&out);
    RValue_Free(&in);
    return text;
}

// The table covers every primitive kind; -0.0 prints as "0" just as 0.0 does, and 2^53 held as
// int64 prints with all its digits.
TEST(JSToString, NumbersAndEveryPrimitive) {
    struct Case {
        RValue value;
        const char* text;
    } cases[] = {
        {RValue_MakeReal(kNaN), "NaN"},        {RValue_MakeReal(kInf), "Infinity"},
        {RValue_MakeReal(-kInf), "-Infinity"}, {RValue_MakeReal(0.0), "0"},
        {RValue_MakeReal(-0.0), "0"},          {RValue_MakeReal(0.1), "0.1"},
        {RValue_MakeReal(-12.5), "-12.5"},     {RValue_MakeReal(123), "123"},
        {RValue_MakeInt32(-5), "-5"},          {RValue_MakeInt64(1LL << 53), "9007199254740992"},
        {RValue_MakeUndefined(), "undefined"}, {Null(), "null"},
        {RValue_MakeBool(true), "true"},       {RValue_MakeBool(false), "false"},
    };
    // Each case value is used once, since ToText frees it.
    for (Case& c : cases) EXPECT_EQ(ToText(c.value), c.text) << c.text;
    // A string is itself, one reference more.
    RValue s = Text("ab"), out;
    EXPECT_EQ(F_JS_ToString(&out, &s), 0);
    // The same pointer and a count of 2 show that the output shares the input's string rather than
    // holding a new one.
    EXPECT_EQ(out.pRefString, s.pRefString);
    EXPECT_EQ(s.pRefString->m_refCount, 2);
    RValue_Free(&out);
    RValue_Free(&s);
    RValue object = RValue_MakeObject(nullptr);
    // An object is not converted here, and the return value reports that as 1.
    EXPECT_EQ(F_JS_ToString(&out, &object), 1);
}

TEST(JSToString, TheShortestTextReadsBackToTheSameDouble) {
    // The fixed seed keeps the run repeatable; random bit patterns reach subnormals and extreme
    // exponents, while non-finite values and zero are skipped because the first test covers them.
    std::mt19937_64 random(7);
    for (int i = 0; i < 2000; ++i) {
        uint64_t bits = random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (!std::isfinite(d) || d == 0.0) continue;
        std::string text = ToText(RValue_MakeReal(d));
        // Round trip: the printed text must parse back to exactly the same double.
        EXPECT_EQ(JS_StringToNumber(text.c_str()), d) << text;
        // The fixed form reaches 17 digits, 20 zeros and a sign.
        EXPECT_LE(text.size(), 38u) << text;
    }
}

TEST(JSToInt32, ModularWithNaNAndInfinitiesZero) {
    struct Case {
        RValue value;
        double int32;
        double uint32;
    } cases[] = {
        {RValue_MakeReal(4294967295.0), -1, 4294967295.0},
        {RValue_MakeReal(-1), -1, 4294967295.0},
        {RValue_MakeReal(2147483648.0), -2147483648.0, 2147483648.0},
        {RValue_MakeReal(4294967296.0 + 5.9), 5, 5},
        {RValue_MakeReal(-0.5), 0, 0},
        {RValue_MakeReal(-4294967301.5), -5, 4294967291.0},
        {RValue_MakeReal(1e300), 0, 0},
        {RValue_MakeReal(kNaN), 0, 0},
        {RValue_MakeReal(kInf), 0, 0},
        {RValue_MakeReal(-kInf), 0, 0},
        {RValue_MakeInt64(-(1LL << 40) - 3), -3, 4294967293.0},
        {RValue_MakeBool(true), 1, 1},
    };
    for (Case& c : cases) {
        RValue a, b;
        EXPECT_EQ(F_JS_ToInt32(&a, &c.value), 0);
        EXPECT_EQ(F_JS_ToUint32(&b, &c.value), 0);
        // The result is always a real, even for integer or bool input.
        EXPECT_EQ(a.kind, VALUE_REAL);
        EXPECT_EQ(a.val, c.int32) << c.value.val;
        EXPECT_EQ(b.val, c.uint32) << c.value.val;
    }
    RValue s = Text(" 12 "), out;
    // Whitespace around the digits is ignored when a string is converted.
    EXPECT_EQ(F_JS_ToInt32(&out, &s), 0);
    EXPECT_EQ(out.val, 12.0);
    RValue_Free(&s);
    RValue p = RValue_MakePtr(nullptr);
    // The output is preset because a pointer kind leaves it untouched.
    out = RValue_MakeUndefined();
    EXPECT_EQ(F_JS_ToUint32(&out, &p), 0);
    EXPECT_EQ(out.kind, VALUE_UNDEFINED) << "a kind the runtime does not convert leaves the output as set";
}

TEST(JSToBoolean, TruthOfEveryKind) {
    RValue empty = Text(""), zero = Text("0");
    // Only the empty string is falsy; "0" is non-empty, so it is truthy.
    EXPECT_FALSE(JS_ToBoolean(&empty));
    EXPECT_TRUE(JS_ToBoolean(&zero));
    RValue_Free(&empty);
    RValue_Free(&zero);
    const RValue falsy[] = {RValue_MakeReal(0), RValue_MakeReal(-0.0), RValue_MakeReal(kNaN), RValue_MakeBool(false),
                            RValue_MakeInt32(0), RValue_MakeUndefined(), Null()};
    for (const RValue& v : falsy) EXPECT_FALSE(JS_ToBoolean(&v)) << v.kind;
    const RValue truthy[] = {RValue_MakeReal(0.5), RValue_MakeReal(-kInf), RValue_MakeBool(true), RValue_MakeInt32(1),
                             RValue_MakeInt64(-1), RValue_MakeInt64(INT64_MIN), RValue_MakeObject(nullptr)};
    for (const RValue& v : truthy) EXPECT_TRUE(JS_ToBoolean(&v)) << v.kind;
}

// x < y as 1, 0 or -1 for undefined.
int Less(RValue x, RValue y, bool leftFirst = true) {
    RValue r;
    EXPECT_EQ(JS_RelationalCompare(&r, &x, &y, leftFirst), 0);
    RValue_Free(&x);
    RValue_Free(&y);
    // An undefined result, which arises when either side converts to NaN, maps to -1; otherwise
    // the boolean result maps to 1 or 0.
    return RValue_Kind(&r) == VALUE_UNDEFINED ? -1 : r.val != 0.0;
}

TEST(JSComparison, RelationalByCodePointsOrNumbers) {
    EXPECT_EQ(Less(Text("ab"), Text("abc")), 1);
    EXPECT_EQ(Less(Text("b"), Text("abc")), 0);
    EXPECT_EQ(Less(Text("z"), Text("\xC3\xA9")), 1);   // U+00E9 after every ASCII letter
    EXPECT_EQ(Less(Text("10"), Text("9")), 1);         // two texts: no numbers
    // With one number the string converts to 9, and 10 < 9 is false.
    EXPECT_EQ(Less(RValue_MakeReal(10), Text("9")), 0);
    EXPECT_EQ(Less(RValue_MakeInt32(1), RValue_MakeReal(1.5), false), 1);
    EXPECT_EQ(Less(RValue_MakeReal(kNaN), RValue_MakeReal(1)), -1);
    // "x" converts to NaN, so the comparison is undefined.
    EXPECT_EQ(Less(Text("x"), RValue_MakeReal(1)), -1);
    EXPECT_EQ(Less(RValue_MakeUndefined(), RValue_MakeReal(1)), -1);
    // null converts to 0 and true to 1, so 0 < 1 holds.
    EXPECT_EQ(Less(Null(), RValue_MakeBool(true)), 1);
}

bool Loose(RValue x, RValue y) {
    RValue r;
    EXPECT_EQ(JS_AbstractEquals(&r, &x, &y), 0);
    // Loose equality must always yield a bool kind.
    EXPECT_EQ(r.kind, VALUE_BOOL);
    RValue_Free(&x);
    RValue_Free(&y);
    return r.val != 0.0;
}
bool Strict(RValue x, RValue y) {
    bool equal = JS_StrictEquals(&x, &y);
    RValue_Free(&x);
    RValue_Free(&y);
    return equal;
}

TEST(JSComparison, LooseAndStrictEquality) {
    EXPECT_TRUE(Loose(RValue_MakeReal(1), Text("1")));
    EXPECT_FALSE(Strict(RValue_MakeReal(1), Text("1")));
    EXPECT_TRUE(Loose(Null(), RValue_MakeUndefined()));
    EXPECT_FALSE(Strict(Null(), RValue_MakeUndefined()));
    // null loosely equals only undefined, not 0.
    EXPECT_FALSE(Loose(Null(), RValue_MakeReal(0)));
    EXPECT_TRUE(Loose(RValue_MakeBool(true), RValue_MakeReal(1)));
    EXPECT_TRUE(Loose(Text("1"), RValue_MakeBool(true)));
    EXPECT_TRUE(Loose(Text(""), RValue_MakeReal(0)));
    EXPECT_FALSE(Loose(RValue_MakeReal(kNaN), RValue_MakeReal(kNaN)));
    EXPECT_FALSE(Strict(RValue_MakeReal(kNaN), RValue_MakeReal(kNaN)));
    // Strict equality compares numbers by value across kinds, so int32 3 equals real 3, and 0
    // equals -0.
    EXPECT_TRUE(Strict(RValue_MakeReal(0.0), RValue_MakeReal(-0.0)));
    EXPECT_TRUE(Strict(RValue_MakeInt32(3), RValue_MakeReal(3)));
    EXPECT_TRUE(Strict(Text("ab"), Text("ab")));
    EXPECT_FALSE(Strict(Text("ab"), Text("abc")));
    int a = 0, b = 0;
    // Only the two distinct addresses matter here; objects compare by identity.
    auto* pa = reinterpret_cast<ZKObjectBase*>(&a);
    auto* pb = reinterpret_cast<ZKObjectBase*>(&b);
    EXPECT_TRUE(Strict(RValue_MakeObject(pa), RValue_MakeObject(pa)));
    EXPECT_FALSE(Strict(RValue_MakeObject(pa), RValue_MakeObject(pb)));
    EXPECT_TRUE(Loose(RValue_MakeObject(pa), RValue_MakeObject(pa)));
}

}  // namespace

}  // namespace ZK_UNITY_ID
