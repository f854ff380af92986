/*
 * Tests the math family's built-ins: the registration table, kind tests and conversions, rounding
 * and trigonometry edge cases, reported domain errors, min, max and median, the comparison
 * epsilon, and the array routines. Calls go through builtintest helpers that release their
 * arguments, so a test that must keep an array alive passes a counted copy made by Ref or
 * RValue_Copy. At and Row0 read array cells back for the checks. The last tests run each fatal
 * array error in a child process and match the line it prints before exiting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Files/Code/ValueTestSupport.h"
#include "Files/Function/BuiltinTestSupport.h"
#include "Function/Function_Families.h"
#include "Function/Function_Math.h"
#include "Runner/Runner_Globals.h"

namespace ZK_UNITY_ID {

using builtintest::Call;
using builtintest::N;
using builtintest::Number;
using valtest::Str;
using valtest::Val;
using valtest::Row;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

namespace {
class MathBuiltins : public valtest::ValueTest {
protected:
    void SetUp() override {
        RunWide_Init();
        Function_Math_Init();
        ValueTest::SetUp();
    }
    void TearDown() override {
        ValueTest::TearDown();
        RunWide_Release();
    }
};

TEST_F(MathBuiltins, KindTestsCompareTheWholeKindWord) {
    const char* tests[] = {"is_real", "is_string", "is_array", "is_ptr", "is_undefined", "is_int32",
                           "is_int64", "is_bool"};
    // For each kind, exactly one test must answer 1, every other test 0, and typeof must give the
    // case's name.
    struct Case {
        const char* name;
        RValue (*make)();
        const char* trueFor;   // the one test that answers 1
    } cases[] = {
        {"number", [] { return N(1.5); }, "is_real"},
        {"string", [] { return Str("5"); }, "is_string"},
        {"array", [] { return valtest::Row({N(1)}); }, "is_array"},
        {"ptr", [] { return RValue_MakePtr(nullptr); }, "is_ptr"},
        {"undefined", [] { return RValue_MakeUndefined(); }, "is_undefined"},
        {"int32", [] { return RValue_MakeInt32(3); }, "is_int32"},
        {"int64", [] { return RValue_MakeInt64(3); }, "is_int64"},
        {"bool", [] { return RValue_MakeBool(true); }, "is_bool"},
    };
    for (const Case& c : cases) {
        for (const char* test : tests) {
            // make() builds a fresh value for each call because Number releases its arguments.
            EXPECT_EQ(Number(test, {c.make()}), std::string(test) == c.trueFor ? 1.0 : 0.0) << test << " " << c.name;
        }
        Val kind(Call("typeof", {c.make()}));
        EXPECT_STREQ(RValue_GetCString(kind.get()), c.name);
    }
    // A number whose kind word carries a flag bit is not a plain number.
    RValue marked = N(1);
    marked.kind |= 0x01000000;
    EXPECT_EQ(Number("is_real", {marked}), 0);
}

TEST_F(MathBuiltins, ConversionsMakeTheirKinds) {
    // real parses numeric text and widens int64 and bool values to numbers.
    EXPECT_EQ(Number("real", {Str("12.5")}), 12.5);
    EXPECT_EQ(Number("real", {RValue_MakeInt64(-7)}), -7);
    EXPECT_EQ(Number("real", {RValue_MakeBool(true)}), 1);

    // 0.6 gives true and 0.4 gives false, so the cut lies between them, not at zero.
    Val b(Call("bool", {N(0.6)}));
    EXPECT_EQ(RValue_Kind(b.get()), VALUE_BOOL);
    EXPECT_EQ(b->val, 1.0);
    Val f(Call("bool", {N(0.4)}));
    EXPECT_EQ(f->val, 0.0);

    // int64 truncates toward zero, so -3.7 becomes -3; text above 2^53 must still produce the
    // int64 kind.
    Val i(Call("int64", {N(-3.7)}));
    EXPECT_EQ(RValue_Kind(i.get()), VALUE_INT64);
    EXPECT_EQ(i->v64, -3);
    Val big(Call("int64", {Str("9007199254740993")}));
    EXPECT_EQ(RValue_Kind(big.get()), VALUE_INT64);

    // The number becomes the address bits, and 4096 reads back unchanged.
    Val p(Call("ptr", {N(4096)}));
    EXPECT_EQ(RValue_Kind(p.get()), VALUE_PTR);
    EXPECT_EQ(reinterpret_cast<intptr_t>(p->ptr), 4096);
}

TEST_F(MathBuiltins, NewTextIsTheDisplayTextFittedToItsSize) {
    Val v(N(2.25));
    // The caller frees the returned heap copy with MM_Free. The 600-character string checks that
    // long text is copied whole.
    char* text = RValue_ToNewText(v.get());
    EXPECT_STREQ(text, "2.25");
    MM_Free(text);
    Val s(Str(std::string(600, 'x').c_str()));
    text = RValue_ToNewText(s.get());
    EXPECT_EQ(std::string(text), std::string(600, 'x'));
    MM_Free(text);
}

// A counted copy of the value, for passing to a call that releases its arguments.
RValue Ref(Val& v) {
    RValue copy;
    RValue_Copy(&copy, v.get());
    return copy;
}

// The element [row][col] as a number (NaN when absent).
double At(RValue* a, int row, int col) {
    // A cell that does not exist gives null, and the NaN returned then fails any equality check
    // against an expected number.
    RValue* e = RValue_ArrayCell(a, ArrayIndex_Pack(row, col));
    return e ? RValue_GetReal(e) : kNaN;
}

std::vector<double> Row0(RValue* a) {
    std::vector<double> out;
    // Reads row 0 straight from the record; no array or no rows gives an empty vector.
    const RefDynamicArray* r = a->pRefArray;
    if (r && r->rowCount > 0)
        for (int i = 0; i < r->pArray[0].length; ++i) out.push_back(RValue_GetReal(&r->pArray[0].pArray[i]));
    return out;
}

TEST_F(MathBuiltins, RegisterTheFamilysNamesInOrderWithCountsAndFlags) {
    const char* order[] = {
        "is_bool", "is_real", "is_string", "is_array", "is_undefined", "is_int32", "is_int64", "is_ptr", "is_vec3",
        "is_vec4", "is_matrix", "typeof", "array_length_1d", "array_length_2d", "array_height_2d", "array_get",
        "array_set", "array_set_pre", "array_set_post", "array_get_2D", "array_set_2D", "array_set_2D_pre",
        "array_set_2D_post", "array_equals", "array_create", "array_copy", "random", "random_range", "irandom",
        "irandom_range", "random_use_old_version", "random_set_seed", "random_get_seed", "randomize", "randomise",
        "abs", "round", "floor", "ceil", "sign", "frac", "sqrt", "sqr", "exp", "ln", "log2", "log10", "sin", "cos",
        "tan", "arcsin", "arccos", "arctan", "arctan2", "dsin", "dcos", "dtan", "darcsin", "darccos", "darctan",
        "darctan2", "degtorad", "radtodeg", "power", "logn", "min", "max", "min3", "max3", "mean", "median",
        "choose", "clamp", "lerp", "real", "bool", "string", "int64", "ptr", "string_format", "chr", "ansi_char",
        "ord", "string_length", "string_pos", "string_copy", "string_char_at", "string_ord_at",
        "string_byte_length", "string_byte_at", "string_set_byte_at", "string_delete", "string_insert",
        "string_lower", "string_upper", "string_repeat", "string_letters", "string_digits", "string_lettersdigits",
        "string_replace", "string_replace_all", "string_count", "string_hash_to_newline", "point_distance",
        "point_direction", "lengthdir_x", "lengthdir_y", "point_distance_3d", "dot_product",
        "dot_product_normalised", "dot_product_normalized", "dot_product_3d", "dot_product_3d_normalised",
        "dot_product_3d_normalized", "math_set_epsilon", "math_get_epsilon", "angle_difference"};
    // Both the table and the registry must hold 117 entries, so an added or dropped built-in fails
    // here before the per-slot checks.
    ASSERT_EQ(std::size(order), 117u);
    ASSERT_EQ(Function_Count(), 117);
    for (int i = 0; i < 117; ++i) {
        const FunctionEntry* e = Function_Entry(i);
        EXPECT_STREQ(e->name, order[i]) << i;
        // Only clamp and lerp carry flag 1; every other entry must have 0.
        const bool lerpOrClamp = std::strcmp(order[i], "clamp") == 0 || std::strcmp(order[i], "lerp") == 0;
        EXPECT_EQ(e->flag, lerpOrClamp ? 1 : 0) << order[i];
    }
    struct Count {
        const char* name;
        int argc;
    } counts[] = {{"array_get_2D", 2}, {"array_set_2D", 3}, {"array_set_2D_pre", 3}, {"array_set_2D_post", 3},
                  {"array_create", -1}, {"min", -1}, {"max3", 3}, {"median", -1}, {"angle_difference", 1},
                  {"darctan2", 2}, {"point_distance_3d", 6}, {"math_get_epsilon", 0}};
    // An argc of -1 means any count is accepted.
    for (const Count& c : counts) EXPECT_EQ(builtintest::Entry(c.name)->argc, c.argc) << c.name;
    // The two spellings must share one routine.
    EXPECT_EQ(builtintest::Entry("randomize")->function, builtintest::Entry("randomise")->function);
    EXPECT_EQ(builtintest::Entry("dot_product_normalised")->function, builtintest::Entry("dot_product_normalized")->function);
}

TEST_F(MathBuiltins, RoundIsTiesToEvenAndNeverConvertsOutOfRange) {
    struct Case {
        double x, want;
    } cases[] = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.4999999999999999, 0}, {-0.6, -1}, {1e20, 1e20}, {-1e300, -1e300},
        {kInf, kInf}, {-kInf, -kInf}, {9007199254740993.0, 9007199254740993.0}, {4503599627370497.5, 4503599627370498.0},
    };
    // The argument reader turns infinities and NaN into 0, so the rule itself is checked directly.
    for (const Case& c : cases) EXPECT_EQ(Math_Round(c.x), c.want) << c.x;
    EXPECT_TRUE(std::isnan(Math_Round(kNaN)));
    EXPECT_EQ(Number("round", {N(2.5)}), 2);
    EXPECT_EQ(Number("round", {N(1e20)}), 1e20);
    EXPECT_EQ(Number("round", {N(-2.5)}), -2);
}

TEST_F(MathBuiltins, EdgeCasesOfTheMathBuiltins) {
    // Exactly 0 is expected, though sin(3.14159265) is about 3.6e-9, so the built-in must give
    // zero for a result that small. dcos(90) is the same.
    EXPECT_EQ(Number("sin", {N(3.14159265)}), 0);
    EXPECT_EQ(Number("dcos", {N(90)}), 0);
    EXPECT_EQ(Number("darctan2", {N(1), N(1)}), 45);
    // A target straight down in y (+10) gives 270, not 90, and coincident points give 0.
    EXPECT_EQ(Number("point_direction", {N(0), N(0), N(0), N(10)}), 270);
    EXPECT_EQ(Number("point_direction", {N(0), N(0), N(10), N(0)}), 0);
    EXPECT_EQ(Number("point_direction", {N(0), N(0), N(-10), N(0)}), 180);
    EXPECT_EQ(Number("point_direction", {N(0), N(0), N(0), N(0)}), 0);
    EXPECT_EQ(Number("lengthdir_x", {N(10), N(90)}), 0);
    // For the same axis, a length of 10 at 90 degrees gives y = -10.
    EXPECT_EQ(Number("lengthdir_y", {N(10), N(90)}), -10);
    // The result is a − b wrapped into -180 up to 180 exclusive: 10 − 350 = -340 wraps to 20, and
    // 180 − 0 is reported as -180.
    EXPECT_EQ(Number("angle_difference", {N(10), N(350)}), 20);
    EXPECT_EQ(Number("angle_difference", {N(350), N(10)}), -20);
    EXPECT_EQ(Number("angle_difference", {N(180), N(0)}), -180);
    // With an even count, median takes the upper middle (3 of 1 to 4). No arguments gives 0, for
    // mean as well.
    EXPECT_EQ(Number("median", {N(1), N(2), N(3), N(4)}), 3);
    EXPECT_EQ(Number("median", {}), 0);
    EXPECT_EQ(Number("mean", {}), 0);
    EXPECT_EQ(Number("mean", {N(1), N(2), N(6)}), 3);
    // With the lower bound 10 above the upper bound 0, the result is the upper bound.
    EXPECT_EQ(Number("clamp", {N(5), N(10), N(0)}), 0);
    EXPECT_EQ(Number("lerp", {N(10), N(20), N(0.25)}), 12.5);
    // frac keeps the sign of its argument.
    EXPECT_EQ(Number("frac", {N(-1.25)}), -0.25);
    EXPECT_EQ(Number("sign", {N(-3)}), -1);
    EXPECT_EQ(Number("sign", {N(0)}), 0);
    // The base comes first: base 2 of 8.
    EXPECT_EQ(Number("logn", {N(2), N(8)}), std::log(8.0) / std::log(2.0));
    EXPECT_EQ(Number("degtorad", {N(180)}), 3.1415927410125732);
    // 1·4 + 2·5 + 3·6 = 32. The normalised forms ignore length, so perpendicular vectors give 0
    // and parallel ones 1. The 3D distance is sqrt(4 + 9 + 36) = 7.
    EXPECT_EQ(Number("dot_product_3d", {N(1), N(2), N(3), N(4), N(5), N(6)}), 32);
    EXPECT_EQ(Number("dot_product_normalised", {N(3), N(0), N(0), N(5)}), 0);
    EXPECT_EQ(Number("dot_product_normalised", {N(3), N(0), N(2), N(0)}), 1);
    EXPECT_EQ(Number("point_distance_3d", {N(0), N(0), N(0), N(2), N(3), N(6)}), 7);
    // F_Cos must also give exact 0 at π/2 when called on a plain double.
    EXPECT_EQ(F_Cos(1.5707963267948966), 0);
    EXPECT_EQ(F_Abs(-2), 2);
}

TEST_F(MathBuiltins, DomainErrorsReportAndLeaveTheNumberZero) {
    // Reports must not stop the test. g_ErrorAbort is cleared before each case because a report
    // sets it, as the under-registered test checks.
    SuppressErrors();
    struct Case {
        const char* name;
        double x;
    } cases[] = {{"sqrt", -1}, {"arcsin", 1.5}, {"arccos", -2}, {"darcsin", 2}, {"darccos", 1.0001}};
    for (const Case& c : cases) {
        g_ErrorAbort = false;
        EXPECT_EQ(Number(c.name, {N(c.x)}), 0) << c.name;
    }
    EXPECT_EQ(Number("sqrt", {N(9)}), 3);
    EXPECT_EQ(Number("darcsin", {N(1)}), 90);
    EXPECT_NE(std::strstr(Error_LastText(), "Error in function arccos()."), nullptr) << "each is a reported error";
    // Clearing the kept report text gives its block back before the fixture's count at TearDown.
    Error_SetLastText(nullptr);
}

TEST_F(MathBuiltins, MinAndMaxKeepTheWinnersKind) {
    // The winner keeps its own kind: the string "3" wins on its numeric value and comes back as a
    // string.
    Val m(Call("max", {N(1), Str("3"), N(2)}));
    ASSERT_EQ(RValue_Kind(m.get()), VALUE_STRING);
    EXPECT_STREQ(RValue_GetCString(m.get()), "3");
    Val n(Call("min", {Str("5"), N(7)}));
    ASSERT_EQ(RValue_Kind(n.get()), VALUE_STRING);
    EXPECT_STREQ(RValue_GetCString(n.get()), "5");
    Val tie(Call("min", {RValue_MakeInt32(2), N(2), N(2)}));
    EXPECT_EQ(RValue_Kind(tie.get()), VALUE_INT32) << "equal values keep the earlier one";
    // With no arguments, min gives 0.
    EXPECT_EQ(Number("min", {}), 0);
    EXPECT_EQ(Number("max3", {N(1), N(9), N(4)}), 9);

    // F_Min and F_Max take an array of value pointers and write into the result. The minimum, -2,
    // keeps its int64 kind, and the maximum reads as 4.
    RValue a = N(4), b = RValue_MakeInt64(-2), c = N(3);
    RValue* values[] = {&a, &b, &c};
    Val direct(RValue_MakeUndefined());
    F_Min(direct.get(), 3, values);
    EXPECT_EQ(RValue_Kind(direct.get()), VALUE_INT64);
    F_Max(direct.get(), 3, values);
    EXPECT_EQ(direct->val, 4);
}

TEST_F(MathBuiltins, MedianOfManyArgumentsSortsOnTheHeap) {
    std::vector<RValue> args;
    // 7919 is odd and not a multiple of 5, and 200000 is 2^6·5^5, so i*7919 mod 200000 visits each
    // of 0 to 199999 once, scrambled. The upper middle of the sorted 200000 values is index
    // 100000, holding 100000.
    for (int i = 0; i < 200000; ++i) args.push_back(N((i * 7919) % 200000));
    EXPECT_EQ(Number("median", std::move(args)), 100000);
}

TEST_F(MathBuiltins, EpsilonRulesAndArrayEquals) {
    // The epsilon persists between calls, so it is saved here and restored at the end for later
    // tests.
    const double saved = Math_GetEpsilon();
    auto equals = [] {
        // The cells differ by 5e-11, which is inside the default 1e-10 and outside 1e-12.
        Val r(Call("array_equals", {Row({N(1)}), Row({N(1.00000000005)})}));
        EXPECT_EQ(RValue_Kind(r.get()), VALUE_BOOL);
        return r->val != 0;
    };
    Math_ResetEpsilon();
    EXPECT_EQ(Number("math_get_epsilon", {}), 1e-10);
    EXPECT_TRUE(equals());
    Val r(Call("math_set_epsilon", {N(1e-12)}));
    EXPECT_EQ(RValue_Kind(r.get()), VALUE_UNDEFINED);
    EXPECT_FALSE(equals());
    // Setting 0 yields 1e-11, and setting 1 or -0.5 then leaves 1e-11 in place.
    Call("math_set_epsilon", {N(0)});
    EXPECT_EQ(Math_GetEpsilon(), 1e-11);
    Call("math_set_epsilon", {N(1)});
    Call("math_set_epsilon", {N(-0.5)});
    EXPECT_EQ(Math_GetEpsilon(), 1e-11);

    // Arrays of different lengths are unequal, while mixed-kind cells compare cell by cell.
    Val longer(Call("array_equals", {Row({N(1), N(2)}), Row({N(1)})}));
    EXPECT_EQ(longer->val, 0);
    Val mixed(Call("array_equals", {Row({Str("a"), N(2)}), Row({Str("a"), N(2)})}));
    EXPECT_EQ(mixed->val, 1);
    Math_SetEpsilon(saved);
}

TEST_F(MathBuiltins, ArraysAreChangedInPlaceAndGrowWithZeros) {
    Val a(Call("array_create", {N(3)}));
    EXPECT_EQ(Row0(a.get()), (std::vector<double>{0, 0, 0}));
    Val filled(Call("array_create", {N(2), N(7)}));
    EXPECT_EQ(Row0(filled.get()), (std::vector<double>{7, 7}));
    Val empty(Call("array_create", {N(0)}));
    // An undefined value has length 0, like an empty array.
    EXPECT_EQ(Number("array_length_1d", {RValue_MakeUndefined()}), 0);
    EXPECT_EQ(Number("array_length_1d", {Ref(empty)}), 0);

    // The built-in writes the record it is given, even when another value shares it.
    RValue shared;
    // Call releases the copy, not a, so a still holds the array. Each later call therefore gets a
    // fresh copy in alias.
    RValue_Copy(&shared, a.get());
    Val stored(Call("array_set_pre", {shared, N(1), N(5)}));
    EXPECT_EQ(stored->val, 5);
    // array_set_pre returns the new value 5, and the write lands in a's row 0 at index 1.
    EXPECT_EQ(At(a.get(), 0, 1), 5);

    RValue alias;
    RValue_Copy(&alias, a.get());
    // Writing row 2 column 1 grows the array to 3 rows and puts 0 in column 0 of row 2.
    Call("array_set_2D", {alias, N(2), N(1), N(9)});
    EXPECT_EQ(a->pRefArray->rowCount, 3);
    EXPECT_EQ(a->pRefArray->pArray[1].length, 0) << "rows between stay empty";
    EXPECT_EQ(At(a.get(), 2, 0), 0);
    EXPECT_EQ(At(a.get(), 2, 1), 9);

    RValue_Copy(&alias, a.get());
    // _post returns the value before the write, here the 5 stored earlier at [0][1]. Writing
    // [5][5] returns 0 for the absent cell and grows the array to 6 rows, which the later checks
    // rely on.
    Val previous(Call("array_set_post", {alias, N(1), N(6)}));
    EXPECT_EQ(previous->val, 5);
    RValue_Copy(&alias, a.get());
    Val outside(Call("array_set_2D_post", {alias, N(5), N(5), N(1)}));
    EXPECT_EQ(outside->val, 0);

    RValue_Copy(&alias, a.get());
    Call("array_set_2D", {alias, N(-1), N(0), N(3)});
    RValue_Copy(&alias, a.get());
    Call("array_set_2D", {alias, N(0), N(-1), N(3)});
    EXPECT_EQ(a->pRefArray->rowCount, 6) << "negative rows or columns store nothing";

    RValue_Copy(&alias, a.get());
    EXPECT_EQ(Number("array_height_2d", {alias}), 6);
    RValue_Copy(&alias, a.get());
    // Row 2 holds columns 0 and 1; row 9 does not exist and gives 0.
    EXPECT_EQ(Number("array_length_2d", {alias, N(2)}), 2);
    RValue_Copy(&alias, a.get());
    EXPECT_EQ(Number("array_length_2d", {alias, N(9)}), 0);
    RValue_Copy(&alias, a.get());
    Val got(Call("array_get", {alias, N(64001)}));
    EXPECT_EQ(got->val, 9) << "index 64001 is row 2, column 1";
    // A non-array first argument gives undefined rather than an error.
    Val notArray(Call("array_get", {N(3), N(0)}));
    EXPECT_EQ(RValue_Kind(notArray.get()), VALUE_UNDEFINED);
}

TEST_F(MathBuiltins, ArrayCopyWithinOneArrayDoesNotSmear) {
    struct Case {
        int destIndex, srcIndex, length;
        std::vector<double> want;
    } cases[] = {
        {0, 1, 3, {2, 3, 4, 4}},
        {1, 0, 3, {1, 1, 2, 3}},
        {2, 0, 4, {1, 2, 1, 2, 3, 4}},
        {0, 2, 5, {3, 4, 3, 4}},   // missing source elements leave the destination as it was
    };
    for (const Case& c : cases) {
        Val a(Row({N(1), N(2), N(3), N(4)}));
        RValue dest, src;
        // Two counted copies of one array let the copy run within a single record.
        RValue_Copy(&dest, a.get());
        RValue_Copy(&src, a.get());
        Val r(Call("array_copy", {dest, N(c.destIndex), src, N(c.srcIndex), N(c.length)}));
        EXPECT_EQ(Row0(a.get()), c.want) << c.destIndex << " " << c.srcIndex << " " << c.length;
    }
    Val a(Row({N(1)}));
    Val b(Row({Str("x"), Str("y")}));
    RValue dest, src;
    RValue_Copy(&dest, a.get());
    RValue_Copy(&src, b.get());
    // Two strings copied to index 3 of a one-element array grow it to 5, with "y" at index 4.
    Call("array_copy", {dest, N(3), src, N(0), N(2)});
    EXPECT_EQ(a->pRefArray->pArray[0].length, 5);
    EXPECT_STREQ(RValue_GetCString(&a->pRefArray->pArray[0].pArray[4]), "y");
}

TEST_F(MathBuiltins, ArrayCreateRefusesSizesBeyondItsLimit) {
    // A size past the limit still yields an array, but with no elements; a negative size gives
    // zero rows.
    Val a(Call("array_create", {N(67108865)}));
    ASSERT_EQ(RValue_Kind(a.get()), VALUE_ARRAY);
    EXPECT_EQ(Number("array_length_1d", {Ref(a)}), 0);
    Val negative(Call("array_create", {N(-5)}));
    EXPECT_EQ(negative->pRefArray->rowCount, 0);
}

// Called with their registered counts, the built-ins registered one short read no argument the
// call did not pass (the sanitizer build catches a read past the array).
TEST_F(MathBuiltins, UnderRegisteredBuiltinsReadOnlyWhatTheCallPassed) {
    struct Case {
        const char* name;
        int argc;
    } cases[] = {{"array_get_2D", 2}, {"array_set_2D", 3}, {"array_set_2D_pre", 3}, {"array_set_2D_post", 3},
                 {"angle_difference", 1}};
    SuppressErrors();
    for (const Case& c : cases) {
        const FunctionEntry* e = builtintest::Entry(c.name);
        ASSERT_EQ(e->argc, c.argc);
        // Exactly argc slots are heap-allocated, so any read past the count falls outside the
        // block, where a sanitizer would see it.
        RValue* args = new RValue[static_cast<size_t>(c.argc)];
        // The first argument is a one-element array and the rest are zeros. The result and
        // arguments are freed each round, as Call would do.
        args[0] = Row({N(1)});
        for (int i = 1; i < c.argc; ++i) args[i] = N(0);
        RValue result = RValue_MakeUndefined();
        e->function(result, nullptr, nullptr, c.argc, args);
        RValue_Free(&result);
        for (int i = 0; i < c.argc; ++i) RValue_Free(&args[i]);
        delete[] args;
    }
    EXPECT_TRUE(g_ErrorAbort) << "array_set_2D with three arguments is an error";
}

TEST_F(MathBuiltins, ArrayErrorTextsStopTheGame) {
    struct Case {
        const char* message;
        int what;
    } cases[] = {
        {"array_set :: takes 3 arguments", 0},
        {"array_set :: argument 0 is not an array", 1},
        {"array_set_2d :: takes 4 arguments", 2},
        {"array_set_2d :: argument 0 is not an array", 3},
        {"array_equals :: takes 2 arguments", 4},
        {"array_equals :: argument 1 is not an array", 5},
        {"array_equals :: argument 0 is not an array", 6},
        {"array_copy :: takes 5 arguments", 7},
        {"array_copy :: argument 2 is not an array", 8},
        {"array_copy :: argument 0 is not an array", 9},
        {"array_get :: Index [1,1] out of range [1,-1]", 10},
        {"array_get :: Index [0,5] out of range [1,1]", 11},
        {"trying to index a variable which is not an array", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // EXPECT_EXIT runs the block in a child process. Errors are routed to stderr so ErrorLine
        // can match the printed message, and the child must exit with code 1.
        EXPECT_EXIT(
            {
                valtest::RouteErrorsToStderr();
                switch (c.what) {
                // Each case passes the wrong count or a non-array where an array is needed. Going
                // by the messages, 32001 indexes row 1, column 1 and 5 indexes column 5, both
                // outside a one-element array. The default case calls array_set_post on a number.
                case 0: Call("array_set", {Row({N(1)}), N(0)}); break;
                case 1: Call("array_set", {N(1), N(0), N(0)}); break;
                case 2: Call("array_set_2D", {Row({N(1)}), N(0), N(0)}); break;
                case 3: Call("array_set_2D_pre", {N(1), N(0), N(0), N(0)}); break;
                case 4: Call("array_equals", {Row({N(1)})}); break;
                case 5: Call("array_equals", {Row({N(1)}), N(1)}); break;
                case 6: Call("array_equals", {N(1), Row({N(1)})}); break;
                case 7: Call("array_copy", {Row({N(1)})}); break;
                case 8: Call("array_copy", {Row({N(1)}), N(0), N(1), N(0), N(1)}); break;
                case 9: Call("array_copy", {N(1), N(0), Row({N(1)}), N(0), N(1)}); break;
                case 10: Call("array_get", {Row({N(1)}), N(32001)}); break;
                case 11: Call("array_get", {Row({N(1)}), N(5)}); break;
                default: Call("array_set_post", {N(1), N(0), N(0)}); break;
                }
            },
            ::testing::ExitedWithCode(1), valtest::ErrorLine(c.message));
    }
}

}  // namespace

}  // namespace ZK_UNITY_ID
