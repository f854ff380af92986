#include "Sprite/Sprite_Registry.h"

#include <cstring>
#include <strings.h>

#include <vector>

#include "Code/Code_ChunkList.h"
#include "Code/Code_Constant.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/Graphics_Options.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Object/Instance.h"
#include "Platform/Hash.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Collision.h"
#include "Sprite/Sprite_Class.h"
#include "Support/Support_ImageUrl.h"

namespace {
using NameMap = CHashMap<const char*, int32_t>;

CResourceTable<CSprite> g_sprites(__FILE__, __LINE__);
// Keys point at the registry's name copies. The map finds candidates by hash; names are compared
// here, so a colliding name never answers for another.
NameMap* g_names = nullptr;
// Advances whenever a slot may have started or stopped holding a sprite.
uint32_t g_generation = 0;

void Destroy(CSprite* sprite) { delete sprite; }

// Writes index and name into the stored sprite and enters a named slot into the map.
void Register(int32_t index) {
    ++g_generation;
    CSprite* sprite = g_sprites.records[index];
    if (sprite == nullptr) return;
    sprite->index = index;
    sprite->name = g_sprites.names[index];
    if (g_names != nullptr && g_sprites.names[index] != nullptr) g_names->Insert(g_sprites.names[index], index);
}

// Writes index and name again after the sprite's content changed; a named slot keeps one entry.
void Reregister(int32_t index) {
    Sprite_RemoveNameEntry(index);
    Register(index);
}

bool HasExtension(const char* file, const char* ext) {
    const char* dot = std::strrchr(file, '.');
    return dot != nullptr && strcasecmp(dot, ext) == 0;
}

// A new slot at the end holding an empty sprite with the generated name, entered into the map.
int32_t AppendEmpty() {
    const int32_t index = g_sprites.AppendGenerated(new CSprite(), "__newsprite");
    Register(index);
    return index;
}
}  // namespace

void Sprite_Init() {
    Sprite_Free();
    g_names = new NameMap(128);
}

void Sprite_Free() {
    ++g_generation;
    g_sprites.Free(Destroy);
    delete g_names;
    g_names = nullptr;
}

int Sprite_AddRecord(CSprite* sprite) {
    ++g_generation;
    const int index = g_sprites.Append(sprite, nullptr);
    if (sprite != nullptr) sprite->index = index;
    return index;
}

int Sprite_GetCount() { return g_sprites.count; }

uint32_t Sprite_Generation() { return g_generation; }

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

int Sprite_CreateEmpty() { return AppendEmpty(); }

int Sprite_Add(const char* file, int frames, bool precise, bool transparent, bool smooth, bool preload, int xorig,
               int yorig) {
    if (file == nullptr || *file == '\0') return -1;
    if (ImageUrl_IsUrl(file)) {
        const int32_t index = AppendEmpty();
        ImageUrl_Request(file, index);
        return index;
    }
    if (!ImageFile_Located(file)) return -1;
    auto* sprite = new CSprite();
    const int32_t index = g_sprites.AppendGenerated(sprite, "__newsprite");
    const bool ok = HasExtension(file, ".zks")
                        ? sprite->LoadVectorFile(file, xorig, yorig)
                        : sprite->LoadFromFile(file, frames, precise, transparent, smooth, preload, xorig, yorig,
                                               !transparent);
    if (!ok) {
        // The failed slot and its name are given back; the next addition takes both again.
        g_sprites.DropLast(Destroy);
        return -1;
    }
    Register(index);
    return index;
}

bool Sprite_Replace(int index, const char* file, int frames, bool precise, bool transparent, bool smooth,
                    bool preload, int xorig, int yorig) {
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(g_sprites.count) || file == nullptr) return false;
    const bool url = ImageUrl_IsUrl(file);
    if (!url && !ImageFile_Located(file)) return false;
    if (g_sprites.records[index] == nullptr) g_sprites.records[index] = new CSprite();
    if (url) {
        Register(index);
        ImageUrl_Request(file, index);
        return false;
    }
    GR_Draw_Flush();  // queued drawing may still use the textures the load replaces
    const bool ok = g_sprites.records[index]->LoadFromFile(file, frames, precise, transparent, smooth, preload,
                                                            xorig, yorig, !transparent);
    Reregister(index);
    Sprite_RefreshInstances(index);
    return ok;
}

bool Sprite_Delete(int index) {
    if (!g_sprites.Exists(index)) return false;
    GR_Draw_Flush();  // queued drawing may still use the sprite's textures
    Sprite_RemoveNameEntry(index);
    ++g_generation;
    const bool cleared = g_sprites.Clear(index, [](CSprite* s) {
        s->Reset();
        delete s;
    });
    Sprite_RefreshInstances(index);  // boxes that came from the sprite (or its skeleton) change
    return cleared;
}

int Sprite_Duplicate(int index) {
    CSprite* source = g_sprites.Find(index);
    if (source == nullptr) return -1;
    const int32_t copyIndex = AppendEmpty();
    CSprite* copy = g_sprites.records[copyIndex];
    copy->Assign(*source);
    if (copy->bitmapCount == 0 && copy->CreateBitmapsFromTextures()) {
        // The copy gets textures of its own; each new entry keeps the drawn size of the entry it
        // replaces (a texture stored at reduced scale is drawn larger than its pixels).
        const int32_t frames = copy->frameCount;
        std::vector<TexturePageEntry> kept(static_cast<size_t>(frames > 0 ? frames : 0), TexturePageEntry{});
        for (int32_t i = 0; i < frames; ++i)
            if (copy->entries != nullptr && copy->entries[i] != nullptr) kept[static_cast<size_t>(i)] = *copy->entries[i];
        if (copy->entries != nullptr && !copy->ownEntries) {
            MM_Free(copy->entries);
            copy->entries = nullptr;
        }
        copy->CreateTextures();
        copy->CreateFrameEntries();
        for (int32_t i = 0; i < frames && copy->entries != nullptr && i < copy->ownEntryCount; ++i) {
            const TexturePageEntry& k = kept[static_cast<size_t>(i)];
            const int factor = k.width != 0 ? k.target_width / k.width : 1;
            TexturePageEntry* e = copy->entries[i];
            e->target_width = static_cast<int16_t>(e->target_width * factor);
            e->target_height = static_cast<int16_t>(e->target_height * factor);
            e->bounding_width = e->target_width;
            e->bounding_height = e->target_height;
        }
    }
    Register(copyIndex);
    return copyIndex;
}

bool Sprite_Assign(int destination, int source) {
    CSprite* from = g_sprites.Find(source);
    if (from == nullptr || static_cast<uint32_t>(destination) >= static_cast<uint32_t>(g_sprites.count)) return false;
    if (destination == source) return true;
    if (g_sprites.records[destination] == nullptr) g_sprites.records[destination] = new CSprite();
    GR_Draw_Flush();
    g_sprites.records[destination]->Assign(*from);
    Reregister(destination);
    return true;
}

void Sprite_RefreshInstances(int index) {
    if (g_RunRoom == nullptr) return;
    for (InstanceList* list : {&g_RunRoom->activeInstances, &g_RunRoom->deactivatedInstances}) {
        for (CInstance* inst = list->first; inst != nullptr; inst = inst->next) {
            if (inst->sprite_index != index) continue;
            inst->bboxDirty = true;
            Collision_MarkMoved(inst);
        }
    }
}

int Sprite_OnUrlLoaded(const SpriteUrlRequest& r, const char* url, int httpStatus, const uint8_t* data,
                       int64_t length, int* map) {
    *map = ImageUrl_MakeEventMap(url, r.index, httpStatus, length);
    if (httpStatus != 200 || length <= 0 || data == nullptr || g_sprites.Find(r.index) == nullptr) return kImageUrlEvent;
    const bool precise = (r.flags & 1u) != 0, transparent = (r.flags & 2u) != 0, smooth = (r.flags & 4u) != 0;
    // The bytes come from any server: the slot's sprite changes only when they decoded.
    const size_t size = static_cast<size_t>(length);
    CSprite* fresh = ImageUrl_DecodeFresh<CSprite>(url, data, size, [&](CSprite& s, char kind) {
        auto load = kind == 'J' ? &CSprite::LoadJPEG : kind == 'G' ? &CSprite::LoadGIF : &CSprite::LoadPNG;
        return (s.*load)(data, size, r.frames, precise, transparent, smooth, false, r.xorig, r.yorig, !transparent);
    });
    if (fresh != nullptr) {
        GR_Draw_Flush();
        delete g_sprites.records[r.index];
        g_sprites.records[r.index] = fresh;
    }
    Reregister(r.index);
    Sprite_RefreshInstances(r.index);
    return kImageUrlEvent;
}

namespace {
// Names in game code resolve to this registry's indices through the constant table.
[[maybe_unused]] const bool g_nameLookupEntered = (Code_Constant_SetAssetFinder(ASSET_NAME_SPRITE, Sprite_FindByName), true);
}  // namespace
