/*
 * Checks the argument getters that built-ins use to read an RValue as int32, uint32, int64, real,
 * float, bool, number-or-pointer or string. One table gives, for each kind of value, every
 * getter's result or the fact that it reports an error, plus the kind's display name. With errors
 * suppressed a failing getter returns its fallback (0, -1 for number-or-pointer, no text for
 * strings) and sets g_ErrorAbort, which ExpectCell checks and clears. Death tests let errors reach
 * stderr and match the exact line, which names the innermost active built-in and counts arguments
 * from one. String results either lend the argument's own text or own a fresh block.
 */
#include <cmath>
#include <cstring>
#include <string>

#include "Code/Code_ArgGetters.h"
#include "Code/Code_Function.h"
#include "Code/Code_ObjectBase.h"
#include "ValueTestSupport.h"

namespace ZK_UNITY_ID {

using namespace valtest;

namespace {
// A function-table entry that only carries a name, for the "current built-in" the messages name.
FunctionEntry NamedEntry(const char* name) {
    FunctionEntry e{};
    // e starts zeroed and at most size - 1 characters are copied, so the name always keeps a
    // terminating zero.
    std::strncpy(e.name, name, sizeof e.name - 1);
    return e;
}


// One cell of the table: a result, or an error (with the getter's fallback result).
struct Cell {
    bool error;
    double value;
};
// The value of an error cell is ignored: ExpectCell then compares against the getter's fallback
// instead.
constexpr Cell E{true, 0};
constexpr Cell V(double v) { return {false, v}; }

struct TextCell {
    bool error;
    const char* text;   // null: no text
    // True when the getter built a fresh text (Own), false when it lends the string argument's own
    // characters (Lent).
    bool owned;
};
constexpr TextCell TE{true, nullptr, false};
constexpr TextCell Own(const char* t) { return {false, t, true}; }
constexpr TextCell Lent(const char* t) { return {false, t, false}; }

struct GetterCase {
    const char* what;
    RValue (*make)();
    const char* kindName;
    Cell i32, u32, i64, real, flt, boolean, numOrPtr;
    TextCell str;
};

RValue BoolOf(double d) {
    // The value is made as a bool and its real then overwritten, so a bool can carry 0.25 or NaN.
    // These read as true for Bool, while number kinds need more than 0.5.
    RValue v = RValue_MakeBool(true);
    v.val = d;
    return v;
}
RValue Kind(uint32_t k) {
    // Only the kind is changed, so the value has no payload. A string made this way has no text
    // record.
    RValue v = RValue_MakeUndefined();
    v.kind = k;
    return v;
}
// A plain object without "toString" (its display text is empty); deleted after its row.
RValue PlainObject() { return RValue_MakeObject(ZKObjectBase_New(0, VALUE_UNSET, false)); }

const double kNaN = NAN;
const double kInf = INFINITY;

// Examples from the rows: Uint32 truncates toward zero then wraps, so -3.99 becomes 2^32 - 3 =
// 4294967293 and 1e10 becomes 1e10 - 2 * 2^32 = 1410065408. Int32 gives INT32_MIN for 1e10 and 0
// for NaN or inf. An int64 keeps only its low word for the 32-bit getters, so 2^32 + 5 gives 5.
// Strings parse whole: "12abc" is NaN as a real and 0 as an integer.
const GetterCase kGetters[] = {
    //  what            value                                           kind name    Int32          Uint32            Int64                Real               Float           Bool      NumOrPtr          String
    {"3.99", [] { return RValue_MakeReal(3.99); }, "number", V(3), V(3), V(3), V(3.99), V(3.99f), V(1), V(3), Own("3.99")},
    {"-3.99", [] { return RValue_MakeReal(-3.99); }, "number", V(-3), V(4294967293.0), V(-3), V(-3.99), V(-3.99f), V(0), V(-3), Own("-3.99")},
    {"-1", [] { return RValue_MakeReal(-1); }, "number", V(-1), V(4294967295.0), V(-1), V(-1), V(-1), V(0), V(-1), Own("-1")},
    {"0.5", [] { return RValue_MakeReal(0.5); }, "number", V(0), V(0), V(0), V(0.5), V(0.5), V(0), V(0), Own("0.50")},
    {"NaN", [] { return RValue_MakeReal(NAN); }, "number", V(0), V(0), V(0), V(0), V(0), V(0), V(INT32_MIN), Own("NaN")},
    {"inf", [] { return RValue_MakeReal(INFINITY); }, "number", V(0), V(0), V(0), V(0), V(0), V(1), V(INT32_MIN), Own("inf")},
    {"1e10", [] { return RValue_MakeReal(1e10); }, "number", V(INT32_MIN), V(1410065408), V(1e10), V(1e10), V(1e10f), V(1), V(INT32_MIN), Own("10000000000")},
    {"bool 0.25", [] { return BoolOf(0.25); }, "bool", V(0), V(0), V(0), V(0.25), V(0.25), V(1), E, Own("1")},
    {"bool NaN", [] { return BoolOf(NAN); }, "bool", V(0), V(0), V(0), V(0), V(0), V(1), E, Own("1")},
    {"bool 0", [] { return BoolOf(0); }, "bool", V(0), V(0), V(0), V(0), V(0), V(0), E, Own("0")},
    {"string 42", [] { return Str("42"); }, "string", V(42), V(42), V(42), V(42), E, E, E, Lent("42")},
    {"string  7.9 ", [] { return Str(" 7.9 \n"); }, "string", V(7), V(7), V(7), V(7.9), E, E, E, Lent(" 7.9 \n")},
    {"string -Infinity", [] { return Str("-Infinity"); }, "string", V(0), V(0), V(0), V(-kInf), E, E, E, Lent("-Infinity")},
    {"string abc", [] { return Str("abc"); }, "string", V(0), V(0), V(0), V(kNaN), E, E, E, Lent("abc")},
    {"string 12abc", [] { return Str("12abc"); }, "string", V(0), V(0), V(0), V(kNaN), E, E, E, Lent("12abc")},
    {"string empty", [] { return Str(""); }, "string", V(0), V(0), V(0), V(0), E, E, E, Lent("")},
    {"string without record", [] { return Kind(VALUE_STRING); }, "string", V(0), V(0), V(0), V(0), E, E, E, Lent(nullptr)},
    {"int32 -5", [] { return RValue_MakeInt32(-5); }, "int32", V(-5), V(4294967291.0), V(-5), V(-5), V(-5), V(0), V(-5), Own("-5")},
    {"int64 2^32+5", [] { return RValue_MakeInt64((1LL << 32) + 5); }, "int64", V(5), V(5), V(4294967301.0), V(4294967301.0), V(4294967301.0f), V(1), V(5), Own("4294967301")},
    {"int64 -2^32-1", [] { return RValue_MakeInt64(-(1LL << 32) - 1); }, "int64", V(-1), V(4294967295.0), V(-4294967297.0), V(-4294967297.0), V(-4294967297.0f), V(0), V(-1), Own("-4294967297")},
    {"object", PlainObject, "object", V(0), V(0), V(0), V(kNaN), E, E, E, Own("")},
    {"null object", [] { return RValue_MakeObject(nullptr); }, "object", V(0), V(0), V(0), V(kNaN), E, E, E, Own("null")},
    {"ptr", [] { return RValue_MakePtr(reinterpret_cast<void*>(uintptr_t{0x123456789})); }, "ptr", E, E, E, E, E, E, V(0x123456789), TE},
    {"undefined", RValue_MakeUndefined, "undefined", E, E, E, E, E, E, E, TE},
    {"unset", RValue_MakeUnset, "unknown", E, E, E, E, E, E, E, TE},
    {"array", [] { return Row({RValue_MakeReal(1)}); }, "array", E, E, E, E, E, E, E, TE},
    {"null", [] { return Kind(VALUE_NULL); }, "null", E, E, E, E, E, E, E, TE},
    {"vec3", [] { return Kind(VALUE_VEC3); }, "vec3", E, E, E, E, E, E, E, TE},
};

void ExpectCell(const char* getter, const Cell& cell, double got, double fallback) {
    SCOPED_TRACE(getter);
    EXPECT_EQ(g_ErrorAbort, cell.error) << "error reported";
    double want = cell.error ? fallback : cell.value;
    // NaN never equals itself, so NaN results are compared by kind rather than by value.
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << got;
    } else {
        EXPECT_EQ(got, want);
    }
    // Cleared so the next getter's check starts from no error.
    g_ErrorAbort = false;
}

using ArgGetters = ValueTest;

TEST_F(ArgGetters, TableOfKindsAndGettersWithFallbackResults) {
    // Keeps each failing getter returning its fallback instead of ending the test.
    SuppressErrors();
    for (const GetterCase& c : kGetters) {
        SCOPED_TRACE(c.what);
        Val arg(c.make());
        const RValue* args = arg.get();
        ExpectCell("Int32", c.i32, ZKGetInt32(args, 0), 0);
        ExpectCell("Uint32", c.u32, ZKGetUint32(args, 0), 0);
        ExpectCell("Int64", c.i64, static_cast<double>(ZKGetInt64(args, 0)), 0);
        ExpectCell("Real", c.real, ZKGetReal(args, 0), 0);
        ExpectCell("Float", c.flt, ZKGetFloat(args, 0), 0);
        ExpectCell("Bool", c.boolean, ZKGetBool(args, 0) ? 1 : 0, 0);
        ExpectCell("NumberOrPtr", c.numOrPtr, static_cast<double>(ZKGetNumberOrPtr(args, 0)), -1);
        {
            ZKStringArg s = ZKGetString(args, 0);
            EXPECT_EQ(g_ErrorAbort, c.str.error) << "String error";
            if (c.str.text) {
                EXPECT_STREQ(s.c_str(), c.str.text);
            } else {
                EXPECT_EQ(s.c_str(), nullptr);
            }
            EXPECT_EQ(s.IsOwned(), c.str.owned);
            // Equal pointers prove the text is lent, not copied.
            if (!c.str.error && !c.str.owned && c.str.text) {
                EXPECT_EQ(s.c_str(), RValue_GetCString(args)) << "a string argument lends its own text";
            }
            g_ErrorAbort = false;
        }
        EXPECT_STREQ(RValue_KindName(args), c.kindName);
        // The plain object is freed here. The null object's pointer is null, so its delete does
        // nothing.
        if (RValue_Kind(args) == VALUE_OBJECT) delete args->pObj;
    }
}

TEST_F(ArgGetters, AnOwnedTextIsAFreshBlockThatGrowsAsNeeded) {
    // The 20 characters of INT64_MIN exceed the first 16 bytes the text starts with, so the block
    // must grow.
    RValue n = RValue_MakeInt64(INT64_MIN);   // 20 characters: more than the first 16 bytes
    ZKStringArg s = ZKGetString(&n, 0);
    ASSERT_TRUE(s.IsOwned());
    EXPECT_STREQ(s.c_str(), "-9223372036854775808");
    EXPECT_TRUE(MemoryManager::IsAllocated(const_cast<char*>(s.c_str())));
    ZKStringArg moved = std::move(s);
    // A moved-from argument holds no text and so frees nothing.
    EXPECT_EQ(s.c_str(), nullptr);
    EXPECT_STREQ(moved.c_str(), "-9223372036854775808");
    RValue seven = RValue_MakeReal(7);
    // Assigning the new result frees the earlier 20-character block, which the fixture's block
    // count confirms.
    moved = ZKGetString(&seven, 0);   // the earlier block is freed (checked by the fixture)
    EXPECT_STREQ(moved.c_str(), "7");
}

struct MessageCase {
    // A zero-based index, while the expected message counts arguments from one.
    int getter;   // 0 Int32 .. 7 String
    int argument;
    RValue (*make)();
    const char* message;
};

// Only the error matters here, so each result is discarded.
void CallGetter(int getter, const RValue* args, int index) {
    switch (getter) {
    case 0: ZKGetInt32(args, index); break;
    case 1: ZKGetUint32(args, index); break;
    case 2: ZKGetInt64(args, index); break;
    case 3: ZKGetReal(args, index); break;
    case 4: ZKGetFloat(args, index); break;
    case 5: ZKGetBool(args, index); break;
    case 6: ZKGetNumberOrPtr(args, index); break;
    default: ZKGetString(args, index); break;
    }
}

// The Int64 and NumberOrPtr messages carry no bracketed tag, unlike the other six.
const MessageCase kMessages[] = {
    {0, 0, RValue_MakeUndefined, "draw_text argument 1 incorrect type (undefined) expecting a Number (ZKGI32)"},
    {1, 2, RValue_MakeUnset, "draw_text argument 3 incorrect type (unknown) expecting a Number (ZKGU32)"},
    {2, 1, [] { return RValue_MakePtr(nullptr); }, "draw_text argument 2 incorrect type (ptr) expecting a Number"},
    {3, 0, [] { return Row({}); }, "draw_text argument 1 incorrect type (array) expecting a Number (ZKGR)"},
    {4, 0, [] { return Str("1"); }, "draw_text argument 1 incorrect type (string) expecting a Number (ZKGF)"},
    {5, 3, [] { return Str("1"); }, "draw_text argument 4 incorrect type (string) expecting a Number (ZKGB)"},
    {6, 0, [] { return RValue_MakeBool(true); }, "draw_text argument 1 incorrect type (bool) expecting a Number or Pointer"},
    {7, 1, RValue_MakeUndefined, "draw_text argument 2 incorrect type (undefined) expecting a String (ZKGS)"},
};

TEST_F(ArgGetters, MessagesNameTheBuiltInTheArgumentFromOneAndTheKind) {
    for (const MessageCase& c : kMessages) {
        SCOPED_TRACE(c.message);
        // The block runs in a child process. The unsuppressed error writes its line and exits with
        // code 1. The other arguments are real 0 so that only the chosen one is wrong.
        EXPECT_EXIT(
            {
                RouteErrorsToStderr();
                RValue args[4];
                for (RValue& a : args) a = RValue_MakeReal(0);
                args[c.argument] = c.make();
                FunctionEntry entry = NamedEntry("draw_text");
                FunctionCallScope call(&entry);
                CallGetter(c.getter, args, c.argument);
            },
            ::testing::ExitedWithCode(1), ErrorLine(c.message));
    }
}

TEST_F(ArgGetters, TheNameIsTheInnermostBuiltInBeingCalled) {
    // The inner scope closes before the getter runs, so the active built-in is the outer one
    // again, and its name appears in the message.
    EXPECT_EXIT(
        {
            RouteErrorsToStderr();
            RValue arg = RValue_MakeUndefined();
            FunctionEntry outerEntry = NamedEntry("script_execute");
            FunctionEntry innerEntry = NamedEntry("ds_list_add");
            FunctionCallScope outer(&outerEntry);
            { FunctionCallScope inner(&innerEntry); }
            ZKGetInt32(&arg, 0);
        },
        ::testing::ExitedWithCode(1),
        ErrorLine("script_execute argument 1 incorrect type (undefined) expecting a Number (ZKGI32)"));
}

}  // namespace

}  // namespace ZK_UNITY_ID
