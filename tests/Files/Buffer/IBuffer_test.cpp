#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Buffer/IBuffer.h"
#include "Code/Code_Array.h"
#include "Code/Code_StringHelpers.h"
#include "Platform/MemoryManager.h"
#include "Runner/Runner_Error.h"

namespace {

// Every buffer test gives back every block it took.
class Buffer : public ::testing::Test {
protected:
    void SetUp() override { m_blocks = MemoryManager::TotalBlocks(); }
    void TearDown() override {
        g_ErrorSuppressed = false;
        g_ErrorAbort = false;
        EXPECT_EQ(MemoryManager::TotalBlocks(), m_blocks);
    }
    static int WriteNumber(IBuffer& b, int type, double d) {
        RValue v = RValue_MakeReal(d);
        return b.Write(type, &v);
    }

private:
    int64_t m_blocks = 0;
};

TEST_F(Buffer, AlignmentIsAPowerOfTwoFromTheLowNineBits) {
    const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {3, 4}, {8, 8}, {300, 512}, {512, 1}, {600, 128}, {1024, 1}};
    for (auto [requested, alignment] : cases) {
        Buffer_Standard b(4, BUFFER_FIXED, requested);
        EXPECT_EQ(b.alignment, alignment) << requested;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data) % static_cast<uintptr_t>(alignment), 0u);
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
    const unsigned char expected[] = {0xDD, 0xCC, 0xBB, 0xAA, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xC0, 0x3F,
                                      0, 0, 0, 0, 0, 0, 0xD0, 0xBF, 'h', 'i', 0,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(b.usedSize, static_cast<int>(sizeof expected));
    EXPECT_EQ(std::memcmp(b.data, expected, sizeof expected), 0);

    b.Seek(BUFFER_SEEK_START, 0);
    RValue v = RValue_MakeUndefined();
    ASSERT_EQ(b.Read(BUFFER_U32, &v), 0);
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
    ASSERT_EQ(b.Read(BUFFER_U64, &v), 0);   // releases the string read before
    EXPECT_EQ(v.kind, VALUE_INT64);
    EXPECT_EQ(v.v64, -1);
    EXPECT_EQ(b.position, b.usedSize);
    EXPECT_EQ(b.size, 32) << "grown by doubling from the first item's 4 bytes";
}

TEST_F(Buffer, FixedBuffersRefuseWhatDoesNotFit) {
    Buffer_Standard b(6, BUFFER_FIXED, 4);
    EXPECT_EQ(b.WriteS32(1), 0);
    EXPECT_EQ(b.WriteS32(2), -2) << "aligned to 4, the item would end at 8";
    EXPECT_EQ(b.position, 4);
    Buffer_Standard full(4, BUFFER_FIXED, 4);
    full.WriteS32(1);
    EXPECT_EQ(full.WriteS32(2), -2) << "aligned position at the end";
    EXPECT_EQ(WriteNumber(full, 7, 1.0), -2);

    // Reading past the end fails and leaves the position where alignment put it.
    b.Seek(BUFFER_SEEK_START, 2);
    RValue v = RValue_MakeUndefined();
    EXPECT_EQ(b.Read(BUFFER_S32, &v), -1);
    EXPECT_EQ(v.kind, VALUE_REAL);
    EXPECT_EQ(v.val, -3.0);
    EXPECT_EQ(b.position, 4);
    b.Seek(BUFFER_SEEK_START, 100);
    EXPECT_EQ(b.Read(BUFFER_STRING, &v), -1);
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
    EXPECT_EQ(WriteNumber(b, BUFFER_F64, 1.0), 0);
    EXPECT_EQ(b.size, 16);

    // Past the end: doubling until the item fits; the bytes between read as zero.
    Buffer_Standard c(4, BUFFER_GROW, 1);
    c.Seek(BUFFER_SEEK_START, 30);
    EXPECT_EQ(c.WriteS32(-1), 0);
    EXPECT_EQ(c.size, 64);
    EXPECT_EQ(c.usedSize, 34);
    for (int i = 4; i < 30; ++i) EXPECT_EQ(c.data[i], 0) << i;

    IBuffer empty;
    EXPECT_EQ(empty.size, 0);
    EXPECT_EQ(empty.WriteS32(5), 0);
    EXPECT_EQ(empty.size, 4) << "an empty buffer grows to what it needs";
}

TEST_F(Buffer, StringsStopAtTheUsedSize) {
    unsigned char bytes[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    Buffer_Standard b(bytes, 8, BUFFER_FIXED, 1, false);
    b.usedSize = 5;
    char* text = b.ReadString();
    EXPECT_STREQ(text, "abcde");
    MM_Free(text);
    EXPECT_EQ(b.position, 6) << "one past the used size";
    RValue v = RValue_MakeUndefined();
    EXPECT_EQ(b.Read(BUFFER_STRING, &v), 0);
    EXPECT_STREQ(RValue_GetCString(&v), "") << "at the used size: an empty text";
    RValue_Free(&v);

    Buffer_Standard w(0, BUFFER_GROW, 1);
    w.WriteString(nullptr);
    ASSERT_EQ(w.usedSize, 2);
    EXPECT_EQ(w.data[0], 4);
    EXPECT_EQ(w.data[1], 0);
}

TEST_F(Buffer, SeekBases) {
    Buffer_Standard b(10, BUFFER_FIXED, 1);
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
    Buffer_Standard grown(over, 4, BUFFER_GROW, 1, false);
    grown.WriteS32(1);
    grown.WriteS32(2);   // growth moves into a block the buffer owns
    EXPECT_TRUE(grown.ownsMemory);
    EXPECT_EQ(grown.size, 8);
    EXPECT_EQ(over[0], 1);
}

TEST_F(Buffer, AValueThatCannotBeWrittenAsTheItem) {
    g_ErrorSuppressed = true;
    Buffer_Standard b(0, BUFFER_GROW, 1);
    RValue undef = RValue_MakeUndefined();
    EXPECT_EQ(b.Write(BUFFER_STRING, &undef), -1) << "no text, nothing written";
    EXPECT_EQ(b.usedSize, 0);
    EXPECT_EQ(b.Write(BUFFER_S32, &undef), 0) << "the getter's fallback 0 is written";
    EXPECT_TRUE(g_ErrorAbort);
    EXPECT_EQ(b.usedSize, 4);
}

}  // namespace
