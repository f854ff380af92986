#include "Sprite/Sprite_Registry.h"

#include <cstring>

#include "Code/Code_ChunkList.h"
#include "Graphics_API/Graphics_Options.h"
#include "Platform/Hash.h"
#include "Sprite/Sprite_Class.h"

namespace {
using NameMap = CHashMap<const char*, int32_t>;

CResourceTable<CSprite> g_sprites(__FILE__, __LINE__);
// Keys point at the registry's name copies. The map finds candidates by hash; names are compared
// here, so a colliding name never answers for another.
NameMap* g_names = nullptr;

void Destroy(CSprite* sprite) { delete sprite; }

// Writes index and name into the stored sprite and enters a named slot into the map.
void Register(int32_t index) {
    CSprite* sprite = g_sprites.records[index];
    if (sprite == nullptr) return;
    sprite->index = index;
    sprite->name = g_sprites.names[index];
    if (g_names != nullptr && g_sprites.names[index] != nullptr) g_names->Insert(g_sprites.names[index], index);
}
}  // namespace

void Sprite_Init() {
    Sprite_Free();
    g_names = new NameMap(128);
}

void Sprite_Free() {
    g_sprites.Free(Destroy);
    delete g_names;
    g_names = nullptr;
}

int Sprite_AddRecord(CSprite* sprite) {
    const int index = g_sprites.Append(sprite, nullptr);
    if (sprite != nullptr) sprite->index = index;
    return index;
}

int Sprite_GetCount() { return g_sprites.count; }

CSprite* Sprite_Find(int index) { return g_sprites.Find(index); }

bool Sprite_Exists(int index) { return g_sprites.Exists(index); }

const char* Sprite_GetName(int index) { return g_sprites.GetName(index); }

int Sprite_FindByName(const char* name) {
    if (name == nullptr || g_names == nullptr) return -1;
    int32_t found = -1;
    g_names->ForEachWithHash(NameMap::HashString(name), [&](int32_t, const NameMap::Element& e) {
        if (std::strcmp(e.key, name) == 0 && (found < 0 || e.value < found)) found = e.value;
    });
    return found;
}

void Sprite_RemoveNameEntry(int index) {
    if (g_names == nullptr || static_cast<uint32_t>(index) >= static_cast<uint32_t>(g_sprites.count)) return;
    const char* key = g_sprites.names[index];
    if (key == nullptr) return;
    int32_t at = -1;
    g_names->ForEachWithHash(NameMap::HashString(key), [&](int32_t place, const NameMap::Element& e) {
        if (e.key == key && e.value == index) at = place;
    });
    g_names->RemoveAt(at);
}

bool Sprite_Load(const DataView& block, size_t offset, size_t length) {
    if (g_names == nullptr) g_names = new NameMap(128);
    g_names->Init();
    const bool ok = ResourceTable_Load(
        g_sprites, block, offset, length,
        [](const DataView& v, size_t record) {
            // A damaged entry keeps its slot as an empty sprite; the sprite reports it.
            auto* sprite = new CSprite();
            sprite->LoadFromChunk(v, record, g_GROptions.dataMajorVersion);
            return sprite;
        },
        Destroy);
    for (int32_t i = 0; i < g_sprites.count; ++i) Register(i);
    return ok;
}

void Sprite_InitTextures() {
    for (int32_t i = 0; i < g_sprites.count; ++i) {
        CSprite* sprite = g_sprites.Find(i);
        if (sprite == nullptr) continue;
        sprite->CreateTextures();
        sprite->CreateFrameEntries();
    }
}
