/*
 * Tests the arithmetic operators on RValues through tables of cases. The left and right operands
 * come from factory functions, so each case starts from fresh values. Each result is checked by
 * Check against an Expect, which carries the kind plus the one payload field that kind uses.
 * Further tests cover the in-place forms, the forms with an integer or real constant on one side,
 * and the exact error text, both as a death test and with errors suppressed. They also cover a
 * concatenation whose length overflows, and how a StringBuilder grows.
 */
#include <cmath>
#include <cstring>
#include <string>

#include "Code/Code_Operators.h"
#include "ValueTestSupport.h"

namespace ZK_UNITY_ID {

using namespace valtest;

namespace {

// The expected result of one operation. Check reads only the field that matches kind, so the other
// fields may stay at zero.
struct Expect {
    uint32_t kind;
    double d = 0;          // kinds 0 and 13
    int64_t i = 0;         // kinds 7 and 10
    const char* s = nullptr;   // kind 1 (null: a string without text)
};

// Each helper fills only the fields its kind uses. For example, I32 leaves d at 0 and stores the
// value in i.
Expect Num(double d) { return {VALUE_REAL, d}; }
Expect Bool(double d) { return {VALUE_BOOL, d}; }
Expect I32(int64_t i) { return {VALUE_INT32, 0, i}; }
Expect I64(int64_t i) { return {VALUE_INT64, 0, i}; }
Expect Text(const char* s) { return {VALUE_STRING, 0, 0, s}; }
// Only the kind is set, so Check falls to its default branch and compares nothing beyond the kind.
Expect Undef() { return {VALUE_UNDEFINED}; }

// ASSERT_EQ returns from Check when the kind differs, so a payload is never read through the wrong
// union member.
void Check(RValue* v, const Expect& e) {
    ASSERT_EQ(RValue_Kind(v), e.kind);
    switch (e.kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        // Infinite expectations are compared with plain equality; finite ones get the few-ULP
        // tolerance of EXPECT_DOUBLE_EQ.
        if (std::isinf(e.d)) {
            EXPECT_EQ(v->val, e.d);
        } else {
            EXPECT_DOUBLE_EQ(v->val, e.d);
        }
        break;
    case VALUE_INT32: EXPECT_EQ(v->v32, e.i); break;
    case VALUE_INT64: EXPECT_EQ(v->v64, e.i); break;
    case VALUE_STRING:
        if (e.s) {
            EXPECT_STREQ(RValue_GetCString(v), e.s);
        } else {
            // A string-kind value without a text record must read back as a null pointer, not as
            // an empty string.
            EXPECT_EQ(RValue_GetCString(v), nullptr);
        }
        break;
    default: break;
    }
}

enum Op { ADD, SUB, MUL, DIV };
// Used only to build the trace line for a failing case.
const char* OpName(Op op) { return op == ADD ? "+" : op == SUB ? "-" : op == MUL ? "*" : "/"; }

// DIV is the default branch, so any Op other than the first three goes to RValue_Div.
RValue Apply(Op op, RValue* a, RValue* b) {
    switch (op) {
    case ADD: return RValue_Add(a, b);
    case SUB: return RValue_Sub(a, b);
    case MUL: return RValue_Mul(a, b);
    default: return RValue_Div(a, b);
    }
}

// Holds factories instead of values, so each loop pass builds its own operands. The captureless
// lambdas in the table convert to these function pointers.
struct OpCase {
    RValue (*left)();
    Op op;
    RValue (*right)();
    Expect result;
};

RValue TrueBool() { return RValue_MakeBool(true); }

// The result kind follows the left operand, and integer results wrap. INT32_MAX + 1 gives
// INT32_MIN, and 65536 * 65536 gives int32 0. A real on the right of an int32 is truncated: 5 +
// 2.7 gives 7. An int64 of 2^32 + 1 adds to int32 1 as 1, giving 2. In * an int32 widens to int64
// against an int64 (-3 * 4 = -12) but becomes a real against a bool. Integer division truncates
// toward zero: -7 / 2 = -3 and 6 / -4 = -1.
const OpCase kOperators[] = {
    // + : the left operand decides the kind
    {[] { return RValue_MakeInt32(INT32_MAX); }, ADD, [] { return RValue_MakeInt32(1); }, I32(INT32_MIN)},
    {[] { return RValue_MakeInt32(5); }, ADD, [] { return RValue_MakeReal(2.7); }, I32(7)},
    {[] { return RValue_MakeInt32(1); }, ADD, [] { return RValue_MakeInt64((1LL << 32) + 1); }, I32(2)},
    {[] { return RValue_MakeInt64(INT64_MAX); }, ADD, [] { return RValue_MakeInt32(1); }, I64(INT64_MIN)},
    {[] { return RValue_MakeReal(1.5); }, ADD, [] { return RValue_MakeInt32(2); }, Num(3.5)},
    {TrueBool, ADD, [] { return RValue_MakeReal(1); }, Bool(2)},
    {TrueBool, ADD, [] { return Str("2"); }, Bool(3)},
    {[] { return RValue_MakeReal(1); }, ADD, RValue_MakeUndefined, Num(1)},
    {[] { return RValue_MakeReal(1); }, ADD, [] { return Row({RValue_MakeReal(4)}); }, Num(5)},
    {[] { return Str("ab"); }, ADD, [] { return Str("cd"); }, Text("abcd")},
    {[] { return Str(nullptr); }, ADD, [] { return Str("x"); }, Text("x")},
    {[] { return Str("x"); }, ADD, [] { RValue v = RValue_MakeUndefined(); v.kind = VALUE_STRING; return v; }, Text("x")},
    {[] { return Str(nullptr); }, ADD, [] { return Str(nullptr); }, Text(nullptr)},
    // -
    {[] { return RValue_MakeInt32(INT32_MIN); }, SUB, [] { return RValue_MakeInt32(1); }, I32(INT32_MAX)},
    {[] { return RValue_MakeInt64(INT64_MIN); }, SUB, [] { return RValue_MakeInt64(1); }, I64(INT64_MAX)},
    {[] { return RValue_MakeReal(5); }, SUB, [] { return Str("2"); }, Num(3)},
    {TrueBool, SUB, [] { return RValue_MakeReal(0.25); }, Bool(0.75)},
    // *
    {[] { return RValue_MakeInt32(-3); }, MUL, [] { return RValue_MakeInt64(4); }, I64(-12)},
    {[] { return RValue_MakeInt32(3); }, MUL, [] { return RValue_MakeReal(0.5); }, Num(1.5)},
    {[] { return RValue_MakeInt32(65536); }, MUL, [] { return RValue_MakeInt32(65536); }, I32(0)},
    {[] { return RValue_MakeInt32(-7); }, MUL, TrueBool, Num(-7)},
    {[] { return RValue_MakeInt64(INT64_MAX); }, MUL, [] { return RValue_MakeInt32(2); }, I64(-2)},
    {[] { return RValue_MakeInt64(3); }, MUL, [] { return RValue_MakeReal(0.5); }, Num(1.5)},
    {[] { return RValue_MakeReal(2); }, MUL, [] { return RValue_MakeInt64(21); }, Num(42)},
    // /
    {[] { return RValue_MakeInt32(7); }, DIV, [] { return RValue_MakeInt32(2); }, I32(3)},
    {[] { return RValue_MakeInt32(-7); }, DIV, [] { return RValue_MakeInt32(2); }, I32(-3)},
    {[] { return RValue_MakeInt32(7); }, DIV, [] { return RValue_MakeReal(2); }, Num(3.5)},
    {[] { return RValue_MakeInt32(-9); }, DIV, [] { return RValue_MakeInt64(2); }, I64(-4)},
    {[] { return RValue_MakeInt64(6); }, DIV, [] { return RValue_MakeInt32(-4); }, I64(-1)},
    {[] { return RValue_MakeReal(1); }, DIV, [] { return RValue_MakeReal(0); }, Num(INFINITY)},
    {[] { return RValue_MakeReal(-1); }, DIV, [] { return RValue_MakeInt32(0); }, Num(-INFINITY)},
    // Integer division never traps: by zero gives 0, the lowest value by -1 wraps to itself.
    {[] { return RValue_MakeInt32(5); }, DIV, [] { return RValue_MakeInt32(0); }, I32(0)},
    {[] { return RValue_MakeInt32(INT32_MIN); }, DIV, [] { return RValue_MakeInt32(-1); }, I32(INT32_MIN)},
    {[] { return RValue_MakeInt32(5); }, DIV, [] { return RValue_MakeInt64(0); }, I64(0)},
    {[] { return RValue_MakeInt64(INT64_MIN); }, DIV, [] { return RValue_MakeInt64(-1); }, I64(INT64_MIN)},
    {[] { return RValue_MakeInt64(INT64_MIN); }, DIV, [] { return RValue_MakeInt32(-1); }, I64(INT64_MIN)},
    {[] { return RValue_MakeInt64(9); }, DIV, [] { return RValue_MakeInt32(0); }, I64(0)},
};

using Operators = ValueTest;

TEST_F(Operators, TableOfKinds) {
    // Every row is traced with its operands shown by Display, so a failure names the case. After
    // the whole table, no row may have raised the error flag.
    for (size_t i = 0; i < sizeof kOperators / sizeof kOperators[0]; ++i) {
        const OpCase& c = kOperators[i];
        Val a(c.left()), b(c.right());
        SCOPED_TRACE("case " + std::to_string(i) + ": " + Display(a.get()) + " " + OpName(c.op) + " " + Display(b.get()));
        // The left's kind is taken before the call so that any change made to the left operand can
        // be detected.
        uint32_t leftKind = a->kind;
        Val r(Apply(c.op, a.get(), b.get()));
        Check(r.get(), c.result);
        EXPECT_EQ(a->kind, leftKind) << "the forms work on a copy of the left operand";
    }
    EXPECT_FALSE(g_ErrorAbort);
}

// Beyond the result, this checks that the right operand's record is not shared or changed: same
// pointer, same text, count still 1. The new left record has size 4.
TEST_F(Operators, InPlaceFormsChangeTheLeftAndLeaveTheRight) {
    Val s(Str("ab")), t(Str("cd"));
    RefString* right = t->pRefString;
    RValue_AddAssign(s.get(), t.get());
    EXPECT_STREQ(RValue_GetCString(s.get()), "abcd");
    EXPECT_EQ(t->pRefString, right);
    EXPECT_STREQ(right->m_Thing, "cd");
    EXPECT_EQ(right->m_refCount, 1);
    EXPECT_EQ(s->pRefString->m_Size, 4);
    // Both operands are the same value here, so the right's text must still be read correctly
    // while the left is rebuilt: "abcd" becomes "abcdabcd".
    RValue_AddAssign(s.get(), s.get());
    EXPECT_STREQ(RValue_GetCString(s.get()), "abcdabcd");

    // 6 * 3 = 18, and 18 / 3 = 6. Both steps keep the int32 kind, as the table rules predict.
    Val n(RValue_MakeInt32(6));
    RValue three = RValue_MakeInt32(3);
    RValue_MulAssign(n.get(), &three);
    RValue_DivAssign(n.get(), &three);
    Check(n.get(), I32(6));
}

TEST_F(Operators, ConstantForms) {
    struct Case {
        const char* what;
        RValue (*run)();
        Expect result;
    };
    // For an integer left operand, the real constant is truncated before the integer operation: 1
    // + 2.9 gives 1 + 2 = 3, 5 - 1.9 gives 5 - 1 = 4, and 1 + (-1.5) gives 0. MulInt and MulReal
    // give a real even from int32 or int64. The forms with the constant first (IntAdd, RealSub and
    // the like) always give a real here, parsing strings such as "2".
    const Case cases[] = {
        {"AddInt(undefined, 1)", [] { RValue u = RValue_MakeUndefined(); return RValue_AddInt(&u, 1); }, Undef()},
        {"AddInt(int32 max, 1)", [] { RValue a = RValue_MakeInt32(INT32_MAX); return RValue_AddInt(&a, 1); }, I32(INT32_MIN)},
        {"AddInt(int64 0, -1)", [] { RValue a = RValue_MakeInt64(0); return RValue_AddInt(&a, -1); }, I64(-1)},
        {"AddInt(1.5, 2)", [] { RValue a = RValue_MakeReal(1.5); return RValue_AddInt(&a, 2); }, Num(3.5)},
        {"AddInt(bool, 1)", [] { RValue a = RValue_MakeBool(true); return RValue_AddInt(&a, 1); }, Bool(2)},
        {"AddReal(int32 1, 2.9)", [] { RValue a = RValue_MakeInt32(1); return RValue_AddReal(&a, 2.9); }, I32(3)},
        {"AddReal(int32 1, NaN)", [] { RValue a = RValue_MakeInt32(1); return RValue_AddReal(&a, NAN); }, I32(INT32_MIN + 1)},
        {"AddReal(int64 1, -1.5)", [] { RValue a = RValue_MakeInt64(1); return RValue_AddReal(&a, -1.5); }, I64(0)},
        {"AddReal(undefined, 1)", [] { RValue u = RValue_MakeUndefined(); return RValue_AddReal(&u, 1.0); }, Undef()},
        {"SubInt(int32 5, 7)", [] { RValue a = RValue_MakeInt32(5); return RValue_SubInt(&a, 7); }, I32(-2)},
        {"SubReal(int32 5, 1.9)", [] { RValue a = RValue_MakeInt32(5); return RValue_SubReal(&a, 1.9); }, I32(4)},
        {"SubReal(2.5, 1)", [] { RValue a = RValue_MakeReal(2.5); return RValue_SubReal(&a, 1.0); }, Num(1.5)},
        {"MulInt(int32 3, 2)", [] { RValue a = RValue_MakeInt32(3); return RValue_MulInt(&a, 2); }, Num(6)},
        {"MulReal(int64 3, 0.5)", [] { RValue a = RValue_MakeInt64(3); return RValue_MulReal(&a, 0.5); }, Num(1.5)},
        {"DivReal(int32 7, 2)", [] { RValue a = RValue_MakeInt32(7); return RValue_DivReal(&a, 2.0); }, Num(3.5)},
        {"IntAdd(1, \"2\")", [] { Val b(Str("2")); return RValue_IntAdd(1, b.get()); }, Num(3)},
        {"IntSub(10, int32 3)", [] { RValue b = RValue_MakeInt32(3); return RValue_IntSub(10, &b); }, Num(7)},
        {"RealSub(0.5, bool)", [] { RValue b = RValue_MakeBool(true); return RValue_RealSub(0.5, &b); }, Num(-0.5)},
        {"IntMul(3, \"4\")", [] { Val b(Str("4")); return RValue_IntMul(3, b.get()); }, Num(12)},
        {"RealMul(1.5, int64 2)", [] { RValue b = RValue_MakeInt64(2); return RValue_RealMul(1.5, &b); }, Num(3)},
        {"RealDiv(1, int32 4)", [] { RValue b = RValue_MakeInt32(4); return RValue_RealDiv(1.0, &b); }, Num(0.25)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Val r(c.run());
        Check(r.get(), c.result);
    }
    EXPECT_FALSE(g_ErrorAbort);
}

// A failing operation paired with the exact error text it must produce.
struct ErrorCase {
    const char* message;
    RValue (*run)();
};

RValue StrAB() { return Str("ab"); }

// The plain number-to-string message is produced by Add, AddInt and AddReal when the left is a
// string and the right is a number. The other failures print both operands in display form with
// their kind numbers, e.g. 2.50 for a real and { { 1 },  } for an array.
const ErrorCase kOperatorErrors[] = {
    {"unable to add a number to string", [] { Val a(StrAB()); RValue b = RValue_MakeReal(1); return RValue_Add(a.get(), &b); }},
    {"unable to add a number to string", [] { Val a(StrAB()); RValue b = RValue_MakeInt64(1); return RValue_Add(a.get(), &b); }},
    {"unable to add a number to string", [] { Val a(StrAB()); return RValue_AddInt(a.get(), 1); }},
    {"unable to add a number to string", [] { Val a(StrAB()); return RValue_AddReal(a.get(), 0.5); }},
    {"invalid type for += lhs=ab (type=1), rhs=undefined (type=5)",
     [] { Val a(StrAB()); RValue b = RValue_MakeUndefined(); return RValue_Add(a.get(), &b); }},
    {"invalid type for -= lhs=ab (type=1), rhs=a (type=1)",
     [] { Val a(StrAB()); Val b(Str("a")); return RValue_Sub(a.get(), b.get()); }},
    {"invalid type for *= lhs=ab (type=1), rhs=2 (type=0)",
     [] { Val a(StrAB()); RValue b = RValue_MakeReal(2); return RValue_Mul(a.get(), &b); }},
    {"invalid type for /= lhs=undefined (type=5), rhs=2.50 (type=0)",
     [] { RValue a = RValue_MakeUndefined(); RValue b = RValue_MakeReal(2.5); return RValue_Div(&a, &b); }},
    {"invalid type for += lhs={ { 1 },  } (type=2), rhs=1 (type=0)",
     [] { Val a(Row({RValue_MakeReal(1)})); RValue b = RValue_MakeReal(1); return RValue_Add(a.get(), &b); }},
    {"invalid type for -= lhs=undefined (type=5), rhs=1 (type=0)",
     [] { RValue a = RValue_MakeUndefined(); return RValue_SubInt(&a, 1); }},
    {"invalid type for *= lhs=null (type=6), rhs=3 (type=0)",
     [] { RValue a = RValue_MakeObject(nullptr); return RValue_MulInt(&a, 3); }},
};

TEST_F(Operators, ErrorMessages) {
    for (const ErrorCase& c : kOperatorErrors) {
        SCOPED_TRACE(c.message);
        // Each case runs in a child process. Errors are routed to stderr, the child must exit with
        // code 1, and its output must match ErrorLine of the message.
        EXPECT_EXIT(
            {
                RouteErrorsToStderr();
                c.run();
            },
            ::testing::ExitedWithCode(1), ErrorLine(c.message));
    }
}

TEST_F(Operators, AFailedOperatorLeavesTheLeftOperandAsItWas) {
    // With errors suppressed the failing call returns instead of exiting, so its result and the
    // error flag can be examined.
    SuppressErrors();
    for (const ErrorCase& c : kOperatorErrors) {
        SCOPED_TRACE(c.message);
        // Cleared before each case, so a flag left over from an earlier case cannot make this one
        // pass.
        g_ErrorAbort = false;
        Val r(c.run());
        EXPECT_TRUE(g_ErrorAbort);
        // When the failed result is a string, it must still be the left operand's "ab".
        if (RValue_Kind(r.get()) == VALUE_STRING) {
            EXPECT_STREQ(RValue_GetCString(r.get()), "ab");
        }
    }
    Val s(StrAB());
    RValue one = RValue_MakeReal(1);
    RefString* before = s->pRefString;
    RValue_AddAssign(s.get(), &one);
    // A failed in-place add keeps the left's own record and its text unchanged.
    EXPECT_EQ(s->pRefString, before);
    EXPECT_STREQ(before->m_Thing, "ab");
}

TEST_F(Operators, AConcatenationLongerThanAStringCanHoldIsAnErrorNotAShortAllocation) {
    // Records whose lengths add up beyond the limit; their texts are never read.
    Val a(Str("a")), b(Str("b"));
    // Two sizes of 0x40000000 add up to 2^31 = 2147483648 bytes, the number in the expected
    // message. The texts stay "a" and "b".
    a->pRefString->m_Size = 0x40000000;
    b->pRefString->m_Size = 0x40000000;
    EXPECT_EXIT(
        {
            RouteErrorsToStderr();
            RValue_AddAssign(a.get(), b.get());
        },
        ::testing::ExitedWithCode(1), ErrorLine("unable to add strings: result of 2147483648 bytes is too long"));
    SuppressErrors();
    // The block count before the call proves the failed concatenation allocated nothing.
    int64_t blocks = MemoryManager::TotalBlocks();
    RValue_AddAssign(a.get(), b.get());
    EXPECT_TRUE(g_ErrorAbort);
    EXPECT_EQ(MemoryManager::TotalBlocks(), blocks) << "nothing allocated";
    EXPECT_STREQ(RValue_GetCString(a.get()), "a");
    // Restores the records' true one-character sizes before a and b are released.
    a->pRefString->m_Size = 1;
    b->pRefString->m_Size = 1;
}

using StringBuilderTest = ValueTest;

TEST_F(StringBuilderTest, GrowsByHalfAgainAndStaysTerminated) {
    // A zeroed builder holds no buffer. Appending null allocates nothing, yet StringBuilder_Text
    // still yields "".
    StringBuilder sb{};
    StringBuilder_AppendString(&sb, nullptr);
    EXPECT_EQ(sb.capacity, 0u);
    EXPECT_STREQ(StringBuilder_Text(&sb), "");
    StringBuilder_AppendString(&sb, "0123456789");
    // 10 characters plus the terminator need 11 bytes, and 11 * 3 / 2 = 16.
    EXPECT_EQ(sb.capacity, 16u) << "3/2 of the 11 bytes needed";
    EXPECT_EQ(sb.length, 10u);
    StringBuilder_AppendString(&sb, "abcde");   // 16 - 10 - 1 = 5 < 6: 3/2 of 16
    EXPECT_EQ(sb.capacity, 24u);
    StringBuilder_AppendString(&sb, std::string(40, 'x').c_str());   // 36 < 56: 3/2 of (15 + 41)
    EXPECT_EQ(sb.capacity, 84u);
    // After every append the text stays terminated, so strlen equals the tracked length.
    EXPECT_EQ(std::strlen(sb.text), sb.length);
    EXPECT_EQ(sb.length, 55u);
    StringBuilder_Free(&sb);
    // StringBuilder_Free zeroes all three fields, so the same builder can be reused below.
    EXPECT_EQ(sb.text, nullptr);
    EXPECT_EQ(sb.capacity, 0u);
    EXPECT_EQ(sb.length, 0u);

    StringBuilder_AppendInt(&sb, -42);
    StringBuilder_AppendString(&sb, " ");
    Val a(Row({RValue_MakeReal(1), Str("x")}));
    StringBuilder_AppendValue(&sb, a.get());
    // Display forms as seen elsewhere: an int as -42, and an array row shown as { { 1,x },  }.
    EXPECT_STREQ(sb.text, "-42 { { 1,x },  }");
    StringBuilder_Free(&sb);
}

}  // namespace

}  // namespace ZK_UNITY_ID
