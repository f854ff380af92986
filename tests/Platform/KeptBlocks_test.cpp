/*
 * Tests a process-wide store of large freed blocks. While keeping is on, a freed block of at least
 * kKeptBlockMinimum bytes is held and handed back to the next request of exactly its size: zeroed
 * for calloc-style requests, as it was left for malloc-style ones. The memory manager's large
 * blocks pass through the same store and still count as tracked blocks. Under AddressSanitizer a
 * held block stays poisoned until it is handed out again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Host/Host_KeptBlocks.h"
#include "Platform/AddressSanitizer.h"
#include "Platform/MemoryManager.h"

#if ZK_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Keeping is process-wide: every case leaves it off and holding nothing.
class KeptBlocksTest : public ::testing::Test {
protected:
    void SetUp() override { KeptBlocks_Keep(false); }
    void TearDown() override { KeptBlocks_Keep(false); }
};

bool AllZero(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != 0) return false;
    return true;
}

TEST_F(KeptBlocksTest, OnlyALargeBlockGivenBackWhileKeepingAnswersTheSameSizeAndReadsZero) {
    struct Case {
        bool keep;
        size_t bytes;
        bool reused;
    };
    // Only keeping plus a size of at least kKeptBlockMinimum makes a freed block held; one byte
    // less goes back to the heap.
    const Case cases[] = {
        {false, kKeptBlockMinimum * 4, false},
        {true, kKeptBlockMinimum * 4, true},
        {true, kKeptBlockMinimum, true},
        {true, kKeptBlockMinimum - 1, false},
        {true, 64, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "keep " << c.keep << ", " << c.bytes << " bytes");
        KeptBlocks_Keep(c.keep);
        auto* first = static_cast<uint8_t*>(KeptBlocks_Calloc(c.bytes));
        ASSERT_NE(first, nullptr);
        // The block is dirtied so that a reused one handed back without clearing would fail the
        // zero check.
        std::memset(first, 0xA5, c.bytes);
        KeptBlocks_Free(first, c.bytes);
        EXPECT_EQ(KeptBlocks_Held(), c.reused ? 1u : 0u);
        void* second = KeptBlocks_Calloc(c.bytes);
        ASSERT_NE(second, nullptr);
        if (c.reused) {
            EXPECT_EQ(second, first);
        }
        EXPECT_TRUE(AllZero(second, c.bytes)) << "a block handed out reads zero, the kept one too";
        EXPECT_EQ(KeptBlocks_Held(), 0u);
        KeptBlocks_Free(second, c.bytes);
        // This releases any block the second free left held, so each case starts with an empty
        // store.
        KeptBlocks_Keep(false);
    }
}

TEST_F(KeptBlocksTest, AHeldBlockAnswersOnlyItsOwnSizeAndStoppingFreesEveryHeldBlock) {
    KeptBlocks_Keep(true);
    const size_t bytes = kKeptBlockMinimum * 2;
    void* a = KeptBlocks_Calloc(bytes);
    void* b = KeptBlocks_Calloc(bytes);
    KeptBlocks_Free(a, bytes);
    KeptBlocks_Free(b, bytes);
    EXPECT_EQ(KeptBlocks_Held(), 2u);
    // Sixteen bytes more is another size, so neither held block answers the request.
    void* other = KeptBlocks_Calloc(bytes + 16);
    EXPECT_NE(other, a);
    EXPECT_NE(other, b);
    EXPECT_EQ(KeptBlocks_Held(), 2u) << "another size comes from the heap";
    KeptBlocks_Free(other, bytes + 16);
    // Once freed, the odd-sized block is held too, because it is also large enough.
    EXPECT_EQ(KeptBlocks_Held(), 3u);
    KeptBlocks_Keep(false);
    // Stopping releases all three held blocks.
    EXPECT_EQ(KeptBlocks_Held(), 0u);
    EXPECT_FALSE(KeptBlocks_Keeping());
}

TEST_F(KeptBlocksTest, TheMemoryManagersLargeZeroedBlocksComeBackFromTheKeptOnes) {
    KeptBlocks_Keep(true);
    const size_t bytes = kKeptBlockMinimum * 3;
    const int64_t blocks = MemoryManager::TotalBlocks(), total = MemoryManager::TotalBytes();
    auto* first = static_cast<uint8_t*>(MM_Alloc(bytes));
    std::memset(first, 0x5A, bytes);
    MM_Free(first);
    EXPECT_EQ(KeptBlocks_Held(), 1u);
    // The freed block is held rather than returned, yet the manager's block count is already back
    // where it was.
    EXPECT_EQ(MemoryManager::TotalBlocks(), blocks);
    auto* second = static_cast<uint8_t*>(MM_Alloc(bytes));
    EXPECT_EQ(second, first);
    EXPECT_TRUE(MemoryManager::IsAllocated(second)) << "a tracked block like any other";
    // The reused block counts its bytes again, like a fresh allocation.
    EXPECT_EQ(MemoryManager::TotalBytes(), total + static_cast<int64_t>(bytes));
    EXPECT_TRUE(AllZero(second, bytes));
    MM_Free(second);
}

TEST_F(KeptBlocksTest, AnUnclearedRequestTakesAHeldBlockAsItWasLeftAndWithoutKeepingIsPlainMalloc) {
    const size_t bytes = kKeptBlockMinimum * 2;
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "keeping" : "not keeping");
        KeptBlocks_Keep(keep);
        auto* block = static_cast<uint8_t*>(KeptBlocks_Calloc(bytes));
        std::memset(block, 0xA5, bytes);
        KeptBlocks_Free(block, bytes);
        auto* again = static_cast<uint8_t*>(KeptBlocks_Malloc(bytes));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(KeptBlocks_Held(), 0u);
        if (keep) {
            ASSERT_EQ(again, block);
            // The uncleared request gets the held block with the 0xA5 pattern still in it.
            EXPECT_EQ(again[0], 0xA5);
            EXPECT_EQ(again[bytes - 1], 0xA5);
#if ZK_ADDRESS_SANITIZER
            EXPECT_EQ(__asan_region_is_poisoned(again, bytes), nullptr) << "the whole block is usable again";
#endif
        }
        std::memset(again, 0, bytes);
        KeptBlocks_Free(again, bytes);
    }
    // The memory manager's uncleared large blocks (a growing table's new block) come from the same store.
    KeptBlocks_Keep(true);
    // The false argument asks for an uncleared block, which comes from the store just as the
    // cleared ones do.
    void* first = MemoryManager::Alloc(bytes, __FILE__, __LINE__, false);
    MM_Free(first);
    void* second = MemoryManager::Alloc(bytes, __FILE__, __LINE__, false);
    EXPECT_EQ(second, first);
    EXPECT_TRUE(MemoryManager::IsAllocated(second));
    MM_Free(second);
}

#if ZK_ADDRESS_SANITIZER
TEST_F(KeptBlocksTest, AHeldBlockIsPoisonedSoAUseAfterItsFreeIsStillReported) {
    KeptBlocks_Keep(true);
    const size_t bytes = kKeptBlockMinimum;
    auto* block = static_cast<uint8_t*>(KeptBlocks_Calloc(bytes));
    EXPECT_FALSE(__asan_address_is_poisoned(block + bytes / 2));
    KeptBlocks_Free(block, bytes);
    EXPECT_TRUE(__asan_address_is_poisoned(block));
    EXPECT_TRUE(__asan_address_is_poisoned(block + bytes - 1));
    // Writing into the held block dies with AddressSanitizer's poison report.
    EXPECT_DEATH(block[bytes / 2] = 1, "use-after-poison");
    void* again = KeptBlocks_Calloc(bytes);
    ASSERT_EQ(again, block);
    // Handing the block out again lifts the poison.
    EXPECT_FALSE(__asan_address_is_poisoned(block + bytes - 1));
    KeptBlocks_Free(again, bytes);
}
#endif

}  // namespace
