#include "Platform/MemoryManager.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Host/Host_KeptBlocks.h"
#include "Platform/Bucket.h"
#include "Platform/OutOfMemory.h"
#include "Platform/Thread.h"

namespace {

constexpr uint32_t kGuard1 = 0xDEADC0DEu;
constexpr uint32_t kGuard2 = 0xBAADB00Bu;
// The size plus the header must stay below 2^32 - 1.
constexpr size_t kMaxRequest = 0xFFFFFFEFu;

struct BlockHeader {
    uint32_t size;
    uint32_t guard1;
    uint32_t guard2;
    uint32_t zero;
};
static_assert(sizeof(BlockHeader) == 16);

BlockHeader* HeaderOf(const void* p) {
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(p)) - sizeof(BlockHeader));
}

// Made on first use from whichever thread allocates first; never destroyed, so allocations during
// process exit still find it.
Mutex& TheLock() {
    static Mutex* const lock = new Mutex("MemoryManagerMutex");
    return *lock;
}

// The live tracked blocks with their sizes. Knowing them exactly means a foreign pointer is never
// read 16 bytes before its start, and a damaged header of a real block can be told apart from a
// pointer that was never ours. Keys are stored inverted so the leak checker does not count this
// table as a reference to the blocks. Open addressing with linear probing; storage on the C heap.
class TrackedBlocks {
public:
    constexpr TrackedBlocks() = default;

    void Insert(const void* p, size_t size) {
        if ((m_count + 1) * 2 > m_capacity) Grow();
        const uintptr_t key = KeyOf(p);
        size_t i = Home(key);
        while (m_slots[i].key != 0) i = (i + 1) & (m_capacity - 1);
        m_slots[i] = Slot{key, size};
        ++m_count;
    }

    // The recorded size, or -1 when p is not a live tracked block.
    int64_t Find(const void* p) const {
        const size_t i = IndexOf(KeyOf(p));
        return i == kNone ? -1 : static_cast<int64_t>(m_slots[i].size);
    }

    void Erase(const void* p) {
        size_t hole = IndexOf(KeyOf(p));
        if (hole == kNone) return;
        // Backward-shift deletion: pull later entries of the probe run into the hole when their home
        // slot does not lie between the hole and their place.
        const size_t mask = m_capacity - 1;
        for (size_t j = (hole + 1) & mask; m_slots[j].key != 0; j = (j + 1) & mask) {
            const size_t home = Home(m_slots[j].key);
            const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
            if (!stays) {
                m_slots[hole] = m_slots[j];
                hole = j;
            }
        }
        m_slots[hole] = Slot{};
        --m_count;
    }

private:
    struct Slot {
        uintptr_t key = 0;
        size_t size = 0;
    };
    static constexpr size_t kNone = ~size_t{0};

    static uintptr_t KeyOf(const void* p) { return ~reinterpret_cast<uintptr_t>(p); }
    size_t Home(uintptr_t key) const {
        uint64_t h = key;
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        return static_cast<size_t>(h) & (m_capacity - 1);
    }
    size_t IndexOf(uintptr_t key) const {
        if (m_count == 0) return kNone;
        for (size_t i = Home(key);; i = (i + 1) & (m_capacity - 1)) {
            if (m_slots[i].key == key) return i;
            if (m_slots[i].key == 0) return kNone;
        }
    }
    void Grow() {
        const size_t capacity = m_capacity ? m_capacity * 2 : 1024;
        auto* slots = static_cast<Slot*>(std::calloc(capacity, sizeof(Slot)));
        if (!slots) Platform_OutOfMemory(capacity * sizeof(Slot));
        Slot* old = m_slots;
        const size_t oldCapacity = m_capacity;
        m_slots = slots;
        m_capacity = capacity;
        for (size_t i = 0; i < oldCapacity; ++i) {
            if (old[i].key == 0) continue;
            size_t j = Home(old[i].key);
            while (m_slots[j].key != 0) j = (j + 1) & (m_capacity - 1);
            m_slots[j] = old[i];
        }
        std::free(old);
    }

    Slot* m_slots = nullptr;
    size_t m_capacity = 0;
    size_t m_count = 0;
};

// Everything below is guarded by TheLock().
constinit TrackedBlocks g_tracked;
int64_t g_totalBytes = 0;
int64_t g_totalBlocks = 0;
std::atomic<bool> g_poolsEnabled{false};
bool g_poolsReady = false;
// Not under the lock: a report must not wait for it (the allocator may hold it while reporting).
constinit std::atomic<MemoryReportSink> g_reportSink{nullptr};

constinit CBucket<8, 131072, 1> g_pool8;
constinit CBucket<16, 262144, 1> g_pool16;
constinit CBucket<32, 262144, 1> g_pool32;
constinit CBucket<64, 524288, 1> g_pool64;
constinit CBucket<128, 524288, 1> g_pool128;
constinit CBucket<256, 1048576, 1> g_pool256;
constinit CBucket<16384, 262144, 1> g_pool16384;

// Page registry: ascending bounds first0, last0, first1, last1, ... of every pool page.
uintptr_t* g_bounds = nullptr;
size_t g_pagePairs = 0;
size_t g_pageCapacity = 0;  // in pairs

void SetUpPools() {
    if (!g_bounds) {
        g_pageCapacity = 16;
        g_bounds = static_cast<uintptr_t*>(std::malloc(g_pageCapacity * 2 * sizeof(uintptr_t)));
        if (!g_bounds) Platform_OutOfMemory(g_pageCapacity * 2 * sizeof(uintptr_t));
    }
    g_pool8.Reset();
    g_pool16.Reset();
    g_pool32.Reset();
    g_pool64.Reset();
    g_pool128.Reset();
    g_pool256.Reset();
    g_pool16384.Reset();
    g_poolsReady = true;
}

// Pool index by size: 8, 16, 32, 64, 128, 256, then the 16384 pool; -1 for no pool.
int PoolIndex(size_t size) {
    if (size <= 8) return 0;
    if (size <= 256) return static_cast<int>(std::bit_width(size - 1)) - 3;
    if (size == 16384) return 6;
    return -1;
}

void* TakeFromPool(int index, bool zero) {
    switch (index) {
        case 0: return g_pool8.Take(zero);
        case 1: return g_pool16.Take(zero);
        case 2: return g_pool32.Take(zero);
        case 3: return g_pool64.Take(zero);
        case 4: return g_pool128.Take(zero);
        case 5: return g_pool256.Take(zero);
        default: return g_pool16384.Take(zero);
    }
}

// Both run with the lock held.
void* PoolTake(size_t size, bool zero) {
    if (!g_poolsEnabled.load(std::memory_order_acquire)) return nullptr;
    const int index = PoolIndex(size);
    if (index < 0) return nullptr;
    if (!g_poolsReady) SetUpPools();
    return TakeFromPool(index, zero);
}

CBucketBase* FindPoolLocked(const void* p) {
    if (g_pagePairs == 0) return nullptr;
    const auto a = reinterpret_cast<uintptr_t>(p);
    const uintptr_t* begin = g_bounds;
    const uintptr_t* end = begin + 2 * g_pagePairs;
    const uintptr_t* bound = std::lower_bound(begin, end, a);
    // Landing on a "last" bound (odd position) means p lies inside that page.
    if (bound == end || (bound - begin) % 2 == 0) return nullptr;
    return reinterpret_cast<CBucketPage*>(*(bound - 1))->pool;
}

// The recorded size of a live tracked block after checking its header; -1 when p is no tracked
// block. A header that disagrees with the record was overwritten: fatal.
int64_t CheckedTrackedSize(const void* p) {
    const int64_t size = g_tracked.Find(p);
    if (size < 0) return -1;
    const BlockHeader* h = HeaderOf(p);
    if (h->guard1 != kGuard1 || h->guard2 != kGuard2 || h->zero != 0 || h->size != static_cast<uint32_t>(size))
        MemoryManager::Fatal("Memory block %p of %" PRId64 " bytes is corrupt: its header guard words were overwritten "
                             "(%08x %08x %08x %08x)\n",
                             p, size, h->size, h->guard1, h->guard2, h->zero);
    return size;
}

void ReportV(MemoryReport kind, const char* fmt, va_list ap) {
    if (MemoryReportSink sink = g_reportSink.load(std::memory_order_acquire))
        sink(kind, fmt, ap);
    else
        std::vfprintf(stderr, fmt, ap);
}

void Report(MemoryReport kind, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Report(MemoryReport kind, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    ReportV(kind, fmt, ap);
    va_end(ap);
}

}  // namespace

void* MemoryManager::Alloc(size_t size, const char* file, int line, bool zero) {
    if (size == 0) return nullptr;
    return AllocBlock(size, file, line, zero);
}

void* MemoryManager::AllocBlock(size_t size, const char*, int, bool zero) {
    if (size >= kMaxRequest) return nullptr;
    MutexLock lock(TheLock());
    if (void* p = PoolTake(size, zero)) return p;
    // calloc clears only what it must: a large block's fresh pages come zeroed already.
    auto* h = static_cast<BlockHeader*>(zero ? KeptBlocks_Calloc(size + sizeof(BlockHeader))
                                             : KeptBlocks_Malloc(size + sizeof(BlockHeader)));
    if (!h) Platform_OutOfMemory(size + sizeof(BlockHeader));
    *h = BlockHeader{static_cast<uint32_t>(size), kGuard1, kGuard2, 0};
    void* p = h + 1;
    g_tracked.Insert(p, size);
    g_totalBytes += static_cast<int64_t>(size);
    g_totalBlocks += 1;
    return p;
}

void* MemoryManager::PoolAlloc(size_t size, bool zero) {
    MutexLock lock(TheLock());
    return PoolTake(size, zero);
}

void MemoryManager::Free(void* p) {
    if (!p) return;
    MutexLock lock(TheLock());
    if (CBucketBase* pool = FindPoolLocked(p)) {
        pool->Free(p);
        return;
    }
    const int64_t size = CheckedTrackedSize(p);
    if (size >= 0) {
        g_tracked.Erase(p);
        g_totalBytes -= size;
        g_totalBlocks -= 1;
        KeptBlocks_Free(HeaderOf(p), static_cast<size_t>(size) + sizeof(BlockHeader));
        return;
    }
    std::free(p);
}

void* MemoryManager::Realloc(void* p, size_t size, const char* file, int line) {
    if (!p) return size == 0 ? nullptr : Alloc(size, file, line, true);
    MutexLock lock(TheLock());
    size_t capacity;
    if (CBucketBase* pool = FindPoolLocked(p)) {
        capacity = pool->ItemSize();
    } else {
        const int64_t tracked = CheckedTrackedSize(p);
        if (tracked < 0) Fatal("Why are we reallocing a block that we didn't alloc?!\n");
        capacity = static_cast<size_t>(tracked);
    }
    if (capacity >= size) return p;
    // A size no block can have leaves the old block as it is, as realloc() does.
    // Only the new tail needs zeroing; the front is overwritten by the copy at once.
    void* grown = Alloc(size, file, line, false);
    if (!grown) return nullptr;
    std::memcpy(grown, p, capacity);
    const CBucketBase* grownPool = FindPoolLocked(grown);
    const size_t grownCapacity = grownPool ? grownPool->ItemSize() : size;
    std::memset(static_cast<char*>(grown) + capacity, 0, grownCapacity - capacity);
    Free(p);
    return grown;
}

bool MemoryManager::IsAllocated(const void* p) {
    if (!p) return false;
    MutexLock lock(TheLock());
    return g_tracked.Find(p) >= 0;
}

void MemoryManager::EnablePools() {
    TheLock();
    g_poolsEnabled.store(true, std::memory_order_release);
}

void MemoryManager::DisablePools() { g_poolsEnabled.store(false, std::memory_order_release); }

bool MemoryManager::PoolsEnabled() { return g_poolsEnabled.load(std::memory_order_acquire); }

void MemoryManager::SetReportSink(MemoryReportSink sink) { g_reportSink.store(sink, std::memory_order_release); }

void MemoryManager::PrintTotal() {
    int64_t total;
    {
        MutexLock lock(TheLock());
        total = g_totalBytes;
    }
    // The line shows the low 32 bits, as an int and as hex.
    const auto low = static_cast<uint32_t>(total);
    Report(MemoryReport::Total, "Total memory used = %d(0x%08lx) bytes\n", static_cast<int>(low), static_cast<unsigned long>(low));
}

void MemoryManager::LogEvent(const char*, ...) {}

int64_t MemoryManager::TotalBytes() {
    MutexLock lock(TheLock());
    return g_totalBytes;
}

int64_t MemoryManager::TotalBlocks() {
    MutexLock lock(TheLock());
    return g_totalBlocks;
}

CBucketBase* MemoryManager::FindPool(const void* p) {
    MutexLock lock(TheLock());
    return FindPoolLocked(p);
}

void MemoryManager::RegisterPage(const void* first, const void* last) {
    MutexLock lock(TheLock());
    if (!g_bounds) SetUpPools();
    if (g_pagePairs + 1 >= g_pageCapacity) {
        const size_t capacity = g_pageCapacity * 3 / 2;
        auto* bounds = static_cast<uintptr_t*>(std::realloc(g_bounds, capacity * 2 * sizeof(uintptr_t)));
        if (!bounds) Platform_OutOfMemory(capacity * 2 * sizeof(uintptr_t));
        g_bounds = bounds;
        g_pageCapacity = capacity;
    }
    const auto lo = reinterpret_cast<uintptr_t>(first);
    const auto hi = reinterpret_cast<uintptr_t>(last);
    // Insert before the first pair whose first byte lies above the new page's.
    size_t pair = 0, count = g_pagePairs;
    while (count > 0) {
        const size_t step = count / 2;
        if (g_bounds[2 * (pair + step)] <= lo) {
            pair += step + 1;
            count -= step + 1;
        } else {
            count = step;
        }
    }
    std::memmove(g_bounds + 2 * pair + 2, g_bounds + 2 * pair, (g_pagePairs - pair) * 2 * sizeof(uintptr_t));
    g_bounds[2 * pair] = lo;
    g_bounds[2 * pair + 1] = hi;
    ++g_pagePairs;
}

void MemoryManager::Fatal(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    ReportV(MemoryReport::Fatal, fmt, ap);
    va_end(ap);
    std::fflush(stdout);
    std::fflush(stderr);
    std::abort();
}

// ---------------------------------------------------------------------------------------------

void HeapTextBuffer_Grow(HeapTextBuffer* buffer, size_t need) {
    size_t capacity = (buffer->capacity ? buffer->capacity : need) * 3 / 2;
    if (capacity < buffer->length + need) capacity = (buffer->length + need) * 3 / 2;
    auto* text = static_cast<char*>(std::malloc(capacity));
    if (!text) Platform_OutOfMemory(capacity);
    if (buffer->text) std::memcpy(text, buffer->text, buffer->length);
    text[buffer->length] = '\0';
    std::free(buffer->text);
    buffer->text = text;
    buffer->capacity = capacity;
}

void HeapTextBuffer_Printf(HeapTextBuffer* buffer, const char* fmt, ...) {
    const size_t formatLength = std::strlen(fmt);
    const size_t room = std::max<size_t>(formatLength, 16);
    if (buffer->capacity - buffer->length < room) HeapTextBuffer_Grow(buffer, room);
    for (;;) {
        const size_t space = buffer->capacity - buffer->length;
        va_list ap;
        va_start(ap, fmt);
        const int written = std::vsnprintf(buffer->text + buffer->length, space, fmt, ap);
        va_end(ap);
        if (written < 0) {
            buffer->text[buffer->length] = '\0';
            return;
        }
        if (static_cast<size_t>(written) < space) {
            buffer->length += static_cast<size_t>(written);
            return;
        }
        buffer->text[buffer->length] = '\0';
        HeapTextBuffer_Grow(buffer, buffer->capacity + std::max<size_t>(formatLength * 3 / 2, 32));
    }
}

void HeapTextBuffer_Free(HeapTextBuffer* buffer) {
    std::free(buffer->text);
    buffer->text = nullptr;
    buffer->capacity = 0;
    buffer->length = 0;
}

char* Debug_CaptureNativeStack() {
    void* frames[100];
    const int count = backtrace(frames, 100);
    if (count <= 0) return nullptr;
    HeapTextBuffer text;
    // Frame 0 is this function.
    for (int i = 1; i < count; ++i) {
        const char* name = "???";
        uintptr_t address = reinterpret_cast<uintptr_t>(frames[i]);
        char* demangled = nullptr;
        Dl_info info;
        if (dladdr(frames[i], &info) != 0) {
            if (info.dli_sname) {
                int status = 0;
                demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
                name = demangled ? demangled : info.dli_sname;
                address = reinterpret_cast<uintptr_t>(info.dli_saddr);
            } else if (info.dli_fname) {
                // No exported symbol (a static function, or an executable linked without -rdynamic):
                // the module at least tells where the frame is.
                name = info.dli_fname;
            }
        }
        HeapTextBuffer_Printf(&text, "%i: %.255s - 0x%" PRIXPTR "\r\n", count - i - 1, name, address);
        std::free(demangled);
    }
    return text.text;
}
