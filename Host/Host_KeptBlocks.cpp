#include "Host/Host_KeptBlocks.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "Platform/AddressSanitizer.h"

#if ZK_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#define ZK_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ZK_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ZK_POISON(p, n) ((void)(p), (void)(n))
#define ZK_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {
struct Held {
    void* block;
    size_t bytes;
};
// What one start asks for is a few dozen blocks and a few hundred megabytes; past that, blocks go
// back to the heap.
constexpr size_t kMaxHeld = 256;
constexpr size_t kMaxHeldBytes = size_t{1} << 30;
size_t g_heldBytes = 0;

std::atomic<bool> g_keep{false};
std::mutex g_lock;
// Never destroyed, so the blocks it holds stay reachable for the leak checker at exit.
std::vector<Held>& HeldBlocks() {
    static auto* held = new std::vector<Held>;
    return *held;
}
}  // namespace

void KeptBlocks_Keep(bool keep) {
    g_keep = keep;
    if (keep) return;
    std::lock_guard<std::mutex> lock(g_lock);
    for (const Held& h : HeldBlocks()) {
        ZK_UNPOISON(h.block, h.bytes);
        std::free(h.block);
    }
    HeldBlocks().clear();
    HeldBlocks().shrink_to_fit();
    g_heldBytes = 0;
}

bool KeptBlocks_Keeping() { return g_keep; }

namespace {
// A held block of exactly `bytes`, no longer held and unpoisoned; null when none is.
void* TakeHeld(size_t bytes) {
    if (!g_keep || bytes < kKeptBlockMinimum) return nullptr;
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<Held>& held = HeldBlocks();
    for (size_t i = held.size(); i-- > 0;) {
        if (held[i].bytes != bytes) continue;
        void* block = held[i].block;
        held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
        g_heldBytes -= bytes;
        ZK_UNPOISON(block, bytes);
        return block;
    }
    return nullptr;
}
}  // namespace

void* KeptBlocks_Calloc(size_t bytes) {
    if (void* block = TakeHeld(bytes)) return std::memset(block, 0, bytes);
    return std::calloc(1, bytes);
}

void* KeptBlocks_Malloc(size_t bytes) {
    if (void* block = TakeHeld(bytes)) return block;
    return std::malloc(bytes);
}

void KeptBlocks_Free(void* block, size_t bytes) {
    if (!block) return;
    if (g_keep && bytes >= kKeptBlockMinimum) {
        std::lock_guard<std::mutex> lock(g_lock);
        std::vector<Held>& held = HeldBlocks();
        if (held.size() < kMaxHeld && g_heldBytes + bytes <= kMaxHeldBytes) {
            held.push_back(Held{block, bytes});
            g_heldBytes += bytes;
            ZK_POISON(block, bytes);
            return;
        }
    }
    std::free(block);
}

size_t KeptBlocks_Held() {
    std::lock_guard<std::mutex> lock(g_lock);
    return HeldBlocks().size();
}
