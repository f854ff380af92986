/*
 * Keeps the tags in a doubling array under one mutex, so the status reply can read them from
 * another thread. Debug_AddTag copies each formatted text into its own allocation; Debug_ClearTags
 * frees the texts but keeps the array; Debug_ReleaseTags frees the array too.
 */
#include "Debug/Debug_Tags.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Services/RunSettings.h"

namespace {
constexpr int kMaxTags = 4096;
constexpr int kFirstCapacity = 64;

struct Tag {
    uint16_t id;
    char* text;
};

// The status reply may be built on the debugger's keep-alive thread while the game records.
std::mutex g_tagLock;
Tag* g_tags = nullptr;
int g_count = 0;
int g_capacity = 0;
bool g_overflowReported = false;
}  // namespace

bool Debug_TagsWanted() { return g_General.major >= 2 && !g_General.debuggerDisabled; }

void Debug_AddTag(uint16_t id, const char* format, ...) {
    std::lock_guard<std::mutex> lock(g_tagLock);
    // Once kMaxTags are held, the warning prints once, and only when main_csol exists. Every later
    // tag is dropped until the next clear.
    if (g_count >= kMaxTags) {
        if (!g_overflowReported && main_csol)
            main_csol->Output("Tag name array exceeds max length of %i per frame (reduce calls to debug_event)\n", kMaxTags);
        g_overflowReported = true;
        return;
    }
    if (!g_tags) {
        g_capacity = kFirstCapacity;
        g_tags = static_cast<Tag*>(MM_Alloc(sizeof(Tag) * static_cast<size_t>(g_capacity)));
    } else if (g_count + 1 >= g_capacity) {
        g_capacity *= 2;
        g_tags = static_cast<Tag*>(MM_Realloc(g_tags, sizeof(Tag) * static_cast<size_t>(g_capacity)));
    }
    char text[512];
    va_list ap;
    va_start(ap, format);
    // A null format stores an empty text.
    if (format) std::vsnprintf(text, sizeof text, format, ap);
    else text[0] = '\0';
    va_end(ap);
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(MM_Alloc(length + 1));
    std::memcpy(copy, text, length + 1);
    g_tags[g_count++] = {id, copy};
}

void Debug_ClearTags() {
    std::lock_guard<std::mutex> lock(g_tagLock);
    for (int i = 0; i < g_count; ++i) MM_Free(g_tags[i].text);
    g_count = 0;
    g_overflowReported = false;
}

void Debug_ReleaseTags() {
    // Debug_ClearTags takes the lock itself and std::mutex is not recursive, so the lock is taken
    // here only after it returns.
    Debug_ClearTags();
    std::lock_guard<std::mutex> lock(g_tagLock);
    MM_Free(g_tags);
    g_tags = nullptr;
    g_capacity = 0;
}

int Debug_TagCount() {
    std::lock_guard<std::mutex> lock(g_tagLock);
    return g_count;
}

uint16_t Debug_TagId(int n) {
    std::lock_guard<std::mutex> lock(g_tagLock);
    // An index out of range gives id 0 here and a null text in Debug_TagText.
    return n >= 0 && n < g_count ? g_tags[n].id : 0;
}

const char* Debug_TagText(int n) {
    std::lock_guard<std::mutex> lock(g_tagLock);
    return n >= 0 && n < g_count ? g_tags[n].text : nullptr;
}
