/*
 * Keeps a queue of achievement posts that is mirrored into a save file: each add and each change
 * of the queue re-encodes the whole queue into the file. AchievementQueue_Step advances a
 * five-state delivery machine one step per call under the queue mutex, and only while the service
 * is enabled. A second mutex guards the drain of a ds_queue of script calls, which
 * CallbackQueue_Step runs through Script_Execute and which is installed as a process hook when the
 * program starts. Achievement_Init must run before either step, because it creates both mutexes.
 * Cloud_OnResult turns an HTTP response into a five-key map.
 */
#include "Function/Zeko_Achievements.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Code/Code_Arguments.h"
#include "Code/Code_RValue.h"
#include "IO/IO_Http.h"
#include "Services/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Services/ErrorReport.h"
#include "Script/Script_Main.h"
#include "Support/Support_Data_Structures.h"
#include "Platform/Thread.h"
#include "Services/Process.h"

namespace {

// Add refuses only once the size is above this limit, so at most 2049 entries are queued; Decode
// also stops at 2049.
constexpr size_t kMaxQueued = 2048;   // adds stop once more than this wait
// A pause lasts this many Step calls plus one: wait counts down from 600 to 0, and the next call
// returns to IDLE.
constexpr int kRetryFrames = 600;

enum DeliveryState { DELIVERY_IDLE = 0, DELIVERY_WAITING = 1, DELIVERY_DONE = 2, DELIVERY_FAILED = 3,
                     DELIVERY_PAUSE = 4 };

// dirty is set by Add and Load and cleared by Save. current tells DONE and FAILED whether the
// front entry was actually sent.
struct AchievementQueue {
    std::vector<AchievementEntry> entries;   // oldest first
    bool dirty = false;
    bool current = false;   // the oldest entry is with the service
    int state = DELIVERY_IDLE;
    int wait = 0;
    bool available = false;
    Mutex* lock = nullptr;   // "comsachievementcache"
};
AchievementQueue g_queue;

struct CallbackQueue {
    // -1 means no queue is set, and CallbackQueue_Step then does nothing.
    int index = -1;
    Mutex* lock = nullptr;   // "comsqvlcallbacks"
};
CallbackQueue g_callbacks;

bool IsNumber(const RValue& v) {
    const uint32_t kind = RValue_Kind(&v);
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}
double NumberOf(RValue& v) { return RValue_GetReal(&v); }

std::string CacheName() { return std::string(Achievement_GetUserName()) + "achievementcache.dat"; }

// Little-endian whatever the host, so 0x01020304 is stored as 04 03 02 01; GetU32 reads it back.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
uint32_t GetU32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The service's back ends: none on this platform.
void SendToService(const AchievementEntry&) {}

}  // namespace

void Achievement_Init() {
    // Releasing first frees any mutexes left from an earlier Init before new ones are made.
    Achievement_Release();
    g_queue.lock = new Mutex("comsachievementcache");
    g_callbacks.lock = new Mutex("comsqvlcallbacks");
    g_queue.available = false;
    AchievementCache_Load();
}

void Achievement_Release() {
    // Nothing is saved here, so the file keeps whatever the last Save wrote.
    g_queue.entries.clear();
    g_queue.entries.shrink_to_fit();
    g_queue.dirty = g_queue.current = false;
    g_queue.state = DELIVERY_IDLE;
    g_queue.wait = 0;
    delete g_queue.lock;
    g_queue.lock = nullptr;
    delete g_callbacks.lock;
    g_callbacks = CallbackQueue();
}

void AchievementQueue_Add(int32_t kind, const char* name, int32_t value) {
    if (g_queue.entries.size() > kMaxQueued) return;
    // A null name is stored as an empty one, and each add rewrites the whole cache file.
    g_queue.entries.push_back({kind, name ? name : "", value});
    g_queue.dirty = true;
    AchievementCache_Save();
}

// Each record is a 4-byte kind, the name's bytes, one zero byte, then a 4-byte value. For example,
// {1, "ab", 5} becomes 11 bytes: 01 00 00 00 61 62 00 05 00 00 00.
std::vector<uint8_t> AchievementCache_Encode(const std::vector<AchievementEntry>& entries) {
    std::vector<uint8_t> out;
    for (const AchievementEntry& e : entries) {
        PutU32(out, static_cast<uint32_t>(e.kind));
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.push_back(0);
        PutU32(out, static_cast<uint32_t>(e.value));
    }
    return out;
}

std::vector<AchievementEntry> AchievementCache_Decode(const uint8_t* bytes, size_t size) {
    std::vector<AchievementEntry> out;
    size_t at = 0;
    while (at < size && out.size() <= kMaxQueued) {
        if (size - at < 4) break;
        const uint32_t kind = GetU32(bytes + at);
        at += 4;
        const auto* name = reinterpret_cast<const char*>(bytes + at);
        const size_t length = strnlen(name, size - at);
        // In the 11-byte example, 7 bytes remain after the kind; strnlen gives 2, and 7-2-1 = 4
        // leaves exactly room for the value, so the record is kept.
        if (length == size - at || size - at - length - 1 < 4) break;   // no terminator, or no value
        at += length + 1;
        const uint32_t value = GetU32(bytes + at);
        at += 4;
        out.push_back({static_cast<int32_t>(kind), std::string(name, length), static_cast<int32_t>(value)});
    }
    return out;
}

void AchievementCache_Load() {
    // A non-empty queue is never replaced by the file.
    if (!g_queue.entries.empty()) return;
    size_t size = 0;
    uint8_t* bytes = LoadSave_ReadSaveFile(CacheName().c_str(), &size);
    if (!bytes) return;
    g_queue.entries = AchievementCache_Decode(bytes, size);
    MM_Free(bytes);
    // Saving right away rewrites the file with only the records that decoded.
    g_queue.dirty = true;
    AchievementCache_Save();
}

void AchievementCache_Save() {
    const std::vector<uint8_t> bytes = AchievementCache_Encode(g_queue.entries);
    // An empty queue writes nothing, so the old file stays on disk, yet dirty is still cleared.
    if (!bytes.empty()) LoadSave_WriteSaveFile(CacheName().c_str(), bytes.data(), bytes.size());
    g_queue.dirty = false;
}

// The available and empty checks run before the lock is taken.
void AchievementQueue_Step() {
    if (!g_queue.available || g_queue.entries.empty()) return;
    MutexLock lock(*g_queue.lock);
    switch (g_queue.state) {
        case DELIVERY_IDLE: {
            const AchievementEntry& e = g_queue.entries.front();
            // Only the three known kinds are sent. Any other kind is dropped from the front and
            // followed by a pause.
            if (e.kind >= ACHIEVEMENT_POST && e.kind <= ACHIEVEMENT_INCREMENT) {
                g_queue.current = true;
                g_queue.state = DELIVERY_WAITING;
                SendToService(e);
                break;
            }
            g_queue.entries.erase(g_queue.entries.begin());
            AchievementCache_Save();
            g_queue.wait = kRetryFrames;
            g_queue.state = DELIVERY_PAUSE;
            break;
        }
        case DELIVERY_WAITING: break;
        case DELIVERY_DONE:
            // Only a front entry that was sent is removed.
            if (g_queue.current) g_queue.entries.erase(g_queue.entries.begin());
            g_queue.current = false;
            AchievementCache_Save();
            g_queue.state = DELIVERY_IDLE;
            break;
        case DELIVERY_FAILED:
            g_queue.wait = kRetryFrames;
            g_queue.state = DELIVERY_PAUSE;
            // A failed entry moves from the front to the back, so the next attempt tries the
            // following one.
            if (g_queue.current) {
                AchievementEntry e = std::move(g_queue.entries.front());
                g_queue.entries.erase(g_queue.entries.begin());
                g_queue.entries.push_back(std::move(e));
            }
            g_queue.current = false;
            AchievementCache_Save();
            break;
        case DELIVERY_PAUSE:
            if (g_queue.wait > 0) --g_queue.wait;
            else g_queue.state = DELIVERY_IDLE;
            break;
    }
}

const std::vector<AchievementEntry>& AchievementQueue_Entries() { return g_queue.entries; }

void Achievement_SetEnabled(bool on) { g_queue.available = on; }
bool Achievement_Enabled() { return g_queue.available; }
// The buffer number is looked up but every other check on it is left to
// GR_VertexBuffer_WriteChecked, whose result picks the message from WriteError.
const char* Achievement_GetUserName() { return "player"; }

// The response is split at its first zero byte: first is the text before it, second the text after
// it. For example, "ok", a zero byte, then "data" with status 0 gives description "ok" and
// resultString "data". A negative status puts first into errorString, and a positive one puts it
// into resultString.
int Cloud_OnResult(HttpRequest* r, int* map) {
    // The answer and two terminators, so the second text always exists.
    std::string t(reinterpret_cast<const char*>(r->response.data()), r->response.size());
    t.append(2, '\0');
    const std::string first(t.c_str());
    const std::string second(t.c_str() + first.size() + 1);
    const double id = r->id, status = r->httpStatus;
    if (r->httpStatus < 0)
        *map = DS_CreateMapFromPairs(5, "id", id, nullptr, "errorString", 0.0, first.c_str(), "resultString", 0.0,
                                     nullptr, "status", status, nullptr, "description", 0.0, nullptr);
    else if (r->httpStatus == 0)
        *map = DS_CreateMapFromPairs(5, "id", id, nullptr, "errorString", 0.0, nullptr, "resultString", 0.0,
                                     second.c_str(), "status", status, nullptr, "description", 0.0, first.c_str());
    else
        *map = DS_CreateMapFromPairs(5, "id", id, nullptr, "errorString", 0.0, nullptr, "resultString", 0.0,
                                     first.c_str(), "status", status, nullptr, "description", 0.0, nullptr);
    // The event number the map belongs to.
    return 67;
}

void CallbackQueue_Set(int queueIndex) { g_callbacks.index = queueIndex; }
int CallbackQueue_Get() { return g_callbacks.index; }

// The lock is held until the queue is empty, not just for one call.
void CallbackQueue_Step() {
    if (g_callbacks.index < 0 || !g_callbacks.lock) return;
    MutexLock lock(*g_callbacks.lock);
    while (DS_QueueSize(g_callbacks.index) > 0) {
        RValue script = RValue_MakeUndefined();
        DS_QueueDequeue(g_callbacks.index, &script);
        const bool isCall = IsNumber(script) && NumberOf(script) >= 0;
        const int index = isCall ? static_cast<int>(NumberOf(script)) : -1;
        RValue_Free(&script);
        // A value that is not a number of 0 or more is dropped on its own, and the next value is
        // then read as a script index.
        if (!isCall) continue;
        RValue count = RValue_MakeUndefined();
        DS_QueueDequeue(g_callbacks.index, &count);
        // A negative or non-numeric count reads as 0, and a queue shorter than the count gives the
        // script only what is left.
        const int n = IsNumber(count) ? std::max(0, static_cast<int>(NumberOf(count))) : 0;
        RValue_Free(&count);
        std::vector<RValue> args;
        for (int i = 0; i < n && DS_QueueSize(g_callbacks.index) > 0; ++i) {
            args.push_back(RValue_MakeUndefined());
            DS_QueueDequeue(g_callbacks.index, &args.back());
        }
        RValue result = RValue_MakeUndefined();
        // A failing script is reported as non-fatal with the pending error text, and draining
        // continues.
        if (!Script_Execute(index, nullptr, nullptr, static_cast<int>(args.size()), &result,
                            args.empty() ? nullptr : args.data()))
            Error_Report(Code_PendingErrorText(), false);
        for (RValue& a : args) RValue_Free(&a);
        RValue_Free(&result);
    }
}

namespace {
// The process runs the queued script calls on the main thread.
[[maybe_unused]] const bool g_queueHookInstalled = (g_ProcessHooks.runQueuedScripts = CallbackQueue_Step, true);
}  // namespace
