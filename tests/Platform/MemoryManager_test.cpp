/*
 * Tests the memory manager through its static entry points. Once pools are enabled, most requests
 * of up to 256 bytes and those of exactly 16384 bytes are served from fixed-size pools, and other
 * sizes become tracked blocks counted in TotalBytes and TotalBlocks. Free and Realloc route a
 * pointer by asking FindPool which pool page holds it. Whether pools are on is process-wide state,
 * so each test sets it first, and most switch it back off at the end. Checks that must end the
 * process run as death tests in child processes.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Bucket.h"
#include "Platform/MemoryManager.h"

// Present exactly when the program runs with the address sanitizer's runtime.
extern "C" int __asan_address_is_poisoned(void const volatile* address) __attribute__((weak));

namespace {

// Zero marks "no pool", both in PoolSizeOf's result and in the expected-capacity columns of the
// case tables below.
constexpr size_t kTracked = 0;  // expected capacity 0 in the tables: a tracked block

using Pool8 = CBucket<8, 131072, 1>;
using Pool16 = CBucket<16, 262144, 1>;

// Passes this file and line as the allocation site. Zero-filling is on by default, so most tests
// also check that new memory reads as zero.
void* Get(size_t size, bool zero = true) { return MemoryManager::Alloc(size, __FILE__, __LINE__, zero); }
void* Grow(void* p, size_t size) { return MemoryManager::Realloc(p, size, __FILE__, __LINE__); }

// The capacity a block offers: its pool's block size, or its recorded size for a tracked block.
size_t PoolSizeOf(void* p) {
    // Returns null for a tracked block or for any pointer outside every registered pool page; a
    // page's own start address also gives null, as the page test below shows.
    CBucketBase* pool = MemoryManager::FindPool(p);
    return pool ? pool->ItemSize() : kTracked;
}

// Checks the half-open range [from, to); an empty range gives true.
bool AllBytes(const void* p, size_t from, size_t to, unsigned char value) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = from; i < to; ++i)
        if (b[i] != value) return false;
    return true;
}

// The members are initialised at construction, so declaring a Totals captures both counters at
// that moment. Tests compare later readings with this snapshot, which lets them ignore blocks left
// live by earlier tests.
struct Totals {
    int64_t bytes = MemoryManager::TotalBytes();
    int64_t blocks = MemoryManager::TotalBlocks();
};

class PoolsOn : public testing::Test {
protected:
    void SetUp() override { MemoryManager::EnablePools(); }
    void TearDown() override { MemoryManager::DisablePools(); }
};

// Leaves pools off after the test; tests that turn pools on by themselves switch them off again at
// their end.
class PoolsOff : public testing::Test {
protected:
    void SetUp() override { MemoryManager::DisablePools(); }
};

}  // namespace

// Pool sizes round up to the next power of two from 8 to 256, so a request of 100 gets a 128-byte
// block. Sizes from 257 to 16383, and above 16384, become tracked blocks, while exactly 16384 has
// its own pool. Only tracked blocks move the counters.
TEST_F(PoolsOn, SizeClassesChoosePoolOrTrackedBlockAndOnlyTrackedBlocksCount) {
    struct Case {
        size_t size;
        size_t pool;  // kTracked for a tracked block
    } cases[] = {{1, 8},      {8, 8},         {9, 16},   {16, 16},       {17, 32},    {33, 64},
                 {100, 128},  {129, 256},     {256, 256}, {257, kTracked}, {16383, kTracked},
                 {16384, 16384}, {16385, kTracked}};
    // A zero-byte request gives null rather than a block.
    EXPECT_EQ(Get(0), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const Totals before;
        void* p = Get(c.size);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(PoolSizeOf(p), c.pool);
        EXPECT_EQ(MemoryManager::IsAllocated(p), c.pool == kTracked);
        // The whole pool block is usable: a request of 100 bytes may write all 128.
        const size_t usable = c.pool == kTracked ? c.size : c.pool;
        EXPECT_TRUE(AllBytes(p, 0, usable, 0));
        // Dirtying the block matters because a later case served from the same free list must
        // still come back zeroed by Alloc.
        std::memset(p, 0xEE, usable);
        const int64_t grew = c.pool == kTracked ? static_cast<int64_t>(c.size) : 0;
        EXPECT_EQ(MemoryManager::TotalBytes(), before.bytes + grew);
        EXPECT_EQ(MemoryManager::TotalBlocks(), before.blocks + (c.pool == kTracked ? 1 : 0));
        MemoryManager::Free(p);
        EXPECT_EQ(MemoryManager::TotalBytes(), before.bytes);
        EXPECT_EQ(MemoryManager::TotalBlocks(), before.blocks);
    }
}

// With pools off, even sizes that have a pool become tracked blocks, and each one adds exactly its
// requested size.
TEST_F(PoolsOff, EveryRequestIsATrackedBlockBeforePoolsAreEnabled) {
    for (size_t size : {size_t{1}, size_t{8}, size_t{256}, size_t{16384}}) {
        SCOPED_TRACE(size);
        const Totals before;
        void* p = Get(size);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(MemoryManager::FindPool(p), nullptr);
        EXPECT_TRUE(MemoryManager::IsAllocated(p));
        EXPECT_EQ(MemoryManager::TotalBytes(), before.bytes + static_cast<int64_t>(size));
        EXPECT_EQ(MemoryManager::TotalBlocks(), before.blocks + 1);
        MemoryManager::Free(p);
        EXPECT_EQ(MemoryManager::TotalBytes(), before.bytes);
    }
}

// A tracked block asked for zeroed is zero throughout, also in memory a freed block had written.
TEST_F(PoolsOff, TrackedBlocksAskedForZeroedAreZeroEvenInReusedMemory) {
    // Each round fills a block without zeroing, frees it, and asks again for the same size with
    // zeroing on. Sizes reach 3 MiB, so a reused region at any of these sizes must still read as
    // zero.
    for (size_t size : {size_t{24}, size_t{4096}, size_t{3} << 20}) {
        SCOPED_TRACE(size);
        for (int round = 0; round < 3; ++round) {
            // Zeroing is off here, so the 0xA5 fill survives in memory the next request may
            // receive.
            void* dirty = Get(size, false);
            ASSERT_NE(dirty, nullptr);
            std::memset(dirty, 0xA5, size);
            MemoryManager::Free(dirty);
            void* p = Get(size);
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(AllBytes(p, 0, size, 0));
            EXPECT_TRUE(MemoryManager::IsAllocated(p));
            MemoryManager::Free(p);
        }
    }
}

// The test name marks 0xFFFFFFEF as 2^32 minus 17. This size, and the larger ones, are refused by
// both Alloc and AllocBlock, with pools on and off, and neither counter moves.
TEST(MemoryManager, SizesFrom2To32Minus17GiveNullAndChangeNothing) {
    for (bool pools : {false, true}) {
        // The conditional expression is used only for its side effect of switching pools on or
        // off.
        pools ? MemoryManager::EnablePools() : MemoryManager::DisablePools();
        for (size_t size : {size_t{0xFFFFFFEF}, size_t{0xFFFFFFFF}, size_t{1} << 40, SIZE_MAX}) {
            SCOPED_TRACE(size);
            const Totals before;
            EXPECT_EQ(Get(size), nullptr);
            EXPECT_EQ(MemoryManager::AllocBlock(size, __FILE__, __LINE__, false), nullptr);
            EXPECT_EQ(MemoryManager::TotalBytes(), before.bytes);
            EXPECT_EQ(MemoryManager::TotalBlocks(), before.blocks);
        }
    }
    MemoryManager::DisablePools();
}

// A block taken while pools were on is freed after pools are off. Free still finds its pool
// through FindPool and puts the block back there, without touching the tracked counters.
TEST(MemoryManager, PoolBlocksStillGoHomeAfterPoolsAreDisabled) {
    MemoryManager::EnablePools();
    void* p = Get(16);
    MemoryManager::DisablePools();
    CBucketBase* pool = MemoryManager::FindPool(p);
    ASSERT_NE(pool, nullptr);
    const size_t freeBefore = pool->FreeCount(), usedBefore = pool->UsedCount();
    const Totals before;
    MemoryManager::Free(p);
    EXPECT_EQ(pool->FreeCount(), freeBefore + 1);
    EXPECT_EQ(pool->UsedCount(), usedBefore - 1);
    // The freed block becomes the head of the free list, so the most recently freed block is the
    // next one handed out.
    EXPECT_EQ(pool->FreeList(), p);
    EXPECT_EQ(MemoryManager::TotalBytes(), before.bytes);
    EXPECT_EQ(MemoryManager::TotalBlocks(), before.blocks);
    // New requests, however, become tracked blocks while pools are off.
    void* q = Get(16);
    EXPECT_EQ(MemoryManager::FindPool(q), nullptr);
    MemoryManager::Free(q);
}

// Realloc returns the same pointer when the new size fits the block's capacity. For example, 9
// bytes got a 16-byte block, so 16 still fits, and a 300-byte tracked block asked for 100 or 0
// bytes is kept whole rather than shrunk or freed.
TEST_F(PoolsOn, ReallocNeverShrinksAndKeepsTheBlockWhileItFits) {
    struct Case {
        size_t size, newSize;
    } cases[] = {{16, 12}, {16, 16}, {16, 0}, {9, 16}, {300, 100}, {300, 300}, {16384, 16384}, {300, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " -> " << c.newSize);
        void* p = Get(c.size);
        std::memset(p, 0x5A, c.size);
        const Totals before;
        EXPECT_EQ(Grow(p, c.newSize), p);
        EXPECT_TRUE(AllBytes(p, 0, c.size, 0x5A));
        EXPECT_EQ(MemoryManager::TotalBytes(), before.bytes);
        MemoryManager::Free(p);
    }
}

// When Realloc grows a block it moves it, copies the old block's whole capacity rather than only
// its requested size, and zero-fills up to the new capacity. For example, growing 16 bytes to 17
// copies 16 bytes into a 32-byte block whose bytes 16 to 31 read zero.
TEST(MemoryManager, ReallocGrowthCopiesTheOldCapacityAndZeroFillsTheRest) {
    struct Case {
        bool pools;
        size_t size, newSize;
        size_t newPool;  // kTracked for a tracked block
    } cases[] = {
        {true, 16, 17, 32},           {true, 8, 16384, 16384}, {true, 256, 300, kTracked},
        {true, 300, 600, kTracked},   {true, 300, 16384, 16384}, {false, 8, 9, kTracked},
        {false, 300, 20000, kTracked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.pools ? "pools " : "tracked ") << c.size << " -> " << c.newSize);
        c.pools ? MemoryManager::EnablePools() : MemoryManager::DisablePools();
        void* p = Get(c.size);
        const size_t oldPool = PoolSizeOf(p);
        const size_t oldCapacity = oldPool == kTracked ? c.size : oldPool;
        auto* bytes = static_cast<unsigned char*>(p);
        // The pattern i*7+1 differs from byte to byte, so a copy shifted by any offset would fail
        // the comparison.
        for (size_t i = 0; i < oldCapacity; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 1);
        const Totals before;

        auto* q = static_cast<unsigned char*>(Grow(p, c.newSize));
        ASSERT_NE(q, nullptr);
        EXPECT_NE(static_cast<void*>(q), p);
        EXPECT_EQ(PoolSizeOf(q), c.newPool);
        for (size_t i = 0; i < oldCapacity; ++i) ASSERT_EQ(q[i], static_cast<unsigned char>(i * 7 + 1)) << i;
        const size_t newCapacity = c.newPool == kTracked ? c.newSize : c.newPool;
        EXPECT_TRUE(AllBytes(q, oldCapacity, newCapacity, 0));
        const int64_t oldTracked = oldPool == kTracked ? static_cast<int64_t>(c.size) : 0;
        const int64_t newTracked = c.newPool == kTracked ? static_cast<int64_t>(c.newSize) : 0;
        // Only tracked blocks count. For example, growing 300 bytes to 600 adds 300 to the bytes
        // and leaves the block count unchanged, while growing 8 bytes to 16384 with pools on
        // changes neither counter.
        EXPECT_EQ(MemoryManager::TotalBytes(), before.bytes - oldTracked + newTracked);
        EXPECT_EQ(MemoryManager::TotalBlocks(), before.blocks - (oldTracked ? 1 : 0) + (newTracked ? 1 : 0));
        MemoryManager::Free(q);
    }
    MemoryManager::DisablePools();
}

// Realloc of null with size 0 gives null. With size 10 it allocates like Alloc: a 16-byte pool
// block, zeroed across all 16 bytes.
TEST_F(PoolsOn, ReallocOfNullAllocatesZeroFilledOrGivesNull) {
    EXPECT_EQ(Grow(nullptr, 0), nullptr);
    void* p = Grow(nullptr, 10);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(PoolSizeOf(p), 16u);
    EXPECT_TRUE(AllBytes(p, 0, 16, 0));
    MemoryManager::Free(p);
}

// On failure ReallocRef returns null and nulls the variable it was given, but the old block stays
// live with its contents intact.
TEST_F(PoolsOn, ReallocToAnImpossibleSizeKeepsTheOldBlock) {
    for (size_t size : {size_t{40}, size_t{400}}) {
        void* p = Get(size);
        std::memset(p, 0x11, size);
        // A copy is taken because ReallocRef writes null into var; the block is freed through p
        // afterwards.
        void* var = p;
        EXPECT_EQ(MemoryManager::ReallocRef(&var, 0xFFFFFFEF, __FILE__, __LINE__), nullptr);
        EXPECT_EQ(var, nullptr);
        EXPECT_TRUE(AllBytes(p, 0, size, 0x11));
        MemoryManager::Free(p);
    }
}

// IsAllocated is true only for the start address of a live tracked block. Pool blocks, freed
// blocks, static data, stack memory, memory from malloc, and interior pointers all answer false.
TEST(MemoryManager, IsAllocatedAnswersOnlyForLiveTrackedBlocks) {
    static const char literal[] = "not from the heap";
    char local[64] = {};
    void* fromMalloc = std::malloc(32);
    MemoryManager::DisablePools();
    void* tracked = Get(300);
    // With pools off this is a tracked block, and freeing it at once makes it the stale-pointer
    // case.
    void* freed = Get(300);
    MemoryManager::Free(freed);
    MemoryManager::EnablePools();
    void* pooled = Get(24);

    EXPECT_TRUE(MemoryManager::IsAllocated(tracked));
    EXPECT_FALSE(MemoryManager::IsAllocated(nullptr));
    EXPECT_FALSE(MemoryManager::IsAllocated(pooled));
    EXPECT_FALSE(MemoryManager::IsAllocated(freed));
    EXPECT_FALSE(MemoryManager::IsAllocated(literal));
    EXPECT_FALSE(MemoryManager::IsAllocated(local + 32));
    EXPECT_FALSE(MemoryManager::IsAllocated(fromMalloc));
    EXPECT_FALSE(MemoryManager::IsAllocated(static_cast<char*>(tracked) + 16));

    MemoryManager::Free(pooled);
    MemoryManager::Free(tracked);
    // A block the manager did not make goes to the C heap's free().
    MemoryManager::Free(fromMalloc);
    MemoryManager::DisablePools();
}

// What a report sink received.
struct SinkCapture {
    // The report kind of each call, in order.
    std::vector<MemoryReport> kinds;
    // All formatted text, concatenated.
    std::string text;
};
// A global, since the sink is a plain function with no context argument.
SinkCapture g_sinkCapture;
void CaptureSink(MemoryReport kind, const char* fmt, va_list ap) {
    char line[256];
    // Output is truncated at 255 characters, which leaves room for a total line.
    std::vsnprintf(line, sizeof line, fmt, ap);
    g_sinkCapture.kinds.push_back(kind);
    g_sinkCapture.text += line;
}

// PrintTotal writes "Total memory used = %d(0x%08lx) bytes" as a Total report to the sink when one
// is set, and to standard error when the sink is null.
TEST(MemoryManager, PrintTotalReportsTheTrackedTotalToTheSinkOrStandardError) {
    g_sinkCapture = {};
    MemoryManager::SetReportSink(CaptureSink);
    void* p = MemoryManager::Alloc(1000, __FILE__, __LINE__, false);
    // The total includes blocks left by other tests, so the expected text is built from this
    // reading, with exactly 1000 less after the Free.
    const int64_t with = MemoryManager::TotalBytes();
    MemoryManager::PrintTotal();
    MemoryManager::Free(p);
    MemoryManager::PrintTotal();
    MemoryManager::SetReportSink(nullptr);
    testing::internal::CaptureStderr();
    MemoryManager::PrintTotal();
    const std::string onStderr = testing::internal::GetCapturedStderr();

    char expected[160];
    std::snprintf(expected, sizeof expected,
                  "Total memory used = %d(0x%08lx) bytes\nTotal memory used = %d(0x%08lx) bytes\n",
                  static_cast<int>(with), static_cast<unsigned long>(with), static_cast<int>(with - 1000),
                  static_cast<unsigned long>(with - 1000));
    EXPECT_EQ(g_sinkCapture.text, expected);
    EXPECT_EQ(g_sinkCapture.kinds, (std::vector<MemoryReport>{MemoryReport::Total, MemoryReport::Total}));
    std::snprintf(expected, sizeof expected, "Total memory used = %d(0x%08lx) bytes\n", static_cast<int>(with - 1000),
                  static_cast<unsigned long>(with - 1000));
    EXPECT_EQ(onStderr, expected);
}

// The 8-byte pool: 16382 blocks per page (its header takes two), handed out from the highest address
// down; the request after the last block of a page adds the next page.
TEST_F(PoolsOn, EightBytePoolAddsAPageAfter16382BlocksAndHandsOutHighestFirst) {
    std::vector<void*> held;
    void* first = Get(8);
    auto* pool = static_cast<Pool8*>(MemoryManager::FindPool(first));
    ASSERT_NE(pool, nullptr);
    ASSERT_EQ(pool->ItemSize(), 8u);
    held.push_back(first);
    while (pool->FreeCount() > 0) held.push_back(Get(8));  // use up what earlier tests left

    // Two rounds are run so that the second new page must link back to the first through previous.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        CBucketPage* oldPage = pool->Pages();
        // The free list is empty, so this request adds a page and returns its highest block,
        // leaving kBlocksPerPage minus 1 blocks free.
        char* p = static_cast<char*>(Get(8, false));
        CBucketPage* page = pool->Pages();
        ASSERT_NE(page, oldPage);
        EXPECT_EQ(page->previous, oldPage);
        EXPECT_EQ(page->pool, pool);
        EXPECT_EQ(pool->FreeCount(), Pool8::kBlocksPerPage - 1);
        char* firstBlock = Pool8::FirstBlock(page);
        // The highest block starts at firstBlock + 16381 * 8.
        EXPECT_EQ(p, firstBlock + (Pool8::kBlocksPerPage - 1) * 8);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
        // The block lies inside the 128 KiB page, past its header.
        EXPECT_GE(firstBlock, reinterpret_cast<char*>(page) + sizeof(CBucketPage));
        EXPECT_LE(p + 8, reinterpret_cast<char*>(page) + Pool8::kPageBytes);
        EXPECT_EQ(Pool8::kPageBytes, 131072u);
        EXPECT_EQ(Pool8::kBlocksPerPage, 16382u);
        held.push_back(p);
        // Each further request returns the block 8 bytes below the previous one, ending at
        // firstBlock.
        for (size_t i = 1; i < Pool8::kBlocksPerPage; ++i) {
            char* next = static_cast<char*>(Get(8));
            ASSERT_EQ(next, p - 8) << i;
            p = next;
            held.push_back(p);
        }
        EXPECT_EQ(p, firstBlock);
        EXPECT_EQ(pool->FreeCount(), 0u);
        EXPECT_EQ(pool->Pages(), page);
        // The registry finds the page for any byte of it but its first.
        EXPECT_EQ(MemoryManager::FindPool(reinterpret_cast<char*>(page) + Pool8::kPageBytes - 1), pool);
        EXPECT_EQ(MemoryManager::FindPool(page), nullptr);
    }
    const size_t used = pool->UsedCount();
    for (void* p : held) MemoryManager::Free(p);
    EXPECT_EQ(pool->UsedCount(), used - held.size());
    // VerifyFreeList stops the process if any free-list entry lies outside the pool's pages, as
    // the last death test shows.
    pool->VerifyFreeList();
}

// A page added to the 16-byte pool is filled with 0x78 before any block is handed out, and a
// request without zeroing leaves that fill in place.
TEST_F(PoolsOn, AFreshPageIsFilledWith0x78) {
    std::vector<void*> held;
    void* probe = Get(16);
    auto* pool = static_cast<Pool16*>(MemoryManager::FindPool(probe));
    ASSERT_NE(pool, nullptr);
    held.push_back(probe);
    while (pool->FreeCount() > 0) held.push_back(Get(16));
    auto* p = static_cast<unsigned char*>(Get(16, false));
    held.push_back(p);
    // The first word holds the free-list link; the rest still shows the fill.
    EXPECT_TRUE(AllBytes(p, 8, 16, 0x78));
    auto* page = reinterpret_cast<unsigned char*>(pool->Pages());
    // The page's last word is read directly through the page pointer.
    EXPECT_TRUE(AllBytes(page, Pool16::kPageBytes - 8, Pool16::kPageBytes, 0x78));
    for (void* h : held) MemoryManager::Free(h);
}

namespace {
// Whether the mapping that holds p is advised for 2 MiB pages ("hg" among its VmFlags).
bool OnHugePageMapping(const void* p) {
    const auto a = reinterpret_cast<uintptr_t>(p);
    // If smaps cannot be opened, the answer is false.
    FILE* f = std::fopen("/proc/self/smaps", "r");
    if (!f) return false;
    char line[512];
    bool inside = false, advised = false;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long lo = 0, hi = 0;
        // Only mapping header lines of the form "lo-hi perms ..." have a dash before their first
        // space; other lines are field lines such as "Rss:" or "VmFlags:".
        if (std::sscanf(line, "%lx-%lx ", &lo, &hi) == 2 && std::strchr(line, '-') < std::strchr(line, ' ')) {
            // The next header after the one holding p ends that mapping's fields, so the search
            // stops there.
            if (inside) break;
            inside = a >= lo && a < hi;
        } else if (inside && std::strncmp(line, "VmFlags:", 8) == 0) {
            // The leading space matches "hg" only as a whole flag after another flag.
            advised = std::strstr(line, " hg") != nullptr;
        }
    }
    std::fclose(f);
    return advised;
}

// Every page of the pool serving `size`: aligned to its size, on a mapping offered 2 MiB pages,
// and found through the registry from its first block to its last byte.
template <typename Pool>
void ExpectPoolPagesOnHugePages(size_t size) {
    SCOPED_TRACE(size);
    void* probe = Get(size);
    auto* pool = static_cast<Pool*>(MemoryManager::FindPool(probe));
    ASSERT_NE(pool, nullptr);
    ASSERT_EQ(pool->ItemSize(), size);
    // Two pages at least, so a page added after the first is looked at too.
    std::vector<void*> held{probe};
    while (pool->Pages()->previous == nullptr) held.push_back(Get(size));
    // Pages are walked from newest to oldest through previous.
    for (CBucketPage* page = pool->Pages(); page; page = page->previous) {
        const auto at = reinterpret_cast<uintptr_t>(page);
        // Each page starts on a multiple of its own size.
        EXPECT_EQ(at % Pool::kPageBytes, 0u);
        EXPECT_TRUE(OnHugePageMapping(page));
        EXPECT_EQ(page->pool, pool);
        EXPECT_EQ(MemoryManager::FindPool(Pool::FirstBlock(page)), pool);
        EXPECT_EQ(MemoryManager::FindPool(reinterpret_cast<char*>(page) + Pool::kPageBytes - 1), pool);
    }
    for (void* h : held) MemoryManager::Free(h);
    pool->VerifyFreeList();
}
}  // namespace

// Covers every pool size: 8 to 256 in powers of two, plus 16384, each with its own page size.
TEST_F(PoolsOn, PoolPagesLieOnHugePagesAndStayRegistered) {
    ExpectPoolPagesOnHugePages<Pool8>(8);
    ExpectPoolPagesOnHugePages<Pool16>(16);
    ExpectPoolPagesOnHugePages<CBucket<32, 262144, 1>>(32);
    ExpectPoolPagesOnHugePages<CBucket<64, 524288, 1>>(64);
    ExpectPoolPagesOnHugePages<CBucket<128, 524288, 1>>(128);
    ExpectPoolPagesOnHugePages<CBucket<256, 1048576, 1>>(256);
    ExpectPoolPagesOnHugePages<CBucket<16384, 262144, 1>>(16384);
}

// An unregistered pool's owner gives its pages back once no block is in use: the pool is empty
// and takes fresh pages after, and under the address sanitizer the pages read as given back.
TEST(CBucket, ReleasedPagesGoBackAndThePoolStartsAfresh) {
    // The third template argument is 0 here, and this pool is treated as unregistered: FindPool
    // does not see its blocks.
    static CBucket<64, 4096, 0> pool;
    // Reset starts the pool empty; it has static storage, so it lasts beyond one run of the test.
    pool.Reset();
    std::vector<void*> blocks;
    while (!pool.Pages() || !pool.Pages()->previous) blocks.push_back(pool.Take(false));
    std::vector<char*> pages;
    // The page addresses are collected now, because Pages() reads null after ReleasePages.
    for (CBucketPage* page = pool.Pages(); page; page = page->previous) pages.push_back(reinterpret_cast<char*>(page));
    ASSERT_EQ(pages.size(), 2u);
    // Every block goes back first, since pages are released only when no block is in use.
    for (void* b : blocks) ASSERT_TRUE(pool.Free(b));
    pool.ReleasePages();
    EXPECT_EQ(pool.Pages(), nullptr);
    EXPECT_EQ(pool.FreeList(), nullptr);
    EXPECT_EQ(pool.UsedCount(), 0u);
    EXPECT_EQ(pool.FreeCount(), 0u);
    // The weak symbol is null without the sanitizer, so the poisoning check is skipped there.
    if (__asan_address_is_poisoned) {
        for (char* page : pages) EXPECT_TRUE(__asan_address_is_poisoned(page + 100));
    }
    // After a release, a zeroed request maps a fresh page, and the pool is left with one block
    // fewer than a page's worth free.
    void* again = pool.Take(true);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(AllBytes(again, 0, 64, 0));
    EXPECT_EQ(pool.FreeCount(), decltype(pool)::kBlocksPerPage - 1);
    EXPECT_TRUE(pool.Free(again));
    pool.ReleasePages();
}

TEST(CBucket, UnregisteredPoolTakesBackOnlyItsOwnBlocks) {
    // Pages are never returned, so the pool outlives the test.
    static CBucket<32, 4096, 0> pool;
    pool.Reset();
    void* a = pool.Take(true);
    void* b = pool.Take(false);
    EXPECT_EQ(pool.UsedCount(), 2u);
    EXPECT_EQ(pool.FreeCount(), decltype(pool)::kBlocksPerPage - 2);
    // Blocks are handed out from the highest address down, so b lies 32 bytes below a.
    EXPECT_EQ(static_cast<char*>(a) - static_cast<char*>(b), 32);
    EXPECT_TRUE(AllBytes(a, 0, 32, 0));
    EXPECT_EQ(MemoryManager::FindPool(a), nullptr);
    char foreign[64];
    // An address outside the pool's pages is refused with false and leaves the pool unchanged.
    EXPECT_FALSE(pool.Free(foreign + 32));
    EXPECT_TRUE(pool.Free(a));
    EXPECT_TRUE(pool.Free(b));
    EXPECT_EQ(pool.UsedCount(), 0u);
    // b was freed last, so it heads the free list.
    EXPECT_EQ(pool.FreeList(), b);
    pool.VerifyFreeList();
}

// ---------------------------------------------------------------------------------------------
// Fatal paths: each runs in a child process.

class MemoryManagerDeathTest : public testing::Test {
protected:
    // The "threadsafe" style runs each death test by re-running the test binary, rather than
    // forking from the current process state.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(MemoryManagerDeathTest, FreeCatchesAnOverwrittenHeader) {
    // Whatever runs over the end of the memory in front of a block lands in these words.
    for (int word = 0; word < 4; ++word) {
        SCOPED_TRACE(word);
        // p[word - 4] reaches each of the four 32-bit words just before the block, from p[-4] to
        // p[-1]. Flipping one bit in any of them makes Free abort with the guard message.
        EXPECT_EXIT(
            {
                MemoryManager::DisablePools();
                auto* p = static_cast<uint32_t*>(Get(300));
                p[word - 4] ^= 0x40u;
                MemoryManager::Free(p);
            },
            testing::KilledBySignal(SIGABRT), "guard words were overwritten");
    }
    // Realloc checks the same words: clearing all 16 bytes in front of the block also aborts.
    EXPECT_EXIT(
        {
            auto* p = static_cast<unsigned char*>(Get(300));
            std::memset(p - 16, 0, 16);
            MemoryManager::Realloc(p, 600, __FILE__, __LINE__);
        },
        testing::KilledBySignal(SIGABRT), "guard words were overwritten");
}

TEST_F(MemoryManagerDeathTest, ReallocOfABlockNotHandedOutStopsTheProcess) {
    // The regex is anchored at both ends, so the message must be the child's entire output.
    const char* message = "^Why are we reallocing a block that we didn't alloc\\?!\n$";
    EXPECT_EXIT(
        {
            alignas(16) char local[64] = {};
            MemoryManager::Realloc(local + 32, 100, __FILE__, __LINE__);
        },
        testing::KilledBySignal(SIGABRT), message);
    EXPECT_EXIT(
        {
            void* p = std::malloc(40);
            MemoryManager::Realloc(p, 100, __FILE__, __LINE__);
        },
        testing::KilledBySignal(SIGABRT), message);
    // A request for 300 bytes becomes a tracked block even with pools on, and once freed it is as
    // unknown to Realloc as stack or malloc memory.
    EXPECT_EXIT(
        {
            MemoryManager::EnablePools();
            void* p = Get(300);
            MemoryManager::Free(p);
            MemoryManager::Realloc(p, 400, __FILE__, __LINE__);
        },
        testing::KilledBySignal(SIGABRT), message);
}

// With a sink in place the message goes to it as a Fatal report, not straight to stderr.
TEST_F(MemoryManagerDeathTest, FatalMessageGoesToTheReportSink) {
    EXPECT_EXIT(
        {
            MemoryManager::SetReportSink([](MemoryReport kind, const char* fmt, va_list ap) {
                // The prefix lets the expected output prove that the report kind was Fatal.
                std::fputs(kind == MemoryReport::Fatal ? "[fatal] " : "[other] ", stderr);
                std::vfprintf(stderr, fmt, ap);
            });
            char local[64] = {};
            MemoryManager::Realloc(local + 32, 100, __FILE__, __LINE__);
        },
        testing::KilledBySignal(SIGABRT), "^\\[fatal\\] Why are we reallocing a block that we didn't alloc\\?!\n$");
}

TEST_F(MemoryManagerDeathTest, VerifyFreeListStopsOnABlockOutsideThePool) {
    EXPECT_EXIT(
        {
            MemoryManager::EnablePools();
            void* p = Get(64);
            CBucketBase* pool = MemoryManager::FindPool(p);
            MemoryManager::Free(p);
            static char outside[64];
            *static_cast<void**>(p) = outside;
            pool->VerifyFreeList();
        },
        testing::KilledBySignal(SIGABRT), "lies in none of its pages");
}
