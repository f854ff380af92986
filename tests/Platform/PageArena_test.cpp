#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <sys/resource.h>
#include <vector>

#include "Platform/AddressSanitizer.h"
#include "Platform/PageArena.h"

#if ZK_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

// Present exactly when the program runs with the address sanitizer's runtime.
extern "C" int __asan_address_is_poisoned(void const volatile* address) __attribute__((weak));

namespace {

constexpr int kMin = PageArena::kMinShift;
constexpr int kMax = PageArena::kMaxShift;

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Every block taken is aligned to its size, lies in a chunk, and holds what was written into it
// while the others are written too: no two blocks overlap.
TEST(PageArenaTest, BlocksOfEverySizeAreAlignedAndKeepTheirOwnBytes) {
    PageArena arena;
    struct Taken {
        unsigned char* block;
        int shift;
    };
    std::vector<Taken> taken;
    for (int round = 0; round < 3; ++round)
        for (int shift : {kMin, kMin + 1, 12, 16, 20, kMin, 13, 21})
            taken.push_back({static_cast<unsigned char*>(arena.Take(shift)), shift});
    for (size_t i = 0; i < taken.size(); ++i) {
        ASSERT_NE(taken[i].block, nullptr);
        EXPECT_EQ(Address(taken[i].block) % (uintptr_t{1} << taken[i].shift), 0u) << "block " << i;
        std::memset(taken[i].block, static_cast<int>(i + 1), size_t{1} << taken[i].shift);
    }
    size_t bytes = 0;
    for (size_t i = 0; i < taken.size(); ++i) {
        const size_t n = size_t{1} << taken[i].shift;
        bytes += n;
        for (size_t at : {size_t{0}, n / 2, n - 1})
            EXPECT_EQ(taken[i].block[at], static_cast<unsigned char>(i + 1)) << "block " << i << " byte " << at;
    }
    EXPECT_EQ(arena.BytesInUse(), bytes);
    for (const Taken& t : taken) EXPECT_TRUE(arena.Give(t.block, t.shift));
    EXPECT_EQ(arena.BytesInUse(), 0u);
}

// Small blocks given back join their buddies again: a chunk filled with the smallest blocks, all
// given back in a shuffled order, serves a whole-chunk request without mapping another.
TEST(PageArenaTest, GivenBackBuddiesJoinIntoAWholeChunk) {
    PageArena arena;
    const size_t count = PageArena::kChunkBytes >> kMin;
    std::vector<void*> blocks;
    for (size_t i = 0; i < count; ++i) blocks.push_back(arena.Take(kMin));
    ASSERT_EQ(arena.Chunks(), 1u);
    EXPECT_EQ(arena.FreeChunks(), 0u);
    std::mt19937 random(7);
    std::shuffle(blocks.begin(), blocks.end(), random);
    for (void* b : blocks) ASSERT_TRUE(arena.Give(b, kMin));
    EXPECT_EQ(arena.FreeChunks(), 1u);
    void* whole = arena.Take(kMax);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(arena.Chunks(), 1u);
    EXPECT_EQ(arena.FreeChunks(), 0u);
    arena.Give(whole, kMax);
}

// A block whose buddy is still taken stays apart: the freed half serves a request of its size
// only, and a larger request takes fresh memory.
TEST(PageArenaTest, AHalfWhoseBuddyIsTakenServesItsOwnSizeOnly) {
    PageArena arena;
    void* a = arena.Take(kMax - 1);
    void* b = arena.Take(kMax - 1);
    ASSERT_EQ(arena.Chunks(), 1u);
    arena.Give(a, kMax - 1);
    void* again = arena.Take(kMax - 1);
    EXPECT_EQ(again, a);
    EXPECT_EQ(arena.Chunks(), 1u);
    arena.Give(again, kMax - 1);
    void* whole = arena.Take(kMax);
    EXPECT_EQ(arena.Chunks(), 2u);
    arena.Give(whole, kMax);
    arena.Give(b, kMax - 1);
    EXPECT_EQ(arena.FreeChunks(), 2u);
}

// Wholly free chunks beyond the kept number are unmapped; the kept ones serve later requests.
TEST(PageArenaTest, OnlyTheKeptNumberOfFreeChunksStaysMapped) {
    PageArena arena;
    const size_t many = PageArena::kKeptChunks + 3;
    std::vector<void*> chunks;
    for (size_t i = 0; i < many; ++i) chunks.push_back(arena.Take(kMax));
    EXPECT_EQ(arena.Chunks(), many);
    for (void* c : chunks) arena.Give(c, kMax);
    EXPECT_EQ(arena.Chunks(), PageArena::kKeptChunks);
    EXPECT_EQ(arena.FreeChunks(), PageArena::kKeptChunks);
    void* reused = arena.Take(kMin);
    ASSERT_NE(reused, nullptr);
    EXPECT_EQ(arena.Chunks(), PageArena::kKeptChunks);
    arena.Give(reused, kMin);
}

TEST(PageArenaTest, RefusesSizesOutOfRangeAndPointersOfNoChunk) {
    PageArena arena;
    EXPECT_EQ(arena.Take(kMin - 1), nullptr);
    EXPECT_EQ(arena.Take(kMax + 1), nullptr);
    EXPECT_EQ(arena.Chunks(), 0u);
    void* heap = std::malloc(1024);
    EXPECT_FALSE(arena.Give(heap, 10));
    std::free(heap);
    void* block = arena.Take(10);
    EXPECT_FALSE(arena.Give(block, kMax + 1));
    EXPECT_TRUE(arena.Give(block, 10));
}

// Random takes and gives of mixed sizes against a model: no block handed out overlaps another
// still held, the bytes in use add up, and once all are back every chunk is whole again.
TEST(PageArenaTest, RandomTakesAndGivesNeverOverlap) {
    PageArena arena;
    std::mt19937 random(2024);
    std::map<uintptr_t, int> held;   // start -> shift
    size_t bytes = 0;
    for (int step = 0; step < 10000; ++step) {
        if (held.empty() || random() % 3 != 0) {
            // Mostly small blocks, now and then one of a quarter chunk up to a whole one.
            const int shift = random() % 50 == 0 ? kMax - static_cast<int>(random() % 3) : kMin + static_cast<int>(random() % 8);
            auto* p = static_cast<unsigned char*>(arena.Take(shift));
            ASSERT_NE(p, nullptr);
            const uintptr_t start = Address(p), end = start + (uintptr_t{1} << shift);
            auto next = held.lower_bound(start);
            if (next != held.end()) {
                ASSERT_LE(end, next->first) << "step " << step;
            }
            if (next != held.begin()) {
                auto before = std::prev(next);
                ASSERT_LE(before->first + (uintptr_t{1} << before->second), start) << "step " << step;
            }
            p[0] = p[(size_t{1} << shift) - 1] = 0x5A;
            held[start] = shift;
            bytes += size_t{1} << shift;
        } else {
            auto it = held.begin();
            std::advance(it, static_cast<long>(random() % held.size()));
            ASSERT_TRUE(arena.Give(reinterpret_cast<void*>(it->first), it->second));
            bytes -= size_t{1} << it->second;
            held.erase(it);
        }
        ASSERT_EQ(arena.BytesInUse(), bytes);
    }
    for (const auto& [start, shift] : held) arena.Give(reinterpret_cast<void*>(start), shift);
    EXPECT_EQ(arena.FreeChunks(), arena.Chunks());
    EXPECT_LE(arena.Chunks(), PageArena::kKeptChunks);
}

// A table grown step by step from nothing keeps every byte written before each step, and the part
// each step adds reads zero; sizes that are not whole pages grow too.
TEST(MappedTableTest, GrowingKeepsTheContentsAndTheAddedPartReadsZero) {
    unsigned char* table = nullptr;
    size_t bytes = 0;
    for (size_t grown : {size_t{24}, size_t{100}, size_t{4096}, size_t{5000}, size_t{1} << 16, size_t{3} << 18,
                         size_t{1} << 22}) {
        SCOPED_TRACE(grown);
        auto* next = static_cast<unsigned char*>(MappedTable_Grow(table, bytes, grown));
        ASSERT_NE(next, nullptr);
        for (size_t i = 0; i < bytes; ++i)
            ASSERT_EQ(next[i], static_cast<unsigned char>(i * 7 + 1)) << "byte " << i;
        for (size_t i = bytes; i < grown; ++i) ASSERT_EQ(next[i], 0) << "byte " << i;
        for (size_t i = bytes; i < grown; ++i) next[i] = static_cast<unsigned char>(i * 7 + 1);
        table = next;
        bytes = grown;
    }
    // Asking for no more than it holds leaves it where it is.
    EXPECT_EQ(MappedTable_Grow(table, bytes, bytes / 2), table);
    MappedTable_Free(table, bytes);
}

// Growing moves the table's pages rather than copying them: a 1 MiB table written in full and grown
// to 4 MiB takes no page fault for the growth, nor for reading its old contents again (a copy
// into a new block would fault in every page of it).
TEST(MappedTableTest, GrowingFaultsInNeitherTheOldContentsNorTheAddedPart) {
    constexpr size_t kOld = size_t{1} << 20, kNew = size_t{1} << 22;
    auto* table = static_cast<uint64_t*>(MappedTable_Grow(nullptr, 0, kOld));
    ASSERT_NE(table, nullptr);
    for (size_t i = 0; i < kOld / sizeof(uint64_t); ++i) table[i] = i;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const long before = usage.ru_minflt;
    auto* grown = static_cast<uint64_t*>(MappedTable_Grow(table, kOld, kNew));
    ASSERT_NE(grown, nullptr);
    uint64_t sum = 0;
    for (size_t i = 0; i < kOld / sizeof(uint64_t); ++i) sum += grown[i];
    getrusage(RUSAGE_SELF, &usage);
    const long faults = usage.ru_minflt - before;
    const uint64_t n = kOld / sizeof(uint64_t);
    EXPECT_EQ(sum, n * (n - 1) / 2);
    // A few for the test's own stack and the kernel's bookkeeping; a copy would take 256 or more.
    EXPECT_LT(faults, 32);
    MappedTable_Free(grown, kNew);
}

// The sanitizer hooks are compiled in wherever the sanitizer runs, with either compiler: a build
// that runs the sanitizer but compiles the hooks out would also drop the poisoning cases below.
TEST(PageArenaTest, TheSanitizerHooksAreOnWheneverTheSanitizerRuns) {
    const bool running = __asan_address_is_poisoned != nullptr;
    EXPECT_EQ(ZK_ADDRESS_SANITIZER != 0, running);
    if (!running) return;
    PageArena arena;
    void* keep = arena.Take(12);
    auto* given = static_cast<char*>(arena.Take(12));
    arena.Give(given, 12);
    EXPECT_TRUE(__asan_address_is_poisoned(given + 100)) << "a block given back is poisoned";
    arena.Give(keep, 12);
}

#if ZK_ADDRESS_SANITIZER
// A block given back reads as poisoned past its list links until it is taken again.
TEST(PageArenaTest, AGivenBackBlockIsPoisonedUntilTakenAgain) {
    PageArena arena;
    auto* keep = static_cast<char*>(arena.Take(12));
    auto* p = static_cast<char*>(arena.Take(12));
    arena.Give(p, 12);
    EXPECT_TRUE(__asan_address_is_poisoned(p + 100));
    EXPECT_FALSE(__asan_address_is_poisoned(keep + 100));
    auto* again = static_cast<char*>(arena.Take(12));
    ASSERT_EQ(again, p);
    EXPECT_FALSE(__asan_address_is_poisoned(again + 100));
    arena.Give(again, 12);
    arena.Give(keep, 12);
}
#endif

}  // namespace
