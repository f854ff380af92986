#include "Platform/PageArena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>

#include "Platform/AddressSanitizer.h"

#if ZK_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
// Free blocks are poisoned past their list links, so a use after giving back is still reported;
// the chunks are roots for the leak checker, since they hold the only pointers to much of the heap.
#define ZK_ARENA_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ZK_ARENA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#define ZK_ARENA_ROOT(p, n) __lsan_register_root_region(p, n)
#define ZK_ARENA_UNROOT(p, n) __lsan_unregister_root_region(p, n)
#else
#define ZK_ARENA_POISON(p, n) ((void)(p), (void)(n))
#define ZK_ARENA_UNPOISON(p, n) ((void)(p), (void)(n))
#define ZK_ARENA_ROOT(p, n) ((void)(p), (void)(n))
#define ZK_ARENA_UNROOT(p, n) ((void)(p), (void)(n))
#endif

PageArena::~PageArena() {
    while (!m_chunks.empty()) UnmapChunk(m_chunks.back());
}

PageArena::Chunk* PageArena::ChunkOf(const void* p) const {
    const auto base = reinterpret_cast<uintptr_t>(p) & ~static_cast<uintptr_t>(kChunkBytes - 1);
    auto at = std::lower_bound(m_chunks.begin(), m_chunks.end(), base,
                               [](const Chunk* c, uintptr_t b) { return reinterpret_cast<uintptr_t>(c->base) < b; });
    return at != m_chunks.end() && reinterpret_cast<uintptr_t>((*at)->base) == base ? *at : nullptr;
}

// A chunk aligned to its size (twice its size is mapped and the ends cut off), offered for 2 MiB
// pages and entered as one free block.
bool PageArena::MapChunk() {
    void* span = mmap(nullptr, 2 * kChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (span == MAP_FAILED) return false;
    const auto start = reinterpret_cast<uintptr_t>(span);
    const uintptr_t aligned = (start + kChunkBytes - 1) & ~static_cast<uintptr_t>(kChunkBytes - 1);
    if (aligned > start) munmap(span, aligned - start);
    if (const uintptr_t tail = start + 2 * kChunkBytes - (aligned + kChunkBytes))
        munmap(reinterpret_cast<void*>(aligned + kChunkBytes), tail);
    char* base = reinterpret_cast<char*>(aligned);
    madvise(base, kChunkBytes, MADV_HUGEPAGE);   // a kernel without 2 MiB pages keeps small ones
    auto* chunk = new Chunk{base, {}};
    m_chunks.insert(std::upper_bound(m_chunks.begin(), m_chunks.end(), chunk,
                                     [](const Chunk* a, const Chunk* b) { return a->base < b->base; }),
                    chunk);
    ZK_ARENA_ROOT(base, kChunkBytes);
    Push(chunk, base, kMaxShift);
    ++m_freeChunks;
    return true;
}

void PageArena::UnmapChunk(Chunk* chunk) {
    m_chunks.erase(std::find(m_chunks.begin(), m_chunks.end(), chunk));
    ZK_ARENA_UNROOT(chunk->base, kChunkBytes);
    ZK_ARENA_UNPOISON(chunk->base, kChunkBytes);
    munmap(chunk->base, kChunkBytes);
    delete chunk;
}

void PageArena::Push(Chunk* chunk, char* block, int shift) {
    const size_t bytes = size_t{1} << shift;
    ZK_ARENA_UNPOISON(block, sizeof(FreeBlock));
    auto* node = reinterpret_cast<FreeBlock*>(block);
    node->prev = nullptr;
    node->next = m_free[shift];
    if (node->next) node->next->prev = node;
    m_free[shift] = node;
    chunk->freeShift[static_cast<size_t>(block - chunk->base) >> kUnitShift] = static_cast<uint8_t>(shift);
    ZK_ARENA_POISON(block + sizeof(FreeBlock), bytes - sizeof(FreeBlock));
}

void PageArena::Unlink(Chunk* chunk, char* block, int shift) {
    auto* node = reinterpret_cast<FreeBlock*>(block);
    if (node->prev) node->prev->next = node->next;
    else m_free[shift] = node->next;
    if (node->next) node->next->prev = node->prev;
    chunk->freeShift[static_cast<size_t>(block - chunk->base) >> kUnitShift] = 0;
}

void* PageArena::Take(int shift) {
    if (shift < kMinShift || shift > kMaxShift) return nullptr;
    int s = shift;
    while (s <= kMaxShift && !m_free[s]) ++s;
    if (s > kMaxShift) {
        if (!MapChunk()) return nullptr;
        s = kMaxShift;
    }
    char* block = reinterpret_cast<char*>(m_free[s]);
    Chunk* chunk = ChunkOf(block);
    Unlink(chunk, block, s);
    if (s == kMaxShift) --m_freeChunks;
    // The low half is kept and the high halves freed, so a chunk fills from its start and its
    // untouched end costs no memory.
    while (s > shift) {
        --s;
        Push(chunk, block + (size_t{1} << s), s);
    }
    const size_t bytes = size_t{1} << shift;
    ZK_ARENA_UNPOISON(block, bytes);
    m_inUse += bytes;
    return block;
}

bool PageArena::Give(void* block, int shift) {
    Chunk* chunk = shift >= kMinShift && shift <= kMaxShift ? ChunkOf(block) : nullptr;
    if (!chunk) return false;
    m_inUse -= size_t{1} << shift;
    size_t offset = static_cast<size_t>(static_cast<char*>(block) - chunk->base);
    while (shift < kMaxShift) {
        const size_t buddy = offset ^ (size_t{1} << shift);
        if (chunk->freeShift[buddy >> kUnitShift] != shift) break;
        Unlink(chunk, chunk->base + buddy, shift);
        offset &= ~(size_t{1} << shift);
        ++shift;
    }
    if (shift == kMaxShift) {
        if (m_freeChunks >= kKeptChunks) {
            UnmapChunk(chunk);
            return true;
        }
        ++m_freeChunks;
    }
    Push(chunk, chunk->base + offset, shift);
    return true;
}

namespace {
// Both made on first use and never destroyed: pool pages stay in use while the process exits.
std::mutex& PoolPagesLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
PageArena& PoolPagesArena() {
    static auto* arena = new PageArena;
    return *arena;
}
}  // namespace

void* PoolPages_Take(size_t bytes) {
    if (!std::has_single_bit(bytes)) return nullptr;
    std::lock_guard<std::mutex> lock(PoolPagesLock());
    return PoolPagesArena().Take(std::countr_zero(bytes));
}

void PoolPages_Give(void* page, size_t bytes) {
    if (!page) return;
    std::lock_guard<std::mutex> lock(PoolPagesLock());
    PoolPagesArena().Give(page, std::countr_zero(bytes));
}

namespace {
size_t WholePages(size_t bytes) {
    static const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) & ~(page - 1);
}
}  // namespace

void* MappedTable_Grow(void* table, size_t bytes, size_t newBytes) {
    const size_t have = table ? WholePages(bytes) : 0;
    const size_t want = WholePages(newBytes);
    if (want <= have) return table;
    void* grown = table ? mremap(table, have, want, MREMAP_MAYMOVE)
                        : mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (grown == MAP_FAILED) return nullptr;
    // The table may hold the only pointers to what it lists.
    if (table) ZK_ARENA_UNROOT(table, have);
    ZK_ARENA_ROOT(grown, want);
    return grown;
}

void MappedTable_Free(void* table, size_t bytes) {
    if (!table) return;
    const size_t have = WholePages(bytes);
    ZK_ARENA_UNROOT(table, have);
    munmap(table, have);
}
