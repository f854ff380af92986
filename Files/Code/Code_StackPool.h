#pragma once
// The pool of 32 KB blocks that serve as interpreter value stacks. A page is one allocation of
// 1 MiB + 32 KB + 8 bytes: its first word links the page list and 31 blocks aligned to 32 KB are
// carved from the rest. Blocks are taken and given back in constant time through a free list threaded
// through their first word; pages are kept until the run-wide release.
#include <cstddef>

constexpr size_t VMSTACK_BLOCK_SIZE = 32768;
constexpr size_t VMSTACK_PAGE_SIZE = 1048576;
constexpr size_t VMSTACK_PAGE_BYTES = VMSTACK_PAGE_SIZE + VMSTACK_BLOCK_SIZE + 8;   // 1,081,352
constexpr int VMSTACK_BLOCKS_PER_PAGE = static_cast<int>(VMSTACK_PAGE_SIZE / VMSTACK_BLOCK_SIZE) - 1;

void* VMStackPool_Take();              // adds a page when no block is free
int VMStackPool_Free(void* block);     // 1 when the block belongs to a page, else 0 (not taken back)
void* VMStackPool_FindPage(const void* block);
void VMStackPool_AddPage();
void VMStackPool_VerifyFreeList();     // stops the program when a free block lies in no page
void VMStackPool_Reset();              // forgets pages and free list (frees nothing)
size_t VMStackPool_ItemSize();
int VMStackPool_FreeCount();
int VMStackPool_UsedCount();
int VMStackPool_PageCount();
void VMStackPool_Release();            // gives every page back; run-wide release
