// The interpreter's typed operators: results, their stack items, the error texts and the
// integer edge cases that must not trap.
#include <cmath>
#include <cstring>
#include <limits>

#include "Files/Code/ValueTestSupport.h"
#include "Files/Code/VmTestSupport.h"
#include "Code/Code_Function.h"
#include "Function/Function_Math.h"

namespace vmtest {
namespace ZK_UNITY_ID {
namespace {

// Drives the interpreter's arithmetic, bitwise, comparison and conversion instructions through
// small assembled programs, and pins each result, its item size, its value kind and the exact
// error text. Each Row is one program: Check runs it once to read the result, then again with a 99
// pushed beneath it to prove that popping the result by its declared type leaves the 99 in place,
// and compares the live string count before and after. SetUp fills args_, which rows read by index
// with "push.v args N", and TearDown drops the references that runs ending in a report leave
// behind. VmScriptMode reuses the fixture for script-mode throws, and the last test generates
// every operator and type pair. kNoKind marks a row whose result kind is not checked.
constexpr uint32_t kNoKind = 0xFFFFFFFFu;

// One case for Check; when error is set, the run must end in that report and ret, value and kind
// are not read.
struct Row {
    const char* text;      // pushes and the operator; the left operand is pushed first
    char ret;              // type of the result item: d, i, l or v
    double value;          // expected result (NaN rows compare as NaN)
    uint32_t kind;         // the kind of a ".v" result, kNoKind otherwise
    const char* error;     // the report instead, or null
};

class VmOperators : public VmTest {
protected:
    // Builds the thirteen arguments in the index order the rows rely on; moving one shifts every
    // "push.v args N" after it. Index 12, the real 7.5, is read only by the pair rows.
    void SetUp() override {
        VmTest::SetUp();
        // The string "ab" at index 5 is the record whose reference count TearDown and CheckTexts
        // watch.
        RValue text;
        RValue_CreateString(&text, "ab");
        // An undefined value given the iterator kind; rows expect it to report as a malformed
        // variable, and in mul's case as "Variable is malformed".
        RValue malformed = RValue_MakeUndefined();
        malformed.kind = VALUE_ITERATOR;
        // An int32 3 whose kind word also carries a high bit; rows expect it to be refused as
        // malformed rather than read as an int32, so kinds are compared by the whole word.
        RValue flagged = RValue_MakeInt32(3);
        flagged.kind |= 0x01000000u;   // a high flag bit in the kind word
        // The pointers at indices 6 and 7 share their low 32 bits and differ only above them, so
        // comparing the two shows whether the whole address is used.
        args_ = {RValue_MakeInt32(-8),
                 RValue_MakeInt64(5),
                 RValue_MakeUndefined(),
                 RValue_MakePtr(reinterpret_cast<void*>(0x10)),
                 RValue_MakeBool(true),
                 text,
                 RValue_MakePtr(reinterpret_cast<void*>(0x100000010)),
                 RValue_MakePtr(reinterpret_cast<void*>(0x200000010)),
                 malformed,
                 RValue_MakePtr(nullptr),
                 valtest::Row({RValue_MakeReal(1)}),
                 flagged,
                 RValue_MakeReal(7.5)};
    }
    void TearDown() override {
        // A run that ends with an error report leaves its stack items unreleased: the copies of
        // the string and the array that error rows pushed still hold references.
        while (args_[5].pRefString->m_refCount > 1) RefString_Release(args_[5].pRefString);
        while (args_[10].pRefArray->refcount > 1) --args_[10].pRefArray->refcount;
        // Runs only after the loops above bring each shared record back to the single reference
        // args_ owns, which this free then drops.
        for (RValue& v : args_) RValue_Free(&v);
        // object_ is set only by ComparisonKindsSevenToFifteen, which also stores it as args_[3].
        if (object_) ZKObjectBase::Free(object_);
        VmTest::TearDown();
    }
    // Texts of the string table the rows push with "push.s N".
    const std::vector<std::string> strings_ = {"ab", "cd", "1", "2", "b", "abc", "\xE9", "z", "", "5", "42abc", "true", "True", "x"};
    // Each row's program loads as a game does, over an empty built-in table: loading registers the
    // built-ins again, and a table that kept every earlier row's copies makes a long table slow.
    CCode* Program(const std::string& text) {
        Function_FreeAll();
        // The single function is named code_main and Load returns one code per function, so [0] is
        // it; "push.s N" indexes strings_.
        return Load({{"code_main", text, 4}}, {}, strings_)[0];
    }
    // Every run sees the same args_, so "push.v args N" reads args_[N].
    RValue RunArgs(CCode* c) { return Run(c, args_); }
    // Returns the fatal report text of the run; the result is freed inside the call, so a run that
    // finishes instead leaks nothing.
    std::string ErrorArgs(const std::string& text) {
        CCode* c = Program(text);
        return varstest::FatalMessageOf([&] {
            RValue r = RunArgs(c);
            RValue_Free(&r);
        });
    }

    // Runs each row as two programs, one returning the result as its declared type and one popping
    // it over a 99 to check its size; a change in the live string count across the row fails it.
    void Check(const std::vector<Row>& rows) {
        for (const Row& k : rows) {
            SCOPED_TRACE(k.text);
            // Error rows get neither the ret run nor the size run; exit.i after the operator
            // matters only if the operator fails to report.
            if (k.error) {
                EXPECT_EQ(ErrorArgs(std::string(k.text) + "\nexit.i"), k.error);   // the report ends the run
                continue;
            }
            // Taken before either run and checked after both, so a string handle left by the
            // operator in either run shows up.
            int live = VMString_Live();
            // ret.X returns the item in the row's declared slot: i, l, d or v.
            RValue r = RunArgs(Program(std::string(k.text) + "\nret." + k.ret));
            if (k.kind != kNoKind) {
                EXPECT_EQ(RValue_Kind(&r), k.kind);
            }
            // Reads whichever field the kind fills: int32 and int64 go through v32 and v64, every
            // other kind through val. Doubles carry the comparison, so 9223372036854775807 and
            // 2^63 are one value here.
            double got = RValue_Kind(&r) == VALUE_INT32   ? r.v32
                         : RValue_Kind(&r) == VALUE_INT64 ? static_cast<double>(r.v64)
                                                          : r.val;
            // NaN never equals itself, so NaN rows only check that the result is some NaN.
            if (std::isnan(k.value)) {
                EXPECT_TRUE(std::isnan(got));
            } else {
                EXPECT_EQ(got, k.value);
                // EXPECT_EQ holds for 0.0 against -0.0; the sign bit check keeps rows such as -4
                // mod 2 giving -0.0 meaningful.
                EXPECT_EQ(std::signbit(got), std::signbit(k.value));
            }
            RValue_Free(&r);
            // The result item has its type's size: an item under it is still in place after popping it.
            CCode* sized = Program(std::string("push.i 99\n") + k.text + "\npopz." + k.ret + "\nret.i");
            // If the result took more or less room than its declared type, the ret.i would not
            // read back the 99 pushed first.
            EXPECT_EQ(RunNumber(sized, args_), 99.0);
            EXPECT_EQ(VMString_Live(), live);
        }
    }

    // Rows whose result is a text: ret 's' for a string item, 'v' for a value of kind string.
    struct TextRow {
        const char* text;
        char ret;
        const char* expected;
        int32_t refs = 1;   // the result's references: 2 when it shares the argument's record
    };
    // Like Check, but the result must be a string value: its text and its reference count are
    // compared, and then the same size run and string count follow.
    void CheckTexts(const std::vector<TextRow>& rows) {
        for (const TextRow& k : rows) {
            SCOPED_TRACE(k.text);
            int live = VMString_Live();
            RValue r = RunArgs(Program(std::string(k.text) + "\nret." + k.ret));
            // ASSERT leaves the whole function at the first row whose result is not a string,
            // since the checks below read it as one.
            ASSERT_EQ(RValue_Kind(&r), VALUE_STRING);
            // A null text from RValue_GetCString is compared as the empty text.
            EXPECT_STREQ(RValue_GetCString(&r) ? RValue_GetCString(&r) : "", k.expected);
            // refs is 1 for a new record and 2 when the result shares args_[5]'s record, as
            // conv.v.s of args 5 does.
            EXPECT_EQ(r.pRefString->m_refCount, k.refs);
            RValue_Free(&r);
            CCode* sized = Program(std::string("push.i 99\n") + k.text + "\npopz." + k.ret + "\nret.i");
            EXPECT_EQ(RunNumber(sized, args_), 99.0);
            EXPECT_EQ(VMString_Live(), live);
        }
        // The argument's string lost no reference to the operators that consumed its copies.
        EXPECT_EQ(args_[5].pRefString->m_refCount, 1);
    }

    // Argument values the rows read by index; SetUp fills them and TearDown frees each.
    std::vector<RValue> args_;
    // Object placed in args_[3] by ComparisonKindsSevenToFifteen; freed in TearDown when set.
    ZKObjectBase* object_ = nullptr;
};

// Expected values for NaN and infinite results; Check tests NaN with isnan, not with equality.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Integers divide toward zero (-7 / 2 gives -3), INT_MIN / -1 and INT64_MIN / -1 give the dividend
// back instead of trapping, and a mixed pair takes the wider of its declared types. A value from
// conv.i.v is a real, so 7 / 2 there gives 3.5, while int32 and int64 values keep their kind. In
// reports :1: names the right operand and :2: the left, and an f operand is refused.
TEST_F(VmOperators, Div) {
    Check({
        {"push.i 7\npush.i 2\ndiv.i.i", 'i', 3, kNoKind, nullptr},
        {"push.i -7\npush.i 2\ndiv.i.i", 'i', -3, kNoKind, nullptr},
        {"push.i -2147483648\npush.i -1\ndiv.i.i", 'i', -2147483648.0, kNoKind, nullptr},
        {"push.l -9223372036854775808\npush.l -1\ndiv.l.l", 'l', -9223372036854775808.0, kNoKind, nullptr},
        {"push.i 7\npush.l 2\ndiv.l.i", 'l', 3, kNoKind, nullptr},
        {"push.i 7\npush.d 2\ndiv.d.i", 'd', 3.5, kNoKind, nullptr},
        {"push.d 1\npush.d 0\ndiv.d.d", 'd', kInf, kNoKind, nullptr},
        {"push.i 7\npush.i 2\nconv.i.v\ndiv.v.i", 'v', 3.5, VALUE_REAL, nullptr},
        {"push.v args 0\npush.i 2\ndiv.i.v", 'v', -4, VALUE_INT32, nullptr},
        {"push.v args 1\npush.i 2\ndiv.i.v", 'v', 2, VALUE_INT64, nullptr},
        {"push.i 1\npush.i 0\ndiv.i.i", 'i', 0, kNoKind, "DoDiv :: Divide by zero"},
        {"push.v args 2\npush.i 2\ndiv.i.v", 'v', 0, kNoKind, "DoDiv :2: undefined value"},
        {"push.i 2\npush.v args 3\ndiv.v.i", 'v', 0, kNoKind, "DoDiv :1: illegal pointer use"},
        // The right operand is examined first.
        {"push.v args 2\npush.v args 3\ndiv.v.v", 'v', 0, kNoKind, "DoDiv :1: illegal pointer use"},
        {"push.f 1.5\npush.i 2\ndiv.i.f", 'v', 0, kNoKind, "DoDiv :: Execution Error"},
    });
}

TEST_F(VmOperators, RemAndModNeverTrapAtTheMinimum) {
    Check({
        {"push.i 7\npush.i 2\nrem.i.i", 'i', 3, kNoKind, nullptr},
        {"push.d 7.9\npush.d 2.9\nrem.d.d", 'd', 3, kNoKind, nullptr},
        {"push.i 7\npush.l 2\nrem.l.i", 'l', 3, kNoKind, nullptr},
        {"push.d 7\npush.l 2\nrem.l.d", 'l', 3, kNoKind, nullptr},
        {"push.i 7\npush.d 2.5\nrem.d.i", 'd', 3, kNoKind, nullptr},
        {"push.i 9\npush.v args 0\nrem.v.i", 'v', -1, VALUE_INT32, nullptr},
        {"push.i -2147483648\npush.i -1\nrem.i.i", 'i', -2147483648.0, kNoKind, nullptr},
        {"push.l -9223372036854775808\npush.l -1\nrem.l.l", 'l', -9223372036854775808.0, kNoKind, nullptr},
        {"push.i -2147483648\npush.i -1\nmod.i.i", 'i', 0, kNoKind, nullptr},
        {"push.l -9223372036854775808\npush.l -1\nmod.l.l", 'l', 0, kNoKind, nullptr},
        {"push.d 7\npush.d 0.5\nrem.d.d", 'd', 0, kNoKind, "DoRem :: Divide by zero"},
        {"push.i 7\npush.d 5e9\nrem.d.i", 'd', 0, kNoKind, nullptr},
        {"push.i 7\npush.i 0\nrem.i.i", 'i', 0, kNoKind, "DoRem :: Divide by zero"},
        {"push.v args 3\npush.i 1\nrem.i.v", 'v', 0, kNoKind, "DoRem :2: illegal pointer use"},
    });
}

// On 12 and 10, and, or and xor give 8, 14 and 6; a double operand is cut to an integer first
// (12.7 and 10 give 8) and the result keeps the double slot. Two bools give an int item, and true
// with the double 3 gives the double 1; the rows pin xor of a bool and a double as an execution
// error and an undefined right operand as :1:.
TEST_F(VmOperators, BitwiseAndBools) {
    Check({
        {"push.i 12\npush.i 10\nand.i.i", 'i', 8, kNoKind, nullptr},
        {"push.i 12\npush.i 10\nor.i.i", 'i', 14, kNoKind, nullptr},
        {"push.i 12\npush.i 10\nxor.i.i", 'i', 6, kNoKind, nullptr},
        {"push.d 12.7\npush.i 10\nand.i.d", 'd', 8, kNoKind, nullptr},
        {"push.l 12\npush.i 10\nor.i.l", 'l', 14, kNoKind, nullptr},
        {"push.i 1\nconv.i.b\npush.i 0\nconv.i.b\nor.b.b", 'i', 1, kNoKind, nullptr},
        {"push.i 1\nconv.i.b\npush.i 0\nconv.i.b\nand.b.b", 'i', 0, kNoKind, nullptr},
        {"push.d 3\npush.i 1\nconv.i.b\nand.b.d", 'd', 1, kNoKind, nullptr},
        {"push.d 3\npush.i 1\nconv.i.b\nxor.b.d", 'd', 0, kNoKind, "DoXor :: Execution Error"},
        {"push.i 1\npush.v args 2\nand.v.i", 'v', 0, kNoKind, "DoAnd :1: undefined value"},
    });
}

// Int32 counts use their low five bits: 33 shifts by 1, 32 by 0, and -1 by 31, moving the 1 into
// the sign bit. Int64 counts from 64 up to 200 clear the value, or fill it with the sign for shr,
// and 257 shifts by 1, as if taken modulo 256 first. A double count of 1e300 or NaN leaves 1
// unshifted. In a double slot, -8 >> 1 = -4 is read unsigned: 4294967292 from an int left, 2^64 -
// 4 (rounding to 2^64) from a double left.
TEST_F(VmOperators, ShiftCountsAreBoundedAndNeverReachTheWidth) {
    Check({
        {"push.i 1\npush.i 33\nshl.i.i", 'i', 2, kNoKind, nullptr},
        {"push.i 1\npush.i 32\nshl.i.i", 'i', 1, kNoKind, nullptr},
        {"push.i 1\npush.i -1\nshl.i.i", 'i', -2147483648.0, kNoKind, nullptr},
        {"push.l 1\npush.i 64\nshl.i.l", 'l', 0, kNoKind, nullptr},
        {"push.l 1\npush.i 200\nshl.i.l", 'l', 0, kNoKind, nullptr},
        {"push.l 1\npush.i 257\nshl.i.l", 'l', 2, kNoKind, nullptr},
        {"push.l -8\npush.i 200\nshr.i.l", 'l', -1, kNoKind, nullptr},
        {"push.i 1\npush.d 1e300\nshl.d.i", 'd', 1, kNoKind, nullptr},
        {"push.i 1\npush.d nan\nshl.d.i", 'd', 1, kNoKind, nullptr},
        {"push.i -8\npush.i 1\nshr.i.i", 'i', -4, kNoKind, nullptr},
        {"push.i -8\npush.d 1\nshr.d.i", 'd', 4294967292.0, kNoKind, nullptr},
        {"push.d -8\npush.i 1\nshr.i.d", 'd', 18446744073709551616.0, kNoKind, nullptr},
        {"push.v args 3\npush.i 1\nshl.i.v", 'v', 0, kNoKind, "DoShl :2: illegal pointer use"},
        {"push.i 1\npush.v args 3\nshl.v.i", 'v', 0, kNoKind, "DoShl :: illegal pointer use"},
    });
}

// Negation wraps at INT_MIN and INT64_MIN without trapping, and a true bool negates to -1 as an
// int item. not complements numbers bitwise, 5 giving -6 and 5.7 cut to 5 first, but is logical on
// a bool, false giving 1; an int64 value keeps its kind. A pointer value reports as malformed with
// no operand index.
TEST_F(VmOperators, NegAndNotWorkInPlace) {
    Check({
        {"push.i -2147483648\nneg.i.i", 'i', -2147483648.0, kNoKind, nullptr},
        {"push.l -9223372036854775808\nneg.l.l", 'l', -9223372036854775808.0, kNoKind, nullptr},
        {"push.d 2.5\nneg.d.d", 'd', -2.5, kNoKind, nullptr},
        {"push.v args 0\nneg.v.v", 'v', 8, VALUE_INT32, nullptr},
        {"push.i 1\nconv.i.b\nneg.b.b", 'i', -1, kNoKind, nullptr},
        {"push.v args 2\nneg.v.v", 'v', 0, kNoKind, "DoNeg :1: undefined value"},
        {"push.i 5\nnot.i.i", 'i', -6, kNoKind, nullptr},
        {"push.d 5.7\nnot.d.d", 'd', -6, kNoKind, nullptr},
        {"push.l 0\nnot.l.l", 'l', -1, kNoKind, nullptr},
        {"push.i 0\nconv.i.b\nnot.b.b", 'i', 1, kNoKind, nullptr},
        {"push.v args 1\nnot.v.v", 'v', -6, VALUE_INT64, nullptr},
        {"push.v args 3\nnot.v.v", 'v', 0, kNoKind, "DoNot :: Malformed variable"},
    });
    // neg of 0.0 flips the sign bit.
}

// The epsilon is shared state set through Math_SetEpsilon, so a test that depends on it starts
// from the default.
TEST_F(VmOperators, ComparisonOrdersIntegersWithoutWrapAndDoublesByTheEpsilon) {
    Math_ResetEpsilon();
    // Integers order without wrap, so INT_MAX > -1 and INT_MIN < INT_MAX hold. Doubles 1e-11 apart
    // count as equal under the default epsilon 1e-10 while 1e-9 apart do not, and for values lt is
    // false inside the epsilon. The rows expect NaN ne 1 to give 0, two float items of 1 to
    // compare not equal, and true to equal 1.7.
    Check({
        {"push.i 2147483647\npush.i -1\nset.i.i gt", 'i', 1, kNoKind, nullptr},
        {"push.i -2147483648\npush.i 2147483647\nset.i.i lt", 'i', 1, kNoKind, nullptr},
        {"push.l 9223372036854775807\npush.l -9223372036854775808\nset.l.l gt", 'i', 1, kNoKind, nullptr},
        {"push.d 1\npush.d 1.00000000001\nset.d.d eq", 'i', 1, kNoKind, nullptr},
        {"push.d 1\npush.d 1.000000001\nset.d.d eq", 'i', 0, kNoKind, nullptr},
        {"push.d 1\nconv.d.v\npush.d 1.00000000001\nconv.d.v\nset.v.v eq", 'i', 1, kNoKind, nullptr},
        {"push.d 1\nconv.d.v\npush.d 1.00000000001\nconv.d.v\nset.v.v lt", 'i', 0, kNoKind, nullptr},
        {"push.d nan\npush.d 1\nset.d.d ne", 'i', 0, kNoKind, nullptr},
        {"push.f 1\npush.f 1\nset.f.f ne", 'i', 1, kNoKind, nullptr},
        {"push.f 1\npush.f 1\nset.f.f eq", 'i', 0, kNoKind, nullptr},
        {"push.l 1\npush.i 1\nconv.i.b\nset.b.l ne", 'i', 1, kNoKind, nullptr},
        {"push.d 1.7\npush.i 1\nconv.i.b\nset.b.d eq", 'i', 1, kNoKind, nullptr},
    });
}

TEST_F(VmOperators, TheEpsilonSetterKeepsItsRange) {
    Math_ResetEpsilon();
    // The default is 1e-10.
    EXPECT_EQ(Math_GetEpsilon(), 1e-10);
    // Zero is not stored as is: it becomes 1e-11.
    Math_SetEpsilon(0);
    EXPECT_EQ(Math_GetEpsilon(), 1e-11);
    Math_SetEpsilon(0.5);
    EXPECT_EQ(Math_GetEpsilon(), 0.5);
    // Negative, NaN, 1 and 2 are each ignored, so the stored value stays 0.5.
    for (double ignored : {-1.0, kNaN, 1.0, 2.0}) Math_SetEpsilon(ignored);
    EXPECT_EQ(Math_GetEpsilon(), 0.5);
    // The comparison follows the setting.
    EXPECT_EQ(RunNumber(Load1("push.d 1\npush.d 1.4\nset.d.d eq\nret.i")), 1.0);
    // Back at 1e-10 the same program gives 0, and later tests start from the default.
    Math_ResetEpsilon();
    EXPECT_EQ(RunNumber(Load1("push.d 1\npush.d 1.4\nset.d.d eq\nret.i")), 0.0);
}


// Argument indices of the rows: 0 int32 -8, 1 int64 5, 2 undefined, 3 pointer 0x10, 4 bool true,
// 5 the text ab, 6 pointer 0x100000010, 7 pointer 0x200000010, 8 a malformed kind, 9 null pointer,
// 10 an array, 11 an int32 with a flag bit in its kind word.
// String table: 0 ab, 1 cd, 2 "1", 3 "2", 4 b, 5 abc, 6 byte 0xE9, 7 z, 8 empty, 9 "5", 10 42abc,
// 11 true, 12 True, 13 x.

TEST_F(VmOperators, AddSubMulModOverEveryNumberPair) {
    // Int32 and int64 results wrap: INT_MAX + 1 gives INT_MIN, INT64_MIN + -1 gives INT64_MAX, and
    // 65536 * 65536 gives 0. A bool value acts as 1 beside a double, giving real 2, but a typed
    // bool or float operand reports an execution error, as does a text in add. Undefined, array,
    // pointer and malformed operands name their side, right as :1: and left as :2:, and the right
    // is examined first. mod keeps the left's sign (-7 mod 3 is -1, -4 mod 2 is -0.0), and a
    // divisor of 1e-11 reports divide by zero like 0.
    Check({
        {"push.i 2147483647\npush.i 1\nadd.i.i", 'i', -2147483648.0, kNoKind, nullptr},
        {"push.i -1\npush.l 1\nadd.l.i", 'l', 0, kNoKind, nullptr},
        {"push.d 1.5\npush.l 2\nadd.l.d", 'd', 3.5, kNoKind, nullptr},
        {"push.i 2\npush.d 1.5\nadd.d.i", 'd', 3.5, kNoKind, nullptr},
        {"push.v args 4\npush.d 1\nadd.d.v", 'v', 2, VALUE_REAL, nullptr},
        {"push.v args 0\npush.i 1\nadd.i.v", 'v', -7, VALUE_INT32, nullptr},
        {"push.v args 1\npush.i 1\nadd.i.v", 'v', 6, VALUE_INT64, nullptr},
        {"push.l -9223372036854775808\npush.l -1\nadd.l.l", 'l', 9223372036854775807.0, kNoKind, nullptr},
        {"push.i 1\nconv.i.b\npush.d 1\nadd.d.b", 'v', 0, kNoKind, "DoAdd :: Execution Error"},
        {"push.f 1\npush.d 1\nadd.d.f", 'v', 0, kNoKind, "DoAdd :: Execution Error"},
        {"push.v args 5\npush.d 1\nconv.d.v\nadd.v.v", 'v', 0, kNoKind, "DoAdd :: Execution Error"},
        {"push.s 0\npush.i 1\nadd.i.s", 'v', 0, kNoKind, "DoAdd :: Execution Error"},
        {"push.d 1\npush.v args 2\nadd.v.d", 'v', 0, kNoKind, "DoAdd :1: undefined value"},
        {"push.v args 10\npush.d 1\nadd.d.v", 'v', 0, kNoKind, "DoAdd :2: illegal array use"},
        {"push.v args 8\npush.v args 3\nadd.v.v", 'v', 0, kNoKind, "DoAdd :1: illegal pointer use"},
        {"push.d 1\npush.v args 11\nadd.v.d", 'v', 0, kNoKind, "DoAdd :1: Malformed variable"},
        {"push.i -2147483648\npush.i 1\nsub.i.i", 'i', 2147483647.0, kNoKind, nullptr},
        {"push.i 5\npush.l 7\nsub.l.i", 'l', -2, kNoKind, nullptr},
        {"push.s 0\npush.i 1\nsub.i.s", 'v', 0, kNoKind, "DoSub :: Execution Engine - Cannot operate on string type"},
        {"push.d 1\npush.v args 5\nsub.v.d", 'v', 0, kNoKind, "DoSub :: Execution Engine - Cannot operate on string type"},
        {"push.f 1\npush.f 1\nsub.f.f", 'v', 0, kNoKind, "DoSub:: Execution Error"},
        {"push.d 1\npush.v args 2\nsub.v.d", 'v', 0, kNoKind, "DoSub :1: undefined value"},
        {"push.i 65536\npush.i 65536\nmul.i.i", 'i', 0, kNoKind, nullptr},
        {"push.l 3\npush.d 0.5\nmul.d.l", 'd', 1.5, kNoKind, nullptr},
        {"push.d 2\npush.v args 8\nmul.v.d", 'v', 0, kNoKind, "Variable is malformed"},
        {"push.v args 10\npush.d 2\nmul.d.v", 'v', 0, kNoKind, "Variable is malformed"},
        {"push.d 2\npush.v args 10\nmul.v.d", 'v', 0, kNoKind, "illegal array use"},
        {"push.d 2\npush.v args 3\nmul.v.d", 'v', 0, kNoKind, "illegal pointer use"},
        {"push.i -7\npush.i 3\nmod.i.i", 'i', -1, kNoKind, nullptr},
        {"push.d 5.5\npush.d 2\nmod.d.d", 'd', 1.5, kNoKind, nullptr},
        {"push.d -4\npush.d 2\nmod.d.d", 'd', -0.0, kNoKind, nullptr},
        {"push.d 1\npush.d nan\nmod.d.d", 'd', kNaN, kNoKind, nullptr},
        {"push.l 7\npush.i 4\nmod.i.l", 'l', 3, kNoKind, nullptr},
        {"push.i 5\npush.i 0\nmod.i.i", 'i', 0, kNoKind, "DoMod :: Divide by zero"},
        {"push.d 1\npush.d 1e-11\nmod.d.d", 'd', 0, kNoKind, "DoMod :: Divide by zero"},
        {"push.d 1\nconv.d.v\npush.d 1e-11\nconv.d.v\nmod.v.v", 'v', 0, kNoKind, "DoMod :: Divide by zero"},
        {"push.d 1\npush.v args 5\nmod.v.d", 'v', 0, kNoKind, "DoMod :1: Execution Engine - Cannot operate on string type"},
        {"push.v args 5\npush.d 1\nmod.d.v", 'v', 0, kNoKind, "DoMod :: Execution Engine - Cannot operate on string type"},
    });
}

// push.i with the operator after it, and set with the branch after it, run in one dispatch when
// the left operand is a number value; every other case, and a branch into the middle of a pair,
// must give what the instructions give one by one.
TEST_F(VmOperators, PairsRunTogetherGiveWhatTheirInstructionsGiveApart) {
    // Each fused form sits beside a branch into its middle, and every row must match the
    // one-by-one result. A branch onto sub.i.v skips the push of 100 and runs 10 - 4 = 6; for a op
    // (b op k), 1.5 + 4 * 3 = 13.5, 10 - (-9 mod 7) = 10 - (-2) = 12 and 3 * (-9 mod -7) = -6, and
    // storing 2 * (-14 mod 7) keeps -0.0. An int32 local plus 2 gives 7 with no kind checked, and
    // a text operand reports as the unfused operator does.
    Check({
        {"push.d 7.5\nconv.d.v\npush.i 2\nmod.i.v", 'v', 1.5, VALUE_REAL, nullptr},
        {"push.d -7\nconv.d.v\npush.i 2\nmod.i.v", 'v', -1, VALUE_REAL, nullptr},
        {"push.d -4\nconv.d.v\npush.i 2\nmod.i.v", 'v', -0.0, VALUE_REAL, nullptr},
        {"push.d 5e15\nconv.d.v\npush.i 7\nmod.i.v", 'v', 2, VALUE_REAL, nullptr},
        {"push.d 3\nconv.d.v\npush.i 0\nmod.i.v", 'v', 0, kNoKind, "DoMod :: Divide by zero"},
        {"push.d 2.5\nconv.d.v\npush.i 4\nmul.i.v", 'v', 10, VALUE_REAL, nullptr},
        {"push.d 2.5\nconv.d.v\npush.i 4\nsub.i.v", 'v', -1.5, VALUE_REAL, nullptr},
        {"push.d 2.5\nconv.d.v\npush.i -4\nadd.i.v", 'v', -1.5, VALUE_REAL, nullptr},
        {"push.v args 5\npush.i 1\nsub.i.v", 'v', 0, kNoKind, "DoSub :: Execution Engine - Cannot operate on string type"},
        // The branch lands on the operator of a pair: it runs alone on the value and the 4.
        {"push.d 10\nconv.d.v\npush.i 4\nb op\npush.i 100\nop:\nsub.i.v", 'v', 6, VALUE_REAL, nullptr},
        {"push.d 1\nconv.d.v\npush.d 2\nconv.d.v\nset.v.v lt\nbt yes\npush.i 0\nb end\nyes:\npush.i 1\nend:", 'i', 1, kNoKind, nullptr},
        {"push.d 1\nconv.d.v\npush.d 2\nconv.d.v\nset.v.v gt\nbt yes\npush.i 0\nb end\nyes:\npush.i 1\nend:", 'i', 0, kNoKind, nullptr},
        {"push.d 2\nconv.d.v\npush.i 2\nset.i.v eq\nbf no\npush.i 1\nb end\nno:\npush.i 0\nend:", 'i', 1, kNoKind, nullptr},
        {"push.v args 5\npush.v args 5\nset.v.v eq\nbf no\npush.i 1\nb end\nno:\npush.i 0\nend:", 'i', 1, kNoKind, nullptr},
        {"push.v args 0\npush.i -8\nset.i.v ne\nbt yes\npush.i 0\nb end\nyes:\npush.i 1\nend:", 'i', 0, kNoKind, nullptr},
        // Locals read in pairs.
        {"push.d 6\nconv.d.v\npop.v.v local 100000\npush.d 4\nconv.d.v\npop.v.v local 100001\n"
         "push.l.v 100000\npush.l.v 100001\nsub.v.v", 'v', 2, VALUE_REAL, nullptr},
        {"push.v args 5\npop.v.v local 100000\npush.d 4\nconv.d.v\npop.v.v local 100001\n"
         "push.l.v 100001\npush.l.v 100000\nadd.v.v", 'v', 0, kNoKind, "DoAdd :: Execution Error"},
        // push.i.e (the 16-bit constant form) with the operator after it, on a value.
        {"push.d 7.5\nconv.d.v\npush.i.e 2\nmod.i.v", 'v', 1.5, VALUE_REAL, nullptr},
        {"push.d -4\nconv.d.v\npush.i.e 2\nmod.i.v", 'v', -0.0, VALUE_REAL, nullptr},
        {"push.d 5e15\nconv.d.v\npush.i.e 7\nmod.i.v", 'v', 2, VALUE_REAL, nullptr},
        {"push.d 3\nconv.d.v\npush.i.e 0\nmod.i.v", 'v', 0, kNoKind, "DoMod :: Divide by zero"},
        {"push.d 2.5\nconv.d.v\npush.i.e 4\nmul.i.v", 'v', 10, VALUE_REAL, nullptr},
        {"push.d 2.5\nconv.d.v\npush.i.e -4\nsub.i.v", 'v', 6.5, VALUE_REAL, nullptr},
        {"push.d 2.5\nconv.d.v\npush.i.e -4\nadd.i.v", 'v', -1.5, VALUE_REAL, nullptr},
        {"push.v args 5\npush.i.e 1\nsub.i.v", 'v', 0, kNoKind, "DoSub :: Execution Engine - Cannot operate on string type"},
        {"push.d 10\nconv.d.v\npush.i.e 4\nb op\npush.i.e 100\nop:\nsub.i.v", 'v', 6, VALUE_REAL, nullptr},
        // A local with the push.i and operator after it.
        {"push.d 7.5\nconv.d.v\npop.v.v local 100000\npush.l.v 100000\npush.i.e 2\nmod.i.v", 'v', 1.5, VALUE_REAL, nullptr},
        {"push.d -4\nconv.d.v\npop.v.v local 100000\npush.l.v 100000\npush.i.e 2\nmod.i.v", 'v', -0.0, VALUE_REAL, nullptr},
        {"push.d 3\nconv.d.v\npop.v.v local 100000\npush.l.v 100000\npush.i.e 0\nmod.i.v", 'v', 0, kNoKind, "DoMod :: Divide by zero"},
        {"push.d 2.5\nconv.d.v\npop.v.v local 100000\npush.l.v 100000\npush.i.e 4\nmul.i.v", 'v', 10, VALUE_REAL, nullptr},
        {"push.d 2.5\nconv.d.v\npop.v.v local 100000\npush.l.v 100000\npush.i.e 4\nsub.i.v", 'v', -1.5, VALUE_REAL, nullptr},
        {"push.d 2.5\nconv.d.v\npop.v.v local 100000\npush.l.v 100000\npush.i.e -4\nadd.i.v", 'v', -1.5, VALUE_REAL, nullptr},
        {"push.v args 5\npop.v.v local 100000\npush.l.v 100000\npush.i.e 1\nsub.i.v", 'v', 0, kNoKind,
         "DoSub :: Execution Engine - Cannot operate on string type"},
        {"push.i 5\nconv.i.v\npop.v.v local 100000\npush.l.v 100000\npush.i.e 2\nadd.i.v", 'v', 7, kNoKind, nullptr},
        // The branch lands on the push.i after a local: the pair's push.l never runs.
        {"push.d 10\nconv.d.v\npop.v.v local 100000\npush.d 3\nconv.d.v\nb k\npush.l.v 100000\nk:\npush.i.e 4\nsub.i.v", 'v',
         -1, VALUE_REAL, nullptr},
        // An operator's result stored straight into a local, over a number and over a text.
        {"push.d 0\nconv.d.v\npop.v.v local 100000\npush.d 6\nconv.d.v\npush.d 4\nconv.d.v\nsub.v.v\npop.v.v local 100000\n"
         "push.l.v 100000", 'v', 2, VALUE_REAL, nullptr},
        {"push.d 6\nconv.d.v\npush.d 4\nconv.d.v\nsub.v.v\npop.v.v local 100000\npush.l.v 100000", 'v', 2, VALUE_REAL, nullptr},
        {"push.v args 5\npop.v.v local 100000\npush.d 2.5\nconv.d.v\npush.d 4\nconv.d.v\nmul.v.v\npop.v.v local 100000\n"
         "push.l.v 100000", 'v', 10, VALUE_REAL, nullptr},
        {"push.d 6\nconv.d.v\npush.v args 5\nadd.v.v\npop.v.v local 100000\npush.l.v 100000", 'v', 0, kNoKind,
         "DoAdd :: Execution Error"},
        // x = y + k and x = y - k.
        {"push.d 6\nconv.d.v\npop.v.v local 100000\npush.d 0\nconv.d.v\npop.v.v local 100001\npush.l.v 100000\n"
         "push.i.e 1\nadd.i.v\npop.v.v local 100001\npush.l.v 100001", 'v', 7, VALUE_REAL, nullptr},
        {"push.d 6\nconv.d.v\npop.v.v local 100000\npush.l.v 100000\npush.i.e 1\nsub.i.v\npop.v.v local 100000\n"
         "push.l.v 100000", 'v', 5, VALUE_REAL, nullptr},
        {"push.v args 5\npop.v.v local 100000\npush.l.v 100000\npush.i.e 1\nsub.i.v\npop.v.v local 100001\n"
         "push.l.v 100001", 'v', 0, kNoKind, "DoSub :: Execution Engine - Cannot operate on string type"},
        {"push.v args 5\npop.v.v local 100001\npush.d 6\nconv.d.v\npop.v.v local 100000\npush.l.v 100000\npush.i.e 1\n"
         "add.i.v\npop.v.v local 100001\npush.l.v 100001", 'v', 7, VALUE_REAL, nullptr},
        // An argument with the push.i and operator after it.
        {"push.v args 12\npush.i.e 2\nmod.i.v", 'v', 1.5, VALUE_REAL, nullptr},
        {"push.v args 12\npush.i.e 4\nmul.i.v", 'v', 30, VALUE_REAL, nullptr},
        {"push.v args 12\npush.i.e 4\nsub.i.v", 'v', 3.5, VALUE_REAL, nullptr},
        {"push.v args 12\npush.i.e -4\nadd.i.v", 'v', 3.5, VALUE_REAL, nullptr},
        {"push.v args 12\npush.i.e 0\nmod.i.v", 'v', 0, kNoKind, "DoMod :: Divide by zero"},
        {"push.v args 0\npush.i.e 3\nadd.i.v", 'v', -5, kNoKind, nullptr},
        {"push.d 10\nconv.d.v\nb k\npush.v args 12\nk:\npush.i.e 4\nsub.i.v", 'v', 6, VALUE_REAL, nullptr},
        // A constant comparison with its branch.
        {"push.d 1\nconv.d.v\npush.i.e 2\nset.i.v lt\nbf no\npush.i 1\nb end\nno:\npush.i 0\nend:", 'i', 1, kNoKind, nullptr},
        {"push.d 3\nconv.d.v\npush.i.e 2\nset.i.v lt\nbf no\npush.i 1\nb end\nno:\npush.i 0\nend:", 'i', 0, kNoKind, nullptr},
        {"push.d 2\nconv.d.v\npush.i.e 2\nset.i.v le\nbt yes\npush.i 0\nb end\nyes:\npush.i 1\nend:", 'i', 1, kNoKind, nullptr},
        {"push.v args 12\npush.i.e 7\nset.i.v gt\nbt yes\npush.i 0\nb end\nyes:\npush.i 1\nend:", 'i', 1, kNoKind, nullptr},
        {"push.v args 0\npush.i.e -8\nset.i.v eq\nbt yes\npush.i 0\nb end\nyes:\npush.i 1\nend:", 'i', 1, kNoKind, nullptr},
        // The branch lands on the comparison: the push.i before it never runs.
        {"push.d 1\nconv.d.v\npush.i.e 5\nb s\npush.i.e 0\ns:\nset.i.v lt\nbt yes\npush.i 0\nb end\nyes:\npush.i 1\nend:", 'i', 1,
         kNoKind, nullptr},
        // A local or an argument compared with a constant, with the branch.
        {"push.d 1.5\nconv.d.v\npop.v.v local 100000\npush.l.v 100000\npush.i.e 2\nset.i.v lt\nbf no\npush.i 1\nb end\n"
         "no:\npush.i 0\nend:", 'i', 1, kNoKind, nullptr},
        {"push.d 2\nconv.d.v\npop.v.v local 100000\npush.l.v 100000\npush.i.e 2\nset.i.v ne\nbt yes\npush.i 0\nb end\n"
         "yes:\npush.i 1\nend:", 'i', 0, kNoKind, nullptr},
        {"push.i 2\nconv.i.v\npop.v.v local 100000\npush.l.v 100000\npush.i.e 2\nset.i.v eq\nbt yes\npush.i 0\nb end\n"
         "yes:\npush.i 1\nend:", 'i', 1, kNoKind, nullptr},
        {"push.v args 12\npush.i.e 8\nset.i.v ge\nbf no\npush.i 1\nb end\nno:\npush.i 0\nend:", 'i', 0, kNoKind, nullptr},
        {"push.v args 12\npush.i.e 7\nset.i.v gt\nbf no\npush.i 1\nb end\nno:\npush.i 0\nend:", 'i', 1, kNoKind, nullptr},
        {"push.v args 0\npush.i.e -9\nset.i.v gt\nbf no\npush.i 1\nb end\nno:\npush.i 0\nend:", 'i', 1, kNoKind, nullptr},
        // Two locals compared, with the branch.
        {"push.d 1\nconv.d.v\npop.v.v local 100000\npush.d 2\nconv.d.v\npop.v.v local 100001\npush.l.v 100000\n"
         "push.l.v 100001\nset.v.v lt\nbf no\npush.i 1\nb end\nno:\npush.i 0\nend:", 'i', 1, kNoKind, nullptr},
        {"push.d 1\nconv.d.v\npop.v.v local 100000\npush.d 2\nconv.d.v\npop.v.v local 100001\npush.l.v 100000\n"
         "push.l.v 100001\nset.v.v ge\nbt yes\npush.i 0\nb end\nyes:\npush.i 1\nend:", 'i', 0, kNoKind, nullptr},
        {"push.v args 5\npop.v.v local 100000\npush.v args 5\npop.v.v local 100001\npush.l.v 100000\n"
         "push.l.v 100001\nset.v.v eq\nbf no\npush.i 1\nb end\nno:\npush.i 0\nend:", 'i', 1, kNoKind, nullptr},
        {"push.i 5\nconv.i.v\npop.v.v local 100000\npush.d 5\nconv.d.v\npop.v.v local 100001\npush.l.v 100000\n"
         "push.l.v 100001\nset.v.v eq\nbf no\npush.i 1\nb end\nno:\npush.i 0\nend:", 'i', 1, kNoKind, nullptr},
        // A computed value stored in a local and read back.
        {"push.d 6\nconv.d.v\npush.i.e 1\nconv.i.v\nadd.v.v\npop.v.v local 100000\npush.l.v 100000\npush.l.v 100000\n"
         "mul.v.v", 'v', 49, VALUE_REAL, nullptr},
        // A local, a local's operation on a constant, and the operator of the two: a op (b op k).
        {"push.d 1.5\nconv.d.v\npop.v.v local 100000\npush.d 4\nconv.d.v\npop.v.v local 100001\n"
         "push.l.v 100000\npush.l.v 100001\npush.i.e 3\nmul.i.v\nadd.v.v", 'v', 13.5, VALUE_REAL, nullptr},
        {"push.d 10\nconv.d.v\npop.v.v local 100000\npush.d -9\nconv.d.v\npop.v.v local 100001\n"
         "push.l.v 100000\npush.l.v 100001\npush.i.e 7\nmod.i.v\nsub.v.v", 'v', 12, VALUE_REAL, nullptr},
        {"push.d 3\nconv.d.v\npop.v.v local 100000\npush.d -9\nconv.d.v\npop.v.v local 100001\n"
         "push.l.v 100000\npush.l.v 100001\npush.i.e -7\nmod.i.v\nmul.v.v", 'v', -6, VALUE_REAL, nullptr},
        {"push.d 3\nconv.d.v\npop.v.v local 100000\npush.d 7.5\nconv.d.v\npop.v.v local 100001\n"
         "push.l.v 100000\npush.l.v 100001\npush.i.e 2\nmod.i.v\nmul.v.v", 'v', 4.5, VALUE_REAL, nullptr},
        {"push.d 1\nconv.d.v\npop.v.v local 100000\npush.d 5e15\nconv.d.v\npop.v.v local 100001\n"
         "push.l.v 100000\npush.l.v 100001\npush.i.e 7\nmod.i.v\nadd.v.v", 'v', 3, VALUE_REAL, nullptr},
        {"push.d 2\nconv.d.v\npop.v.v local 100000\npush.d 8\nconv.d.v\npop.v.v local 100001\n"
         "push.l.v 100000\npush.l.v 100001\npush.i.e 4\nsub.i.v\nsub.v.v", 'v', -2, VALUE_REAL, nullptr},
        {"push.d 2\nconv.d.v\npop.v.v local 100000\npush.d 8\nconv.d.v\npop.v.v local 100001\n"
         "push.l.v 100000\npush.l.v 100001\npush.i.e 0\nmod.i.v\nadd.v.v", 'v', 0, kNoKind, "DoMod :: Divide by zero"},
        {"push.i 5\nconv.i.v\npop.v.v local 100000\npush.d 4\nconv.d.v\npop.v.v local 100001\n"
         "push.l.v 100000\npush.l.v 100001\npush.i.e 3\nmul.i.v\nadd.v.v", 'v', 17, kNoKind, nullptr},
        {"push.d 1\nconv.d.v\npop.v.v local 100000\npush.v args 5\npop.v.v local 100001\n"
         "push.l.v 100000\npush.l.v 100001\npush.i.e 3\nmul.i.v\nadd.v.v", 'v', 0, kNoKind,
         "DoMul :: Execution Error"},
        // The branch lands on the second local: the first push.l never runs.
        {"push.d 1\nconv.d.v\npop.v.v local 100000\npush.d 4\nconv.d.v\npop.v.v local 100001\n"
         "push.d 100\nconv.d.v\nb k\npush.l.v 100000\nk:\npush.l.v 100001\npush.i.e 3\nmul.i.v\nsub.v.v", 'v', 88,
         VALUE_REAL, nullptr},
        // The value under a local's operation on a constant, the operator of both, stored in a local.
        {"push.d 0\nconv.d.v\npop.v.v local 100000\npush.d -9\nconv.d.v\npop.v.v local 100001\n"
         "push.d 20\nconv.d.v\npush.l.v 100001\npush.i.e 7\nmod.i.v\nsub.v.v\npop.v.v local 100000\npush.l.v 100000",
         'v', 22, VALUE_REAL, nullptr},
        {"push.d 0\nconv.d.v\npop.v.v local 100000\npush.d -14\nconv.d.v\npop.v.v local 100001\n"
         "push.d 2\nconv.d.v\npush.l.v 100001\npush.i.e 7\nmod.i.v\nmul.v.v\npop.v.v local 100000\npush.l.v 100000",
         'v', -0.0, VALUE_REAL, nullptr},
        {"push.d 0\nconv.d.v\npop.v.v local 100000\npush.d 2.5\nconv.d.v\npop.v.v local 100001\n"
         "push.d 20\nconv.d.v\npush.l.v 100001\npush.i.e 4\nmul.i.v\nadd.v.v\npop.v.v local 100001\npush.l.v 100001",
         'v', 30, VALUE_REAL, nullptr},
        {"push.v args 5\npop.v.v local 100000\npush.d 6\nconv.d.v\npop.v.v local 100001\n"
         "push.d 20\nconv.d.v\npush.l.v 100001\npush.i.e 1\nadd.i.v\nsub.v.v\npop.v.v local 100000\npush.l.v 100000",
         'v', 13, VALUE_REAL, nullptr},
        {"push.d 0\nconv.d.v\npop.v.v local 100000\npush.d 6\nconv.d.v\npop.v.v local 100001\n"
         "push.d 20\nconv.d.v\npush.l.v 100001\npush.i.e 0\nmod.i.v\nsub.v.v\npop.v.v local 100000\npush.l.v 100000",
         'v', 0, kNoKind, "DoMod :: Divide by zero"},
    });
}

TEST_F(VmOperators, StringsConcatenateAndRepeatAndAreConsumed) {
    // Concatenation appends the right text to the left, and a handle-0 item acts as the empty
    // text. Repetition takes the count as the left operand with the text on top: 3 gives "ababab",
    // 2.9 cuts to 2, and -1, NaN or the int32 -8 give the empty text.
    CheckTexts({
        {"push.s 0\npush.s 1\nadd.s.s", 's', "abcd"},
        {"push.s 0\nconv.s.v\npush.s 1\nconv.s.v\nadd.v.v", 'v', "abcd"},
        {"push.v args 5\npush.s 1\nadd.s.v", 'v', "abcd"},
        {"push.v args 5\npush.v args 5\nadd.v.v", 'v', "abab"},
        // A ".s" item of handle 0 (push.ds of no condition) has no record: the empty text.
        {"push.ds 0\npush.s 1\nadd.s.s", 's', "cd"},
        {"push.s 0\npush.ds 0\nadd.s.s", 's', "ab"},
        {"push.i 3\npush.s 0\nmul.s.i", 's', "ababab"},
        {"push.d 2.9\npush.s 0\nmul.s.d", 's', "abab"},
        {"push.i -1\npush.s 0\nmul.s.i", 's', ""},
        {"push.d nan\npush.s 0\nmul.s.d", 's', ""},
        {"push.i 2\npush.v args 5\nmul.v.i", 'v', "abab"},
        {"push.v args 0\npush.s 0\nmul.s.v", 'v', ""},
    });
    // Repetition refuses a text under the count, two texts, and an int64 count. The size is 2
    // characters times the count in 64 bits: 2 * (2^31 - 1) = 4294967294 and 2 * 2^30 = 2^31 are
    // both refused rather than wrapping to a small size.
    Check({
        {"push.s 0\npush.i 3\nmul.i.s", 'v', 0, kNoKind, "DoMul :: Execution Error"},
        {"push.s 0\npush.s 0\nmul.s.s", 'v', 0, kNoKind, "DoMul :: Execution Error"},
        {"push.l 3\npush.s 0\nmul.s.l", 'v', 0, kNoKind, "DoMul :: Execution Error"},
        // Sized in 64 bits: "ab" 2^31 - 1 times is refused before anything is allocated.
        {"push.i 2147483647\npush.s 0\nmul.s.i", 'v', 0, kNoKind, "DoMul :: Execution Error"},
        {"push.d 1073741824\npush.s 0\nmul.s.d", 'v', 0, kNoKind, "DoMul :: Execution Error"},
    });
}

// Unsigned shr of -8 by 1 treats the 32-bit pattern as unsigned: 0xFFFFFFF8 >> 1 = 0x7FFFFFFC =
// 2147483644, in a double slot as well. In 64 bits the expected 2^63 - 4 and 2^63 - 1 both round
// to 2^63 as doubles, the precision Check compares at. By these rows, a count of 200 on an int64
// gives the largest int64.
TEST_F(VmOperators, ShrUnsignedFlagClearsTheSignBit) {
    Check({
        {"push.i -8\npush.i 1\nshr.i.i u", 'i', 2147483644.0, kNoKind, nullptr},
        {"push.i -8\npush.d 1\nshr.d.i u", 'd', 2147483644.0, kNoKind, nullptr},
        {"push.l -8\npush.i 1\nshr.i.l u", 'l', 9223372036854775804.0, kNoKind, nullptr},
        {"push.d -8\npush.i 1\nshr.i.d u", 'd', 9223372036854775804.0, kNoKind, nullptr},
        {"push.l -8\npush.i 200\nshr.i.l u", 'l', 9223372036854775807.0, kNoKind, nullptr},
    });
}

// Each result lands in the slot its declared types give: an int by an int is an int item, a long
// operand makes a long item, an int64 value keeps INT64, and 7 over a true bool value gives a real
// 7. -7 rem 2 gives -3, and text operands report in the same words as mod, with :1: only for the
// right.
TEST_F(VmOperators, RemPlacesItsResultByTheWholeTypeByte) {
    // 0x22 a 4-byte item, 0x23 an 8-byte item, 0x25 and 0x53 a value with the result's kind.
    Check({
        {"push.i 7\npush.i 2\nrem.i.i", 'i', 3, kNoKind, nullptr},
        {"push.l 7\npush.i 2\nrem.i.l", 'l', 3, kNoKind, nullptr},
        {"push.v args 1\npush.i 2\nrem.i.v", 'v', 2, VALUE_INT64, nullptr},
        {"push.i 7\npush.v args 4\nrem.v.i", 'v', 7, VALUE_REAL, nullptr},
        {"push.d -7\npush.d 2\nrem.d.d", 'd', -3, kNoKind, nullptr},
        {"push.l 7\npush.i 0\nrem.i.l", 'l', 0, kNoKind, "DoRem :: Divide by zero"},
        {"push.d 1\npush.v args 5\nrem.v.d", 'v', 0, kNoKind, "DoRem :1: Execution Engine - Cannot operate on string type"},
        {"push.v args 5\npush.d 1\nrem.d.v", 'v', 0, kNoKind, "DoRem :: Execution Engine - Cannot operate on string type"},
    });
}

// args 11's flag bit makes it malformed, and array and text operands report in their own words. By
// the rows, mode 1 gives an int item holding the logical not (the empty text and 0.0 give 1, "ab"
// gives 0), and mode 2 a real value holding the complement: 5 gives -6 and 4294967295 gives 0, as
// an all-ones 32-bit complement would. Typed not of the double 2.7 gives -3.
TEST_F(VmOperators, NotModesAndTheWholeKindWord) {
    Check({
        {"push.v args 11\nnot.v.v", 'v', 0, kNoKind, "DoNot :: Malformed variable"},
        {"push.v args 10\nnot.v.v", 'v', 0, kNoKind, "DoNot :: illegal array use"},
        {"push.v args 5\nnot.v.v", 'v', 0, kNoKind, "DoNot :: Execution Engine - Cannot operate on string type"},
        {"push.d 2.7\nnot.d.d", 'd', -3, kNoKind, nullptr},
        {"push.s 8\nnot.s.s 1", 'i', 1, kNoKind, nullptr},
        {"push.s 0\nnot.s.s 1", 'i', 0, kNoKind, nullptr},
        {"push.d 0\nnot.d.d 1", 'i', 1, kNoKind, nullptr},
        {"push.d 5\nnot.d.d 2", 'v', -6, VALUE_REAL, nullptr},
        {"push.d 4294967295\nnot.d.d 2", 'v', 0, VALUE_REAL, nullptr},
    });
}

// Script mode: the throw's kind and text, and nothing pushed after it.
class VmScriptMode : public VmOperators {
protected:
    // The name and message the pending error must carry after the throw.
    struct Throw {
        const char* text;
        const char* kind;
        const char* message;
    };
    // For each row: clears pending exceptions, runs the program, checks that no handler took the
    // throw, then reads the name and message of the error it left.
    void CheckThrows(const std::vector<Throw>& rows) {
        for (const Throw& k : rows) {
            SCOPED_TRACE(k.text);
            // Cleared first so the texts read below belong to this row's throw.
            JS_ResetExceptions();
            // The throw ends the run before anything after the operator runs.
            std::string error = ErrorArgs(std::string("push.i 99\n") + k.text + "\nexit.i");
            // The report must mention the unhandled exception; on failure the whole text is
            // printed.
            EXPECT_NE(error.find("Unable to find a handler for exception"), std::string::npos) << error;
            EXPECT_EQ(PendingErrorText("name"), k.kind);
            EXPECT_EQ(PendingErrorText("message"), k.message);
        }
    }
};

// Mode 1 makes add with a text operand concatenate, with numbers in their script form: 1 and "2"
// give "12", 0.1 stays "0.1", and true and undefined are spelled out.
TEST_F(VmScriptMode, OperatorsConvertByTheScriptRules) {
    CheckTexts({
        {"push.d 1\npush.s 3\nadd.s.d 1", 'v', "12"},
        {"push.s 0\npush.i 7\nadd.i.s 1", 'v', "ab7"},
        {"push.s 0\npush.d 0.1\nadd.d.s 1", 'v', "ab0.1"},
        {"push.s 0\npush.i 1\nconv.i.b\nadd.b.s 1", 'v', "abtrue"},
        {"push.v args 5\npush.v args 2\nadd.v.v 1", 'v', "abundefined"},
    });
    // Local alias for the rows below, which Check tests with isnan.
    const double nan = kNaN;
    // Every result here is a real value. Mode 2 adds two numeric texts as numbers, "1" + "2"
    // giving 3; division by zero gives infinity, % by 0 gives NaN, -5 % 3 is -2 and 5 % inf is 5.
    // Bitwise operands go through 32 bits: -1 & 255 is 255, 4294967295 | 0 is -1, and a count of
    // 4294967297 (2^32 + 1) acts as 1, so -1 << 1 gives -2.
    Check({
        {"push.s 2\npush.s 3\nadd.s.s 2", 'v', 3, VALUE_REAL, nullptr},
        {"push.d 1\npush.d 2\nadd.d.d 1", 'v', 3, VALUE_REAL, nullptr},
        {"push.s 9\nneg.s.s 2", 'v', 5, VALUE_REAL, nullptr},
        {"push.s 9\nneg.s.s 1", 'v', -5, VALUE_REAL, nullptr},
        {"push.s 2\npush.i 3\nsub.i.s 1", 'v', -2, VALUE_REAL, nullptr},
        {"push.s 0\npush.i 3\nmul.i.s 1", 'v', nan, VALUE_REAL, nullptr},
        {"push.i 1\npush.i 0\ndiv.i.i 1", 'v', kInf, VALUE_REAL, nullptr},
        {"push.i 5\npush.i 0\nmod.i.i 1", 'v', nan, VALUE_REAL, nullptr},
        {"push.i -5\npush.i 3\nmod.i.i 1", 'v', -2, VALUE_REAL, nullptr},
        {"push.i 5\npush.d inf\nmod.d.i 1", 'v', 5, VALUE_REAL, nullptr},
        {"push.d -0\npush.i 3\nmod.i.d 1", 'v', -0.0, VALUE_REAL, nullptr},
        {"push.d inf\npush.i 3\nmod.i.d 1", 'v', nan, VALUE_REAL, nullptr},
        {"push.i -8\npush.i 1\nshr.i.i 1", 'v', -4, VALUE_REAL, nullptr},
        {"push.i -8\npush.i 1\nshr.i.i 1 u", 'v', 2147483644.0, VALUE_REAL, nullptr},
        {"push.i 1\npush.i 33\nshl.i.i 1", 'v', 2, VALUE_REAL, nullptr},
        {"push.i 1\npush.i 31\nshl.i.i 1", 'v', -2147483648.0, VALUE_REAL, nullptr},
        {"push.i -1\npush.i 255\nand.i.i 1", 'v', 255, VALUE_REAL, nullptr},
        {"push.d 4294967295\npush.i 0\nor.i.d 1", 'v', -1, VALUE_REAL, nullptr},
        {"push.d 1e300\npush.d nan\nxor.d.d 5", 'v', 0, VALUE_REAL, nullptr},
        {"push.d -1\npush.d 4294967297\nshl.d.d 3", 'v', -2, VALUE_REAL, nullptr},
    });
    // neg of NaN gives the NaN whose bits are all set but the sign.
    RValue r = RunArgs(Program("push.d nan\nneg.d.d 1\nret.v"));
    // The double's bits are copied out with memcpy so the exact NaN pattern is compared; isnan
    // would accept any NaN.
    uint64_t bits;
    std::memcpy(&bits, &r.val, sizeof bits);
    EXPECT_EQ(bits, 0x7FFFFFFFFFFFFFFFull);
    // Modulo by zero in mode 1 must leave the same NaN pattern as the negated NaN.
    r = RunArgs(Program("push.i 5\npush.i 0\nmod.i.i 1\nret.v"));
    std::memcpy(&bits, &r.val, sizeof bits);
    EXPECT_EQ(bits, 0x7FFFFFFFFFFFFFFFull);
}

// Each row leaves one operand unset or unconvertible, and expects the throw's name and its message
// word for word; the messages differ by operator, side and comparison mode, so each pair is pinned
// on its own.
TEST_F(VmScriptMode, UnsetOperandsThrowReferenceErrorsAndPushNothing) {
    // Declared type 8 takes no space and pops as the unset marker.
    CheckThrows({
        {"push.i 1\nsub.i.~ 1", "ReferenceError", "could not find variable before '-'"},
        {"push.i 1\nsub.~.i 1", "ReferenceError", "could not find variable after '-'"},
        {"sub.~.~ 1", "ReferenceError", "could not find variable before '-'"},
        {"push.i 1\nadd.~.i 1", "ReferenceError", "could not find variable after '+' operator"},
        {"push.i 1\nadd.i.~ 2", "ReferenceError", "could not find variable before '+'"},
        {"push.i 1\nmul.~.i 1", "ReferenceError", "could not find lhs variable on multiply"},
        {"push.i 1\nor.~.i 1", "ReferenceError", "could not find variable after '|'"},
        {"neg.~.~ 1", "ReferenceError", "could not find lhs variable in unary-"},
        {"not.~.~ 1", "ReferenceError", "could not find lhs variable in logical not"},
        {"conv.~.v 2", "ReferenceError", "could not find lhs variable on conv"},
        {"push.i 1\nset.~.i 7", "ReferenceError", "could not find lhs variable on assignment"},
        {"push.i 1\nset.i.~ 15", "ReferenceError", "could not find variable before '==='/'!=='"},
        {"push.i 1\nset.~.i 12", "ReferenceError", "could not find variable after comparison"},
        // Conversions that cannot be done throw the operator's TypeError.
        {"push.v args 3\npush.i 1\nsub.i.v 1", "TypeError", "Could not convert left-hand-side of subtraction operator to a number"},
        {"push.i 1\npush.v args 3\nmod.v.i 1", "TypeError", "Could not convert right-hand-side of '%' operator to a number"},
        {"push.i 1\npush.v args 3\nshr.v.i 1 u", "TypeError", "DoOr - could not convert rhs expr to a number #1"},
        {"push.i 1\npush.i 2\nset.i.i 11", "TypeError", "right-hand side of in operator must be an object"},
    });
}

TEST_F(VmScriptMode, ComparisonKindsSevenToFifteen) {
    // A plain object with one property, used by the mode 11 rows, whose throw text names the in
    // operator.
    object_ = ZKObjectBase_New(0, VALUE_UNSET, false);
    // The property "x" with the value 1.
    object_->AddRealProperty("x", 1, 0);
    // Replaces the pointer at index 3 with the object for this test only; TearDown frees object_.
    args_[3] = RValue_MakeObject(object_);
    // Modes 7 to 15 give 0 or 1 in an int item; NaN against 2 gives 0 under modes 9 and 10. Mode
    // 11 gives 1 for "x" and 0 for "ab" on the object. The text "1" against 1 gives 1 under 12 and
    // 15 and 0 under 13 and 14; the object against itself gives 1 under 14, undefined against a
    // null pointer 0. The conv modes make the empty text false, "ab" true, "42abc" NaN and "5" 5.
    Check({
        {"push.i 1\npush.i 2\nset.i.i 7", 'i', 1, kNoKind, nullptr},
        {"push.i 2\npush.i 1\nset.i.i 8", 'i', 1, kNoKind, nullptr},
        {"push.i 2\npush.i 2\nset.i.i 9", 'i', 1, kNoKind, nullptr},
        {"push.d nan\npush.i 2\nset.i.d 9", 'i', 0, kNoKind, nullptr},
        {"push.d nan\npush.i 2\nset.i.d 10", 'i', 0, kNoKind, nullptr},
        {"push.s 4\npush.s 5\nset.s.s 8", 'i', 1, kNoKind, nullptr},
        // Texts compare by decoded code points: the lone byte E9 starts a sequence the text cuts short,
        // so it reads as the empty text, which "z" is not less than.
        {"push.s 6\npush.s 7\nset.s.s 8", 'i', 0, kNoKind, nullptr},
        {"push.s 13\npush.v args 3\nset.v.s 11", 'i', 1, kNoKind, nullptr},
        {"push.s 0\npush.v args 3\nset.v.s 11", 'i', 0, kNoKind, nullptr},
        {"push.i 1\npush.s 2\nset.s.i 12", 'i', 1, kNoKind, nullptr},
        {"push.i 1\npush.s 2\nset.s.i 13", 'i', 0, kNoKind, nullptr},
        {"push.i 1\npush.s 2\nset.s.i 14", 'i', 0, kNoKind, nullptr},
        {"push.i 1\npush.s 2\nset.s.i 15", 'i', 1, kNoKind, nullptr},
        {"push.v args 2\npush.v args 9\nset.v.v 14", 'i', 0, kNoKind, nullptr},
        {"push.v args 3\npush.v args 3\nset.v.v 14", 'i', 1, kNoKind, nullptr},
        {"push.s 8\nconv.s.b 1", 'i', 0, kNoKind, nullptr},
        {"push.s 0\nconv.s.b 3", 'i', 1, kNoKind, nullptr},
        {"push.s 10\nconv.s.v 2", 'v', kNaN, VALUE_REAL, nullptr},
        {"push.s 9\nconv.s.v 6", 'v', 5, VALUE_REAL, nullptr},
    });
}

// Typed set orders texts "b" above "abc", "ab" below "abc", and the lone byte E9 above "z", unlike
// the script comparison. A handle-0 item equals the empty text and sorts below "ab". "1" equals
// true, the empty text equals false, "1" does not equal the double 1, and undefined equals
// undefined but not 0. Pointer 0x100000010 is below and unequal to 0x200000010, and unequal to 16
// though its low 32 bits are 16; a null pointer equals 0 and false.
TEST_F(VmOperators, TypedComparisonOfTextsBoolsUndefinedAndReferences) {
    Math_ResetEpsilon();
    Check({
        {"push.s 4\npush.s 5\nset.s.s gt", 'i', 1, kNoKind, nullptr},
        {"push.s 0\npush.s 5\nset.s.s lt", 'i', 1, kNoKind, nullptr},
        {"push.s 6\npush.s 7\nset.s.s gt", 'i', 1, kNoKind, nullptr},
        {"push.v args 5\npush.s 0\nset.s.v eq", 'i', 1, kNoKind, nullptr},
        {"push.ds 0\npush.s 8\nset.s.s eq", 'i', 1, kNoKind, nullptr},
        {"push.ds 0\npush.s 0\nset.s.s eq", 'i', 0, kNoKind, nullptr},
        {"push.s 0\npush.ds 0\nset.s.s gt", 'i', 1, kNoKind, nullptr},
        {"push.i 1\nconv.i.b\npush.s 2\nset.s.b eq", 'i', 1, kNoKind, nullptr},
        {"push.i 0\nconv.i.b\npush.ds 0\nset.s.b eq", 'i', 1, kNoKind, nullptr},
        {"push.s 0\npush.i 1\nconv.i.b\nset.b.s lt", 'i', 0, kNoKind, nullptr},
        {"push.s 2\npush.d 1\nset.d.s eq", 'i', 0, kNoKind, nullptr},
        {"push.s 2\npush.d 1\nset.d.s ne", 'i', 1, kNoKind, nullptr},
        {"push.v args 2\npush.v args 2\nset.v.v eq", 'i', 1, kNoKind, nullptr},
        {"push.v args 2\npush.d 0\nset.d.v eq", 'i', 0, kNoKind, nullptr},
        {"push.v args 2\npush.d 0\nset.d.v ne", 'i', 1, kNoKind, nullptr},
        {"push.i 1\nconv.i.b\npush.d 2\nset.d.b eq", 'i', 0, kNoKind, nullptr},
        // References compare by their whole address.
        {"push.v args 6\npush.v args 7\nset.v.v eq", 'i', 0, kNoKind, nullptr},
        {"push.v args 6\npush.v args 7\nset.v.v lt", 'i', 1, kNoKind, nullptr},
        {"push.v args 10\npush.v args 10\nset.v.v eq", 'i', 1, kNoKind, nullptr},
        {"push.v args 9\npush.i 0\nset.i.v eq", 'i', 1, kNoKind, nullptr},
        {"push.v args 9\npush.i 0\nconv.i.b\nset.b.v eq", 'i', 1, kNoKind, nullptr},
        {"push.v args 6\npush.i 16\nset.i.v eq", 'i', 0, kNoKind, nullptr},
        {"push.v args 8\npush.d 1\nset.d.v eq", 'v', 0, kNoKind, "DoSet :2: Malformed variable"},
        {"push.d 1\npush.v args 8\nset.v.d eq", 'v', 0, kNoKind, "DoSet :1: Malformed variable"},
    });
}

// Typed conversions truncate toward zero (2.9 to 2, -2.9 to -2); NaN gives INT_MIN and 1e300
// INT64_MIN; 0.5 becomes false and 0.51 true. Float to double gives 2 from 2.75 while float to
// value keeps 2.75. Int to value is a real, long to value stays INT64, and 4294967297 to int keeps
// the low 32 bits, 1. "42abc" parses to 42, "true" is true and "True" false, and undefined to
// value is a false bool.
TEST_F(VmOperators, ConvByDeclaredTypes) {
    Check({
        {"push.d 2.9\nconv.d.i", 'i', 2, kNoKind, nullptr},
        {"push.d -2.9\nconv.d.i", 'i', -2, kNoKind, nullptr},
        {"push.d nan\nconv.d.i", 'i', -2147483648.0, kNoKind, nullptr},
        {"push.d 1e300\nconv.d.l", 'l', -9223372036854775808.0, kNoKind, nullptr},
        {"push.d 0.5\nconv.d.b", 'b', 0, VALUE_BOOL, nullptr},
        {"push.d 0.51\nconv.d.b", 'b', 1, VALUE_BOOL, nullptr},
        {"push.f 2.75\nconv.f.d", 'd', 2, kNoKind, nullptr},
        {"push.f 2.75\nconv.f.v", 'v', 2.75, VALUE_REAL, nullptr},
        {"push.i 7\nconv.i.v", 'v', 7, VALUE_REAL, nullptr},
        {"push.l 7\nconv.l.v", 'v', 7, VALUE_INT64, nullptr},
        {"push.l 4294967297\nconv.l.i", 'i', 1, kNoKind, nullptr},
        {"push.i -3\nconv.i.l", 'l', -3, kNoKind, nullptr},
        {"push.i 1\nconv.i.b\nconv.b.v", 'v', 1, VALUE_BOOL, nullptr},
        {"push.v args 0\nconv.v.v", 'v', -8, VALUE_REAL, nullptr},
        {"push.v args 4\nconv.v.v", 'v', 1, VALUE_REAL, nullptr},
        {"push.v args 2\nconv.v.v", 'v', 0, VALUE_BOOL, nullptr},
        {"push.v args 2\nconv.v.d", 'd', 0, kNoKind, nullptr},
        {"push.s 10\nconv.s.i", 'i', 42, kNoKind, nullptr},
        {"push.s 10\nconv.s.l", 'l', 42, kNoKind, nullptr},
        {"push.s 11\nconv.s.b", 'b', 1, VALUE_BOOL, nullptr},
        {"push.s 12\nconv.s.b", 'b', 0, VALUE_BOOL, nullptr},
        {"push.s 8\nconv.s.d", 'd', 0, kNoKind, nullptr},
        {"push.v args 5\nconv.v.d", 'd', 0, kNoKind, nullptr},
        {"push.v args 3\nconv.v.d", 'd', 0, kNoKind, "DoConv :1: illegal pointer use"},
        {"push.v args 10\nconv.v.d", 'd', 0, kNoKind, "DoConv :1: illegal array use"},
        {"push.v args 8\nconv.v.d", 'd', 0, kNoKind, "DoConv :1: Malformed variable"},
        {"push.v unset 0\nconv.v.i", 'i', 0, kNoKind, "DoConv :1: Could not find variable"},
        {"push.i 1\nconv.i.~", 'v', 0, kNoKind, "DoConv :: Execution Error"},
    });
    // Doubles print with six significant digits, 3.14159265 as 3.14159 and 1234567 as 1.23457e+06,
    // and infinity as "inf". The int64 2^53 + 1 = 9007199254740993 prints exactly, which a trip
    // through double could not give. A text value converted to text or to value shares the
    // argument's record, so its count is 2.
    CheckTexts({
        {"push.i 1\nconv.i.b\nconv.b.s", 's', "true"},
        {"push.i -5\nconv.i.s", 's', "-5"},
        {"push.l 9007199254740993\nconv.l.s", 's', "9007199254740993"},
        {"push.d 3.14159265\nconv.d.s", 's', "3.14159"},
        {"push.d 1234567\nconv.d.s", 's', "1.23457e+06"},
        {"push.d 100000\nconv.d.s", 's', "100000"},
        {"push.d inf\nconv.d.s", 's', "inf"},
        {"push.v args 2\nconv.v.s", 's', "false"},
        {"push.s 0\nconv.s.v", 'v', "ab"},
        {"push.v args 5\nconv.v.s", 's', "ab", 2},
        {"push.v args 5\nconv.v.v", 'v', "ab", 2},
    });
}


// Every operator over every pair of declared types, typed and in script mode (the programs the
// bytecode fuzz target starts from). Where the result's slot is fixed (a value when either declared
// type is ".v" or in script mode, a bool for set and conversion to a bool, the destination type of a
// typed conv), each run either reports or leaves a result of that slot, and no string handle is left.
TEST_F(VmOperators, EveryTypePairReportsOrFillsItsResultSlot) {
    // One push per entry of letters, in the same order, so index i pushes a value of declared type
    // letters[i]; the last two reach v and s through conv.
    const char* const pushes[] = {"push.d 2.5", "push.f 1.5", "push.i.e 3", "push.l -4", "push.i.e 1\nconv.i.b",
                                  "push.i.e 5\nconv.i.v", "push.i.e 6\nconv.i.s"};
    const std::string letters = "dfilbvs";
    struct Case {
        std::string text;
        char ret;
        bool boolean;   // a declared bool, 0 or 1
    };
    std::vector<Case> cases;
    // Each operator meets every left and right type in both modes, the instruction naming the
    // right type first; set uses mode 12 in script and 3 typed, the others 1 and 0.
    for (const char* op : {"add", "sub", "mul", "div", "rem", "mod", "and", "or", "xor", "shl", "shr", "set"}) {
        bool set = std::strcmp(op, "set") == 0;
        for (int l = 0; l < 7; ++l)
            for (int r = 0; r < 7; ++r)
                for (int script = 0; script < 2; ++script) {
                    // A result comes back as a value in script mode or when either side is a
                    // value; for an operator other than set that leaves 49 script cases plus 13
                    // typed pairs with a v side, 62 in all.
                    bool value = script || letters[l] == 'v' || letters[r] == 'v';
                    if (!set && !value) continue;   // the slot follows the computed type
                    std::string mode = set ? (script ? "12" : "3") : (script ? "1" : "0");
                    cases.push_back({std::string(pushes[l]) + "\n" + pushes[r] + "\n" + op + "." + letters[r] + "." +
                                         letters[l] + " " + mode,
                                     set ? 'i' : 'v', set});
                }
    }
    // Each of the 49 conversions runs in modes 0, 1 and 2: its target slot, an int holding a bool,
    // and a value. With 11 operators at 62 cases each and set's 98, the total is 927 cases.
    for (int from = 0; from < 7; ++from)
        for (int to = 0; to < 7; ++to) {
            std::string conv = std::string(pushes[from]) + "\nconv." + letters[from] + "." + letters[to];
            cases.push_back({conv + " 0", letters[to], false});
            cases.push_back({conv + " 1", 'i', true});
            cases.push_back({conv + " 2", 'v', false});
        }
    // Counts of both outcomes, checked at the end so neither path goes unexercised.
    int reported = 0, finished = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        int live = VMString_Live();
        // Starts unset so a run that reports leaves nothing to free.
        RValue r = RValue_MakeUnset();
        // Run gets no arguments here; every push in these cases is a constant.
        CCode* code = Direct(k.text + "\nret." + k.ret);
        std::string error = varstest::FatalMessageOf([&] { r = Run(code); });
        // A report skips the kind check, the free and the string count for that case.
        if (!error.empty()) {
            ++reported;
            continue;
        }
        ++finished;
        uint32_t kind = RValue_Kind(&r);
        // A bool result returns through ret.i yet must arrive as a real 0 or 1.
        if (k.boolean) {
            EXPECT_TRUE(kind == VALUE_REAL && (r.val == 0.0 || r.val == 1.0)) << kind << " " << r.val;
        } else {
            // Any other finished run must leave one of these five kinds, whatever the operands.
            EXPECT_TRUE(kind == VALUE_REAL || kind == VALUE_STRING || kind == VALUE_INT32 || kind == VALUE_INT64 ||
                        kind == VALUE_BOOL)
                << kind;
        }
        RValue_Free(&r);
        // Compared per case, so a string handle left by one conversion fails that case alone.
        EXPECT_EQ(VMString_Live(), live);
    }
    // Of the 927 cases at least 101 must report and at least 301 must finish, so a change that
    // makes nearly all of them fail, or nearly all of them pass, is caught.
    EXPECT_GT(reported, 100);
    EXPECT_GT(finished, 300);
}

}  // namespace
}  // namespace ZK_UNITY_ID
}  // namespace vmtest
