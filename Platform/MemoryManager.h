#pragma once
// The engine's allocator: small requests come from fixed-size pools, everything else becomes a
// tracked block on the C heap with a 16-byte header {size, 0xDEADC0DE, 0xBAADB00B, 0}. One recursive
// lock, "MemoryManagerMutex", guards pools, page registry and totals; any thread may allocate.
#include <cstdarg>
#include <cstddef>
#include <cstdint>

class CBucketBase;

// Where the allocator's reports go. The base layer writes to no console of its own: the runner
// points the sink at its consoles at start-up; without a sink every report goes to standard error.
enum class MemoryReport {
    Total,   // the "Total memory used" line
    Fatal,   // heap corruption or a foreign pointer, just before the process aborts
};
using MemoryReportSink = void (*)(MemoryReport kind, const char* fmt, va_list ap);

class MemoryManager {
public:
    // size 0 gives null; with zero set the block reads zero.
    static void* Alloc(size_t size, const char* file, int line, bool zero);
    // A pool block when the pools serve the size, else a tracked block; null for sizes of
    // 2^32 - 17 and above.
    static void* AllocBlock(size_t size, const char* file, int line, bool zero);
    // Null while pools are disabled and for sizes above 256 other than exactly 16384.
    static void* PoolAlloc(size_t size, bool zero);
    // Pool blocks go back to their pool (found through the page registry, whether or not pools are
    // still enabled), tracked blocks to the C heap after their guard words are checked, anything
    // else to the C heap's free().
    static void Free(void* p);
    // Never shrinks: a block that holds size bytes comes back unchanged. Growing copies the old
    // capacity into a new zero-filled block. A pointer not handed out here stops the process.
    static void* Realloc(void* p, size_t size, const char* file, int line);
    template <typename T>
    static T* ReallocRef(T** var, size_t size, const char* file, int line) {
        *var = static_cast<T*>(Realloc(*var, size, file, line));
        return *var;
    }
    // True for a live tracked block only (pool blocks, null and foreign pointers answer false).
    static bool IsAllocated(const void* p);

    // Pools start disabled; before EnablePools every request is a tracked block. DisablePools
    // sends new requests back to tracked blocks (used by tests and sanitizer runs).
    static void EnablePools();
    static void DisablePools();
    static bool PoolsEnabled();

    // Null restores standard error. Any thread may report while the sink is changed.
    static void SetReportSink(MemoryReportSink sink);

    // "Total memory used = ..." as a Total report.
    static void PrintTotal();
    // The memory event log is never opened in this program: returns at once.
    static void LogEvent(const char* fmt, ...);

    // Running totals of tracked blocks (pool blocks are not counted).
    static int64_t TotalBytes();
    static int64_t TotalBlocks();

    // Page registry: the pool owning the page that holds p, or null.
    static CBucketBase* FindPool(const void* p);
    // Enters the page [first, last] into the registry, kept in ascending address order.
    static void RegisterPage(const void* first, const void* last);

    // Writes the message as a Fatal report and aborts: used for heap corruption and pointers the
    // allocator never handed out.
    [[noreturn]] static void Fatal(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

    // Labels around some allocations; they do nothing in this program.
    static inline void PushLabel(const char*) {}
    static inline void PopLabel() {}
};

#define MM_Alloc(size)            MemoryManager::Alloc((size), __FILE__, __LINE__, true)
#define MM_Realloc(p, size)       MemoryManager::Realloc((p), (size), __FILE__, __LINE__)
#define MM_Free(p)                MemoryManager::Free(p)

// A growable text on the C heap (not through the memory manager), always zero-terminated once it
// holds anything.
struct HeapTextBuffer {
    char* text = nullptr;
    size_t capacity = 0;
    size_t length = 0;
};

// Makes room for at least need more bytes: 3/2 of the capacity (of need when empty), raised to
// 3/2 of length + need when still too small.
void HeapTextBuffer_Grow(HeapTextBuffer* buffer, size_t need);
void HeapTextBuffer_Printf(HeapTextBuffer* buffer, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Frees the text and zeroes all three fields.
void HeapTextBuffer_Free(HeapTextBuffer* buffer);

// The native call stack as text, one "N: symbol - 0xADDRESS\r\n" line per frame but the capturing
// one, numbered down to 0 for the outermost; a new C-heap block (release with free()), or null
// when no frame was captured.
char* Debug_CaptureNativeStack();
