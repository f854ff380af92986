#pragma once
// Large blocks kept for reuse within the process. A process that starts the same game many
// times (the test rigs) asks for the same large blocks at every start (texture pages, the back
// buffer); fresh ones cost a page fault every 4 KB, and under AddressSanitizer a mapping and its
// shadow each. With keeping on, a block of at least kKeptBlockMinimum bytes given back is held for
// the next request of exactly its size instead of going back to the C heap. Off by default: then
// these are calloc, malloc and free.
#include <cstddef>

constexpr size_t kKeptBlockMinimum = size_t{1} << 20;

// Turning keeping off frees every block held.
void KeptBlocks_Keep(bool keep);
bool KeptBlocks_Keeping();
// `bytes` zeroed bytes (a held block of that size is cleared first); null when the heap has none.
void* KeptBlocks_Calloc(size_t bytes);
// `bytes` bytes whose contents are unspecified (a held block of that size as it was left), for a
// caller that writes all of them before reading any; null when the heap has none.
void* KeptBlocks_Malloc(size_t bytes);
// Gives back a block from KeptBlocks_Calloc, KeptBlocks_Malloc or the C heap, of `bytes` bytes as asked for. While it
// is held its bytes are poisoned for AddressSanitizer, so a use after this call is still reported.
void KeptBlocks_Free(void* block, size_t bytes);
// Blocks held now (for tests).
size_t KeptBlocks_Held();
