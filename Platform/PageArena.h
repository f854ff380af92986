#pragma once
// Blocks of 2^k bytes (512 bytes to 4 MiB) carved, buddy fashion, from 4 MiB chunks that are mapped
// on 2 MiB boundaries and offered to the kernel for 2 MiB pages. A program that builds a large
// structure at once (a decoded document's records and indices) then pays one fault per 2 MiB
// instead of one per 4 KiB, which on a virtual machine dominates the build. A block given back
// joins its free buddy, so freed memory serves requests of any size; a chunk that comes wholly free
// is unmapped once more than kKeptChunks lie free. Not locked: the owner serialises its calls.
#include <cstddef>
#include <cstdint>
#include <vector>

class PageArena {
public:
    static constexpr int kMinShift = 9;
    static constexpr int kMaxShift = 22;   // a chunk
    static constexpr size_t kChunkBytes = size_t{1} << kMaxShift;
    static constexpr size_t kKeptChunks = 4;

    PageArena() = default;
    ~PageArena();   // unmaps every chunk
    PageArena(const PageArena&) = delete;
    PageArena& operator=(const PageArena&) = delete;

    // A block of 2^shift bytes, aligned to its size (kMinShift <= shift <= kMaxShift); its contents
    // are unspecified. Null when no chunk could be mapped.
    void* Take(int shift);
    // Gives back a block Take handed out with the same shift; false (nothing done) for a pointer
    // that lies in no chunk of this arena.
    bool Give(void* block, int shift);
    // Chunks mapped now, and how many of them lie wholly free.
    size_t Chunks() const { return m_chunks.size(); }
    size_t FreeChunks() const { return m_freeChunks; }
    // Bytes handed out and not given back.
    size_t BytesInUse() const { return m_inUse; }

private:
    static constexpr int kUnitShift = kMinShift;
    static constexpr size_t kUnits = kChunkBytes >> kUnitShift;
    struct FreeBlock {
        FreeBlock* next;
        FreeBlock* prev;
    };
    struct Chunk {
        char* base;
        // For each 512-byte unit: the shift of the free block that starts there, 0 when none does.
        uint8_t freeShift[kUnits];
    };
    Chunk* ChunkOf(const void* p) const;
    bool MapChunk();
    void UnmapChunk(Chunk* chunk);
    void Push(Chunk* chunk, char* block, int shift);
    void Unlink(Chunk* chunk, char* block, int shift);

    std::vector<Chunk*> m_chunks;   // by base address
    FreeBlock* m_free[kMaxShift + 1] = {};
    size_t m_freeChunks = 0;
    size_t m_inUse = 0;
};

// Pages of the small-block pools, from one arena that every pool shares, under a lock of its own:
// a pool that grows by many pages (the lists and cells of a decoded document) then faults once per
// 2 MiB too. `bytes` is a power of two from 2^kMinShift to kChunkBytes; the page is aligned to it.
// Null when no chunk could be mapped.
void* PoolPages_Take(size_t bytes);
// Gives back a page PoolPages_Take handed out, with the same size.
void PoolPages_Give(void* page, size_t bytes);

// A table that doubles, kept in whole pages mapped from the kernel: growing moves the mapping
// (mremap) instead of copying it, the contents stay, and the added part reads zero without having
// been touched, so a table grown to n bytes has faulted in n bytes, not the sum of its old sizes.
// `table` is null (with `bytes` 0) for a new table; null is returned when no memory is left, the old
// table then left as it was.
void* MappedTable_Grow(void* table, size_t bytes, size_t newBytes);
void MappedTable_Free(void* table, size_t bytes);
