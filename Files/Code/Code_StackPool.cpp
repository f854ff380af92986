/*
 * Hands out fixed-size blocks from large pages for interpreter value stacks. AddPage allocates a
 * page, pushes it onto the page list and pushes each block carved from it onto the free list. Take
 * pops a block and adds a page first when the list is empty. Free pushes a block back only after
 * FindPage confirms it lies in a known page. Counters track free and taken blocks, and Release
 * gives every page back.
 */
#include "Code/Code_StackPool.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
void* g_pages = nullptr;      // page list, linked through each page's first word
void* g_freeList = nullptr;   // free blocks, linked through each block's first word
int g_freeCount = 0;
int g_usedCount = 0;

void*& LinkOf(void* p) { return *static_cast<void**>(p); }

bool InPage(const void* page, const void* block) {
    auto b = reinterpret_cast<uintptr_t>(block), start = reinterpret_cast<uintptr_t>(page) + 8;
    return b >= start && b < start + VMSTACK_PAGE_SIZE;
}
}

void VMStackPool_AddPage() {
    auto* page = static_cast<unsigned char*>(::operator new(VMSTACK_PAGE_BYTES));
    std::memset(page + sizeof(void*), 0x78, VMSTACK_PAGE_BYTES - sizeof(void*));
    LinkOf(page) = g_pages;
    g_pages = page;
    // The first block starts at the first 32 KB boundary after the link word: for a page at
    // 0x10000, 0x10008 plus 32 KB rounds down to 0x18000, and 31 blocks from there end before the
    // page does.
    uintptr_t first = (reinterpret_cast<uintptr_t>(page) + 8 + VMSTACK_BLOCK_SIZE) & ~(uintptr_t{VMSTACK_BLOCK_SIZE} - 1);
    for (int i = 0; i < VMSTACK_BLOCKS_PER_PAGE; ++i) {
        void* block = reinterpret_cast<void*>(first + static_cast<uintptr_t>(i) * VMSTACK_BLOCK_SIZE);
        // Blocks are pushed in address order, so Take hands out the highest-addressed block of a
        // new page first.
        LinkOf(block) = g_freeList;
        g_freeList = block;
        ++g_freeCount;
    }
}

void* VMStackPool_Take() {
    if (!g_freeList) VMStackPool_AddPage();
    void* block = g_freeList;
    g_freeList = LinkOf(block);
    --g_freeCount;
    ++g_usedCount;
    return block;
}

void* VMStackPool_FindPage(const void* block) {
    for (void* page = g_pages; page; page = LinkOf(page))
        if (InPage(page, block)) return page;
    return nullptr;
}

int VMStackPool_Free(void* block) {
    // A block outside every page is refused and left untouched; FindPage walks the page list, one
    // step per page.
    if (!block || !VMStackPool_FindPage(block)) return 0;
    LinkOf(block) = g_freeList;
    g_freeList = block;
    ++g_freeCount;
    --g_usedCount;
    return 1;
}

void VMStackPool_VerifyFreeList() {
    for (void* b = g_freeList; b; b = LinkOf(b)) {
        if (!VMStackPool_FindPage(b)) {
            std::fprintf(stderr, "value stack pool: free block %p lies in no page\n", b);
            std::abort();
        }
    }
}

void VMStackPool_Reset() {
    g_pages = g_freeList = nullptr;
    g_freeCount = 0;
}

size_t VMStackPool_ItemSize() { return VMSTACK_BLOCK_SIZE; }
int VMStackPool_FreeCount() { return g_freeCount; }
int VMStackPool_UsedCount() { return g_usedCount; }

int VMStackPool_PageCount() {
    int n = 0;
    for (void* page = g_pages; page; page = LinkOf(page)) ++n;
    return n;
}

void VMStackPool_Release() {
    for (void* page = g_pages; page;) {
        void* next = LinkOf(page);
        ::operator delete(page);
        page = next;
    }
    VMStackPool_Reset();
    g_usedCount = 0;
}
