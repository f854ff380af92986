/*
 * Collects text into one fixed 32 KiB buffer for the debugger's status reply, or for a caller to
 * take. The buffer is made on the first captured text, emptied by each reply or take, and freed by
 * Debug_ReleaseCapture. Every access holds one mutex, because printing and replying can run on
 * different threads.
 */
#include "Services/DebugCapture.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "Platform/MemoryManager.h"
#include "Support/Support_Stream.h"

namespace {
constexpr size_t kCaptureSize = 32768;
// The last two bytes stay free: the zero byte and one spare, as the reply counts length + 1.
constexpr size_t kCaptureLimit = kCaptureSize - 2;

std::atomic<bool> g_captureOn{false};
// The console may print on the keep-alive thread while the status reply empties the capture.
std::mutex g_captureLock;
char* g_capture = nullptr;
size_t g_used = 0;
}  // namespace

bool Debug_CaptureOn() { return g_captureOn.load(std::memory_order_relaxed); }
void Debug_SetCapture(bool on) { g_captureOn.store(on, std::memory_order_relaxed); }

void Debug_CaptureText(const char* text) {
    if (!text) return;
    std::lock_guard<std::mutex> lock(g_captureLock);
    if (!g_capture) {
        g_capture = static_cast<char*>(MM_Alloc(kCaptureSize));
        g_capture[0] = '\0';
        g_used = 0;
    }
    const size_t len = std::strlen(text);
    // Text that would pass the limit is dropped whole, not cut. With 32760 bytes used, a 10-byte
    // text is dropped.
    if (g_used + len > kCaptureLimit) return;
    std::memcpy(g_capture + g_used, text, len + 1);
    g_used += len;
}

void Debug_WriteCapturedText(CStream* reply) {
    std::lock_guard<std::mutex> lock(g_captureLock);
    const char zero = '\0';
    if (!g_capture) {
        reply->WriteInt32(1);
        reply->Write(&zero, 1);
        return;
    }
    // The length counts the zero byte, so 5 captured bytes are sent as 6.
    reply->WriteInt32(static_cast<int32_t>(g_used + 1));
    reply->Write(g_capture, static_cast<int64_t>(g_used));
    reply->Write(&zero, 1);
    g_used = 0;
    g_capture[0] = '\0';
}

long Debug_TakeCapturedText(char* out, unsigned long capacity) {
    std::lock_guard<std::mutex> lock(g_captureLock);
    if (!g_capture || capacity == 0) return -1;
    // One byte is kept for the zero. With a capacity of 4, only 3 bytes are copied; whatever was
    // not copied is discarded.
    const size_t n = g_used < capacity - 1 ? g_used : capacity - 1;
    std::memcpy(out, g_capture, n);
    out[n] = '\0';
    g_used = 0;
    g_capture[0] = '\0';
    return static_cast<long>(n);
}

void Debug_ReleaseCapture() {
    std::lock_guard<std::mutex> lock(g_captureLock);
    MM_Free(g_capture);
    g_capture = nullptr;
    g_used = 0;
}
