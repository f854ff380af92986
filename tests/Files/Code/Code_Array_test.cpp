/*
 * Exercises the two-dimensional array store behind script values. It covers how a packed index
 * splits into a row and a column, and how rows and the row table grow. It also covers how a shared
 * record is copied before a write unless the writer is its owner, and how that owner pointer
 * follows a moved row block. Further tests check stores whose source lives in the row being grown
 * and how an int32 copy treats the destination's payload. Reads check the index error they record
 * in g_ArrayIndexError, and fatal checks check the message each bad index prints.
 */
#include <string>

#include "ValueTestSupport.h"

namespace ZK_UNITY_ID {

using namespace valtest;

namespace {

using ArrayStore = ValueTest;

// Reads a cell as a real, failing the expectation with the row and column when the cell is missing
// and then answering -999 so the caller's comparison also fails.
double At(RValue* v, int row, int col) {
    RValue* e = RValue_ArrayCell(v, ArrayIndex_Pack(row, col));
    EXPECT_NE(e, nullptr) << row << "," << col;
    return e ? RValue_GetReal(e) : -999.0;
}

// Packing is row * 32000 + col and splitting uses truncating division, so 32001 splits into 1 and
// 1, and -32001 into -1 and -1. -1 stays in row 0 as column -1, and 2147483647 splits into 67108
// and 27647. For ARRAY_INDEX_NONE, -67108 * 32000 - 27648 gives -2147483648.
TEST(ArrayIndex, PacksRowsAndColumnsWithTruncatingDivision) {
    struct Case { int32_t index, row, col; };
    const Case cases[] = {
        {0, 0, 0}, {5, 0, 5}, {32000, 1, 0}, {32001, 1, 1}, {-1, 0, -1}, {-32001, -1, -1},
        {2147483647, 67108, 27647}, {ARRAY_INDEX_NONE, -67108, -27648},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ArrayIndex_Row(c.index), c.row) << c.index;
        EXPECT_EQ(ArrayIndex_Col(c.index), c.col) << c.index;
    }
    EXPECT_EQ(ArrayIndex_Pack(1, 1), 32001);
    EXPECT_EQ(ArrayIndex_Pack(67108, 27647), 2147483647);
}

// Writing column 5 of row 0 into an empty value grows the row to exactly six cells, not to a
// rounded capacity.
TEST_F(ArrayStore, GrowthIsExactAndNewElementsAreZero) {
    Val a;
    RValue x = RValue_MakeReal(9);
    RValue_SetArrayElement(a.get(), &x, ArrayIndex_Pack(0, 5));
    RefDynamicArray* rec = a->pRefArray;
    ASSERT_EQ(rec->rowCount, 1);
    ASSERT_EQ(rec->pArray[0].length, 6);
    // The five cells skipped over are filled as real zeros, not left undefined.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rec->pArray[0].pArray[i].kind, VALUE_REAL);
        EXPECT_EQ(rec->pArray[0].pArray[i].val, 0.0);
    }
    EXPECT_EQ(At(a.get(), 0, 5), 9.0);

    // Writing row 2 grows the row table to three entries. Row 1 is never touched and stays empty
    // with no element block.
    RValue_SetArrayElement(a.get(), &x, ArrayIndex_Pack(2, 0));
    rec = a->pRefArray;
    ASSERT_EQ(rec->rowCount, 3);
    EXPECT_EQ(rec->pArray[1].length, 0);
    EXPECT_EQ(rec->pArray[1].pArray, nullptr);
    EXPECT_EQ(rec->pArray[2].length, 1);
    EXPECT_EQ(rec->pArray[0].length, 6) << "other rows keep their length";
}

TEST_F(ArrayStore, PackedIndexAddressesRowAndColumn) {
    Val a;
    RValue x = RValue_MakeReal(3);
    // 32001 is row 1, column 1, so the table gets two rows and row 1 gets two cells.
    RValue_SetArrayElement(a.get(), &x, 32001);
    ASSERT_EQ(a->pRefArray->rowCount, 2);
    EXPECT_EQ(a->pRefArray->pArray[1].length, 2);
    EXPECT_EQ(At(a.get(), 1, 1), 3.0);
    // -1 is row 0, column -1: out of range for reading, and writing stores nothing.
    EXPECT_EQ(RValue_ArrayCell(a.get(), -1), nullptr);
    // The error record is cleared first so that the assertions below see only this write's
    // failure.
    g_ArrayIndexError = {};
    RValue_SetArrayElement(a.get(), &x, -1);
    EXPECT_TRUE(g_ArrayIndexError.failed);
    EXPECT_EQ(g_ArrayIndexError.row, 0);
    EXPECT_EQ(g_ArrayIndexError.col, -1);
    EXPECT_EQ(g_ArrayIndexError.rowLength, 0);
    EXPECT_EQ(a->pRefArray->pArray[0].length, 0) << "nothing written";
}

TEST_F(ArrayStore, NegativeRowsGrowNothingAndNegativeColumnsWriteNothing) {
    Val a;
    RValue x = RValue_MakeReal(1);
    RValue_SetArrayElement(a.get(), &x, 0);
    // A negative row is refused before the row table grows, so the count stays at one.
    EXPECT_EQ(RValue_ArrayCellForWrite(a.get(), ArrayIndex_Pack(-2, 3)), nullptr);
    EXPECT_EQ(a->pRefArray->rowCount, 1);
    // Index -5 is row 0, column -5: on an array without rows the row table grows, the row does not.
    Val empty(Row({}));
    // Unlike a negative row, row 0 exists to be created, so the table gains that one row even
    // though column -5 is refused.
    EXPECT_EQ(RValue_ArrayCellForWrite(empty.get(), -5), nullptr);
    ASSERT_EQ(empty->pRefArray->rowCount, 1);
    EXPECT_EQ(empty->pRefArray->pArray[0].length, 0);
    g_ArrayIndexError = {};
    // For row -1 no row exists to measure, so rowLength is reported as -1 rather than 0.
    RValue_ArraySetInPlace(a.get(), &x, -32001);   // row -1, column -1
    EXPECT_TRUE(g_ArrayIndexError.failed);
    EXPECT_EQ(g_ArrayIndexError.row, -1);
    EXPECT_EQ(g_ArrayIndexError.rowLength, -1);
}

TEST_F(ArrayStore, CopyOnWriteAfterBEqualsA) {
    // b = a: a owns the record, b shares it.
    Val a;
    RValue one = RValue_MakeReal(1), two = RValue_MakeReal(2);
    RValue_SetArrayElement(a.get(), &one, 0);
    Val b;
    // With ARRAY_INDEX_NONE the whole value is stored, so b takes a reference to a's record
    // instead of a copy.
    RValue_SetArrayElement(b.get(), a.get(), ARRAY_INDEX_NONE);
    ASSERT_EQ(b->pRefArray, a->pRefArray);
    EXPECT_EQ(a->pRefArray->pOwner, a.get());

    // Writing b[0] gives b its own record and leaves a unchanged.
    RValue_SetArrayElement(b.get(), &two, 0);
    // b does not own the shared record, so its write first copies the record. The copy is owned by
    // b, and a's record drops back to one reference.
    EXPECT_NE(b->pRefArray, a->pRefArray);
    EXPECT_EQ(b->pRefArray->pOwner, b.get());
    EXPECT_EQ(At(a.get(), 0, 0), 1.0);
    EXPECT_EQ(At(b.get(), 0, 0), 2.0);
    EXPECT_EQ(a->pRefArray->refcount, 1);

    // Sharing again, writing a[0] is seen through b: a is the owner.
    RValue_SetArrayElement(b.get(), a.get(), ARRAY_INDEX_NONE);
    // Here the writer owns the shared record, so the element is written in place and b, still
    // sharing it, sees the new value.
    RValue_SetArrayElement(a.get(), &two, 0);
    EXPECT_EQ(b->pRefArray, a->pRefArray);
    EXPECT_EQ(At(b.get(), 0, 0), 2.0);
}

TEST_F(ArrayStore, ArraysInsideArraysAreCopiedWithTheirElementsShared) {
    Val inner(Row({Str("s"), RValue_MakeReal(1)}));
    Val outer;
    // The outer cell takes a reference to inner's record, bringing inner to two references.
    RValue_SetArrayElement(outer.get(), inner.get(), ArrayIndex_Pack(0, 0));
    Val reader;
    RValue_Copy(reader.get(), outer.get());
    RValue x = RValue_MakeReal(5);
    // reader shares outer's record without owning it, so this write copies that record before
    // changing column 1.
    RValue_SetArrayElement(reader.get(), &x, ArrayIndex_Pack(0, 1));   // copy of outer's record
    ASSERT_NE(reader->pRefArray, outer->pRefArray);
    RValue* copied = RValue_ArrayCell(reader.get(), 0);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->pRefArray, inner->pRefArray) << "elements are copied by reference";
    // The copied row references inner again: inner itself, outer's cell and reader's cell make
    // three.
    EXPECT_EQ(inner->pRefArray->refcount, 3);
    EXPECT_EQ(outer->pRefArray->pArray[0].length, 1);
}

TEST_F(ArrayStore, AnOwnedRecordFollowsItsHolderWhenTheRowBlockMoves) {
    // outer[0][0] holds an array it owns; b shares that array.
    Val outer;
    RValue one = RValue_MakeReal(1), two = RValue_MakeReal(2);
    // This asks for a pointer to outer's cell 0 so that an array can be built directly inside it.
    // The inner record's owner is then that cell's address.
    RValue* slot = RValue_ArrayCellForWrite(outer.get(), 0);
    RValue_SetArrayElement(slot, &one, 0);   // outer[0][0] = [1], owned by the slot
    Val b;
    ASSERT_TRUE(RValue_GetArrayElement(b.get(), outer.get(), 0));
    RefDynamicArray* shared = b->pRefArray;
    ASSERT_EQ(shared->pOwner, RValue_ArrayCell(outer.get(), 0));

    // Growing row 0 moves its element block.
    RValue_SetArrayElement(outer.get(), &one, ArrayIndex_Pack(0, 200));
    RValue* moved = RValue_ArrayCell(outer.get(), 0);
    ASSERT_NE(moved, slot);
    // The store keeps the record's owner pointing at the element's current address. Without this,
    // writes through the moved element would copy instead of writing in place.
    EXPECT_EQ(shared->pOwner, moved) << "the owner is the element at its new address";

    // Writing through the owner is in place, as before the move: b sees it.
    RValue_SetArrayElement(moved, &two, 0);
    EXPECT_EQ(moved->pRefArray, shared);
    EXPECT_EQ(At(b.get(), 0, 0), 2.0);
}

TEST_F(ArrayStore, AStoredValueMayComeFromTheRowThatGrows) {
    Val a;
    {
        Val text(Str("moving"));
        RValue_SetArrayElement(a.get(), text.get(), ArrayIndex_Pack(0, 1));
    }
    RValue* source = RValue_ArrayCell(a.get(), 1);
    // source points into row 0, and this store grows that row. The value must be taken before the
    // block moves, or the copy would read freed memory.
    RValue_ArraySetInPlace(a.get(), source, ArrayIndex_Pack(0, 100));   // the block moves under it
    EXPECT_STREQ(RValue_GetCString(RValue_ArrayCell(a.get(), 100)), "moving");
    RValue* self = RValue_ArrayCell(a.get(), 100);
    // Storing a cell into its own position must leave its string intact rather than releasing it
    // before taking it again.
    RValue_ArraySetInPlace(a.get(), self, 100);   // an element stored into itself
    EXPECT_STREQ(RValue_GetCString(RValue_ArrayCell(a.get(), 100)), "moving");
    // Cells 1 and 100 share the string, giving two references. The self-store added and removed
    // none.
    EXPECT_EQ(RValue_ArrayCell(a.get(), 1)->pRefString->m_refCount, 2);
}

TEST_F(ArrayStore, StoringIntoAStringTurnsItIntoAnArray) {
    Val v(Str("text"));
    RValue x = RValue_MakeReal(4);
    // The string is replaced by a new array with two rows, and row 1 gets three cells.
    RValue_SetArrayElement(v.get(), &x, ArrayIndex_Pack(1, 2));
    ASSERT_EQ(RValue_Kind(v.get()), VALUE_ARRAY);
    EXPECT_EQ(At(v.get(), 1, 2), 4.0);
    // The fixture checks the string's record was released.
}

TEST_F(ArrayStore, ReplacingAnElementReleasesWhatItHeld) {
    Val a;
    Val s(Str("old"));
    RValue_SetArrayElement(a.get(), s.get(), 3);
    // The array cell takes its own reference to the string, bringing it to two.
    EXPECT_EQ(s->pRefString->m_refCount, 2);
    RValue x = RValue_MakeReal(1);
    RValue_SetArrayElement(a.get(), &x, 3);
    // Overwriting the cell with a real releases the cell's reference, leaving only s.
    EXPECT_EQ(s->pRefString->m_refCount, 1);
}

// ---- the int32 copy rule ----

constexpr int64_t kPattern = 0x1111111111111111LL;

// Leaves a pattern in the stack below the caller, where the next call's locals will live, so that a
// payload byte nobody wrote reads as the pattern rather than as a lucky copy of the old content.
[[gnu::noinline]] void ScribbleStack() {
    // volatile keeps the fill from being dropped as a store to a dead array.
    volatile unsigned char junk[4096];
    for (unsigned char& b : const_cast<unsigned char(&)[4096]>(junk)) b = 0xA5;
}

// Answers the upper four bytes of the 64-bit payload, where an int32 copy must leave the
// destination's old bytes.
uint32_t UpperHalf(const RValue* v) { return static_cast<uint32_t>(static_cast<uint64_t>(v->v64) >> 32); }

// A real whose payload is the pattern, so its upper four bytes are 0x11111111.
RValue PatternedReal() {
    // The payload is overwritten after construction, so the kind stays real while the bytes become
    // the pattern.
    RValue v = RValue_MakeReal(0);
    v.v64 = kPattern;
    return v;
}

// Reading or writing an int32 through an array writes its four bytes only, as every copy does; the
// other four payload bytes of the destination keep what they held.
TEST_F(ArrayStore, AnInt32ReadOrWrittenThroughAnArrayKeepsTheDestinationsUpperBytes) {
    const RValue n = RValue_MakeInt32(-7);
    struct Case {
        const char* name;
        // Does the operation and answers the value that received the int32.
        RValue* (*run)(Val& array, Val& dest, const RValue* n);
    };
    const Case cases[] = {
        {"read of an element", [](Val& array, Val& dest, const RValue*) {
             RValue_GetArrayElement(dest.get(), array.get(), ArrayIndex_Pack(0, 1));
             return dest.get();
         }},
        {"read of a whole value", [](Val&, Val& dest, const RValue* n) {
             RValue src = *n;
             RValue_GetArrayElement(dest.get(), &src, ARRAY_INDEX_NONE);
             return dest.get();
         }},
        {"write of an element", [](Val& array, Val&, const RValue* n) {
             RValue_SetArrayElement(array.get(), n, ArrayIndex_Pack(0, 0));
             return RValue_ArrayCell(array.get(), 0);
         }},
        {"write of a whole value", [](Val&, Val& dest, const RValue* n) {
             RValue_SetArrayElement(dest.get(), n, ARRAY_INDEX_NONE);
             return dest.get();
         }},
        {"write in place", [](Val& array, Val&, const RValue* n) {
             RValue_ArraySetInPlace(array.get(), n, ArrayIndex_Pack(0, 0));
             return RValue_ArrayCell(array.get(), 0);
         }},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh array and destination whose untouched payload bytes read
        // 0x11111111, distinct from the 0xA5 the scribble leaves.
        Val array(Row({PatternedReal(), RValue_MakeInt32(-7)}));
        Val dest(PatternedReal());
        // Scribbled right before the call so that bytes taken from dead stack would read
        // 0xA5A5A5A5 and fail the last check.
        ScribbleStack();
        const RValue* got = c.run(array, dest, &n);
        ASSERT_NE(got, nullptr) << c.name;
        EXPECT_EQ(got->kind, VALUE_INT32) << c.name;
        EXPECT_EQ(got->v32, -7) << c.name;
        // 0x11111111 can only come from the destination's earlier payload, showing that just the
        // low four bytes were written.
        EXPECT_EQ(UpperHalf(got), 0x11111111u) << c.name;
    }
}

// ---- reading ----

using ArrayRead = ValueTest;

// Array a is built with row 0 of length 1 and row 1 of length 4.
TEST_F(ArrayRead, OutOfRangeReadsRecordTheLastIndexErrorAndReleaseTheDestination) {
    Val a;
    RValue one = RValue_MakeReal(1);
    RValue_SetArrayElement(a.get(), &one, ArrayIndex_Pack(0, 0));
    RValue_SetArrayElement(a.get(), &one, ArrayIndex_Pack(1, 3));   // two rows; row 1 has 4
    struct Case { int row, col, rowLength; };
    // Rows 3 and -1 do not exist, so rowLength is -1. Column 4 of row 1 is past its length of 4,
    // and column -2 of row 0 reports that row's length of 1.
    const Case cases[] = {{3, 7, -1}, {-1, 0, -1}, {1, 4, 4}, {0, -2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
        Val dest(Str("held before"));
        // Flags are set on the destination to show that a failed read resets its kind and value
        // but not its flags.
        dest->flags = 0x5;
        g_ArrayIndexError = {};
        EXPECT_FALSE(RValue_GetArrayElement(dest.get(), a.get(), ArrayIndex_Pack(c.row, c.col)));
        EXPECT_TRUE(g_ArrayIndexError.failed);
        EXPECT_EQ(g_ArrayIndexError.row, c.row);
        EXPECT_EQ(g_ArrayIndexError.col, c.col);
        EXPECT_EQ(g_ArrayIndexError.rowCount, 2);
        EXPECT_EQ(g_ArrayIndexError.rowLength, c.rowLength);
        EXPECT_EQ(dest->kind, VALUE_REAL);
        EXPECT_EQ(dest->val, 0.0);
        EXPECT_EQ(dest->flags, 0x5u) << "flags stay";
    }
    // What the destination held is released, not leaked.
    Val text(Str("shared"));
    Val holder;
    RValue_Copy(holder.get(), text.get());
    ASSERT_EQ(text->pRefString->m_refCount, 2);
    // Row 5 is out of range, and the failed read releases holder's string reference, dropping the
    // count from 2 to 1.
    EXPECT_FALSE(RValue_GetArrayElement(holder.get(), a.get(), ArrayIndex_Pack(5, 0)));
    EXPECT_EQ(text->pRefString->m_refCount, 1);

    // An array without a record reads as one without rows.
    RValue none;
    // This builds by hand an array value whose record pointer is null.
    none.v64 = 0;
    none.flags = 0;
    none.kind = VALUE_ARRAY;
    Val dest;
    EXPECT_FALSE(RValue_GetArrayElement(dest.get(), &none, 0));
    EXPECT_EQ(g_ArrayIndexError.rowCount, 0);
    EXPECT_EQ(RValue_ArrayCell(&none, 0), nullptr);
}

TEST_F(ArrayRead, InRangeAndWholeValueReads) {
    Val a(Row({Str("x"), RValue_MakeInt64(-4)}));
    Val dest(Str("replaced"));
    // Element 1 is an int64, so the string held in dest is replaced by a copy of kind VALUE_INT64.
    ASSERT_TRUE(RValue_GetArrayElement(dest.get(), a.get(), 1));
    EXPECT_EQ(dest->kind, VALUE_INT64);
    EXPECT_EQ(dest->v64, -4);
    EXPECT_EQ(a->pRefArray->pOwner, a.get()) << "reading gives an ownerless record its source";
    // A whole-value read shares the record, so its count becomes 2.
    ASSERT_TRUE(RValue_GetArrayElement(dest.get(), a.get(), ARRAY_INDEX_NONE));
    EXPECT_EQ(dest->pRefArray, a->pRefArray);
    EXPECT_EQ(a->pRefArray->refcount, 2);
    // Reading an element into the array value itself.
    ASSERT_TRUE(RValue_GetArrayElement(a.get(), a.get(), 0));
    EXPECT_STREQ(RValue_GetCString(a.get()), "x");
}

TEST_F(ArrayRead, IndexingANonArrayCopiesTheWholeValueAfterTheReport) {
    SuppressErrors();
    Val s(Str("plain"));
    Val dest;
    // The read still answers true after reporting the error, and the destination receives the
    // whole string.
    EXPECT_TRUE(RValue_GetArrayElement(dest.get(), s.get(), 5));
    EXPECT_TRUE(g_ErrorAbort);
    EXPECT_STREQ(RValue_GetCString(dest.get()), "plain");
    g_ErrorAbort = false;
    EXPECT_TRUE(RValue_GetArrayElement(dest.get(), s.get(), ARRAY_INDEX_NONE));
    EXPECT_FALSE(g_ErrorAbort);
    // s and dest share the string once: the second copy released the reference taken by the first.
    EXPECT_EQ(s->pRefString->m_refCount, 2);
}

TEST_F(ArrayRead, CheckedReadsOfCompiledCode) {
    Val a;
    RValue one = RValue_MakeReal(1);
    RValue_SetArrayElement(a.get(), &one, ArrayIndex_Pack(1, 1));
    // 32001 is row 1, column 1, which exists, so the checked lookup matches the unchecked one.
    EXPECT_EQ(RValue_ArrayCellChecked(a.get(), 32001), RValue_ArrayCell(a.get(), 32001));
    SuppressErrors();
    RValue n = RValue_MakeReal(3);
    EXPECT_EQ(RValue_ArrayCellChecked(&n, 0), &n) << "a non-array gives the value itself";
    // Row 2 is past the two rows, and column 2 is past row 1's two cells, so both lookups give
    // null.
    EXPECT_EQ(RValue_ArrayCellChecked(a.get(), ArrayIndex_Pack(2, 0)), nullptr);
    EXPECT_EQ(RValue_ArrayCellChecked(a.get(), ArrayIndex_Pack(1, 2)), nullptr);
    RValue unset = RValue_MakeUnset();
    EXPECT_EQ(RValue_ArrayCell(&unset, 0), nullptr);
    // g_ErrorAbort set here shows that at least one of the failing lookups above reported an
    // error.
    EXPECT_TRUE(g_ErrorAbort);
}

TEST_F(ArrayRead, ErrorMessages) {
    struct Case { const char* message; int what; };
    const Case cases[] = {
        {"trying to index variable that is not an array", 0},
        {"first index out of bounds request 2 maximum size is 2", 1},
        {"first index out of bounds request -1 maximum size is 2", 2},
        {"second index out of bounds request 1,2 maximum size is 2", 3},
        {"ARRAY argument is unset", 4},
        {"trying to index a variable which is not an array", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Each case runs in a child process that writes its error to stderr and must exit with
        // code 1 while printing that message line. The array has two rows, and row 1 has two
        // cells.
        EXPECT_EXIT(
            {
                RouteErrorsToStderr();
                RValue a = RValue_MakeUndefined();
                RValue one = RValue_MakeReal(1);
                RValue_SetArrayElement(&a, &one, ArrayIndex_Pack(1, 1));
                RValue n = RValue_MakeReal(3);
                RValue unset = RValue_MakeUnset();
                RValue dest = RValue_MakeUndefined();
                switch (c.what) {
                case 0: RValue_ArrayCellChecked(&n, 0); break;
                case 1: RValue_ArrayCellChecked(&a, ArrayIndex_Pack(2, 0)); break;
                // -32000 splits into row -1, column 0, giving the negative first index in the
                // message.
                case 2: RValue_ArrayCellChecked(&a, -32000); break;
                case 3: RValue_ArrayCellChecked(&a, ArrayIndex_Pack(1, 2)); break;
                case 4: RValue_ArrayCell(&unset, 0); break;
                default: RValue_GetArrayElement(&dest, &n, 0); break;
                }
            },
            ::testing::ExitedWithCode(1), ErrorLine(c.message));
    }
}

}  // namespace

}  // namespace ZK_UNITY_ID
