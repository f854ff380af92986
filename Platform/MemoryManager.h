#pragma once
// The engine's allocator: small requests come from fixed-size pools, everything else becomes a
// tracked block on the C heap with a 16-byte header carrying its size and two guard words.
#include <cstddef>
#include <cstdint>

class MemoryManager {
public:
    static void* Alloc(size_t size, const char* file, int line, bool zero);
    static void* AllocBlock(size_t size, const char* file, int line, bool zero);
    static void* PoolAlloc(size_t size, bool zero);
    static void  Free(void* p);
    static void* Realloc(void* p, size_t size, const char* file, int line);
    template <typename T>
    static T* ReallocRef(T** var, size_t size, const char* file, int line) {
        *var = static_cast<T*>(Realloc(*var, size, file, line));
        return *var;
    }
    static bool IsAllocated(void* p);
    static void EnablePools();
    static void DisablePools();
    static bool PoolsEnabled();
    static void PrintTotal();
    static void LogEvent(const char* fmt, ...);

    // Running totals of tracked blocks (pool blocks are not counted).
    static int64_t TotalBytes();
    static int64_t TotalBlocks();

    // Labels around some allocations; they do nothing in this program.
    static inline void PushLabel(const char*) {}
    static inline void PopLabel() {}
};

#define MM_Alloc(size)            MemoryManager::Alloc((size), __FILE__, __LINE__, true)
#define MM_Realloc(p, size)       MemoryManager::Realloc((p), (size), __FILE__, __LINE__)
#define MM_Free(p)                MemoryManager::Free(p)
