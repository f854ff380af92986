/*
 * Unit tests for the core value type: its lifetime rules for copy, assign and free, its
 * conversions to real, int32, int64, pointer and bool, the error reports those conversions raise,
 * kind names, display text, and the growable text buffer. Kind builds a value with any kind word
 * and an all-zero payload, which reaches kinds with no maker and strings or arrays that lack a
 * record. Error behaviour is checked in two modes: in a death test with errors routed to stderr,
 * where the process exits with code 1 and prints the message, and with errors suppressed, where
 * the report returns, g_ErrorAbort is set and the conversion yields zero. Cyclic arrays built by a
 * test are broken again before release so each record can be freed.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Code/Code_Support.h"
#include "ValueTestSupport.h"

namespace ZK_UNITY_ID {

using namespace valtest;

namespace {

// Counts its own destruction through the given counter, so a test can see exactly when an owned
// pointer held by a value is deleted.
class Counted : public COwnedObject {
public:
    explicit Counted(int* deaths) : m_deaths(deaths) {}
    ~Counted() override { ++*m_deaths; }

private:
    // Points at a counter owned by the test, which must outlive this object.
    int* m_deaths;
};

// Clears the whole payload and the flags before setting the kind word, so a string or array made
// this way has a null record pointer.
RValue Kind(uint32_t kind) {
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    v.kind = kind;
    return v;
}

// A non-null object pointer that no test allocates; conversions read it as 0x5000 for a pointer
// and report kind 6 for every other target.
RValue FakeObject() { return RValue_MakeObject(reinterpret_cast<ZKObjectBase*>(uintptr_t{0x5000})); }

// ---- copy, assign, free ----

using RValueLifetime = ValueTest;

// A copied int32 writes the kind, the flags and only the low 32 bits; the destination's upper half
// keeps its earlier 0x11111111, so readers must not rely on the upper bits of an int32 value.
TEST_F(RValueLifetime, CopyOfAnInt32CopiesOnlyItsFourBytes) {
    RValue dest;
    dest.v64 = 0x1111111122222222LL;
    RValue src = RValue_MakeInt32(-1);
    src.v64 = static_cast<int64_t>(0x77777777FFFFFFFFULL);
    src.flags = 0x5;
    RValue_Copy(&dest, &src);
    EXPECT_EQ(dest.kind, VALUE_INT32);
    EXPECT_EQ(dest.flags, 0x5u);
    EXPECT_EQ(dest.v32, -1);
    EXPECT_EQ(static_cast<uint64_t>(dest.v64) >> 32, 0x11111111u);
}

// Assignment writes the same four bytes as a copy, but when the target held a string its release
// first clears the pointer, so the upper half then reads 0 instead of old bits.
TEST_F(RValueLifetime, AssignOfAnInt32WritesOnlyItsFourBytes) {
    RValue dest = RValue_MakeReal(0);
    dest.v64 = 0x1111111122222222LL;
    RValue src = RValue_MakeInt32(-1);
    src.v64 = static_cast<int64_t>(0x77777777FFFFFFFFULL);
    RValue_Assign(&dest, &src);
    EXPECT_EQ(dest.kind, VALUE_INT32);
    EXPECT_EQ(dest.v32, -1);
    EXPECT_EQ(static_cast<uint64_t>(dest.v64) >> 32, 0x11111111u);
    // A released string leaves a cleared pointer behind it.
    RValue text = Str("gone");
    RValue_Assign(&text, &src);
    EXPECT_EQ(text.v32, -1);
    EXPECT_EQ(static_cast<uint64_t>(text.v64) >> 32, 0u);
}

// A string copy shares the record and raises its count from 1 to 2; freeing the copy lowers it
// back to 1 and nulls the copy's pointer. Arrays share the same way but also record an owner: the
// first holder to copy an ownerless record becomes its owner, and that owner's release clears it.
TEST_F(RValueLifetime, CopyAndFreeOfStringsAndArraysChangeOnlyReferenceCounts) {
    Val s(Str("text"));
    RValue copy;
    RValue_Copy(&copy, s.get());
    EXPECT_EQ(copy.pRefString, s->pRefString);
    EXPECT_EQ(s->pRefString->m_refCount, 2);
    RValue_Free(&copy);
    EXPECT_EQ(copy.kind, VALUE_STRING) << "freeing leaves the kind word to the holder";
    EXPECT_EQ(copy.pRefString, nullptr);
    EXPECT_EQ(s->pRefString->m_refCount, 1);

    Val a(Row({RValue_MakeReal(1)}));
    ASSERT_EQ(a->pRefArray->pOwner, nullptr);
    RValue b;
    RValue_Copy(&b, a.get());
    EXPECT_EQ(a->pRefArray->refcount, 2);
    EXPECT_EQ(a->pRefArray->pOwner, &b) << "a record without owner takes the copy's holder";
    RValue_Free(&b);
    EXPECT_EQ(a->pRefArray->refcount, 1);
    EXPECT_EQ(a->pRefArray->pOwner, nullptr) << "the owner's release clears the owner";
}

// Assigning a value to itself, or assigning an array its holder already has, must not release
// before taking the new reference; otherwise the count would drop to zero and element 7 would be
// lost. The count stays at 2 for the two holders.
TEST_F(RValueLifetime, AssignToItselfAndOfTheSameArrayKeepsTheArrayAlive) {
    Val a(Row({RValue_MakeReal(7)}));
    RefDynamicArray* rec = a->pRefArray;
    RValue_Assign(a.get(), a.get());
    EXPECT_EQ(rec->refcount, 1);
    Val b;
    RValue_Assign(b.get(), a.get());
    EXPECT_EQ(rec->refcount, 2);
    RValue_Assign(b.get(), a.get());   // b already holds this array
    RValue_Assign(a.get(), b.get());
    ASSERT_EQ(b->pRefArray, rec);
    ASSERT_EQ(a->pRefArray, rec);
    EXPECT_EQ(rec->refcount, 2);
    EXPECT_EQ(rec->pArray[0].pArray[0].val, 7.0);
}

// The string must gain its own reference before the target releases the array holding it;
// afterwards the array is gone and the target is the only holder, so the string count is 1.
TEST_F(RValueLifetime, AssignFromAnElementOfTheTargetsOwnArray) {
    // The source lives inside the array that the target releases.
    Val a(Row({Str("inner"), RValue_MakeReal(2)}));
    RValue* element = &a->pRefArray->pArray[0].pArray[0];
    RValue_Assign(a.get(), element);
    ASSERT_EQ(RValue_Kind(a.get()), VALUE_STRING);
    EXPECT_STREQ(RValue_GetCString(a.get()), "inner");
    EXPECT_EQ(a->pRefString->m_refCount, 1);
}

// Only the value carrying the owned-pointer flag deletes the object; a copy drops the flag and
// merely borrows it. The owner's free deletes once and clears the pointer, so freeing again
// deletes nothing.
TEST_F(RValueLifetime, AnOwnedPointerDiesWithItsValueAndCopiesOnlyBorrowIt) {
    int deaths = 0;
    RValue owner = RValue_MakePtr(new Counted(&deaths));
    owner.flags = VALUE_FLAG_OWNED_PTR;
    RValue borrowed;
    RValue_Copy(&borrowed, &owner);
    EXPECT_EQ(borrowed.flags & VALUE_FLAG_OWNED_PTR, 0u);
    RValue_Free(&borrowed);
    EXPECT_EQ(deaths, 0);
    RValue_Free(&owner);
    EXPECT_EQ(deaths, 1);
    RValue_Free(&owner);
    EXPECT_EQ(deaths, 1) << "a second free finds no pointer";
    RValue plain = RValue_MakePtr(&deaths);
    RValue_Free(&plain);   // not owned: nothing deleted
}

// Sweeps kind words 0 through 15: exactly kinds 1 to 4 report a need to be freed, and the unset
// marker does not. The kind word 0x01000002 still counts as kind 2, showing that high bits are
// ignored.
TEST_F(RValueLifetime, OnlyKindsOneToFourNeedFreeing) {
    for (uint32_t k = 0; k <= 15; ++k) {
        RValue v = Kind(k);
        EXPECT_EQ(RValue_NeedsFree(&v), k >= 1 && k <= 4) << k;
    }
    RValue unset = RValue_MakeUnset();
    EXPECT_FALSE(RValue_NeedsFree(&unset));
    RValue high = Kind(0x01000002);
    EXPECT_TRUE(RValue_NeedsFree(&high)) << "the test masks the kind word";
}

// ---- conversions ----

struct ConversionCase {
    const char* what;
    // Each conversion below gets a freshly made value, because a conversion may change its input,
    // for example by growing an empty array.
    RValue (*make)();
    double real;
    int32_t i32;
    int64_t i64;
    intptr_t ptr;
    bool boolean;
};

// A bool value holding an arbitrary double, showing that bool conversions work on the stored
// double: 0.25 gives integer 0 and false.
RValue BoolOf(double d) {
    RValue v = RValue_MakeBool(true);
    v.val = d;
    return v;
}

RValue NoRecordString() {
    RValue v = Kind(VALUE_STRING);
    return v;
}

// Worked examples: 2.9 truncates to 2 and -2.9 to -2; 0.5 is false while 0.5000001 is true, so
// only values above 0.5 are true; 1e10 overflows int32 to INT32_MIN but fits in int64. Strings
// read a leading decimal number for the numeric conversions but a hexadecimal one for the pointer,
// so "12abc" gives 12 and 0x12abc and "ff" gives 0 and 255. The int32 -5 becomes the zero-extended
// pointer 0xFFFFFFFB, the int64 2^32+5 keeps only its low 5 as an int32, and arrays convert
// through element [0,0], nesting included.
const ConversionCase kConversions[] = {
    {"2.9", [] { return RValue_MakeReal(2.9); }, 2.9, 2, 2, 2, true},
    {"-2.9", [] { return RValue_MakeReal(-2.9); }, -2.9, -2, -2, -2, false},
    {"0.5", [] { return RValue_MakeReal(0.5); }, 0.5, 0, 0, 0, false},
    {"0.5000001", [] { return RValue_MakeReal(0.5000001); }, 0.5000001, 0, 0, 0, true},
    {"1e10", [] { return RValue_MakeReal(1e10); }, 1e10, INT32_MIN, 10000000000LL, 10000000000LL, true},
    {"-inf", [] { return RValue_MakeReal(-INFINITY); }, -INFINITY, INT32_MIN, INT64_MIN, INT64_MIN, false},
    {"bool 1", [] { return RValue_MakeBool(true); }, 1.0, 1, 1, 1, true},
    {"bool 0.25", [] { return BoolOf(0.25); }, 0.25, 0, 0, 0, false},
    {"string 12abc", [] { return Str("12abc"); }, 12.0, 12, 12, 0x12abc, true},
    {"string abc", [] { return Str("abc"); }, 0.0, 0, 0, 0xabc, false},
    {"string ff", [] { return Str("ff"); }, 0.0, 0, 0, 255, false},
    {"string 0.7", [] { return Str("0.7"); }, 0.7, 0, 0, 0, true},
    {"string  -3.5", [] { return Str("  -3.5"); }, -3.5, -3, -3, -3, false},
    {"string 3000000000", [] { return Str("3000000000"); }, 3e9, INT32_MAX, 3000000000LL, 0x3000000000LL, true},
    {"string without record", NoRecordString, 0.0, 0, 0, 0, false},
    {"string without text", [] { RValue v = Str(nullptr); return v; }, 0.0, 0, 0, 0, false},
    {"undefined", RValue_MakeUndefined, 0.0, 0, 0, 0, false},
    {"int32 -5", [] { return RValue_MakeInt32(-5); }, -5.0, -5, -5, 0xFFFFFFFBLL, false},
    {"int64 2^32+5", [] { return RValue_MakeInt64((1LL << 32) + 5); }, 4294967301.0, 5, 4294967301LL, 4294967301LL, true},
    {"int64 -1", [] { return RValue_MakeInt64(-1); }, -1.0, -1, -1, -1, false},
    {"array (3.7)", [] { return Row({RValue_MakeReal(3.7)}); }, 3.7, 3, 3, 3, true},
    {"array ((\"8\"))", [] { return Row({Row({Str("8")})}); }, 8.0, 8, 8, 8, true},
    {"empty array", [] { return Row({}); }, 0.0, 0, 0, 0, false},
    {"array without record", [] { return Kind(VALUE_ARRAY); }, 0.0, 0, 0, 0, false},
};

using RValueConversion = ValueTest;

TEST_F(RValueConversion, TableOfKindsAndConversions) {
    for (const ConversionCase& c : kConversions) {
        SCOPED_TRACE(c.what);
        { Val v(c.make()); EXPECT_DOUBLE_EQ(RValue_GetReal(v.get()), c.real); }
        { Val v(c.make()); EXPECT_EQ(RValue_GetInt32(v.get()), c.i32); }
        { Val v(c.make()); EXPECT_EQ(RValue_GetInt64(v.get()), c.i64); }
        { Val v(c.make()); EXPECT_EQ(RValue_GetPtr(v.get()), c.ptr); }
        { Val v(c.make()); EXPECT_EQ(RValue_GetBool(v.get()), c.boolean); }
    }
    // Conversions of strings that do not parse, of missing records and of empty arrays yield zero
    // rather than an error.
    EXPECT_FALSE(g_ErrorAbort) << "none of these reports an error";
}

// NaN converts to the minimum integer of each width and to false. A pointer truncates to its low
// 32 bits for int32 but keeps all its bits for int64.
TEST_F(RValueConversion, NaNAndPointers) {
    RValue nan = RValue_MakeReal(NAN);
    EXPECT_TRUE(std::isnan(RValue_GetReal(&nan)));
    EXPECT_EQ(RValue_GetInt32(&nan), INT32_MIN);
    EXPECT_EQ(RValue_GetInt64(&nan), INT64_MIN);
    EXPECT_FALSE(RValue_GetBool(&nan));

    void* p = reinterpret_cast<void*>(uintptr_t{0x123456789A});
    RValue ptr = RValue_MakePtr(p);
    EXPECT_EQ(RValue_GetInt32(&ptr), 0x3456789A);
    EXPECT_EQ(RValue_GetInt64(&ptr), 0x123456789ALL);
    EXPECT_EQ(RValue_GetPtr(&ptr), 0x123456789A);
    EXPECT_TRUE(RValue_GetBool(&ptr));
    RValue null = RValue_MakePtr(nullptr);
    EXPECT_FALSE(RValue_GetBool(&null));
    RValue object = FakeObject();
    EXPECT_EQ(RValue_GetPtr(&object), 0x5000);
}

// Reading element [0,0] of an empty array creates it: the array gains one row holding the real 0,
// so the conversion writes to its input.
TEST_F(RValueConversion, AnEmptyArrayGrowsToHoldTheElementItReads) {
    Val a(Row({}));
    EXPECT_EQ(RValue_GetReal(a.get()), 0.0);
    RefDynamicArray* rec = a->pRefArray;
    ASSERT_EQ(rec->rowCount, 1);
    ASSERT_EQ(rec->pArray[0].length, 1);
    EXPECT_EQ(rec->pArray[0].pArray[0].kind, VALUE_REAL);
    EXPECT_EQ(rec->pArray[0].pArray[0].val, 0.0);
}

// The reader shares a record owned by another value; reading from it first gives the reader a
// private copy with itself as owner, which returns the shared record's count to 1.
TEST_F(RValueConversion, ASharedArrayThatTheValueDoesNotOwnIsCopiedFirst) {
    Val owner(Row({RValue_MakeReal(4.5)}));
    owner->pRefArray->pOwner = owner.get();
    Val reader;
    RValue_Copy(reader.get(), owner.get());
    RefDynamicArray* shared = owner->pRefArray;
    EXPECT_EQ(RValue_GetReal(reader.get()), 4.5);
    EXPECT_NE(reader->pRefArray, shared) << "the reader now holds a private copy";
    EXPECT_EQ(reader->pRefArray->pOwner, reader.get());
    EXPECT_EQ(shared->refcount, 1);
}

// Makes the value an array whose element [0,0] is the array itself.
void MakeSelfFirst(RValue* a) {
    RValue zero = RValue_MakeReal(0);
    RValue_SetArrayElement(a, &zero, 0);
    RValue_SetArrayElement(a, a, 0);
}

RValue SelfFirst() {   // for death tests: the moved value no longer owns its record
    RValue a = RValue_MakeUndefined();
    MakeSelfFirst(&a);
    return a;
}

// Following first elements would loop forever on this array, so every conversion reports a type
// error for kind 2 and yields zero or false.
TEST_F(RValueConversion, AnArrayHoldingItselfAtTheFirstElementIsATypeErrorNotAnEndlessLoop) {
    SuppressErrors();
    RValue a = RValue_MakeUndefined();
    MakeSelfFirst(&a);
    EXPECT_EQ(RValue_GetReal(&a), 0.0);
    EXPECT_TRUE(g_ErrorAbort);
    g_ErrorAbort = false;
    EXPECT_EQ(RValue_GetInt32(&a), 0);
    EXPECT_EQ(RValue_GetInt64(&a), 0);
    EXPECT_EQ(RValue_GetPtr(&a), 0);
    EXPECT_FALSE(RValue_GetBool(&a));
    EXPECT_TRUE(g_ErrorAbort);
    RValue zero = RValue_MakeReal(0);
    // Replacing the self reference drops the record's count back so the free below releases it.
    RValue_SetArrayElement(&a, &zero, 0);   // break the cycle so the record can go
    RValue_Free(&a);

    // Two arrays whose first elements hold each other.
    RValue x = RValue_MakeUndefined(), y = RValue_MakeUndefined();
    RValue_SetArrayElement(&x, &y, 0);   // x = [undefined]
    RValue_SetArrayElement(&y, &x, 0);   // y = [x]
    RValue_SetArrayElement(&x, &y, 0);   // x = [y]: x -> y -> x
    g_ErrorAbort = false;
    EXPECT_EQ(RValue_GetReal(&x), 0.0);
    EXPECT_TRUE(g_ErrorAbort);
    // Both first elements must be replaced to break the two-record cycle before either value is
    // freed.
    RValue_SetArrayElement(&x, &zero, 0);
    RValue_SetArrayElement(&y, &zero, 0);
    RValue_Free(&x);
    RValue_Free(&y);
}

struct ErrorCase {
    const char* what;
    RValue (*make)();
    // Selects which conversion Convert runs; any value above 3 runs the bool conversion.
    int conversion;   // 0 real, 1 int32, 2 int64, 3 ptr, 4 bool
    const char* message;
};

void Convert(RValue* v, int conversion) {
    switch (conversion) {
    case 0: RValue_GetReal(v); break;
    case 1: RValue_GetInt32(v); break;
    case 2: RValue_GetInt64(v); break;
    case 3: RValue_GetPtr(v); break;
    default: RValue_GetBool(v); break;
    }
}

// Each message names the conversion and the numeric kind, for example an object converted to real
// reports "REAL argument incorrect type 6". An object converted to pointer is absent because that
// conversion succeeds.
const ErrorCase kConversionErrors[] = {
    {"unset", RValue_MakeUnset, 0, "REAL argument is unset"},
    {"unset", RValue_MakeUnset, 1, "I32 argument is unset"},
    {"unset", RValue_MakeUnset, 2, "I64 argument is unset"},
    {"unset", RValue_MakeUnset, 3, "PTR argument is unset"},
    {"unset", RValue_MakeUnset, 4, "bool argument is unset"},
    {"ptr", [] { return RValue_MakePtr(nullptr); }, 0, "REAL argument incorrect type 3"},
    {"object", FakeObject, 0, "REAL argument incorrect type 6"},
    {"object", FakeObject, 1, "I32 argument incorrect type 6"},
    {"object", FakeObject, 2, "I64 argument incorrect type 6"},
    {"object", FakeObject, 4, "bool argument incorrect type 6"},
    {"vec3", [] { return Kind(VALUE_VEC3); }, 0, "REAL argument incorrect type 4"},
    {"vec44", [] { return Kind(VALUE_VEC44); }, 4, "bool argument incorrect type 9"},
    {"null", [] { return Kind(VALUE_NULL); }, 1, "I32 argument incorrect type 12"},
    {"iterator", [] { return Kind(VALUE_ITERATOR); }, 2, "I64 argument incorrect type 14"},
    {"kind 20", [] { return Kind(20); }, 3, "PTR argument incorrect type 20"},
    {"self-first array", SelfFirst, 0, "REAL argument incorrect type 2"},
    {"self-first array", SelfFirst, 3, "PTR argument incorrect type 2"},
};

TEST_F(RValueConversion, ErrorsNameTheConversionAndTheKind) {
    for (const ErrorCase& c : kConversionErrors) {
        SCOPED_TRACE(std::string(c.what) + " -> " + c.message);
        // Each case runs in a child process, so errors are routed to stderr there and the run
        // exits with code 1 after printing the expected line.
        EXPECT_EXIT(
            {
                RouteErrorsToStderr();
                RValue v = c.make();
                Convert(&v, c.conversion);
            },
            ::testing::ExitedWithCode(1), ErrorLine(c.message));
    }
}

TEST_F(RValueConversion, ErrorsGiveZeroWhenTheReportReturns) {
    SuppressErrors();
    for (const ErrorCase& c : kConversionErrors) {
        if (std::strcmp(c.what, "self-first array") == 0) continue;   // covered above
        SCOPED_TRACE(c.message);
        RValue v = c.make();
        // Cleared before each case so a flag left by the previous case cannot hide a missing
        // report.
        g_ErrorAbort = false;
        switch (c.conversion) {
        case 0: EXPECT_EQ(RValue_GetReal(&v), 0.0); break;
        case 1: EXPECT_EQ(RValue_GetInt32(&v), 0); break;
        case 2: EXPECT_EQ(RValue_GetInt64(&v), 0); break;
        case 3: EXPECT_EQ(RValue_GetPtr(&v), 0); break;
        default: EXPECT_FALSE(RValue_GetBool(&v)); break;
        }
        EXPECT_TRUE(g_ErrorAbort) << "an error was reported";
    }
}

// Kind numbers 0 to 14 have their own names; 15 and the unset marker report "unknown", and high
// bits in the kind word are ignored, as 0x01000007 names int32. GetCString gives null both for a
// non-string and for a string without a record.
TEST_F(RValueConversion, KindNamesAndCString) {
    const std::pair<uint32_t, const char*> names[] = {
        {0, "number"}, {1, "string"}, {2, "array"}, {3, "ptr"}, {4, "vec3"}, {5, "undefined"},
        {6, "object"}, {7, "int32"}, {8, "vec4"}, {9, "vec44"}, {10, "int64"}, {11, "accessor"},
        {12, "null"}, {13, "bool"}, {14, "iterator"}, {15, "unknown"}, {VALUE_UNSET, "unknown"},
        {0x01000007, "int32"}};
    for (auto [kind, name] : names) {
        RValue v = Kind(kind);
        EXPECT_STREQ(RValue_KindName(&v), name) << kind;
    }
    Val s(Str("abc"));
    EXPECT_STREQ(RValue_GetCString(s.get()), "abc");
    RValue n = RValue_MakeReal(1);
    EXPECT_EQ(RValue_GetCString(&n), nullptr);
    RValue empty = NoRecordString();
    EXPECT_EQ(RValue_GetCString(&empty), nullptr);
}

// ---- display text ----

struct DisplayCase {
    const char* what;
    RValue (*make)();
    const char* text;
};

// Exactly -2^63 as a double, the one negative integral value that still fits in int64.
RValue Int64Min() { return RValue_MakeReal(-9223372036854775808.0); }

// Integral reals that fit in int64 print without decimals; other reals print with two decimals, so
// 2.5 prints "2.50", 1/3 prints "0.33" and 1e20 prints all its digits with ".00". Negative zero
// prints "0", and a bool holding NaN prints "1". Each array row prints in braces followed by a
// comma, and the whole array is closed by a double space and a brace.
const DisplayCase kDisplay[] = {
    {"5", [] { return RValue_MakeReal(5.0); }, "5"},
    {"5.25", [] { return RValue_MakeReal(5.25); }, "5.25"},
    {"2.5", [] { return RValue_MakeReal(2.5); }, "2.50"},
    {"1/3", [] { return RValue_MakeReal(1.0 / 3.0); }, "0.33"},
    {"NaN", [] { return RValue_MakeReal(NAN); }, "NaN"},
    {"-0.0", [] { return RValue_MakeReal(-0.0); }, "0"},
    {"1e20", [] { return RValue_MakeReal(1e20); }, "100000000000000000000.00"},
    {"INT64_MIN", Int64Min, "-9223372036854775808"},
    {"-3", [] { return RValue_MakeReal(-3.0); }, "-3"},
    {"bool true", [] { return RValue_MakeBool(true); }, "1"},
    {"bool false", [] { return RValue_MakeBool(false); }, "0"},
    {"bool NaN", [] { return BoolOf(NAN); }, "1"},
    {"undefined", RValue_MakeUndefined, "undefined"},
    {"null object", [] { return RValue_MakeObject(nullptr); }, "null"},
    {"int32", [] { return RValue_MakeInt32(-7); }, "-7"},
    {"int64", [] { return RValue_MakeInt64(INT64_MAX); }, "9223372036854775807"},
    {"string", [] { return Str("hi there"); }, "hi there"},
    {"string without record", NoRecordString, ""},
    {"vec3", [] { return Kind(VALUE_VEC3); }, ""},
    {"null kind", [] { return Kind(VALUE_NULL); }, ""},
    {"kind 40", [] { return Kind(40); }, ""},
    {"one row 1,2,3", [] { return Row({RValue_MakeReal(1), RValue_MakeReal(2), RValue_MakeReal(3)}); },
     "{ { 1,2,3 },  }"},
    {"empty array", [] { return Row({}); }, "{  }"},
    {"array without record", [] { return Kind(VALUE_ARRAY); }, "{  }"},
    {"nested", [] { return Row({Row({RValue_MakeReal(1), RValue_MakeReal(2)}), Str("a")}); },
     "{ { { { 1,2 },  },a },  }"},
};

using RValueDisplay = ValueTest;

TEST_F(RValueDisplay, TableOfKinds) {
    for (const DisplayCase& c : kDisplay) {
        Val v(c.make());
        EXPECT_EQ(Display(v.get()), c.text) << c.what;
    }
    // A pointer displays as the platform's %p text for the same address.
    int x = 0;
    RValue p = RValue_MakePtr(&x);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%p", static_cast<void*>(&x));
    EXPECT_EQ(Display(&p), expected);
}

// Rows appear in index order; a row that was never written, here row 2, still prints as an empty
// pair of braces.
TEST_F(RValueDisplay, RowsPrintInOrderWithEmptyRowsBetween) {
    Val a;
    RValue one = RValue_MakeReal(1), two = RValue_MakeReal(2), three = RValue_MakeReal(3);
    RValue_SetArrayElement(a.get(), &one, ArrayIndex_Pack(0, 0));
    RValue_SetArrayElement(a.get(), &two, ArrayIndex_Pack(1, 0));
    RValue_SetArrayElement(a.get(), &three, ArrayIndex_Pack(1, 1));
    EXPECT_EQ(Display(a.get()), "{ { 1 }, { 2,3 },  }");
    RValue_SetArrayElement(a.get(), &one, ArrayIndex_Pack(3, 0));
    EXPECT_EQ(Display(a.get()), "{ { 1 }, { 2,3 }, {  }, { 1 },  }");
}

// Display marks only records on the current path: the inner occurrence of a itself prints as empty
// braces, while the same record in two sibling cells prints in full both times. The marks are
// cleared afterwards, so displaying again gives the same text.
TEST_F(RValueDisplay, ASelfNestingArrayStopsAtItselfWhileARepeatedSiblingPrintsInFull) {
    Val a;
    RValue one = RValue_MakeReal(1);
    RValue_SetArrayElement(a.get(), &one, ArrayIndex_Pack(0, 0));
    RValue_SetArrayElement(a.get(), a.get(), ArrayIndex_Pack(0, 1));   // a = [1, a]
    EXPECT_EQ(Display(a.get()), "{ { 1,{  } },  }");
    EXPECT_EQ(Display(a.get()), "{ { 1,{  } },  }") << "a second display starts afresh";

    Val inner(Row({RValue_MakeReal(1), RValue_MakeReal(2)}));
    Val pair;
    RValue_SetArrayElement(pair.get(), inner.get(), ArrayIndex_Pack(0, 0));
    RValue_SetArrayElement(pair.get(), inner.get(), ArrayIndex_Pack(0, 1));
    EXPECT_EQ(Display(pair.get()), "{ { { { 1,2 },  },{ { 1,2 },  } },  }");

    // Also when the repeated record's display made no calls of its own (one row, no elements).
    Val rowOnly(Row({}));
    ASSERT_EQ(RValue_ArrayCellForWrite(rowOnly.get(), -5), nullptr);   // grows the row table only
    Val emptyPair;
    RValue_SetArrayElement(emptyPair.get(), rowOnly.get(), ArrayIndex_Pack(0, 0));
    RValue_SetArrayElement(emptyPair.get(), rowOnly.get(), ArrayIndex_Pack(0, 1));
    EXPECT_EQ(Display(emptyPair.get()), "{ { { {  },  },{ {  },  } },  }");

    // Deeper: b = [[b]] prints the inner occurrence of b as stopped.
    Val b;
    Val wrap;
    RValue_SetArrayElement(b.get(), &one, 0);
    RValue_SetArrayElement(wrap.get(), b.get(), 0);   // wrap = [b]
    RValue_SetArrayElement(b.get(), wrap.get(), 0);   // b = [[b]]
    EXPECT_EQ(Display(b.get()), "{ { { { {  } },  } },  }");

    // Break the cycles so every record can be freed.
    RValue_SetArrayElement(a.get(), &one, ArrayIndex_Pack(0, 1));
    RValue_SetArrayElement(b.get(), &one, 0);
}

// The unset marker reports a STRING argument error; with errors suppressed the display returns and
// the text is empty.
TEST_F(RValueDisplay, TheUnsetMarkerIsReported) {
    EXPECT_EXIT(
        {
            RouteErrorsToStderr();
            RValue v = RValue_MakeUnset();
            Display(&v);
        },
        ::testing::ExitedWithCode(1), ErrorLine("STRING argument is unset"));
    SuppressErrors();
    RValue v = RValue_MakeUnset();
    EXPECT_EQ(Display(&v), "");
    EXPECT_TRUE(g_ErrorAbort);
}

TEST_F(RValueDisplay, TheTextBufferDoublesOrTakesWhatItNeeds) {
    // The buffer begins with room for 4 bytes; growth doubles when doubling is enough and
    // otherwise takes exactly the length needed plus a terminator.
    char* start = static_cast<char*>(MM_Alloc(4));
    char* pos = start;
    size_t capacity = 4;
    TextBuffer_Append(pos, start, capacity, "ab");
    EXPECT_EQ(capacity, 4u);
    TextBuffer_Append(pos, start, capacity, "cd");   // 2 + 2 + 1 > 4: twice the capacity
    EXPECT_EQ(capacity, 8u);
    TextBuffer_Append(pos, start, capacity, "0123");   // 4 + 4 + 1 > 8: twice again
    EXPECT_EQ(capacity, 16u);
    TextBuffer_Append(pos, start, capacity, "012345678901234567890123456789");   // 8 + 30 + 1 > 32: what it needs
    EXPECT_EQ(capacity, 39u);
    EXPECT_STREQ(start, "abcd0123012345678901234567890123456789");
    // Position sits on the terminator after the 38 characters appended so far.
    EXPECT_EQ(pos, start + 38);
    MM_Free(start);
}

}  // namespace

}  // namespace ZK_UNITY_ID
