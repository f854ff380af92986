// Linked into every test program. Under AddressSanitizer every large block is a fresh mapping, and
// the game's tests make hundreds of megabytes of them a case (texture pages, the OpenGL driver's
// copies): on a virtual machine each 4 KB page's first touch is a costly fault. Blocks of a few
// megabytes are asked to be backed by 2 MB pages where the kernel gives them on request, which
// takes the faults from thousands to a handful; nothing else about the block changes.
#include "Platform/AddressSanitizer.h"

#if ZK_ADDRESS_SANITIZER
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace {
constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
}  // namespace

// The sanitizer runtime calls this, when a program defines it, after every allocation.
extern "C" void __sanitizer_malloc_hook(const volatile void* block, size_t size) {
    if (size < 2 * kHugePage) return;
    const auto start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (start + size) & ~(kHugePage - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}
#endif
