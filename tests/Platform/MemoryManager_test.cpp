#include <gtest/gtest.h>

#include <cstring>

#include "Platform/MemoryManager.h"

TEST(MemoryManagerTracked, TotalsFollowAllocAndFree) {
    int64_t bytes = MemoryManager::TotalBytes(), blocks = MemoryManager::TotalBlocks();
    void* p = MemoryManager::Alloc(300, __FILE__, __LINE__, true);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(MemoryManager::TotalBytes(), bytes + 300);
    EXPECT_EQ(MemoryManager::TotalBlocks(), blocks + 1);
    EXPECT_TRUE(MemoryManager::IsAllocated(p));
    MemoryManager::Free(p);
    EXPECT_EQ(MemoryManager::TotalBytes(), bytes);
    EXPECT_EQ(MemoryManager::TotalBlocks(), blocks);
}

TEST(MemoryManagerTracked, ReallocKeepsFittingBlockAndZeroFillsGrowth) {
    auto* p = static_cast<unsigned char*>(MemoryManager::Alloc(300, __FILE__, __LINE__, true));
    std::memset(p, 0xAB, 300);
    EXPECT_EQ(MemoryManager::Realloc(p, 100, __FILE__, __LINE__), p);
    auto* q = static_cast<unsigned char*>(MemoryManager::Realloc(p, 600, __FILE__, __LINE__));
    ASSERT_NE(q, nullptr);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(q[i], 0xAB) << i;
    for (int i = 300; i < 600; ++i) ASSERT_EQ(q[i], 0) << i;
    MemoryManager::Free(q);
}
