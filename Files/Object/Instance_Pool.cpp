#include "Object/Instance_Pool.h"

#include <cstdlib>
#include <cstring>

#include "Object/Instance.h"
#include "Platform/AddressSanitizer.h"
#include "Platform/OutOfMemory.h"
#include "Platform/PageArena.h"

#if ZK_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#define ZK_RECORD_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ZK_RECORD_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ZK_RECORD_POISON(p, n) ((void)(p), (void)(n))
#define ZK_RECORD_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// The head of a slab; the indices of its given-back records follow it, then the records.
struct RecordPool::Slab {
    RecordPool* pool;   // null once the pool let it go
    Slab* roomPrev;
    Slab* roomNext;
    Slab* allPrev;
    Slab* allNext;
    uint32_t recordBytes;
    uint32_t firstOffset;
    uint32_t perSlab;
    uint32_t live;        // records out
    uint32_t carved;      // records handed out at least once; the rest were never touched
    uint32_t freeCount;   // given-back records waiting in the index list
    bool inRoom;
    bool fromHeap;

    uint16_t* FreeList() { return reinterpret_cast<uint16_t*>(this + 1); }
    char* Record(uint32_t index) { return reinterpret_cast<char*>(this) + firstOffset + size_t{index} * recordBytes; }
};

namespace {

constexpr size_t kAlign = 16;
constexpr size_t RoundUp(size_t n) { return (n + kAlign - 1) & ~(kAlign - 1); }

// Thousands of records, as the sanitizer's own quarantine would hold of instances freed to the C
// heap: a stale pointer read soon after its instance went finds poison, not a newer instance.
constexpr size_t kQuarantineRecords = ZK_ADDRESS_SANITIZER ? 16384 : 0;

}  // namespace

RecordPool::RecordPool(size_t recordBytes) : m_recordBytes(RoundUp(recordBytes == 0 ? 1 : recordBytes)) {
    // As many records as fit after the head and an index for each.
    size_t n = (kSlabBytes - sizeof(Slab)) / (m_recordBytes + sizeof(uint16_t));
    while (n > 0 && RoundUp(sizeof(Slab) + n * sizeof(uint16_t)) + n * m_recordBytes > kSlabBytes) --n;
    if (n > UINT16_MAX) n = UINT16_MAX;
    m_perSlab = static_cast<uint32_t>(n);
    m_firstOffset = RoundUp(sizeof(Slab) + n * sizeof(uint16_t));
#if !ZK_ADDRESS_SANITIZER
    m_arena = std::make_unique<PageArena>();
#endif
    if (kQuarantineRecords > 0) m_held = std::make_unique<void*[]>(kQuarantineRecords);
}

RecordPool::~RecordPool() { Release(); }

RecordPool::Slab* RecordPool::SlabOf(void* record) {
    return reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(record) & ~static_cast<uintptr_t>(kSlabBytes - 1));
}

size_t RecordPool::QuarantineRecords() { return kQuarantineRecords; }

RecordPool::Slab* RecordPool::NewSlab() {
    if (m_perSlab == 0) return nullptr;
    void* memory = m_arena ? m_arena->Take(kSlabShift) : std::aligned_alloc(kSlabBytes, kSlabBytes);
    if (!memory) return nullptr;
    auto* slab = static_cast<Slab*>(memory);
    *slab = Slab{this, nullptr, nullptr, nullptr, m_all, static_cast<uint32_t>(m_recordBytes), static_cast<uint32_t>(m_firstOffset),
                 m_perSlab, 0, 0, 0, false, !m_arena};
    if (m_all) m_all->allPrev = slab;
    m_all = slab;
    ++m_slabs;
    ZK_RECORD_POISON(slab->Record(0), size_t{m_perSlab} * m_recordBytes);
    LinkRoom(slab);
    return slab;
}

void RecordPool::FreeSlab(Slab* slab) {
    if (slab->inRoom) UnlinkRoom(slab);
    if (slab->allPrev) slab->allPrev->allNext = slab->allNext;
    else m_all = slab->allNext;
    if (slab->allNext) slab->allNext->allPrev = slab->allPrev;
    --m_slabs;
    ZK_RECORD_UNPOISON(slab, kSlabBytes);
    if (slab->fromHeap) std::free(slab);
    else m_arena->Give(slab, kSlabShift);
}

void RecordPool::LinkRoom(Slab* slab) {
    slab->roomPrev = nullptr;
    slab->roomNext = m_room;
    if (m_room) m_room->roomPrev = slab;
    m_room = slab;
    slab->inRoom = true;
}

void RecordPool::UnlinkRoom(Slab* slab) {
    if (slab->roomPrev) slab->roomPrev->roomNext = slab->roomNext;
    else m_room = slab->roomNext;
    if (slab->roomNext) slab->roomNext->roomPrev = slab->roomPrev;
    slab->roomPrev = slab->roomNext = nullptr;
    slab->inRoom = false;
}

void* RecordPool::Take() {
    Slab* slab = m_room;
    if (!slab && !(slab = NewSlab())) return nullptr;
    const uint32_t index = slab->freeCount > 0 ? slab->FreeList()[--slab->freeCount] : slab->carved++;
    ++slab->live;
    if (slab->freeCount == 0 && slab->carved == slab->perSlab) UnlinkRoom(slab);
    ++m_inUse;
    char* record = slab->Record(index);
    ZK_RECORD_UNPOISON(record, m_recordBytes);
    std::memset(record, 0, m_recordBytes);
    return record;
}

void RecordPool::Give(void* record) {
    if (!record) return;
    Slab* slab = SlabOf(record);
#if ZK_ADDRESS_SANITIZER
    // Cleared so that what the dead record pointed at is no longer reachable through it for the leak
    // checker; a record given back twice is reported here, being poisoned already.
    std::memset(record, 0, slab->recordBytes);
#endif
    ZK_RECORD_POISON(record, slab->recordBytes);
    --slab->live;
    RecordPool* pool = slab->pool;
    if (!pool) {
        // Its pool ended: nothing is taken from the slab again, which goes with its last record.
        if (slab->live == 0) FreeLetGo(slab);
        return;
    }
    --pool->m_inUse;
    if (kQuarantineRecords > 0) record = pool->Quarantine(record);
    if (record) pool->MakeFree(record);
}

void* RecordPool::Quarantine(void* record) {
    if (m_heldCount < kQuarantineRecords) {
        size_t at = m_heldFirst + m_heldCount++;
        if (at >= kQuarantineRecords) at -= kQuarantineRecords;
        m_held[at] = record;
        return nullptr;
    }
    void* oldest = m_held[m_heldFirst];
    m_held[m_heldFirst] = record;
    if (++m_heldFirst == kQuarantineRecords) m_heldFirst = 0;
    return oldest;
}

void RecordPool::MakeFree(void* record) {
    Slab* slab = SlabOf(record);
    const auto index = static_cast<uint32_t>((static_cast<char*>(record) - slab->Record(0)) / slab->recordBytes);
    slab->FreeList()[slab->freeCount++] = static_cast<uint16_t>(index);
    if (!slab->inRoom) LinkRoom(slab);
}

void RecordPool::FreeLetGo(Slab* slab) {
    // An arena's slab stays: its arena was let go of with it (see Release).
    if (!slab->fromHeap) return;
    ZK_RECORD_UNPOISON(slab, kSlabBytes);
    std::free(slab);
}

size_t RecordPool::Release() {
    const size_t out = m_inUse;
    // The held records are given back already: they go with their slabs.
    m_heldFirst = m_heldCount = 0;
    Slab* next;
    for (Slab* slab = m_all; slab; slab = next) {
        next = slab->allNext;
        if (slab->live == 0) {
            FreeSlab(slab);
        } else {
            slab->pool = nullptr;
            slab->inRoom = false;
        }
    }
    // Records still out live in the arena's chunks: it is let go of with them rather than unmapped.
    if (out > 0 && m_arena) static_cast<void>(m_arena.release());
    m_room = m_all = nullptr;
    m_slabs = m_inUse = 0;
    return out;
}

// --- the instances' pool ------------------------------------------------------------------------------

namespace {
RecordPool* g_records = nullptr;
}  // namespace

RecordPool* Instance_Records() { return g_records; }

void Instance_InitRecords() {
    if (!g_records) g_records = new RecordPool(sizeof(CInstance));
}

void* Instance_TakeRecord(size_t bytes) {
    Instance_InitRecords();   // an instance made before the run-wide start (the tests make some)
    void* record = bytes <= g_records->RecordBytes() ? g_records->Take() : nullptr;
    if (!record) Platform_OutOfMemory(bytes);
    return record;
}

void Instance_GiveRecord(void* record) { RecordPool::Give(record); }

size_t Instance_ReleaseRecords() {
    if (!g_records) return 0;
    const size_t out = g_records->Release();
    delete g_records;
    g_records = nullptr;
    return out;
}
