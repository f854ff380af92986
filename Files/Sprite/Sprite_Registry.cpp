#include "Sprite/Sprite_Registry.h"

#include "Platform/MemoryManager.h"
#include "Sprite/Sprite_Class.h"

namespace {
CSprite** g_sprites = nullptr;
int g_count = 0;
}  // namespace

void Sprite_Init() { Sprite_Free(); }

void Sprite_Free() {
    for (int i = 0; i < g_count; ++i) delete g_sprites[i];
    MM_Free(g_sprites);
    g_sprites = nullptr;
    g_count = 0;
}

int Sprite_AddRecord(CSprite* sprite) {
    // The registry grows by one slot at a time: count and capacity stay equal.
    g_sprites = static_cast<CSprite**>(MM_Realloc(g_sprites, sizeof(CSprite*) * static_cast<size_t>(g_count + 1)));
    const int index = g_count++;
    g_sprites[index] = sprite;
    if (sprite != nullptr) sprite->index = index;
    return index;
}

int Sprite_GetCount() { return g_count; }

CSprite* Sprite_Find(int index) { return (index >= 0 && index < g_count) ? g_sprites[index] : nullptr; }

bool Sprite_Exists(int index) { return Sprite_Find(index) != nullptr; }

bool Sprite_Load(const DataView&, size_t, size_t) { return true; }

void Sprite_InitTextures() {}
