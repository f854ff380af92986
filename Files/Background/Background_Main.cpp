/*
 * Keeps every background in one file-local resource table. The BGND chunk fills the table at load
 * time, with each record parsed by its own CBackground, and run-time calls then append, replace,
 * copy or clear slots by index. A slot inside the count can hold null, so every call that writes
 * to an existing index first puts a fresh CBackground there. Any step that swaps or deletes a
 * background's image first flushes the draw batch. A URL add reserves its slot at once, and
 * Background_OnUrlLoaded fills it later.
 */
#include "Background/Background_Main.h"

#include "Background/Background_Class.h"
#include "Code/Code_ChunkList.h"
#include "Code/Code_Constant.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/Graphics_Options.h"
#include "Support/Support_ImageUrl.h"

namespace {
CResourceTable<CBackground> g_backgrounds(__FILE__, __LINE__);

// The single deleter handed to every table call that frees backgrounds, so the table owns each
// record it holds.
void Destroy(CBackground* b) { delete b; }

// Background_Add relies on this being an append: when the load that follows fails, DropLast
// removes exactly this slot, because nothing is appended in between.
int32_t AppendEmpty() { return g_backgrounds.AppendGenerated(new CBackground(), "__newbackground"); }
}  // namespace

CBackground* Background_Find(int index) { return g_backgrounds.Find(index); }
bool Background_Exists(int index) { return g_backgrounds.Exists(index); }
const char* Background_GetName(int index) { return g_backgrounds.GetName(index); }
int Background_GetCount() { return g_backgrounds.count; }
int Background_FindByName(const char* name) { return g_backgrounds.FindByName(name); }

void Background_Init() { Background_Free(); }

bool Background_Load(const DataView& block, size_t offset, size_t length) {
    return ResourceTable_Load(
        g_backgrounds, block, offset, length,
        [](const DataView& v, size_t record) {
            // A damaged entry keeps its slot as an empty background; the background reports it.
            auto* b = new CBackground();
            b->LoadFromChunk(v, record, g_GROptions.dataMajorVersion);
            return b;
        },
        Destroy);
}

void Background_Free() { g_backgrounds.Free(Destroy); }

void Background_InitTextures() {
    for (int32_t i = 0; i < g_backgrounds.count; ++i) {
        CBackground* b = g_backgrounds.Find(i);
        // Empty slots are skipped, and so are data-file backgrounds, which have no bitmap. The
        // texture is made before the own entry.
        if (b == nullptr || b->bitmap == nullptr) continue;
        b->CreateTexture();
        b->CreateFrameEntry();
    }
}

int Background_CreateEmpty() { return AppendEmpty(); }

int Background_Add(const char* file, bool transparent, bool smooth, bool preload) {
    // A null or empty name answers -1 before any slot is made.
    if (file == nullptr || *file == '\0') return -1;
    if (ImageUrl_IsUrl(file)) {
        // The index can be returned at once because the slot is taken now. Until the download
        // completes, the slot holds an empty background.
        const int32_t index = AppendEmpty();
        ImageUrl_Request(file, index);
        return index;
    }
    // A local file that cannot be located answers -1 without growing the table.
    if (!ImageFile_Located(file)) return -1;
    const int32_t index = AppendEmpty();
    // Alpha is kept only when the background is not transparent. The same !transparent rule is
    // used by Replace and by URL loads.
    if (!g_backgrounds.records[index]->LoadFromFile(file, transparent, smooth, preload, !transparent)) {
        g_backgrounds.DropLast(Destroy);
        return -1;
    }
    return index;
}

bool Background_Replace(int index, const char* file, bool transparent, bool smooth, bool preload) {
    // The unsigned casts fold negative indices into the range test: -1 becomes 4294967295, which
    // is never below the count.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(g_backgrounds.count) || file == nullptr || *file == '\0')
        return false;
    const bool url = ImageUrl_IsUrl(file);
    if (!url && !ImageFile_Located(file)) return false;
    // An in-range empty slot gets an object, so a URL completion can later find it through
    // Background_Find.
    if (g_backgrounds.records[index] == nullptr) g_backgrounds.records[index] = new CBackground();
    if (url) {
        ImageUrl_Request(file, index);
        // A URL replace answers false at once, and the image changes only when the download
        // decodes.
        return false;
    }
    GR_Draw_Flush();  // queued drawing may still use the texture the load replaces
    return g_backgrounds.records[index]->LoadFromFile(file, transparent, smooth, preload, !transparent);
}

bool Background_Delete(int index) {
    if (!g_backgrounds.Exists(index)) return false;
    GR_Draw_Flush();  // queued drawing may still use the background's texture
    return g_backgrounds.Clear(index, Destroy);
}

int Background_Duplicate(int index) {
    CBackground* source = g_backgrounds.Find(index);
    if (source == nullptr) return -1;
    const int32_t copy = AppendEmpty();
    // Assign shares a data-file entry. CreateBitmapFromTexture then reads the pixels back, so the
    // copy owns its image. When the source already had a bitmap, the copy has one too, that call
    // answers false, and the copied bitmap stays.
    g_backgrounds.records[copy]->Assign(*source);
    g_backgrounds.records[copy]->CreateBitmapFromTexture();
    return copy;
}

bool Background_Assign(int destination, int source) {
    CBackground* from = g_backgrounds.Find(source);
    if (from == nullptr || static_cast<uint32_t>(destination) >= static_cast<uint32_t>(g_backgrounds.count)) return false;
    // Assigning a background to itself does nothing and answers true.
    if (destination == source) return true;
    if (g_backgrounds.records[destination] == nullptr) g_backgrounds.records[destination] = new CBackground();
    GR_Draw_Flush();
    g_backgrounds.records[destination]->Assign(*from);
    return true;
}

int Background_OnUrlLoaded(const BackgroundUrlRequest& r, const char* url, int httpStatus, const uint8_t* data,
                           int64_t length, int* map) {
    *map = ImageUrl_MakeEventMap(url, r.index, httpStatus, length);
    // The event map is written before any check, so a failed or empty download still posts the
    // event. The slot is left as it was.
    if (httpStatus != 200 || length <= 0 || data == nullptr || g_backgrounds.Find(r.index) == nullptr)
        return kImageUrlEvent;
    // The request's flag bits are decoded: bit 1 is transparent, bit 2 smooth and bit 4 preload.
    // For example, flags 5 give transparent and preload.
    const bool transparent = (r.flags & 1u) != 0, smooth = (r.flags & 2u) != 0, preload = (r.flags & 4u) != 0;
    // The bytes come from any server: the slot's background changes only when they decoded.
    const size_t size = static_cast<size_t>(length);
    CBackground* fresh = ImageUrl_DecodeFresh<CBackground>(url, data, size, [&](CBackground& b, char kind) {
        // The kind letter picks the loader: 'J' is JPEG, 'G' is GIF, and any other letter is PNG.
        auto load = kind == 'J' ? &CBackground::LoadJPEG : kind == 'G' ? &CBackground::LoadGIF : &CBackground::LoadPNG;
        return (b.*load)(data, size, transparent, smooth, preload, !transparent);
    });
    if (fresh != nullptr) {
        // The batch is flushed before the old background is deleted, because queued drawing may
        // still use its texture.
        GR_Draw_Flush();
        delete g_backgrounds.records[r.index];
        g_backgrounds.records[r.index] = fresh;
    }
    return kImageUrlEvent;
}

namespace {
// Names in game code resolve to this registry's indices through the constant table.
[[maybe_unused]] const bool g_nameLookupEntered = (Code_Constant_SetAssetFinder(ASSET_NAME_BACKGROUND, Background_FindByName), true);
}  // namespace
