/*
 * Tests the stored-value format that RValue_WriteToBuffer produces and RValue_ReadFromBuffer reads
 * back. Golden byte strings pin the exact output for each kind and must read back as the values
 * that produced them; random nested values must survive a round trip at several alignments, both
 * alone and packed in sequence. Malformed or overly deep input must be refused with the value left
 * undefined and holding no record. Written, Hex and HexOf convert between values, buffers and
 * readable hex text, and Same compares values deeply.
 */
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Buffer/IBuffer.h"
#include "Code/Code_StoredValue.h"
#include "ValueTestSupport.h"

namespace ZK_UNITY_ID {

using namespace valtest;

namespace {

using Bytes = std::vector<unsigned char>;

// The buffer starts empty and grows as needed; only the used part is returned, never the spare
// capacity.
Bytes Written(const RValue* v, int alignment = 1) {
    Buffer_Standard b(0, BUFFER_GROW, alignment);
    RValue_WriteToBuffer(v, &b);
    return Bytes(b.data, b.data + b.usedSize);
}

// Spaces and '|' only separate fields in the text and are skipped; every other position must start
// a pair of hex digits, read two characters at a time.
Bytes Hex(const char* text) {
    Bytes out;
    for (const char* p = text; *p;) {
        if (*p == ' ' || *p == '|') { ++p; continue; }
        unsigned v;
        std::sscanf(p, "%2x", &v);
        out.push_back(static_cast<unsigned char>(v));
        p += 2;
    }
    return out;
}

// Comparing hex text rather than byte vectors makes a failure print both byte strings readably.
std::string HexOf(const Bytes& bytes) {
    std::string s;
    char two[3];
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02X", c);
        s += two;
    }
    return s;
}

// Deep comparison of two values by kind word and content.
bool Same(const RValue* a, const RValue* b) {
    if (a->kind != b->kind) return false;
    switch (a->kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
    case VALUE_INT64: return a->v64 == b->v64;
    case VALUE_INT32: return a->v32 == b->v32;
    case VALUE_STRING: {
        const char* x = RValue_GetCString(a);
        const char* y = RValue_GetCString(b);
        return x && y ? std::strcmp(x, y) == 0 : x == y;
    }
    case VALUE_ARRAY: {
        const RefDynamicArray* x = a->pRefArray;
        const RefDynamicArray* y = b->pRefArray;
        int rx = x ? x->rowCount : 0, ry = y ? y->rowCount : 0;
        if (rx != ry) return false;
        for (int r = 0; r < rx; ++r) {
            if (x->pArray[r].length != y->pArray[r].length) return false;
            for (int i = 0; i < x->pArray[r].length; ++i)
                if (!Same(&x->pArray[r].pArray[i], &y->pArray[r].pArray[i])) return false;
        }
        return true;
    }
    default: return true;
    }
}

// Reads the bytes into the value's storage; a successful read uses them all.
bool ReadInto(RValue* v, const Bytes& bytes) {
    // The buffer reads from this copy, so the caller's bytes are never touched by the reader.
    Bytes copy = bytes;
    Buffer_Standard b(copy.data(), static_cast<int>(copy.size()), BUFFER_FIXED, 1, false);
    bool read = RValue_ReadFromBuffer(v, &b);
    if (read) {
        EXPECT_EQ(b.position, b.size);
    }
    return read;
}

// Reports success through ok when one is given; on failure the value is returned as the reader
// left it.
RValue ReadBack(const Bytes& bytes, bool* ok = nullptr) {
    RValue v = RValue_MakeUndefined();
    bool read = ReadInto(&v, bytes);
    if (ok) *ok = read;
    if (RValue_Kind(&v) == VALUE_ARRAY) v.pRefArray->pOwner = nullptr;   // moved out of this function
    return v;
}

struct Golden {
    const char* what;
    RValue (*make)();
    const char* bytes;
};

// Row 0 holds 1 and row 1 holds "a" and 2; the local string is freed after it is stored because
// the array keeps its own reference.
RValue TwoRows() {
    RValue a = RValue_MakeUndefined();
    RValue one = RValue_MakeReal(1), two = RValue_MakeReal(2);
    RValue text = Str("a");
    RValue_SetArrayElement(&a, &one, ArrayIndex_Pack(0, 0));
    RValue_SetArrayElement(&a, &text, ArrayIndex_Pack(1, 0));
    RValue_SetArrayElement(&a, &two, ArrayIndex_Pack(1, 1));
    RValue_Free(&text);
    a.pRefArray->pOwner = nullptr;   // moved out of this function
    return a;
}

// Keeps the undefined value's payload and replaces only the kind word, so a value can carry any
// kind, high bits included.
RValue KindWord(uint32_t word) {
    RValue v = RValue_MakeUndefined();
    v.kind = word;
    return v;
}

// An array without a record must write the same bytes as an empty array, and kind words with high
// bits set must be written whole, not masked.
const Golden kGoldens[] = {
    {"2.5", [] { return RValue_MakeReal(2.5); }, "00000000 0000000000000440"},
    {"bool", [] { return RValue_MakeBool(true); }, "0D000000 000000000000F03F"},
    {"empty array", [] { return Row({}); }, "02000000 00000000"},
    {"array without record", [] { return KindWord(VALUE_ARRAY); }, "02000000 00000000"},
    {"two rows", TwoRows,
     "02000000 02000000 | 01000000 | 00000000 000000000000F03F | 02000000 | 01000000 6100 | 00000000 0000000000000040"},
    {"unset", RValue_MakeUnset, "FFFFFF00"},
    {"undefined", RValue_MakeUndefined, "05000000"},
    {"int64 -1", [] { return RValue_MakeInt64(-1); }, "0A000000 FFFFFFFFFFFFFFFF"},
    {"int32 -2", [] { return RValue_MakeInt32(-2); }, "07000000 FEFFFFFF"},
    {"string", [] { return Str("hi"); }, "01000000 686900"},
    {"string without text", [] { return Str(nullptr); }, "01000000 0400"},
    {"ptr", [] { return RValue_MakePtr(reinterpret_cast<void*>(uintptr_t{0x1122334455667788})); }, "03000000 8877665544332211"},
    {"object", [] { return RValue_MakeObject(nullptr); }, "06000000"},
    {"null", [] { return KindWord(VALUE_NULL); }, "0C000000"},
    {"kind word with high bits", [] { return KindWord(0x01000002); }, "02000001"},
    {"kind word with the top bit", [] { return KindWord(0x80000000); }, "00000080"},
};

using StoredValue = ValueTest;

TEST_F(StoredValue, ByteExactGoldens) {
    for (const Golden& g : kGoldens) {
        Val v(g.make());
        EXPECT_EQ(HexOf(Written(v.get())), HexOf(Hex(g.bytes))) << g.what;
    }
}

// With alignment 8 the double is padded out to an aligned offset after the kind word, while the
// int64 at alignment 4 already starts aligned and gets no padding.
TEST_F(StoredValue, AlignedItemsArePadded) {
    RValue d = RValue_MakeReal(2.5);
    EXPECT_EQ(HexOf(Written(&d, 8)), HexOf(Hex("00000000 00000000 0000000000000440")));
    RValue n = RValue_MakeInt64(1);
    EXPECT_EQ(HexOf(Written(&n, 4)), HexOf(Hex("0A000000 0100000000000000")));
}

TEST_F(StoredValue, GoldensReadBackAsTheyWereWritten) {
    for (const Golden& g : kGoldens) {
        SCOPED_TRACE(g.what);
        Val original(g.make());
        Val back;
        ASSERT_TRUE(ReadInto(back.get(), Hex(g.bytes)));
        // A pointer read from stored bytes always comes back null, whatever address was written.
        if (original->kind == VALUE_PTR) {
            EXPECT_EQ(back->ptr, nullptr) << "an address from a file is never valid";
        } else if (std::strcmp(g.what, "string without text") == 0) {
            EXPECT_STREQ(RValue_GetCString(back.get()), "\x04") << "a missing text is stored as the text 4";
        } else {
            EXPECT_TRUE(Same(original.get(), back.get())) << Display(back.get());
        }
        // Every array read back owns a fresh record with a count of 1, including arrays that were
        // written without one.
        if (back->kind == VALUE_ARRAY) {
            ASSERT_NE(back->pRefArray, nullptr) << "an array always comes back with a record";
            EXPECT_EQ(back->pRefArray->pOwner, back.get());
            EXPECT_EQ(back->pRefArray->refcount, 1);
        }
    }
}

// The reader replaces the kind and payload but keeps the flags already on the target, except the
// owned-pointer flag, so freeing the null pointer read back deletes nothing.
TEST_F(StoredValue, TheReaderKeepsFlagsButAPointerIsNeverOwned) {
    Bytes ptr = Hex("03000000 8877665544332211");
    Buffer_Standard b(ptr.data(), static_cast<int>(ptr.size()), BUFFER_FIXED, 1, false);
    RValue v;
    v.v64 = 0x77;
    v.flags = VALUE_FLAG_OWNED_PTR | 0x3;
    v.kind = VALUE_UNDEFINED;
    ASSERT_TRUE(RValue_ReadFromBuffer(&v, &b));
    EXPECT_EQ(v.kind, VALUE_PTR);
    EXPECT_EQ(v.ptr, nullptr);
    EXPECT_EQ(v.flags, 0x3u);
    RValue_Free(&v);   // nothing to delete

    Bytes num = Hex("0D000000 000000000000F03F");
    Buffer_Standard c(num.data(), static_cast<int>(num.size()), BUFFER_FIXED, 1, false);
    RValue w;
    w.flags = 0x5;
    ASSERT_TRUE(RValue_ReadFromBuffer(&w, &c));
    EXPECT_EQ(w.kind, VALUE_BOOL);
    EXPECT_EQ(w.val, 1.0);
    EXPECT_EQ(w.flags, 0x5u);
}

// The inner occurrence of the array itself is written as an empty array, so it reads back as empty
// braces; the writer marks only records on the current path.
TEST_F(StoredValue, ASelfContainingArrayIsWrittenWithTheInnerOccurrenceEmpty) {
    Val a;
    RValue one = RValue_MakeReal(1);
    RValue_SetArrayElement(a.get(), &one, ArrayIndex_Pack(0, 0));
    RValue_SetArrayElement(a.get(), a.get(), ArrayIndex_Pack(0, 1));   // a = [1, a]
    Bytes bytes = Written(a.get());
    EXPECT_EQ(HexOf(bytes), HexOf(Hex("02000000 01000000 02000000 | 00000000 000000000000F03F | 02000000 00000000")));
    Val back(ReadBack(bytes));
    EXPECT_EQ(Display(back.get()), "{ { 1,{  } },  }");

    // A sibling repeat is no cycle: both occurrences are written in full.
    Val x(Row({RValue_MakeReal(7)}));
    Val pair;
    RValue_SetArrayElement(pair.get(), x.get(), 0);
    RValue_SetArrayElement(pair.get(), x.get(), 1);
    Val pairBack(ReadBack(Written(pair.get())));
    EXPECT_EQ(Display(pairBack.get()), "{ { { { 7 },  },{ { 7 },  } },  }");
    // Each occurrence is read into its own record, so the two cells no longer share one.
    EXPECT_NE(RValue_ArrayCell(pairBack.get(), 0)->pRefArray, RValue_ArrayCell(pairBack.get(), 1)->pRefArray);

    RValue_SetArrayElement(a.get(), &one, ArrayIndex_Pack(0, 1));   // break the cycle
}

// Random values of every stored kind, nested up to three arrays deep.
RValue RandomValue(std::mt19937& rng, int depth) {
    int pick = static_cast<int>(rng() % (depth < 3 ? 10 : 9));
    switch (pick) {
    case 0: {
        uint64_t bits = (static_cast<uint64_t>(rng()) << 32) | rng();
        double d;
        std::memcpy(&d, &bits, 8);   // any bit pattern, NaNs and infinities included
        return RValue_MakeReal(d);
    }
    case 1: return RValue_MakeBool(rng() % 2);
    case 2: {
        std::string s;
        for (unsigned n = rng() % 12; n > 0; --n) s += static_cast<char>(1 + rng() % 255);
        return Str(s.c_str());
    }
    case 3: return RValue_MakeInt32(static_cast<int32_t>(rng()));
    case 4: return RValue_MakeInt64(static_cast<int64_t>((static_cast<uint64_t>(rng()) << 32) | rng()));
    case 5: return RValue_MakeUndefined();
    case 6: return RValue_MakeUnset();
    case 7: return KindWord(VALUE_NULL);
    case 8: return RValue_MakeObject(nullptr);
    default: {
        RValue a = RValue_MakeUndefined();
        a.kind = VALUE_ARRAY;
        a.pRefArray = RefDynamicArray_New(nullptr);
        // Up to three rows of up to three elements each; a row given no elements is never created,
        // though a later row still extends the row count past it.
        int rows = static_cast<int>(rng() % 4);
        for (int r = 0; r < rows; ++r) {
            int cols = static_cast<int>(rng() % 4);
            for (int c = 0; c < cols; ++c) {
                RValue e = RandomValue(rng, depth + 1);
                RValue_SetArrayElement(&a, &e, ArrayIndex_Pack(r, c));
                // The array holds its own reference, so the local copy is released right away.
                RValue_Free(&e);
            }
        }
        a.pRefArray->pOwner = nullptr;
        return a;
    }
    }
}

TEST_F(StoredValue, RandomValuesRoundTripOneByOneAndInSequence) {
    // A fixed seed makes every run draw the same values, so a failure can be repeated.
    std::mt19937 rng(20240607);
    for (int alignment : {1, 4, 8}) {
        SCOPED_TRACE("alignment " + std::to_string(alignment));
        Buffer_Standard sequence(16, BUFFER_GROW, alignment);
        std::vector<RValue> values;
        for (int i = 0; i < 150; ++i) {
            values.push_back(RandomValue(rng, 0));
            RValue_WriteToBuffer(&values.back(), &sequence);
        }
        // Reading everything back in order from one buffer proves each read consumes exactly its
        // own bytes, padding included; the final position must equal the used size.
        sequence.Seek(BUFFER_SEEK_START, 0);
        for (size_t i = 0; i < values.size(); ++i) {
            RValue back = RValue_MakeUndefined();
            ASSERT_TRUE(RValue_ReadFromBuffer(&back, &sequence)) << i;
            EXPECT_TRUE(Same(&values[i], &back)) << i << ": " << Display(&values[i]) << " read as " << Display(&back);
            RValue_Free(&back);
        }
        EXPECT_EQ(sequence.position, sequence.usedSize);
        for (RValue& v : values) RValue_Free(&v);
    }
}

// Each case is cut short or carries an impossible count; the last fails only after two elements
// were built, so the partly read array must be released as well.
TEST_F(StoredValue, BadCountsDeepNestingAndShortDataAreRefusedWithNothingLeftBehind) {
    struct Case { const char* what; const char* bytes; };
    const Case cases[] = {
        {"negative row count", "02000000 FFFFFFFF"},
        {"huge row count", "02000000 FFFFFF7F 00000000"},
        {"row count beyond the data", "02000000 03000000 00000000 00000000"},
        {"negative element count", "02000000 01000000 FEFFFFFF"},
        {"huge element count", "02000000 01000000 00000010 05000000"},
        {"missing double", "00000000 00000000"},
        {"missing string", "01000000"},
        {"missing kind word", "050000"},
        {"missing int64", "0A000000 01000000"},
        {"element missing after others were read",
         "02000000 01000000 03000000 | 01000000 787900 | 02000000 01000000 01000000 01000000 7A00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool ok = true;
        RValue v = ReadBack(Hex(c.bytes), &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(v.kind, VALUE_UNDEFINED);
        EXPECT_EQ(v.pRefArray, nullptr);
    }
    // Arrays nested deeper than the reader allows.
    Bytes deep;
    // Each level is 12 bytes holding an array with one row of one element, nested one level more
    // than the reader allows.
    for (int i = 0; i < STORED_VALUE_MAX_DEPTH + 1; ++i) {
        Bytes level = Hex("02000000 01000000 01000000");
        deep.insert(deep.end(), level.begin(), level.end());
    }
    Bytes leaf = Hex("05000000");
    deep.insert(deep.end(), leaf.begin(), leaf.end());
    bool ok = true;
    RValue v = ReadBack(deep, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(v.kind, VALUE_UNDEFINED);
    // One level less is read.
    Bytes allowed(deep.begin() + 12, deep.end());
    Val fine(ReadBack(allowed, &ok));
    EXPECT_TRUE(ok);
}

}  // namespace

}  // namespace ZK_UNITY_ID
