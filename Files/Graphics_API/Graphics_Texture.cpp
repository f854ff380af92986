/*
 * Keeps the texture page table, a sorted registry of the texture page entries that live in the
 * loaded data, and the embedded-image list, and turns page and entry draws into textured quads for
 * the batcher. Each draw fills a Quad with four corner positions, one UV rectangle and four
 * colours. Write then expands the Quad into six triangle-list vertices at the current depth,
 * optionally tagging each colour with a corner id. Page slots are reused: freeing only clears
 * `loaded`, and AllocSlot returns the first unloaded slot before growing. Offsets and handle
 * numbers that name entries are checked against the registry before being dereferenced.
 */
#include "Graphics_API/Graphics_Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Code/Code_DataView.h"
#include "Code/Code_Number.h"
#include "Graphics/Graphics_Bitmap32.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_DeviceTexture.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Platform/MemoryManager.h"
#include "Platform/TBitmap.h"
#include "Services/Console.h"

// When set and answering true, entry tiled draws fall back to a single untiled draw.
bool (*g_GRTiledDrawsOnce)() = nullptr;

namespace {

// `pages` owns one MM_Alloc'd block per slot, and `count` counts every slot ever made, loaded or
// not. `entries` points into the data block and stays sorted so lookups can binary-search.
// `images` holds one record per EMBI item.
struct Pages {
    TexturePage** pages;
    int count;
    std::vector<const TexturePageEntry*>* entries;   // sorted by address
    EmbeddedImage* images;
    int imageCount;
    bool cornerIds;
};
Pages g_pages;

// Corners: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left.
constexpr int kOrderStandard[6] = {0, 1, 2, 2, 3, 0};
// Entry parts split the quad along the 1-3 diagonal instead of 0-2.
constexpr int kOrderEntryPart[6] = {0, 1, 3, 1, 2, 3};
// Tiled entries use triangles 3-0-1 and 1-2-3, which also split along the 1-3 diagonal.
constexpr int kOrderEntryTiled[6] = {3, 0, 1, 1, 2, 3};
constexpr int kIdsStandard[4] = {0, 1, 2, 3};
// Tiled entries give each corner the id of the next corner: corner 0 carries id 1, and corner 3
// carries id 0.
constexpr int kIdsEntryTiled[4] = {1, 2, 3, 0};

// Corners are indexed as in the corner table above; (u0, v0) is the top-left UV and (u1, v1) the
// bottom-right.
struct Quad {
    float x[4], y[4];
    float u0, v0, u1, v1;
    uint32_t colour[4];
};

void SetColour(Quad* q, uint32_t c) {
    for (uint32_t& v : q->colour) v = c;
}

// A local rectangle anchored at (ax, ay), rotated by `angle` when its size reaches `threshold`
// (no rotation for a negative threshold).
void Place(Quad* q, float ax, float ay, float l, float t, float r, float b, float angle, float threshold) {
    // Local corners are listed in corner-index order: top-left, top-right, bottom-right,
    // bottom-left.
    const float lx[4] = {l, r, r, l}, ly[4] = {t, t, b, b};
    // Rotation turns counter-clockwise on a y-down screen. With angle pi/2, local (1, 0) lands at
    // (ax, ay-1), so a point to the right moves up. The draws pass thresholds of 0.001 or 0.0001,
    // so tiny angles skip the trigonometry and stay axis-aligned.
    if (threshold >= 0 && std::fabs(angle) >= threshold) {
        float c = std::cos(angle), s = std::sin(angle);
        for (int i = 0; i < 4; ++i) {
            q->x[i] = ax + c * lx[i] + s * ly[i];
            q->y[i] = ay - s * lx[i] + c * ly[i];
        }
    } else {
        for (int i = 0; i < 4; ++i) {
            q->x[i] = ax + lx[i];
            q->y[i] = ay + ly[i];
        }
    }
}

// Texel coordinates times the texel size give UVs. On a texture 256 wide, texelWidth is 1/256, so
// x 128 maps to u 0.5.
void TexRect(Quad* q, const TexturePage* p, float l, float t, float r, float b) {
    q->u0 = l * p->texelWidth;
    q->v0 = t * p->texelHeight;
    q->u1 = r * p->texelWidth;
    q->v1 = b * p->texelHeight;
}

void Write(BatchVertex* v, const Quad& q, const int order[6], const int* ids) {
    const float z = GR_Draw_GetDepth();
    // Each corner takes its UV from the rectangle: corner 1 gets (u1, v0) and corner 3 gets (u0,
    // v1).
    const float us[4] = {q.u0, q.u1, q.u1, q.u0}, vs[4] = {q.v0, q.v0, q.v1, q.v1};
    for (int i = 0; i < 6; ++i) {
        int c = order[i];
        uint32_t colour = q.colour[c];
        // Tagging happens only when the caller passes ids and corner ids are switched on. Bit 0 of
        // the id replaces the lowest bit of the blue byte, and bit 1 replaces the lowest bit of
        // the red byte. For example, id 2 clears bit 0 and sets bit 16.
        if (ids && g_pages.cornerIds) {
            int id = ids[c];
            colour = (colour & ~0x00010001u) | ((id & 1) ? 0x1u : 0u) | ((id & 2) ? 0x10000u : 0u);
        }
        v[i] = BatchVertex{q.x[c], q.y[c], z, colour, us[c], vs[c]};
    }
}

void Emit(const TexturePage* p, const Quad& q, const int order[6], const int* ids) {
    // Six triangle-list vertices are reserved in the batch for the page's device texture and
    // filled at once.
    BatchVertex* v = GR_Draw_AllocBatch(GR_PRIM_TRIANGLELIST, p->texture, 6);
    Write(v, q, order, ids);
}

// A null entry, or an entry whose 16-bit page field names an unloaded page, gives null.
TexturePage* EntryPage(const TexturePageEntry* e) {
    if (!e) return nullptr;
    return GR_Texture_GetPage(static_cast<uint16_t>(e->texture_page));
}

// Clamps alpha*255 to 0..255 and rounds halves away from zero, so alpha 0.5 gives 127.5 and then
// 128. NaN fails `a >= 0` and becomes 0.
uint32_t AlphaByteRounded(float alpha) {
    double a = static_cast<double>(alpha) * 255.0;
    a = !(a >= 0) ? 0 : a > 255 ? 255 : a;   // NaN too
    return static_cast<uint32_t>(std::lround(a));
}

// Differs from GR_Colour_ToARGB only in how the alpha byte is derived.
uint32_t ToArgbRounded(uint32_t bgr, float alpha) { return GR_Colour_ToARGBByte(bgr, AlphaByteRounded(alpha)); }

// Takes a slot, zeroes its page and marks it loaded. The texel sizes start at 1, so UVs equal
// texel coordinates until a size is known. When the table is full, the answer is null and *id is
// -1.
TexturePage* NewPage(int* id) {
    *id = GR_Texture_AllocSlot();
    if (*id < 0) return nullptr;
    TexturePage* p = g_pages.pages[*id];
    std::memset(p, 0, sizeof *p);
    p->loaded = 1;
    p->texelWidth = p->texelHeight = 1.0f;
    return p;
}

void TexelsFrom(TexturePage* p, int w, int h) {
    // A non-positive size keeps the scale at 1 instead of dividing by zero.
    p->texelWidth = w > 0 ? 1.0f / static_cast<float>(w) : 1.0f;
    p->texelHeight = h > 0 ? 1.0f / static_cast<float>(h) : 1.0f;
}

// The clipped part of an entry (part and general draws): false when nothing remains.
bool ClipPart(const TexturePageEntry* e, float* left, float* top, float* width, float* height, float* x, float* y,
              float xs, float ys, float angle, float* sx, float* sy) {
    // left/top/width/height are given in the entry's frame, which includes its trimmed margins,
    // and sx/sy come back as the offset into the entry's stored rectangle. Example: target_x 4,
    // target_width 10, left 0, width 20 gives d = 4, width 16 and sx 0, and the destination moves
    // by trunc(4*cos*xs); width is then cut to 10.
    float c = std::cos(angle), s = std::sin(angle);
    // The part starts inside the trimmed margin. The margin is dropped from the width, and the
    // destination is moved by the same distance, rotated and scaled.
    if (e->target_x > *left) {
        float d = e->target_x - *left;
        *width -= d;
        *sx = 0;
        *x += std::trunc(d * c * xs);
        *y -= std::trunc(d * s * ys);
    } else {
        *sx = *left - e->target_x;
    }
    if (e->target_y > *top) {
        float d = e->target_y - *top;
        *height -= d;
        *sy = 0;
        *x += std::trunc(d * s * xs);
        *y += std::trunc(d * c * ys);
    } else {
        *sy = *top - e->target_y;
    }
    // The part is cut so that it ends at the edge of the stored rectangle.
    if (*sx + *width > e->target_width) *width = e->target_width - *sx;
    if (*sy + *height > e->target_height) *height = e->target_height - *sy;
    return *width > 0 && *height > 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Page management

void GR_TexturePages_Init() {
    // Releasing first lets a second Init drop the existing pages and registry instead of leaking
    // them.
    GR_TexturePages_Release();
    g_pages.entries = new std::vector<const TexturePageEntry*>();
}

// Frees device textures and page blocks, the registry and the images, and switches corner ids off.
void GR_TexturePages_Release() {
    GR_Texture_FreeAll();
    delete g_pages.entries;
    g_pages.entries = nullptr;
    MM_Free(g_pages.images);
    g_pages.images = nullptr;
    g_pages.imageCount = 0;
    g_pages.cornerIds = false;
}

// A reused slot keeps its old block unchanged; NewPage zeroes it. New slots grow the array by one,
// up to kTextureMaxCount, and -1 means the table is full.
int GR_Texture_AllocSlot() {
    for (int i = 0; i < g_pages.count; ++i)
        if (!g_pages.pages[i]->loaded) return i;
    if (g_pages.count >= kTextureMaxCount) return -1;
    g_pages.pages = static_cast<TexturePage**>(
        MM_Realloc(g_pages.pages, sizeof(TexturePage*) * static_cast<size_t>(g_pages.count + 1)));
    auto* p = static_cast<TexturePage*>(MM_Alloc(sizeof(TexturePage)));
    std::memset(p, 0, sizeof *p);
    g_pages.pages[g_pages.count] = p;
    return g_pages.count++;
}

int GR_Texture_CreatePageEmpty(int width, int height, bool renderTarget, int formatSelector) {
    int id;
    TexturePage* p = NewPage(&id);
    if (!p) return -1;
    // Selector 1 gives R16F, 2 gives R32F, and any other value gives A8R8G8B8.
    int format = formatSelector == 1 ? GR_TEXFMT_R16F : formatSelector == 2 ? GR_TEXFMT_R32F : GR_TEXFMT_A8R8G8B8;
    p->texture = GR_Texture_Create(width, height, renderTarget ? int{GR_TEX_RENDERTARGET} : 0, format);
    // The page keeps the requested size, while the texel sizes follow the device texture's own
    // size. When creation fails, the slot stays loaded without a texture and the id is still
    // returned.
    p->width = static_cast<int16_t>(width);
    p->height = static_cast<int16_t>(height);
    if (p->texture) TexelsFrom(p, p->texture->width, p->texture->height);
    return id;
}

int GR_Texture_CreatePageFromTexture(DeviceTexture* texture, int width, int height) {
    int id;
    TexturePage* p = NewPage(&id);
    if (!p) return -1;
    p->texture = texture;
    p->width = static_cast<int16_t>(width);
    p->height = static_cast<int16_t>(height);
    TexelsFrom(p, width, height);
    return id;
}

int GR_Texture_CreatePageFromPixels(int width, int height, const void* data, size_t dataSize) {
    int id;
    TexturePage* p = NewPage(&id);
    if (!p) return -1;
    TextureImageInfo info{};
    // Data of exactly width*height*4 bytes is taken as raw pixels, so 16x16 with 1024 bytes skips
    // decoding; any other size is decoded as an image file.
    if (width > 0 && height > 0 && dataSize == static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        p->texture = GR_Texture_CreateFromPixels(static_cast<const uint32_t*>(data), width, height, &info);
    else
        p->texture = GR_Texture_CreateFromImage(static_cast<const uint8_t*>(data), dataSize, &info, GR_TEXFMT_A8R8G8B8);
    p->width = static_cast<int16_t>(width);
    p->height = static_cast<int16_t>(height);
    if (p->texture) TexelsFrom(p, info.width, info.height);
    return id;
}

int GR_Texture_CreatePageFromBitmap(const CBitmap32* bitmap) {
    // A null or invalid bitmap gives -1 without taking a slot.
    if (bitmap == nullptr || !bitmap->IsValid()) return -1;
    const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
    return GR_Texture_CreatePageFromPixels(w, h, bitmap->GetPixels(), static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
}

int GR_Texture_CreatePageFromAlpha(int width, int height, const uint8_t* coverage) {
    int id = GR_Texture_CreatePageEmpty(width, height, false, 0);
    TexturePage* p = GR_Texture_GetPage(id);
    if (!p) return -1;
    size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    auto* px = static_cast<uint32_t*>(MM_Alloc(n * 4 + 4));
    // Each coverage byte becomes the alpha of a white pixel, so 0x80 gives 0x80FFFFFF.
    for (size_t i = 0; i < n; ++i) px[i] = static_cast<uint32_t>(coverage[i]) << 24 | 0xFFFFFFu;
    bool ok = p->texture && GR_Texture_Upload(p->texture, 0, width, height, px);
    MM_Free(px);
    // A missing texture or a failed upload frees the slot again, so the caller never gets a page
    // without pixels.
    if (!ok) {
        GR_Texture_FreePage(id);
        return -1;
    }
    return id;
}

int GR_Texture_CreatePage(const uint8_t* image, size_t available, uint32_t, bool flag) {
    int id;
    TexturePage* p = NewPage(&id);
    if (!p) return -1;
    // The unnamed third argument is ignored, and `flag` sets only bit 0 of the page flags.
    p->flags = flag ? 1u : 0u;
    TextureImageInfo info{};
    if (image) p->texture = GR_Texture_CreateFromImage(image, available, &info, GR_TEXFMT_A8R8G8B8);
    if (p->texture) {
        // The page size comes from the decoded image. Without a texture the id is still returned,
        // and a message is printed only when an image was given and a device exists.
        p->width = static_cast<int16_t>(info.width);
        p->height = static_cast<int16_t>(info.height);
        // Texel sizes follow the device texture's own (rounded) size.
        TexelsFrom(p, p->texture->width, p->texture->height);
    } else if (image && g_D3D.device) {
        dbg_csol->Output("Texture page %d has no texture\n", id);
    }
    return id;
}

// The block stays in the table; only the device texture goes and the slot becomes free for
// AllocSlot.
void GR_Texture_FreePage(int id) {
    if (!GR_Texture_Exists(id)) return;
    TexturePage* p = g_pages.pages[id];
    GR_Texture_Free(p->texture);
    p->texture = nullptr;
    p->loaded = 0;
}

bool GR_Texture_Exists(int id) { return id >= 0 && id < g_pages.count && g_pages.pages[id]->loaded; }

int GR_Texture_Count() { return g_pages.count; }

TexturePage* GR_Texture_GetPage(int id) { return GR_Texture_Exists(id) ? g_pages.pages[id] : nullptr; }

DeviceTexture* GR_Texture_GetObject(int id) { return GR_Texture_Exists(id) ? g_pages.pages[id]->texture : nullptr; }

// The fraction of the texture that the page's width covers: width 100 on a 128-wide texture gives
// 0.78125. A missing page gives 1.
float GR_Texture_GetUVWidth(int id) {
    const TexturePage* p = GR_Texture_GetPage(id);
    return p ? p->width * p->texelWidth : 1.0f;
}

float GR_Texture_GetUVHeight(int id) {
    const TexturePage* p = GR_Texture_GetPage(id);
    return p ? p->height * p->texelHeight : 1.0f;
}

void GR_Texture_PreloadPage(int id) {
    if (TexturePage* p = GR_Texture_GetPage(id)) GR_Texture_Prefetch(p->texture);
}

// With `all` false, textures flagged GR_TEX_KEEP are left in place.
void GR_Texture_FlushAll(bool all) {
    for (int i = 0; i < g_pages.count; ++i) {
        DeviceTexture* t = g_pages.pages[i]->loaded ? g_pages.pages[i]->texture : nullptr;
        if (t && (all || !(t->flags & GR_TEX_KEEP))) GR_Texture_Flush(t);
    }
}

// Frees only the page blocks and the table; FreeAll frees the device textures before calling it.
void GR_Texture_ClearPages() {
    for (int i = 0; i < g_pages.count; ++i) MM_Free(g_pages.pages[i]);
    MM_Free(g_pages.pages);
    g_pages.pages = nullptr;
    g_pages.count = 0;
}

void GR_Texture_FreeAll() {
    for (int i = 0; i < g_pages.count; ++i)
        if (g_pages.pages[i]->loaded) GR_Texture_Free(g_pages.pages[i]->texture);
    GR_Texture_ClearPages();
}

// Also empties the entry registry and the embedded-image list.
void Textures_FreeAll() {
    GR_Texture_FreeAll();
    GR_TPE_ClearRegistry();
}

void GR_Texture_SetScaled(int id, uint32_t value) {
    if (!GR_Texture_Exists(id)) return;
    g_pages.pages[id]->flags |= TEXTURE_FLAG_SCALED;
    g_pages.pages[id]->scaled = value;
}

uint32_t GR_Texture_GetFlags(int id) { return GR_Texture_Exists(id) ? g_pages.pages[id]->flags : 0; }

uint32_t GR_Texture_GetScaled(int id) { return GR_Texture_Exists(id) ? g_pages.pages[id]->scaled : 0; }

int GR_Texture_FromPageField(uint16_t field) {
    // The no-texture marker and unloaded pages both map to kTextureNone.
    if (field == kTexturePageNoTexture || !GR_Texture_Exists(field)) return kTextureNone;
    return field;
}

// ---------------------------------------------------------------------------------------------
// Entry registry and embedded images

void GR_TPE_Register(const TexturePageEntry* entry) {
    // Nothing is registered before Init or for a null entry. Entries arriving in rising address
    // order take the push_back path. Others are inserted at their sorted place, and a duplicate is
    // skipped.
    if (!g_pages.entries || !entry) return;
    auto& v = *g_pages.entries;
    if (v.empty() || v.back() < entry) {
        v.push_back(entry);
        return;
    }
    auto it = std::lower_bound(v.begin(), v.end(), entry);
    if (it == v.end() || *it != entry) v.insert(it, entry);
}

void GR_TPE_Unregister(const TexturePageEntry* entry) {
    if (!g_pages.entries) return;
    auto& v = *g_pages.entries;
    auto it = std::lower_bound(v.begin(), v.end(), entry);
    if (it != v.end() && *it == entry) v.erase(it);
}

bool GR_TPE_IsRegistered(const void* entry) {
    if (!g_pages.entries || !entry) return false;
    const auto& v = *g_pages.entries;
    auto* e = static_cast<const TexturePageEntry*>(entry);
    // std::less gives a total order over the pointers, so the search agrees with the order the
    // vector was sorted in.
    auto it = std::lower_bound(v.begin(), v.end(), e, std::less<const TexturePageEntry*>());
    return it != v.end() && *it == e;
}

TexturePageEntry* GR_TPE_FromOffset(const DataView& v, uint32_t offset, const char* what) {
    // An offset of 0 means no entry and prints nothing.
    if (offset == 0) return nullptr;
    // The entry must fit in the view and be registered. When the view has a writable copy, the
    // pointer goes into that copy, so fixes the draws make (a zero target size set to 1) are
    // written there.
    if (v.Has(offset, sizeof(TexturePageEntry)) && GR_TPE_IsRegistered(v.base + offset))
        return reinterpret_cast<TexturePageEntry*>(v.writable ? v.writable + offset : const_cast<uint8_t*>(v.base + offset));
    dbg_csol->Output("%s names no texture page entry at %u\n", what, offset);
    return nullptr;
}

// List yields the count of offsets that follow the count word.
void GR_TPE_RegisterChunk(const DataView& v, size_t offset, size_t length) {
    const size_t end = offset + length;
    uint32_t count;
    if (!v.List(offset, end, &count)) return;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t ref = 0;
        v.U32(offset + 4 + 4 * static_cast<size_t>(i), &ref);
        // A reference is skipped when it is zero, lies outside the chunk, leaves too little room
        // for an entry before the chunk's end, or is odd.
        if (ref == 0 || ref < offset || ref > end || end - ref < sizeof(TexturePageEntry) || (ref & 1) != 0) continue;
        GR_TPE_Register(reinterpret_cast<const TexturePageEntry*>(v.base + ref));
    }
}

void GR_TPE_ClearRegistry() {
    // The vector itself stays allocated, so later registrations still work.
    if (g_pages.entries) g_pages.entries->clear();
    MM_Free(g_pages.images);
    g_pages.images = nullptr;
    g_pages.imageCount = 0;
}

bool GR_EmbeddedImage_Load(const DataView& v, size_t offset, size_t length) {
    uint32_t version = 0, count = 0;
    if (!v.U32(offset, &version)) return false;
    // Any version other than 1 is skipped and still counts as read.
    if (version != 1) return true;
    if (length < 8 || !v.U32(offset + 4, &count)) return false;
    // Records are 8 bytes after an 8-byte header, so a length of 40 allows at most 4.
    if (count > (length - 8) / 8) return false;
    MM_Free(g_pages.images);
    // At least one record is allocated, so a count of 0 still leaves a non-null block. An entry
    // that fails FromOffset is stored as null.
    g_pages.images = static_cast<EmbeddedImage*>(MM_Alloc(sizeof(EmbeddedImage) * (count ? count : 1)));
    g_pages.imageCount = static_cast<int>(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t name = 0, entry = 0;
        v.U32(offset + 8 + 8 * static_cast<size_t>(i), &name);
        v.U32(offset + 12 + 8 * static_cast<size_t>(i), &entry);
        g_pages.images[i].name = v.String(name);
        g_pages.images[i].entry = GR_TPE_FromOffset(v, entry, "EMBI");
    }
    return true;
}

// Returns the first match in load order. A partial search matches when `name` is a substring of
// the stored name.
EmbeddedImage* GR_EmbeddedImage_Find(const char* name, bool partial) {
    if (!name) return nullptr;
    for (int i = 0; i < g_pages.imageCount; ++i) {
        const char* n = g_pages.images[i].name;
        if (!n) continue;
        if (partial ? std::strstr(n, name) != nullptr : std::strcmp(n, name) == 0) return &g_pages.images[i];
    }
    return nullptr;
}

int GR_EmbeddedImage_Count() { return g_pages.imageCount; }

uint32_t GR_Colour_ToARGB(uint32_t bgr, float alpha) {
    return GR_Colour_ToARGBByte(bgr, static_cast<uint32_t>(GR_Colour_AlphaToByte(alpha)));
}

void GR_Texture_SetCornerIds(bool on) { g_pages.cornerIds = on; }
bool GR_Texture_GetCornerIds() { return g_pages.cornerIds; }

// ---------------------------------------------------------------------------------------------
// Textured quads

bool GR_Texture_Draw(int page, float x, float y) {
    TexturePage* p = GR_Texture_GetPage(page);
    if (!p) return false;
    Quad q;
    Place(&q, x, y, 0, 0, p->width, p->height, 0, -1);
    TexRect(&q, p, 0, 0, p->width, p->height);
    // White, carrying only the alpha of the current draw colour.
    SetColour(&q, (GR_Draw_GetColourWord() & 0xFF000000u) | 0xFFFFFFu);
    Emit(p, q, kOrderStandard, kIdsStandard);
    return true;
}

bool GR_TPE_Draw(TexturePageEntry* e, float x, float y) {
    TexturePage* p = EntryPage(e);
    if (!p) return false;
    // A zero target size is written back into the entry as 1, so later draws see 1 too.
    if (e->target_width == 0) e->target_width = 1;
    if (e->target_height == 0) e->target_height = 1;
    Quad q;
    // The quad sits at the entry's target offset inside its frame, so the trimmed margins stay
    // empty.
    Place(&q, x, y, e->target_x, e->target_y, e->target_x + e->target_width, e->target_y + e->target_height, 0, -1);
    TexRect(&q, p, e->x, e->y, e->x + e->width, e->y + e->height);
    SetColour(&q, (GR_Draw_GetColourWord() & 0xFF000000u) | 0xFFFFFFu);
    Emit(p, q, kOrderStandard, kIdsStandard);
    return true;
}

bool GR_TPE_DrawPos(TexturePageEntry* e, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                    float y4, uint32_t colour, float alpha) {
    TexturePage* p = EntryPage(e);
    if (!p) return false;
    // The four given points become corners 0-3 in that order.
    Quad q = {{x1, x2, x3, x4}, {y1, y2, y3, y4}, 0, 0, 0, 0, {}};
    TexRect(&q, p, e->x, e->y, e->x + e->width, e->y + e->height);
    SetColour(&q, GR_Colour_ToARGB(colour, alpha));
    Emit(p, q, kOrderStandard, kIdsStandard);
    return true;
}

bool GR_Texture_DrawExt(int page, float xorig, float yorig, float x, float y, float xs, float ys, float angle,
                        uint32_t colour, float alpha) {
    TexturePage* p = GR_Texture_GetPage(page);
    if (!p) return false;
    // A page with a zero size is permanently set to 8x8 with texel size 1/8.
    if (p->width == 0 || p->height == 0) {
        p->width = p->height = 8;
        p->texelWidth = p->texelHeight = 0.125f;
    }
    // The origin is scaled with the image: xorig 16 at xs 2 puts the left edge at -32 from the
    // anchor.
    float l = -xorig * xs, t = -yorig * ys;
    Quad q;
    Place(&q, x, y, l, t, l + p->width * xs, t + p->height * ys, angle, 0.001f);
    TexRect(&q, p, 0, 0, p->width, p->height);
    SetColour(&q, GR_Colour_ToARGB(colour, alpha));
    Emit(p, q, kOrderStandard, nullptr);
    return true;
}

bool GR_TPE_DrawExt(TexturePageEntry* e, float xorig, float yorig, float x, float y, float xs, float ys, float angle,
                    uint32_t colour, float alpha) {
    TexturePage* p = EntryPage(e);
    if (!p) return false;
    if (e->target_width == 0) e->target_width = 1;
    if (e->target_height == 0) e->target_height = 1;
    // The entry's target offset is taken relative to the origin before scaling.
    float l = (e->target_x - xorig) * xs, t = (e->target_y - yorig) * ys;
    Quad q;
    Place(&q, x, y, l, t, l + e->target_width * xs, t + e->target_height * ys, angle, 0.001f);
    TexRect(&q, p, e->x, e->y, e->x + e->width, e->y + e->height);
    SetColour(&q, GR_Colour_ToARGB(colour, alpha));
    Emit(p, q, kOrderStandard, kIdsStandard);
    return true;
}

bool GR_Texture_DrawPart(int page, float left, float top, float width, float height, float x, float y, float xs,
                         float ys, float angle, uint32_t colour, float alpha) {
    TexturePage* p = GR_Texture_GetPage(page);
    if (!p) return false;
    // The part is clipped to the page as an entry's part is to its frame, so nothing beyond the
    // texture is read; a part wholly outside draws nothing.
    const TexturePageEntry whole{0, 0, p->width, p->height, 0, 0, p->width, p->height, p->width, p->height,
                                 static_cast<int16_t>(page)};
    float sx, sy;
    // A part clipped to nothing still answers true, since the page exists.
    if (!ClipPart(&whole, &left, &top, &width, &height, &x, &y, xs, ys, angle, &sx, &sy)) return true;
    Quad q;
    Place(&q, x, y, 0, 0, width * xs, height * ys, angle, 0.001f);
    TexRect(&q, p, sx, sy, sx + width, sy + height);
    SetColour(&q, GR_Colour_ToARGB(colour, alpha));
    Emit(p, q, kOrderStandard, nullptr);
    return true;
}

bool GR_TPE_DrawPart(TexturePageEntry* e, float left, float top, float width, float height, float x, float y,
                     float xs, float ys, float angle, uint32_t colour, float alpha) {
    TexturePage* p = EntryPage(e);
    if (!p) return false;
    float sx, sy;
    if (!ClipPart(e, &left, &top, &width, &height, &x, &y, xs, ys, angle, &sx, &sy)) return true;
    // The ratio of stored size to target size: width 64 with target_width 32 gives rx 2, so a part
    // starting at sx 10 reads from 20 texels in.
    float rx = e->target_width ? static_cast<float>(e->width) / e->target_width : 1.0f;
    float ry = e->target_height ? static_cast<float>(e->height) / e->target_height : 1.0f;
    Quad q;
    Place(&q, x, y, 0, 0, width * xs, height * ys, angle, 0.001f);
    TexRect(&q, p, e->x + rx * sx, e->y + ry * sy, e->x + rx * (sx + width), e->y + ry * (sy + height));
    SetColour(&q, GR_Colour_ToARGB(colour, alpha));
    Emit(p, q, kOrderEntryPart, kIdsStandard);
    return true;
}

// Unlike the entry draw, the rectangle is taken as given, with no clipping.
bool GR_Texture_DrawGeneral(int page, float left, float top, float width, float height, float x, float y, float xs,
                            float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
    TexturePage* p = GR_Texture_GetPage(page);
    if (!p) return false;
    Quad q;
    Place(&q, x, y, 0, 0, width * xs, height * ys, angle, 0.0001f);
    TexRect(&q, p, left, top, left + width, top + height);
    const uint32_t a = static_cast<uint32_t>(GR_Colour_AlphaToByte(alpha));
    const uint32_t c[4] = {c1, c2, c3, c4};
    for (int i = 0; i < 4; ++i) q.colour[i] = GR_Colour_ToARGBByte(c[i], a);
    Emit(p, q, kOrderStandard, nullptr);
    return true;
}

bool GR_TPE_DrawGeneral(TexturePageEntry* e, float left, float top, float width, float height, float x, float y,
                        float xs, float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                        float alpha) {
    TexturePage* p = EntryPage(e);
    if (!p) return false;
    float sx, sy;
    // Clipping is done as for parts; the alpha byte is rounded, and corner ids are tagged.
    if (!ClipPart(e, &left, &top, &width, &height, &x, &y, xs, ys, angle, &sx, &sy)) return true;
    Quad q;
    Place(&q, x, y, 0, 0, width * xs, height * ys, angle, 0.0001f);
    TexRect(&q, p, e->x + sx, e->y + sy, e->x + sx + width, e->y + sy + height);
    const uint32_t a = AlphaByteRounded(alpha);
    const uint32_t c[4] = {c1, c2, c3, c4};
    for (int i = 0; i < 4; ++i) q.colour[i] = GR_Colour_ToARGBByte(c[i], a);
    BatchVertex* v = GR_Draw_AllocBatch(GR_PRIM_TRIANGLELIST, p->texture, 6);
    Write(v, q, kOrderStandard, kIdsStandard);
    return true;
}

bool GR_Texture_DrawTiled(int page, float xorig, float yorig, float x, float y, float xs, float ys, bool htiled,
                          bool vtiled, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                          uint32_t colour, float alpha) {
    TexturePage* p = GR_Texture_GetPage(page);
    if (!p) return false;
    // The tile step is the scaled size truncated to whole pixels; a step of zero or less draws
    // nothing and answers false.
    int sx = Number_TruncInt32(p->width * xs), sy = Number_TruncInt32(p->height * ys);
    if (sx <= 0 || sy <= 0) return false;
    uint32_t argb = ToArgbRounded(colour, alpha);
    // The start is the rounded position, reduced modulo the step into (-step, 0] and then advanced
    // while a tile would end before the area starts. For pos 130, step 50 and areaStart 0: 130 %
    // 50 = 30, then 30 - 50 = -20, giving tiles at -20, 30, 80 and so on.
    auto first = [](float pos, int step, bool tiled, float areaStart) {
        int64_t c = static_cast<int64_t>(std::lround(pos));
        if (!tiled) return c;
        c %= step;
        if (c > 0) c -= step;
        while (areaStart > static_cast<float>(c + step)) c += step;
        return c;
    };
    const float z = GR_Draw_GetDepth();
    for (int64_t c = first(x, sx, htiled, areaLeft); c < areaLeft + areaWidth; c += sx) {
        for (int64_t r = first(y, sy, vtiled, areaTop); r < areaTop + areaHeight; r += sy) {
            float l = static_cast<float>(c) - xorig * xs, t = static_cast<float>(r) - yorig * ys;
            float rr = l + p->width * xs, bb = t + p->height * ys;
            float u1 = p->width * p->texelWidth, v1 = p->height * p->texelHeight;
            // Each tile is a four-vertex fan showing the whole page.
            BatchVertex* v = GR_Draw_AllocBatch(GR_PRIM_TRIANGLEFAN, p->texture, 4);
            v[0] = BatchVertex{l, t, z, argb, 0, 0};
            v[1] = BatchVertex{rr, t, z, argb, u1, 0};
            v[2] = BatchVertex{rr, bb, z, argb, u1, v1};
            v[3] = BatchVertex{l, bb, z, argb, 0, v1};
            // An untiled axis draws its single row or column and stops.
            if (!vtiled) break;
        }
        if (!htiled) break;
    }
    return true;
}

bool GR_TPE_DrawTiled(TexturePageEntry* e, float, float, float x, float y, float xs, float ys, bool htiled,
                      bool vtiled, float, float, float, float, uint32_t colour, float alpha) {
    TexturePage* p = EntryPage(e);
    // The area arguments are unused; the visible rectangle of the device state takes their place.
    // A scale below 0.0001 answers false.
    if (!p || xs < 0.0001f || ys < 0.0001f) return false;
    if ((g_GRTiledDrawsOnce && g_GRTiledDrawsOnce()) || (!htiled && !vtiled)) {
        GR_TPE_DrawExt(e, 0, 0, x, y, xs, ys, 0, colour, alpha);
        return true;
    }
    const float left = static_cast<float>(g_D3D.visibleLeft), top = static_cast<float>(g_D3D.visibleTop);
    const float right = static_cast<float>(g_D3D.visibleRight), bottom = static_cast<float>(g_D3D.visibleBottom);
    float stepx = e->bounding_width * xs, stepy = e->bounding_height * ys;
    float x0 = x, y0 = y;
    int64_t cols = 1, rows = 1;
    if (htiled) {
        // The first column starts one step before the first tile at or after `left`. For left 0, x
        // 130 and step 50, that is 0 + 30 - 50 = -20. For a width of 640, cols is trunc(689/50 +
        // 2) = 15.
        x0 = left + std::fmod(x - left, stepx) - stepx;
        cols = Number_TruncInt32(((right - left) + (stepx - 1)) / stepx + 2);
    }
    if (vtiled) {
        y0 = top + std::fmod(y - top, stepy) - stepy;
        rows = Number_TruncInt32(((bottom - top) + (stepy - 1)) / stepy + 2);
    }
    // A step that makes the counts zero or negative draws nothing.
    if (cols <= 0 || rows <= 0) return true;
    Quad q;
    TexRect(&q, p, e->x, e->y, e->x + e->width, e->y + e->height);
    SetColour(&q, GR_Colour_ToARGB(colour, alpha));
    const float w = e->target_width * xs, h = e->target_height * ys;
    // Reserved in pieces that each stay within one batch allocation.
    int64_t remaining = cols * rows * 6;
    int64_t tile = 0;
    while (remaining > 0) {
        int64_t piece = remaining < GR_Draw_MaxBatchVerts ? remaining : GR_Draw_MaxBatchVerts;
        if (piece > 6) piece -= piece % 6;
        BatchVertex* v = GR_Draw_AllocBatch(GR_PRIM_TRIANGLELIST, p->texture, static_cast<int>(piece));
        for (int64_t i = 0; i < piece / 6; ++i, ++tile) {
            // Tiles are numbered column by column: the index divided by rows gives the column.
            int64_t col = tile / rows, row = tile % rows;
            float l = x0 + e->target_x * xs + static_cast<float>(col) * stepx;
            float t = y0 + e->target_y * ys + static_cast<float>(row) * stepy;
            // The UVs and colour were set once above; only the corners change per tile, in
            // absolute coordinates with anchor 0.
            Place(&q, 0, 0, l, t, l + w, t + h, 0, -1);
            Write(v + 6 * i, q, kOrderEntryTiled, kIdsEntryTiled);
        }
        remaining -= piece;
    }
    return true;
}

void GR_Draw_TexturedQuad(DeviceTexture* texture, const float xs[4], const float ys[4], float u0, float v0, float u1,
                          float v1, const uint32_t colours[4], bool cornerIds) {
    Quad q;
    for (int i = 0; i < 4; ++i) {
        q.x[i] = xs[i];
        q.y[i] = ys[i];
        q.colour[i] = colours[i];
    }
    q.u0 = u0;
    q.v0 = v0;
    q.u1 = u1;
    q.v1 = v1;
    BatchVertex* v = GR_Draw_AllocBatch(GR_PRIM_TRIANGLELIST, texture, 6);
    // Corner ids are written only when the caller asks for them and the page-wide switch is on.
    Write(v, q, kOrderStandard, cornerIds ? kIdsStandard : nullptr);
}

void GR_BuiltinImages_Register() { GR_Texture_RegisterBuiltins(GR_BuiltinImageTable()); }

int GR_Texture_PageOfArgument(int64_t texture) {
    // A loaded page index is taken as it is.
    if (texture >= 0 && texture <= INT32_MAX && GR_Texture_Exists(static_cast<int>(texture)))
        return static_cast<int>(texture);
    // Small numbers are never entry handles.
    if (texture <= 16384) return -1;
    // Larger numbers are taken as entry addresses. The registry search compares addresses only, so
    // the entry is read only after it is found registered.
    const auto* e = reinterpret_cast<const TexturePageEntry*>(static_cast<uintptr_t>(texture));
    if (!GR_TPE_IsRegistered(e)) return -1;
    const int page = static_cast<uint16_t>(e->texture_page);
    return GR_Texture_Exists(page) ? page : -1;
}

// ---- Read-back ------------------------------------------------------------------------------

// The integer scale of an entry's page against its drawn size: a zero width cannot be read back,
// and a scale below 1 counts as 1.
namespace {
bool EntryScale(const TexturePageEntry& e, int* scale) {
    if (e.width <= 0 || e.height <= 0) return false;
    *scale = std::max(e.target_width / e.width, 1);
    return true;
}
}  // namespace

// Reads the entry's stored rectangle from its page and copies those pixels, unscaled, into a
// bitmap of the bounding size divided by the scale, placed at the target offset divided by the
// scale. Pixels that fall outside the bitmap are dropped.
CBitmap32* Bitmap32_FromEntry(const TexturePageEntry& e, int* scaleOut) {
    int scale = 1;
    if (!EntryScale(e, &scale)) return nullptr;
    const int page = GR_Texture_FromPageField(static_cast<uint16_t>(e.texture_page));
    DeviceTexture* texture = GR_Texture_GetObject(page);
    if (texture == nullptr) return nullptr;
    uint32_t* px = GR_Surface_ReadPixels(texture, e.x, e.y, e.width, e.height);
    if (px == nullptr) return nullptr;
    const int bw = std::max(e.bounding_width / scale, 1), bh = std::max(e.bounding_height / scale, 1);
    const int ox = e.target_x / scale, oy = e.target_y / scale;
    TBitmap tb;
    tb.SetWidth(bw);
    tb.SetHeight(bh);
    int32_t stride = 0;
    uint8_t* dst = tb.Lock(0, nullptr, &stride);
    if (dst != nullptr) {
        for (int r = 0; r < e.height; ++r) {
            const int y = oy + r;
            if (y < 0 || y >= bh) continue;
            for (int c = 0; c < e.width; ++c) {
                const int x = ox + c;
                if (x < 0 || x >= bw) continue;
                std::memcpy(dst + static_cast<size_t>(y) * stride + 4 * static_cast<size_t>(x),
                            px + static_cast<size_t>(r) * e.width + c, 4);
            }
        }
    }
    // The read-back buffer is freed whether or not the lock succeeded.
    MM_Free(px);
    auto* b = new CBitmap32();
    b->FromTBitmapAlpha(tb, false, false);
    // An invalid result gives null and leaves *scaleOut unchanged.
    if (!b->IsValid()) {
        delete b;
        return nullptr;
    }
    if (scaleOut) *scaleOut = scale;
    return b;
}
