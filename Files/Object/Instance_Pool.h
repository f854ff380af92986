#pragma once
// Records of one size kept for reuse: the memory of the instances. A room makes and destroys
// instances by the hundred, and a step that reaches a new peak of live instances would take fresh
// C-heap pages, each costing a page fault that on a virtual machine outweighs the step's own work.
// Records are carved from 64 KiB slabs, and every slab stays with the pool until it ends, so the
// pages are faulted once a run (a room of a million instances started again finds them all, as it
// found the C heap's).
// In the normal build the slabs come from a page arena on 2 MiB pages, and a record given back is
// the next one taken.
// In the sanitizer build the slabs come from the C heap, so the leak checker still reports a record
// never given back (its slab, let go of unfreed when the pool ends). A record given back is poisoned
// whole and waits in a quarantine until QuarantineRecords() more were given back after it; only then
// can it be taken again. So a use of a deleted instance is reported, also after new instances were
// made; the quarantine costs its records' memory (about 9 MiB of instances) on top of the live ones.
// Not locked: instances are made and destroyed on the main thread.
#include <cstddef>
#include <cstdint>
#include <memory>

class PageArena;

class RecordPool {
public:
    static constexpr int kSlabShift = 16;
    static constexpr size_t kSlabBytes = size_t{1} << kSlabShift;

    explicit RecordPool(size_t recordBytes);
    ~RecordPool();   // Release()
    RecordPool(const RecordPool&) = delete;
    RecordPool& operator=(const RecordPool&) = delete;

    // A zeroed record of RecordBytes(), aligned to 16; null when no slab could be had.
    void* Take();
    // Gives back a record of any pool's Take (its slab knows the pool), also after that pool ended.
    static void Give(void* record);
    // Ends the pool: every slab with no record out goes back; a slab with records out is let go of
    // unfreed (those records stay usable, and the slab goes when the last of them is given back).
    // Gives the number of records that were still out.
    size_t Release();

    size_t RecordBytes() const { return m_recordBytes; }
    size_t RecordsPerSlab() const { return m_perSlab; }
    size_t InUse() const { return m_inUse; }
    size_t Slabs() const { return m_slabs; }
    // How many given-back records the quarantine holds back: 0 in the normal build.
    static size_t QuarantineRecords();

private:
    struct Slab;
    Slab* NewSlab();
    void FreeSlab(Slab* slab);
    void LinkRoom(Slab* slab);
    void UnlinkRoom(Slab* slab);
    static Slab* SlabOf(void* record);   // every slab is aligned to its size
    static void FreeLetGo(Slab* slab);
    void MakeFree(void* record);          // into its slab's list of records to hand out
    void* Quarantine(void* record);       // gives the record that leaves, once it is full

    size_t m_recordBytes;
    uint32_t m_perSlab = 0;
    size_t m_firstOffset = 0;   // of the first record in a slab
    Slab* m_room = nullptr;     // slabs with a record to hand out
    Slab* m_all = nullptr;      // every slab
    size_t m_slabs = 0;
    size_t m_inUse = 0;
    std::unique_ptr<PageArena> m_arena;   // the normal build's slab source
    std::unique_ptr<void*[]> m_held;      // the sanitizer build's quarantine: a ring, oldest at m_heldFirst
    size_t m_heldFirst = 0;
    size_t m_heldCount = 0;
};

// The instances' run-wide record pool, made by Instance_Init (or by the first instance made before
// it) and ended by Instance_Release; null while there is none.
RecordPool* Instance_Records();
void Instance_InitRecords();
void* Instance_TakeRecord(size_t bytes);
void Instance_GiveRecord(void* record);
// Ends the pool (from Instance_Release): gives the number of instances still out.
size_t Instance_ReleaseRecords();
