/*
 * Checks the buffer class against worked cases: how alignment is picked at construction,
 * little-endian typed writes and reads, the fixed, grow and wrap policies, seeks, peek and poke,
 * fill, copy, raw bytes, digests, base64 and compression. The fixture records the memory manager's
 * block count before each test and demands the same count afterwards. Every test must therefore
 * free each block it takes, including string RValues and the results of Compress, Decompress and
 * ExtractRange. Buffers are built on the stack, and their fields (data, position, wrapPhase, size,
 * usedSize, ownsMemory) are inspected directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Buffer/IBuffer.h"

#include <zlib.h>

#include <utility>
#include <vector>

#include "Services/Console.h"
#include "Support/Support_Stream.h"
#include "Code/Code_Array.h"
#include "Code/Code_StringHelpers.h"
#include "Platform/MemoryManager.h"
#include "Services/ErrorReport.h"

namespace {

// Every buffer test gives back every block it took.
class Buffer : public ::testing::Test {
protected:
    void SetUp() override { m_blocks = MemoryManager::TotalBlocks(); }
    void TearDown() override {
        // These global error flags are reset because a test that suppresses an error leaves
        // g_ErrorAbort set, and the next test would otherwise start with it.
        g_ErrorSuppressed = false;
        g_ErrorAbort = false;
        // Any block a test allocated and did not free shows up here as a changed count.
        EXPECT_EQ(MemoryManager::TotalBlocks(), m_blocks);
    }
    // Wraps a double as a real, so table-driven tests can write every data type from one number.
    static int WriteNumber(IBuffer& b, int type, double d) {
        RValue v = RValue_MakeReal(d);
        return b.Write(type, &v);
    }

private:
    int64_t m_blocks = 0;
};

TEST_F(Buffer, AlignmentIsAPowerOfTwoFromTheLowNineBits) {
    // The low nine bits of the request are rounded up to a power of two. 3 gives 4 and 300 gives
    // 512. 600 keeps 600 & 511 = 88, which rounds to 128. Requests whose low nine bits are 0 (0,
    // 512, 1024) give 1.
    const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {3, 4}, {8, 8}, {300, 512}, {512, 1}, {600, 128}, {1024, 1}};
    for (auto [requested, alignment] : cases) {
        Buffer_Standard b(4, BUFFER_FIXED, requested);
        EXPECT_EQ(b.alignment, alignment) << requested;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data) % static_cast<uintptr_t>(alignment), 0u);
        // A fixed buffer counts its whole size as used from the start.
        EXPECT_EQ(b.usedSize, 4);
    }
}

TEST_F(Buffer, TypedItemsAreLittleEndianAndReadBackWithTheirKinds) {
    Buffer_Standard b(0, BUFFER_GROW, 1);
    EXPECT_EQ(b.WriteU32(0xAABBCCDDu), 0);
    EXPECT_EQ(b.WriteS32(-2), 0);
    EXPECT_EQ(WriteNumber(b, BUFFER_F32, 1.5), 0);
    EXPECT_EQ(WriteNumber(b, BUFFER_F64, -0.25), 0);
    EXPECT_EQ(b.WriteString("hi"), 0);
    EXPECT_EQ(b.WriteU64(0xFFFFFFFFu, 0xFFFFFFFFu), 0);
    // With alignment 1 nothing is padded. The items sit at 0, 4, 8, 12 (the f64), 20 ("hi" and its
    // zero) and 23 (the u64), for 31 bytes in all.
    const unsigned char expected[] = {0xDD, 0xCC, 0xBB, 0xAA, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xC0, 0x3F,
                                      0, 0, 0, 0, 0, 0, 0xD0, 0xBF, 'h', 'i', 0,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(b.usedSize, static_cast<int>(sizeof expected));
    EXPECT_EQ(std::memcmp(b.data, expected, sizeof expected), 0);

    b.Seek(BUFFER_SEEK_START, 0);
    RValue v = RValue_MakeUndefined();
    ASSERT_EQ(b.Read(BUFFER_U32, &v), 0);
    // A U32 reads back as int64, so values above INT32_MAX stay positive.
    EXPECT_EQ(v.kind, VALUE_INT64);
    EXPECT_EQ(v.v64, 0xAABBCCDDLL);
    ASSERT_EQ(b.Read(BUFFER_S32, &v), 0);
    EXPECT_EQ(v.kind, VALUE_INT32);
    EXPECT_EQ(v.v32, -2);
    ASSERT_EQ(b.Read(BUFFER_F32, &v), 0);
    EXPECT_EQ(v.kind, VALUE_REAL);
    EXPECT_EQ(v.val, 1.5);
    ASSERT_EQ(b.Read(BUFFER_F64, &v), 0);
    EXPECT_EQ(v.val, -0.25);
    ASSERT_EQ(b.Read(BUFFER_STRING, &v), 0);
    EXPECT_STREQ(RValue_GetCString(&v), "hi");
    // Reading into v while it holds the string releases that string; without this the fixture's
    // block count would differ.
    ASSERT_EQ(b.Read(BUFFER_U64, &v), 0);   // releases the string read before
    EXPECT_EQ(v.kind, VALUE_INT64);
    EXPECT_EQ(v.v64, -1);
    EXPECT_EQ(b.position, b.usedSize);
    // Growth from 0 takes the first item's 4 bytes, then doubles to 8, 16 and 32 as the 31 bytes
    // arrive.
    EXPECT_EQ(b.size, 32) << "grown by doubling from the first item's 4 bytes";
}

TEST_F(Buffer, FixedBuffersRefuseWhatDoesNotFit) {
    Buffer_Standard b(6, BUFFER_FIXED, 4);
    EXPECT_EQ(b.WriteS32(1), 0);
    // The first S32 fills 0..3. The second starts at 4, already aligned, and would end at 8, past
    // size 6, so the write returns -2 and the position stays 4.
    EXPECT_EQ(b.WriteS32(2), -2) << "aligned to 4, the item would end at 8";
    EXPECT_EQ(b.position, 4);
    Buffer_Standard full(4, BUFFER_FIXED, 4);
    full.WriteS32(1);
    EXPECT_EQ(full.WriteS32(2), -2) << "aligned position at the end";
    // On a full buffer even the unknown data type 7 answers -2.
    EXPECT_EQ(WriteNumber(full, 7, 1.0), -2);

    // Reading past the end fails and leaves the position where alignment put it.
    b.Seek(BUFFER_SEEK_START, 2);
    RValue v = RValue_MakeUndefined();
    // The position 2 is aligned up to 4, and 4 + 4 passes 6. The read answers -1 and leaves the
    // real -3 in v, with the position already moved to 4.
    EXPECT_EQ(b.Read(BUFFER_S32, &v), -1);
    EXPECT_EQ(v.kind, VALUE_REAL);
    EXPECT_EQ(v.val, -3.0);
    EXPECT_EQ(b.position, 4);
    b.Seek(BUFFER_SEEK_START, 100);
    EXPECT_EQ(b.Read(BUFFER_STRING, &v), -1);
    // The typed helpers fail with their own values: -3 for ReadS32 and null for ReadString.
    EXPECT_EQ(b.ReadS32(), -3);
    EXPECT_EQ(b.ReadString(), nullptr);
    EXPECT_EQ(b.Read(7, &v), -1) << "a data type this buffer does not know";
}

TEST_F(Buffer, GrowBuffersDoubleUntilTheItemFits) {
    Buffer_Standard b(4, BUFFER_GROW, 1);
    b.WriteS32(1);
    EXPECT_EQ(b.size, 4);
    b.WriteS32(2);
    EXPECT_EQ(b.size, 8);
    b.Seek(BUFFER_SEEK_START, 6);
    // From position 6 the f64 ends at 14, past 8, so the size doubles once to 16.
    EXPECT_EQ(WriteNumber(b, BUFFER_F64, 1.0), 0);
    EXPECT_EQ(b.size, 16);

    // Past the end: doubling until the item fits; the bytes between read as zero.
    Buffer_Standard c(4, BUFFER_GROW, 1);
    c.Seek(BUFFER_SEEK_START, 30);
    EXPECT_EQ(c.WriteS32(-1), 0);
    // The S32 at 30 ends at 34, so the size doubles 4, 8, 16, 32, 64. The used size becomes 34 and
    // the skipped bytes 4..29 read as zero.
    EXPECT_EQ(c.size, 64);
    EXPECT_EQ(c.usedSize, 34);
    for (int i = 4; i < 30; ++i) EXPECT_EQ(c.data[i], 0) << i;

    IBuffer empty;
    EXPECT_EQ(empty.size, 0);
    EXPECT_EQ(empty.WriteS32(5), 0);
    // A size-0 buffer takes exactly the item's size instead of doubling from zero.
    EXPECT_EQ(empty.size, 4) << "an empty buffer grows to what it needs";
}

TEST_F(Buffer, StringsStopAtTheUsedSize) {
    unsigned char bytes[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    // The buffer wraps the local array without owning it (last argument false). A used size of 5
    // makes ReadString stop there even though no zero byte follows.
    Buffer_Standard b(bytes, 8, BUFFER_FIXED, 1, false);
    b.usedSize = 5;
    char* text = b.ReadString();
    EXPECT_STREQ(text, "abcde");
    MM_Free(text);
    EXPECT_EQ(b.position, 6) << "one past the used size";
    RValue v = RValue_MakeUndefined();
    // Position 6 is past the used size 5, so the read succeeds with an empty text rather than
    // failing.
    EXPECT_EQ(b.Read(BUFFER_STRING, &v), 0);
    EXPECT_STREQ(RValue_GetCString(&v), "") << "at the used size: an empty text";
    RValue_Free(&v);

    Buffer_Standard w(0, BUFFER_GROW, 1);
    // A null text still writes two bytes, shown below, rather than failing.
    w.WriteString(nullptr);
    ASSERT_EQ(w.usedSize, 2);
    EXPECT_EQ(w.data[0], 4);
    EXPECT_EQ(w.data[1], 0);
}

TEST_F(Buffer, SeekBases) {
    Buffer_Standard b(10, BUFFER_FIXED, 1);
    // From the end the offset is subtracted and clamped to [0, size]: 10 - 3 = 7, 10 + 5 gives 10
    // and 10 - 20 gives 0. From the start only negatives clamp, so 25 stays 25. The unknown base 9
    // answers 0 here. A relative seek saturates at INT32_MAX instead of overflowing.
    EXPECT_EQ(b.Seek(BUFFER_SEEK_END, 3), 7);
    EXPECT_EQ(b.Seek(BUFFER_SEEK_END, -5), 10);
    EXPECT_EQ(b.Seek(BUFFER_SEEK_END, 20), 0);
    EXPECT_EQ(b.Seek(BUFFER_SEEK_RELATIVE, -4), 0);
    EXPECT_EQ(b.Seek(BUFFER_SEEK_START, 25), 25);
    EXPECT_EQ(b.Seek(BUFFER_SEEK_START, -3), 0);
    EXPECT_EQ(b.Seek(9, 4), 0);
    b.Seek(BUFFER_SEEK_START, INT32_MAX);
    EXPECT_EQ(b.Seek(BUFFER_SEEK_RELATIVE, 10), INT32_MAX);
}

TEST_F(Buffer, MemoryIsFreedOnlyWhenOwned) {
    unsigned char local[16] = {};
    { Buffer_Standard b(local, 16, BUFFER_FIXED, 1, false); b.WriteS32(7); }
    EXPECT_EQ(local[0], 7);
    void* block = MM_Alloc(16);
    { Buffer_Standard owner(block, 16, BUFFER_FIXED, 1, true); }   // the fixture checks it was freed
    unsigned char over[4] = {};
    // The first S32 fits the borrowed 4 bytes. The second grows the buffer into a new block of 8
    // that it owns, while `over` keeps the first value.
    Buffer_Standard grown(over, 4, BUFFER_GROW, 1, false);
    grown.WriteS32(1);
    grown.WriteS32(2);   // growth moves into a block the buffer owns
    EXPECT_TRUE(grown.ownsMemory);
    EXPECT_EQ(grown.size, 8);
    EXPECT_EQ(over[0], 1);
}

TEST_F(Buffer, AValueThatCannotBeWrittenAsTheItem) {
    // Suppressing errors lets the failing writes return, instead of ending the test, so their
    // results and g_ErrorAbort can be checked.
    g_ErrorSuppressed = true;
    Buffer_Standard b(0, BUFFER_GROW, 1);
    RValue undef = RValue_MakeUndefined();
    EXPECT_EQ(b.Write(BUFFER_STRING, &undef), -1) << "no text, nothing written";
    EXPECT_EQ(b.usedSize, 0);
    // The write goes ahead with the integer getter's fallback 0 while still raising the error
    // flag; the string type is refused before anything is written.
    EXPECT_EQ(b.Write(BUFFER_S32, &undef), 0) << "the getter's fallback 0 is written";
    EXPECT_TRUE(g_ErrorAbort);
    EXPECT_EQ(b.usedSize, 4);
}

// Reference for a relative seek in a wrap buffer: one lap at a time.
std::pair<int64_t, int> SeekByLaps(int64_t position, int phase, int64_t offset, int64_t size, int alignment) {
    // Each lap forward moves the stream offset on by size, and each lap back moves it back by
    // size. The phase tracks that offset modulo alignment. With size 6 and alignment 4, one lap
    // forward gives (0 + 6) % 4 = 2, and one lap back gives (0 + 4 - 2) % 4 = 2.
    int64_t p = position + offset;
    while (p < 0) {
        phase = static_cast<int>((phase + alignment - size % alignment) % alignment);
        p += size;
    }
    while (p >= size) {
        phase = static_cast<int>((phase + size) % alignment);
        p -= size;
    }
    return {p, phase};
}

TEST_F(Buffer, WrapBuffersSplitValuesAndCountAlignmentAcrossLaps) {
    // The U32 starts at position 4 and needs 4 bytes but only 2 remain. Bytes 11 22 land at 4..5
    // and 33 44 continue at 0..1. The wrap leaves position 2 with phase 6 % 4 = 2.
    Buffer_Standard b(6, BUFFER_WRAP, 4);
    b.Seek(BUFFER_SEEK_START, 4);
    EXPECT_EQ(b.WriteU32(0x44332211u), 0);
    EXPECT_EQ(b.position, 2);
    EXPECT_EQ(b.wrapPhase, 2);
    const unsigned char expected[6] = {0x33, 0x44, 0, 0, 0x11, 0x22};
    EXPECT_EQ(std::memcmp(b.data, expected, 6), 0);
    // Position 2 in phase 2 is stream offset 8, already a multiple of 4, so the value fills 2..5.
    // The position wraps to 0 and the phase becomes (2 + 6) % 4 = 0.
    EXPECT_EQ(b.WriteU32(7), 0);
    EXPECT_EQ(b.data[2], 7) << "stream offset 8 is buffer position 2";
    EXPECT_EQ(b.position, 0);
    EXPECT_EQ(b.wrapPhase, 0);

    // A value read back across the end.
    b.Seek(BUFFER_SEEK_START, 4);
    RValue v = RValue_MakeUndefined();
    // The read takes 0, 0 from bytes 4..5, left by the second value, and then 33, 44 from bytes
    // 0..1.
    ASSERT_EQ(b.Read(BUFFER_U32, &v), 0);
    EXPECT_EQ(v.v64, 0x44330000) << "bytes 4..5 were overwritten by the second value";
    RValue_Free(&v);
}

TEST_F(Buffer, RelativeSeeksInWrapBuffersAreModular) {
    for (int size : {1, 3, 6, 7}) {
        for (int alignment : {1, 2, 4, 8}) {
            for (int start : {0, 1, 5}) {
                for (int offset : {-50, -7, -6, -1, 0, 1, 6, 13, 49}) {
                    Buffer_Standard b(size, BUFFER_WRAP, alignment);
                    b.Seek(BUFFER_SEEK_START, start);
                    // The reference starts from phase 0, so the absolute seek must leave the phase
                    // at 0 for every start.
                    auto [p, phase] = SeekByLaps(start, 0, offset, size, alignment);
                    EXPECT_EQ(b.Seek(BUFFER_SEEK_RELATIVE, offset), p) << size << " " << alignment << " " << offset;
                    EXPECT_EQ(b.wrapPhase, phase) << size << " " << alignment << " " << start << " " << offset;
                }
            }
        }
    }
    // A lap count of 2^31 finishes at once.
    Buffer_Standard one(1, BUFFER_WRAP, 8);
    // In a one-byte buffer with alignment 8 an offset of -2^31 is 2^31 laps back, and 2^31 % 8 =
    // 0. The later INT32_MAX laps forward leave (2^31 - 1) % 8 = 7.
    EXPECT_EQ(one.Seek(BUFFER_SEEK_RELATIVE, INT32_MIN), 0);
    EXPECT_EQ(one.wrapPhase, 0) << "2^31 laps of one byte is a whole number of eights";
    EXPECT_EQ(one.Seek(BUFFER_SEEK_RELATIVE, INT32_MAX), 0);
    EXPECT_EQ(one.wrapPhase, 7);
}

TEST_F(Buffer, EveryDataTypeReadsBackAsItsKind) {
    struct Case {
        int type;
        double written;
        uint32_t kind;
        double read;
    };
    // Integers are stored modulo their width: 300 - 256 = 44, 200 - 256 = -56, 70000 - 65536 =
    // 4464 and 40000 - 65536 = -25536. U32 -1 comes back as 4294967295. F32 returns 0.1 rounded to
    // float. A bool written from 5 stores 1.
    const Case cases[] = {
        {BUFFER_U8, 300, VALUE_INT32, 44},        {BUFFER_S8, 200, VALUE_INT32, -56},
        {BUFFER_U16, 70000, VALUE_INT32, 4464},   {BUFFER_S16, 40000, VALUE_INT32, -25536},
        {BUFFER_U32, -1, VALUE_INT64, 4294967295.0}, {BUFFER_S32, -5, VALUE_INT32, -5},
        {BUFFER_F32, 0.1, VALUE_REAL, static_cast<double>(0.1f)}, {BUFFER_F64, 0.1, VALUE_REAL, 0.1},
        {BUFFER_BOOL, 5, VALUE_INT32, 1},         {BUFFER_U64, 1e15, VALUE_INT64, 1e15},
    };
    for (const Case& c : cases) {
        Buffer_Standard b(0, BUFFER_GROW, 1);
        ASSERT_EQ(WriteNumber(b, c.type, c.written), 0) << c.type;
        // Each item takes exactly its type's size, with no terminator or padding.
        EXPECT_EQ(b.usedSize, Buffer_SizeOfType(c.type));
        b.Seek(BUFFER_SEEK_START, 0);
        RValue v = RValue_MakeUndefined();
        ASSERT_EQ(b.Read(c.type, &v), 0);
        EXPECT_EQ(RValue_Kind(&v), c.kind) << c.type;
        EXPECT_EQ(RValue_GetReal(&v), c.read) << c.type;
        RValue peeked = RValue_MakeUndefined();
        b.Peek(0, c.type, &peeked);
        EXPECT_EQ(RValue_GetReal(&peeked), c.read) << c.type;
    }
    // A bool reads back the raw byte; f16 is neither written nor read (its bytes are consumed).
    Buffer_Standard b(4, BUFFER_FIXED, 1);
    b.data[0] = 9;
    RValue v = RValue_MakeUndefined();
    ASSERT_EQ(b.Read(BUFFER_BOOL, &v), 0);
    // A read does not reduce the stored byte to 0 or 1.
    EXPECT_EQ(v.v32, 9);
    EXPECT_EQ(WriteNumber(b, BUFFER_F16, 1), -1);
    EXPECT_EQ(b.Read(BUFFER_F16, &v), -1);
    EXPECT_EQ(v.val, -3);
    // Position 3 is the bool's one byte plus the two f16 bytes the failed read consumed.
    EXPECT_EQ(b.position, 3);
    // Text has no terminator; it reads back as a string does.
    Buffer_Standard t(0, BUFFER_GROW, 1);
    RValue text = RValue_MakeUndefined();
    RValue_SetString(&text, "abc");
    EXPECT_EQ(t.Write(BUFFER_TEXT, &text), 0);
    EXPECT_EQ(t.usedSize, 3);
    t.Peek(0, BUFFER_STRING, &v);
    // Peek with the string type leaves a real 0 in v.
    EXPECT_EQ(RValue_Kind(&v), VALUE_REAL) << "strings are not peeked";
    EXPECT_EQ(v.val, 0);
    RValue_Free(&text);
}

TEST_F(Buffer, PeekAndPokeIgnoreAlignmentAndStayInside) {
    Buffer_Standard b(10, BUFFER_FIXED, 8);
    RValue d = RValue_MakeReal(1.5);
    // Poke and Peek take explicit offsets: 1 is not a multiple of the alignment 8, yet the value
    // is written and read there, and the position stays 0.
    b.Poke(1, BUFFER_F64, &d);
    RValue v = RValue_MakeReal(42);
    b.Peek(1, BUFFER_F64, &v);
    EXPECT_EQ(v.val, 1.5);
    EXPECT_EQ(b.position, 0);
    v = RValue_MakeReal(42);
    // An f64 at 3 would end at 11, past size 10, so v keeps 42. The offset -1 below is likewise
    // refused.
    b.Peek(3, BUFFER_F64, &v);
    EXPECT_EQ(v.val, 42) << "the value would cross the end: untouched";
    b.Peek(-1, BUFFER_U8, &v);
    EXPECT_EQ(v.val, 42);
    b.Poke(3, BUFFER_F64, &d);   // does not fit: nothing
    EXPECT_EQ(b.data[9], 0);
    RValue u64 = RValue_MakeInt64(0x0102030405060708LL);
    // A u64 at 2 ends exactly at 10, so it fits. The low byte 08 goes first, at 2, and the high
    // byte 01 lands at 9.
    b.Poke(2, BUFFER_U64, &u64);
    EXPECT_EQ(b.data[2], 8);
    EXPECT_EQ(b.data[9], 1);

    // Wrap buffers reduce the offset by whole sizes and write across the end.
    Buffer_Standard w(4, BUFFER_WRAP, 1);
    RValue n = RValue_MakeReal(0x04030201);
    // The offset 4002 reduces to 2 modulo 4. Bytes 01 02 go to 2..3 and 03 04 continue at 0..1,
    // and 30 likewise peeks from 2.
    w.Poke(4 * 1000 + 2, BUFFER_U32, &n);
    const unsigned char expected[4] = {3, 4, 1, 2};
    EXPECT_EQ(std::memcmp(w.data, expected, 4), 0);
    w.Peek(4 * 7 + 2, BUFFER_U32, &v);
    EXPECT_EQ(RValue_GetReal(&v), 0x04030201);
}

// Offsets and counts near the int32 limits fail cleanly instead of overflowing.
TEST_F(Buffer, ExtremeOffsetsAndCountsFailCleanly) {
    Buffer_Standard g(16, BUFFER_GROW, 1);
    g.Seek(BUFFER_SEEK_START, INT32_MAX - 1);
    // Position INT32_MAX - 1 plus 4 bytes would need a size past INT32_MAX, so the write is
    // refused and the size stays 16.
    EXPECT_EQ(g.WriteS32(1), -2) << "the buffer would pass INT32_MAX";
    EXPECT_EQ(g.size, 16);
    EXPECT_EQ(g.WriteBytes("abcd", 1, 4), 0);
    EXPECT_EQ(g.size, 16);
    Buffer_Standard source(16, BUFFER_WRAP, 1);
    source.Copy(0, INT32_MAX, &g, 8);
    EXPECT_EQ(g.size, 16) << "a copy that would pass INT32_MAX";

    // Both ends of int32, -1, and the values around the 16-byte size.
    const int extremes[] = {INT32_MIN, -1, 15, 16, INT32_MAX - 7, INT32_MAX};
    RValue v = RValue_MakeReal(7);
    for (int type : {BUFFER_FIXED, BUFFER_GROW, BUFFER_WRAP}) {
        Buffer_Standard b(16, type, 4);
        Buffer_Standard other(16, type == BUFFER_WRAP ? BUFFER_WRAP : BUFFER_FIXED, 1);
        for (int a : extremes) {
            b.Poke(a, BUFFER_F64, &v);
            RValue out = RValue_MakeReal(0);
            b.Peek(a, BUFFER_F64, &out);
            // A wrap buffer's fill runs over the whole asked range, lap after lap.
            b.Fill(a, type == BUFFER_WRAP ? 100 : INT32_MAX, BUFFER_U8, &v, -1, true);
            for (int c : extremes) {
                b.Copy(a, c, &other, c);
                int n = 0;
                // Every extracted block is freed at once for the fixture's count, and no range
                // yields more than the buffer's 16 bytes.
                MM_Free(b.ExtractRange(a, c, &n));
                EXPECT_LE(n, 16);
                // The digest range is capped at 1000, because a wrap buffer digests lap after lap.
                b.MD5(&out, a, c > 1000 ? 1000 : c);
            }
            // MD5 leaves a string in out, which has to be released.
            RValue_Free(&out);
            b.Seek(BUFFER_SEEK_START, a);
            b.Seek(BUFFER_SEEK_RELATIVE, a);
            // Whatever the seeks, the position never goes negative, and a wrap buffer keeps it
            // inside [0, 16).
            EXPECT_GE(b.position, 0);
            if (type == BUFFER_WRAP) {
                EXPECT_LT(b.position, 16);
            }
            b.Seek(BUFFER_SEEK_START, 0);
        }
        EXPECT_LE(b.usedSize, b.size);
        EXPECT_LE(other.usedSize, other.size);
    }
}

TEST_F(Buffer, FillWritesSlotsAndZeroesTheGaps) {
    Buffer_Standard b(12, BUFFER_FIXED, 4);
    std::memset(b.data, 0xEE, 12);
    RValue v = RValue_MakeReal(0xAB);
    // With alignment 4 each U8 takes a 4-byte slot: the value, then three zeroed gap bytes, at 0,
    // 4 and 8. The range 0..10 cuts the last slot after 9 and 10, so byte 11 keeps 0xEE.
    b.Fill(0, 11, BUFFER_U8, &v, -1, true);
    const unsigned char expected[12] = {0xAB, 0, 0, 0, 0xAB, 0, 0, 0, 0xAB, 0, 0, 0xEE};
    EXPECT_EQ(std::memcmp(b.data, expected, 12), 0);

    Buffer_Standard q(20, BUFFER_FIXED, 1);
    RValue big = RValue_MakeInt64(0x1122334455667788LL);
    // Twenty bytes hold two 8-byte values at 0..15. The 4-byte tail is too short for a third and
    // is zeroed.
    q.Fill(0, 20, BUFFER_U64, &big, -1, true);
    EXPECT_EQ(q.data[0], 0x88);
    EXPECT_EQ(q.data[15], 0x11);
    EXPECT_EQ(q.data[16], 0) << "the tail too short for a value is zeroed";

    // An empty text would never advance: the range becomes zeros instead.
    Buffer_Standard t(8, BUFFER_FIXED, 1);
    std::memset(t.data, 0xEE, 8);
    RValue empty = RValue_MakeUndefined();
    RValue_SetString(&empty, "");
    // The range 2..5 becomes zeros and the bytes outside it keep 0xEE.
    t.Fill(2, 4, BUFFER_TEXT, &empty, -1, true);
    const unsigned char zeroed[8] = {0xEE, 0xEE, 0, 0, 0, 0, 0xEE, 0xEE};
    EXPECT_EQ(std::memcmp(t.data, zeroed, 8), 0);
    RValue_Free(&empty);

    // A wrap buffer's range continues at byte 0.
    Buffer_Standard w(6, BUFFER_WRAP, 2);
    RValue s16 = RValue_MakeReal(0x0201);
    // The second value goes at 4..5 and wraps to 0..1. Bytes 2..3 lie outside the range and stay
    // 0.
    w.Fill(4, 4, BUFFER_S16, &s16, -1, true);
    const unsigned char wrapped[6] = {1, 2, 0, 0, 1, 2};
    EXPECT_EQ(std::memcmp(w.data, wrapped, 6), 0);
}

TEST_F(Buffer, CopiesGrowExactlyAndWrap) {
    Buffer_Standard src(8, BUFFER_FIXED, 1);
    for (int i = 0; i < 8; ++i) src.data[i] = static_cast<unsigned char>(i + 1);
    Buffer_Standard grow(2, BUFFER_GROW, 1);
    // Growth for a copy is exact, 3 + 8 = 11, not doubling.
    src.Copy(0, 8, &grow, 3);
    EXPECT_EQ(grow.size, 11) << "exactly the destination offset plus the size";
    EXPECT_EQ(grow.data[3], 1);
    EXPECT_EQ(grow.usedSize, 11);

    Buffer_Standard fixed(4, BUFFER_FIXED, 1);
    // Only bytes 1..3 of the fixed destination exist, so just the three source bytes from offset 2
    // (3, 4, 5) arrive.
    src.Copy(2, 8, &fixed, 1);
    const unsigned char clamped[4] = {0, 3, 4, 5};
    EXPECT_EQ(std::memcmp(fixed.data, clamped, 4), 0);

    Buffer_Standard wrap(5, BUFFER_WRAP, 1);
    // Bytes 1 and 2 land at 3..4. Then 3..7 fill 0..4 and overwrite them, since a 5-byte wrap
    // holds only the last five.
    src.Copy(0, 7, &wrap, 3);
    const unsigned char around[5] = {3, 4, 5, 6, 7};
    EXPECT_EQ(std::memcmp(wrap.data, around, 5), 0) << "1 2 at 3..4, then 3..7 from byte 0 on";
    EXPECT_EQ(Buffer_CopyFromMemory(&fixed, src.data, 8, 0, 2, 4, false, false, false), -1) << "offset at the end";

    // Into a block from a wrapping source.
    unsigned char out[4] = {};
    // Starting at 6 of the 8 source bytes, the copy takes 7 and 8 and then wraps to 1 and 2.
    EXPECT_EQ(Buffer_CopyToMemory(out, 4, src.data, 8, 6, 4, 0, false, true), 4);
    const unsigned char fromWrap[4] = {7, 8, 1, 2};
    EXPECT_EQ(std::memcmp(out, fromWrap, 4), 0);
}

TEST_F(Buffer, RawBytesFollowTheBufferType) {
    Buffer_Standard fixed(4, BUFFER_FIXED, 8);
    fixed.Seek(BUFFER_SEEK_START, 1);
    // Only 1..3 are left in the fixed buffer, so 3 of the 6 bytes are written and the position
    // ends at 4. Another write answers 0.
    EXPECT_EQ(fixed.WriteBytes("abcdef", 1, 6), 3);
    EXPECT_EQ(fixed.position, 4);
    EXPECT_EQ(fixed.WriteBytes("x", 1, 1), 0);
    Buffer_Standard grow(2, BUFFER_GROW, 1);
    // Two items of 3 bytes grow the buffer to exactly 6.
    EXPECT_EQ(grow.WriteBytes("abcdef", 2, 3), 6);
    EXPECT_EQ(grow.size, 6);
    Buffer_Standard wrap(4, BUFFER_WRAP, 1);
    wrap.Seek(BUFFER_SEEK_START, 2);
    // a, b go to 2..3, c, d wrap to 0..1, and e, f overwrite 2..3, leaving "cdef". Reading six
    // bytes from 3 then yields f, c, d, e, f, c.
    EXPECT_EQ(wrap.WriteBytes("abcdef", 1, 6), 6);
    EXPECT_EQ(std::memcmp(wrap.data, "cdef", 4), 0);
    char back[6] = {};
    wrap.Seek(BUFFER_SEEK_START, 3);
    EXPECT_EQ(wrap.ReadBytes(back, 1, 6), 6);
    EXPECT_EQ(std::memcmp(back, "fcdefc", 6), 0);
    fixed.Seek(BUFFER_SEEK_START, 2);
    // From 2 only 2 bytes remain. A negative item size reads nothing.
    EXPECT_EQ(fixed.ReadBytes(back, 1, 6), 2);
    EXPECT_EQ(fixed.ReadBytes(back, -1, 6), 0);
}

TEST_F(Buffer, SizeZeroBuffersAnswerEmptyResults) {
    for (int type : {BUFFER_FIXED, BUFFER_WRAP, BUFFER_VBUFFER}) {
        // Size-0 buffers of each type must not divide by zero or touch data. Writes answer -2 and
        // reads -1, and a relative seek simply adds, giving 5.
        IBuffer b(nullptr, 0, type, 4, false);
        RValue v = RValue_MakeReal(1);
        EXPECT_EQ(b.Write(BUFFER_U8, &v), -2);
        EXPECT_EQ(b.Read(BUFFER_U8, &v), -1);
        b.Poke(0, BUFFER_U8, &v);
        b.Peek(0, BUFFER_U8, &v);
        b.Fill(0, 4, BUFFER_U8, &v, -1, true);
        EXPECT_EQ(b.Seek(BUFFER_SEEK_RELATIVE, 5), 5);
        b.MD5(&v, 0, -1);
        EXPECT_STREQ(RValue_GetCString(&v), "d41d8cd98f00b204e9800998ecf8427e");
        b.SHA1(&v, 3, 10);
        EXPECT_STREQ(RValue_GetCString(&v), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
        b.Base64Encode(&v, 0, -1);
        EXPECT_STREQ(RValue_GetCString(&v), "");
        int n = 1;
        EXPECT_EQ(b.Compress(0, -1, &n), nullptr);
        EXPECT_EQ(b.Decompress(&n), nullptr);
        RValue_Free(&v);
    }
}

TEST_F(Buffer, DigestsOfWrapBuffersRunOverLaps) {
    Buffer_Standard w(3, BUFFER_WRAP, 1);
    std::memcpy(w.data, "abc", 3);
    RValue v = RValue_MakeUndefined();
    // Offset 2 and length 7 in "abc" read c, then a, b, c twice.
    w.MD5(&v, 2, 7);   // "cabcabc"
    EXPECT_STREQ(RValue_GetCString(&v), "fa012bd3074984ea8709512ea6c08ad4");
    w.SHA1(&v, -1, 4);   // offset -1 is byte 2: "cabc"
    EXPECT_STREQ(RValue_GetCString(&v), "8c959fa60f100fe19ab20852b6bdacddb05eb5be");
    RValue_Free(&v);
}

TEST_F(Buffer, Base64DecodeWritesTheZerosAfterTheBytes) {
    IBuffer b;
    // Decoding into an empty buffer takes it to size 7: the three decoded bytes followed by four
    // zero bytes. A null input fails.
    ASSERT_TRUE(b.Base64Decode("QUJD", 0, -1));
    ASSERT_EQ(b.size, 7);
    EXPECT_EQ(std::memcmp(b.data, "ABC\0\0\0\0", 7), 0);
    EXPECT_FALSE(b.Base64Decode(nullptr, 0, -1));
    RValue v = RValue_MakeUndefined();
    // Encoding those three bytes gives back the input text.
    b.Base64Encode(&v, 0, 3);
    EXPECT_STREQ(RValue_GetCString(&v), "QUJD");
    RValue_Free(&v);
}

TEST_F(Buffer, CompressedRangesInflateBackAndOnlyTheUsedPartIsRead) {
    Buffer_Standard b(4096, BUFFER_FIXED, 1);
    for (int i = 0; i < 4096; ++i) b.data[i] = static_cast<unsigned char>(i % 7);
    int n = 0;
    // The range 100..3099 of a pattern repeating every 7 bytes.
    unsigned char* z = b.Compress(100, 3000, &n);
    ASSERT_NE(z, nullptr);
    // The stream in a bigger buffer: the bytes after the used size are garbage.
    Buffer_Standard packed(n + 50, BUFFER_FIXED, 1);
    std::memcpy(packed.data, z, static_cast<size_t>(n));
    std::memset(packed.data + n, 0x5A, 50);
    // A used size of n makes Decompress read only the stream and never the 0x5A bytes after it.
    packed.usedSize = n;
    MM_Free(z);
    int m = 0;
    unsigned char* back = packed.Decompress(&m);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(m, 3000);
    EXPECT_EQ(std::memcmp(back, b.data + 100, 3000), 0);
    MM_Free(back);
    // Half a stream fails with null rather than a partial result.
    packed.usedSize = n / 2;
    EXPECT_EQ(packed.Decompress(&m), nullptr) << "a cut stream";
}

// A small stream of a gigabyte of zeros stops at the inflation limit.
TEST_F(Buffer, DecompressionStopsAtTheInflationLimit) {
    z_stream zs{};
    ASSERT_EQ(deflateInit(&zs, 9), Z_OK);
    std::vector<unsigned char> zeros(1 << 20), out(1 << 21);
    std::vector<unsigned char> stream;
    // Feeds 1024 blocks of 1 MiB, or 1 GiB of zeros, finishing the stream on the last block. The
    // inner loop drains output until deflate leaves room in `out`.
    for (int i = 0; i < 1024; ++i) {
        zs.next_in = zeros.data();
        zs.avail_in = static_cast<uInt>(zeros.size());
        do {
            zs.next_out = out.data();
            zs.avail_out = static_cast<uInt>(out.size());
            deflate(&zs, i == 1023 ? Z_FINISH : Z_NO_FLUSH);
            stream.insert(stream.end(), out.data(), zs.next_out);
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
    // Below 2 MiB of input, so only the inflation limit can stop the inflation.
    ASSERT_LT(stream.size(), 2u << 20);
    Buffer_Standard b(static_cast<int>(stream.size()), BUFFER_FIXED, 1);
    std::memcpy(b.data, stream.data(), stream.size());

    TErrStreamConsole console;
    tagIConsole* previous = dbg_csol;
    // The error text is captured on a test console. The console and the limit are restored
    // afterwards so later tests see neither.
    dbg_csol = &console;
    uint64_t limit = CStream_GetInflateLimit();
    // 8 MiB is far below the 1 GiB the stream would inflate to, so inflation must stop with no
    // result and n left at 0.
    CStream_SetInflateLimit(8 << 20);
    int n = 0;
    EXPECT_EQ(b.Decompress(&n), nullptr);
    EXPECT_EQ(n, 0);
    CStream_SetInflateLimit(limit);
    dbg_csol = previous;
    EXPECT_STREQ(console.Text(), "inflate failed with error:{0}\n");
}

}  // namespace
