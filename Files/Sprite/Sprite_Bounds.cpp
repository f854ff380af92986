/*
 * Keeps bounds records in a growable array indexed by sprite index, each with an exists flag. Set
 * grows the array to reach the index, Get answers only for indices that were set, and Release
 * frees everything.
 */
#include "Sprite/Sprite_Bounds.h"

#include <cstring>

#include "Platform/MemoryManager.h"

namespace {
struct Entry {
    SpriteBounds bounds;
    bool exists;
};
Entry* g_entries = nullptr;
int g_count = 0;
}  // namespace

bool SpriteBounds_Get(int index, SpriteBounds* out) {
    if (index < 0 || index >= g_count || !g_entries[index].exists) return false;
    *out = g_entries[index].bounds;
    return true;
}

void SpriteBounds_Set(int index, const SpriteBounds& bounds) {
    // A negative index is ignored, so it never exists.
    if (index < 0) return;
    if (index >= g_count) {
        // MM_Realloc zero-fills the new places: they do not exist.
        g_entries = static_cast<Entry*>(MM_Realloc(g_entries, sizeof(Entry) * static_cast<size_t>(index + 1)));
        g_count = index + 1;
    }
    g_entries[index] = {bounds, true};
}

void SpriteBounds_Release() {
    MM_Free(g_entries);
    g_entries = nullptr;
    g_count = 0;
}
