/*
 * Runs eight threads, with pools on and then off, that each churn 64 slots of memory-manager
 * blocks. Every block must keep the bytes its thread wrote, and a grown block must read zero where
 * it is new. The manager's byte and block totals must return to their starting values.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "Platform/Bucket.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"

namespace {

constexpr int kThreads = 8;
constexpr int kSteps = 20000;
constexpr int kSlots = 64;

struct Block {
    unsigned char* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;  // what the block really holds: its pool's block size, or size
    unsigned char seed = 0;
};

struct Worker {
    unsigned id = 0;
    int faults = 0;
};

size_t PickSize(std::mt19937& rng) {
    // Thirteen draws in sixteen pick 1 to 256 bytes; the rest pick exactly 16384, 257 to 4256, or
    // 16385 to 24384.
    switch (rng() % 16) {
        case 0: return 16384;
        case 1: return 257 + rng() % 4000;
        case 2: return 16385 + rng() % 8000;
        default: return 1 + rng() % 256;
    }
}

void Fill(const Block& b, size_t from) {
    // Each byte depends on its index and the block's seed, so a foreign write or a misplaced copy
    // breaks the pattern.
    for (size_t i = from; i < b.size; ++i) b.data[i] = static_cast<unsigned char>(b.seed + i * 31);
}

size_t CapacityOf(const Block& b) {
    CBucketBase* pool = MemoryManager::FindPool(b.data);
    // FindPool gives the pool a pointer came from, or null for a tracked block, whose capacity is
    // then taken as its size.
    return pool ? pool->ItemSize() : b.size;
}

bool Intact(const Block& b, size_t upTo) {
    for (size_t i = 0; i < upTo; ++i)
        if (b.data[i] != static_cast<unsigned char>(b.seed + i * 31)) return false;
    return true;
}

// Each worker allocates, grows and frees mixed sizes and checks that no other thread touched its
// blocks: a block's bytes must survive until it is freed, and grown tails must read zero.
int Churn(Thread* self) {
    auto* w = static_cast<Worker*>(self->Data());
    // Each worker gets its own seed and so its own sequence.
    std::mt19937 rng(w->id * 7919u + 1u);
    Block slots[kSlots];
    for (int step = 0; step < kSteps; ++step) {
        Block& b = slots[rng() % kSlots];
        if (!b.data) {
            b.size = PickSize(rng);
            b.seed = static_cast<unsigned char>(rng());
            // Cleared or uncleared blocks are requested at random.
            b.data = static_cast<unsigned char*>(MemoryManager::Alloc(b.size, __FILE__, __LINE__, (rng() & 1) != 0));
            b.capacity = CapacityOf(b);
            Fill(b, 0);
            continue;
        }
        if (!Intact(b, b.size)) ++w->faults;
        if (rng() % 3 == 0) {
            const size_t old = b.size;
            unsigned char* before = b.data;
            b.size = old + 1 + rng() % 600;
            b.data = static_cast<unsigned char*>(MemoryManager::Realloc(b.data, b.size, __FILE__, __LINE__));
            if (!Intact(b, old)) ++w->faults;
            // A block that still fits comes back as it is; a moved one reads zero past the old capacity.
            const size_t zeroFrom = b.data == before ? b.size : b.capacity;
            // A block that stays in place must already have had room for the new size.
            if (b.data == before && b.size > b.capacity) ++w->faults;
            b.capacity = CapacityOf(b);
            for (size_t i = zeroFrom; i < b.size; ++i)
                if (b.data[i] != 0) {
                    ++w->faults;
                    break;
                }
            // Only the new tail is filled, since the bytes up to old were just checked.
            Fill(b, old);
        } else {
            MemoryManager::Free(b.data);
            b = Block{};
        }
    }
    for (Block& b : slots) {
        if (b.data && !Intact(b, b.size)) ++w->faults;
        MemoryManager::Free(b.data);
    }
    return 0;
}

class MemoryManagerStress : public testing::TestWithParam<bool> {};

}  // namespace

TEST_P(MemoryManagerStress, ThreadsAllocateAndFreeWithoutDisturbingEachOther) {
    // The parameter switches pools on or off, and the totals are taken after the switch.
    GetParam() ? MemoryManager::EnablePools() : MemoryManager::DisablePools();
    const int64_t bytes = MemoryManager::TotalBytes(), blocks = MemoryManager::TotalBlocks();
    Worker workers[kThreads];
    Thread threads[kThreads];
    for (int i = 0; i < kThreads; ++i) {
        workers[i].id = static_cast<unsigned>(i);
        ASSERT_TRUE(threads[i].Start(Churn, &workers[i], Thread::Normal));
    }
    for (Thread& t : threads) t.Join();
    for (const Worker& w : workers) EXPECT_EQ(w.faults, 0) << "worker " << w.id;
    // With every block freed, the totals must match their starting values.
    EXPECT_EQ(MemoryManager::TotalBytes(), bytes);
    EXPECT_EQ(MemoryManager::TotalBlocks(), blocks);
    // Pools are turned off again whichever case ran.
    MemoryManager::DisablePools();
}

INSTANTIATE_TEST_SUITE_P(PoolsOnAndOff, MemoryManagerStress, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Pools" : "Tracked"; });
