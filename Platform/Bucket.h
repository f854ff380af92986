#pragma once
// Fixed-size block pools. A pool carves pages into equal blocks and keeps the freed ones on a list
// threaded through their first word. Pages stay until an owner ending its pool gives them back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "Platform/MemoryManager.h"
#include "Platform/OutOfMemory.h"
#include "Platform/PageArena.h"

class CBucketBase;

// The first bytes of every page.
struct CBucketPage {
    CBucketPage* previous;  // the pool's page added before this one
    CBucketBase* pool;      // the owning pool
};

class CBucketBase {
public:
    // Forgets pages, free list and counts; frees nothing.
    virtual void Reset() = 0;
    // Stops the process when a free-list block lies outside every page of the pool.
    virtual void VerifyFreeList() = 0;
    virtual size_t ItemSize() const = 0;
    // Gives a block back; true when the pool took it.
    virtual bool Free(void* block) = 0;

    CBucketPage* Pages() const { return m_pages; }
    void* FreeList() const { return m_freeList; }
    size_t UsedCount() const { return m_used; }
    size_t FreeCount() const { return m_free; }

protected:
    constexpr CBucketBase() = default;
    // Trivial, so the memory manager's pools need no static destructor.
    ~CBucketBase() = default;

    CBucketPage* m_pages = nullptr;
    void* m_freeList = nullptr;
    size_t m_used = 0;  // blocks handed out
    size_t m_free = 0;  // blocks on the free list
};

// BlockSize: bytes per block (a power of two holding at least a pointer). PageSize: bytes per page, a
// power of two the shared pool-page arena serves; the page starts with its header, rounded up to
// whole blocks. Registered: 1 for the memory manager's own pools, whose pages go into its page
// registry so MemoryManager::Free finds them; 0 for pools whose owner gives blocks back itself, whose
// Free then checks that the block lies in one of its pages.
template <size_t BlockSize, size_t PageSize, int Registered>
class CBucket final : public CBucketBase {
    static_assert(BlockSize >= sizeof(void*) && (BlockSize & (BlockSize - 1)) == 0);
    static_assert((PageSize & (PageSize - 1)) == 0 && PageSize >= (size_t{1} << PageArena::kMinShift) &&
                  PageSize <= PageArena::kChunkBytes);
    static constexpr size_t kHeaderBytes = (sizeof(CBucketPage) + BlockSize - 1) / BlockSize * BlockSize;
    static_assert(PageSize >= kHeaderBytes + 2 * BlockSize);

public:
    static constexpr size_t kPageBytes = PageSize;
    static constexpr size_t kBlocksPerPage = (PageSize - kHeaderBytes) / BlockSize;

    constexpr CBucket() = default;

    void Reset() override {
        m_pages = nullptr;
        m_freeList = nullptr;
        m_used = 0;
        m_free = 0;
        m_uncarvedLow = nullptr;
        m_uncarvedTop = nullptr;
    }

    void VerifyFreeList() override {
        size_t seen = 0;
        for (void* block = m_freeList; block; block = *static_cast<void**>(block)) {
            if (!FindPage(block))
                MemoryManager::Fatal("Memory pool of %zu-byte blocks is corrupt: free block %p lies in none of its pages\n",
                                     BlockSize, block);
            // A list longer than its count has a cycle or a foreign block in it.
            if (++seen > m_free)
                MemoryManager::Fatal("Memory pool of %zu-byte blocks is corrupt: free list longer than its count %zu\n",
                                     BlockSize, m_free);
        }
    }

    size_t ItemSize() const override { return BlockSize; }

    bool Free(void* block) override {
        if constexpr (!Registered) {
            if (!FindPage(block)) return false;
        }
        *static_cast<void**>(block) = m_freeList;
        m_freeList = block;
        --m_used;
        ++m_free;
        return true;
    }

    // Takes the head of the free list, else the next block of the newest page never handed out
    // (adding a page when there is none), highest first.
    void* Take(bool zero) {
        void* block = m_freeList;
        if (block) {
            m_freeList = *static_cast<void**>(block);
        } else {
            if (m_uncarvedTop == m_uncarvedLow) AddPage();
            m_uncarvedTop -= BlockSize;
            block = m_uncarvedTop;
            if (!zero) std::memset(block, 0x78, BlockSize);
        }
        ++m_used;
        --m_free;
        if (zero) std::memset(block, 0, BlockSize);
        return block;
    }

    // Allocates a page whose blocks are handed out from the highest down, each filled with 0x78
    // when it is first handed out: a page's memory is touched only as far as it is used, so a
    // program that needs a few blocks of a pool does not fault in its whole page. The header's
    // bytes show the fill at once. A pool that gives its pages back does so with ReleasePages.
    void AddPage() {
        void* mem = PoolPages_Take(kPageBytes);
        if (!mem) Platform_OutOfMemory(kPageBytes);
        auto* page = static_cast<CBucketPage*>(mem);
        char* first = FirstBlock(page);
        char* end = first + kBlocksPerPage * BlockSize;
        std::memset(mem, 0x78, kHeaderBytes);
        page->previous = m_pages;
        page->pool = this;
        m_pages = page;
        m_uncarvedLow = first;
        m_uncarvedTop = end;
        m_free += kBlocksPerPage;
        if constexpr (Registered != 0)
            MemoryManager::RegisterPage(mem, static_cast<char*>(mem) + kPageBytes - 1);
    }

    // Gives every page back and forgets them, for the owner of an unregistered pool once no block
    // of it is in use any more.
    void ReleasePages() {
        static_assert(Registered == 0, "the page registry would still name the pages");
        for (CBucketPage* page = m_pages; page;) {
            CBucketPage* previous = page->previous;
            PoolPages_Give(page, kPageBytes);
            page = previous;
        }
        Reset();
    }

    // The page whose blocks include p, or null.
    CBucketPage* FindPage(const void* p) const {
        const auto a = reinterpret_cast<uintptr_t>(p);
        for (CBucketPage* page = m_pages; page; page = page->previous) {
            const auto first = reinterpret_cast<uintptr_t>(FirstBlock(page));
            if (a >= first && a < first + kBlocksPerPage * BlockSize) return page;
        }
        return nullptr;
    }

    // The first block: the page start past the header's blocks.
    static char* FirstBlock(CBucketPage* page) { return reinterpret_cast<char*>(page) + kHeaderBytes; }

private:
    // The newest page's blocks never handed out: [low, top).
    char* m_uncarvedLow = nullptr;
    char* m_uncarvedTop = nullptr;
};
