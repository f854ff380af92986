#include "Platform/MemoryManager.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>

// First working form: every request becomes a tracked block. Pools come with their own change.
namespace {
constexpr uint32_t kGuard1 = 0xDEADC0DEu;
constexpr uint32_t kGuard2 = 0xBAADB00Bu;
struct Header { uint32_t size, guard1, guard2, zero; };
std::recursive_mutex g_lock;
int64_t g_totalBytes = 0, g_totalBlocks = 0;
bool g_pools = false;

Header* HeaderOf(void* p) {
    auto* h = reinterpret_cast<Header*>(static_cast<char*>(p) - sizeof(Header));
    return (h->guard1 == kGuard1 && h->guard2 == kGuard2) ? h : nullptr;
}
}

void* MemoryManager::Alloc(size_t size, const char* file, int line, bool zero) {
    if (size == 0) return nullptr;
    return AllocBlock(size, file, line, zero);
}

void* MemoryManager::AllocBlock(size_t size, const char*, int, bool zero) {
    if (size >= 0xFFFFFFEFull) return nullptr;
    std::lock_guard<std::recursive_mutex> lk(g_lock);
    auto* h = static_cast<Header*>(std::malloc(size + sizeof(Header)));
    if (!h) std::abort();
    *h = Header{static_cast<uint32_t>(size), kGuard1, kGuard2, 0};
    void* p = h + 1;
    if (zero) std::memset(p, 0, size);
    g_totalBytes += static_cast<int64_t>(size);
    g_totalBlocks += 1;
    return p;
}

void* MemoryManager::PoolAlloc(size_t, bool) { return nullptr; }

void MemoryManager::Free(void* p) {
    if (!p) return;
    std::lock_guard<std::recursive_mutex> lk(g_lock);
    if (Header* h = HeaderOf(p)) {
        g_totalBytes -= h->size;
        g_totalBlocks -= 1;
        std::free(h);
    } else {
        std::free(p);
    }
}

void* MemoryManager::Realloc(void* p, size_t size, const char* file, int line) {
    if (!p) return size == 0 ? nullptr : Alloc(size, file, line, true);
    std::lock_guard<std::recursive_mutex> lk(g_lock);
    Header* h = HeaderOf(p);
    if (!h) std::abort();
    if (h->size >= size) return p;
    void* n = Alloc(size, file, line, true);
    if (n) std::memcpy(n, p, h->size);
    Free(p);
    return n;
}

bool MemoryManager::IsAllocated(void* p) {
    if (!p) return false;
    std::lock_guard<std::recursive_mutex> lk(g_lock);
    return HeaderOf(p) != nullptr;
}

void MemoryManager::EnablePools() { g_pools = true; }
void MemoryManager::DisablePools() { g_pools = false; }
bool MemoryManager::PoolsEnabled() { return g_pools; }
void MemoryManager::PrintTotal() {}
void MemoryManager::LogEvent(const char*, ...) {}
int64_t MemoryManager::TotalBytes() { return g_totalBytes; }
int64_t MemoryManager::TotalBlocks() { return g_totalBlocks; }
