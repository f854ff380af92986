// The BGND entry and the background draws. The entry comes from outside the program: the tile-frame
// table must fit in the block before the background refers to it.
#include "Background/Background_Class.h"

#include <algorithm>
#include <memory>

#include "Code/Code_DataView.h"
#include "Graphics/Graphics_Bitmap32.h"
#include "Graphics/Graphics_Decode.h"
#include "Graphics_API/GR_DeviceTexture.h"
#include "Graphics_API/GR_PNG.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Services/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Platform/TBitmap.h"
#include "Services/Console.h"

namespace {
// A float value of pi is used here: 90 degrees gives about 1.5707964.
float ToRadians(float degrees) { return static_cast<float>(degrees * 3.1415927 / 180.0); }
}  // namespace

// FreeOwnEntry runs before entry is nulled, because it needs the pointer to unregister and free an
// entry we own. A shared data-file entry is only forgotten. The tile table pointer is dropped the
// same way, since it points into the data block.
void CBackground::Reset() {
    delete bitmap;
    bitmap = nullptr;
    width = height = 0;
    transparent = smooth = preload = false;
    FreeOwnEntry();
    entry = nullptr;
    FreeTexture();
    tileWidth = tileHeight = borderX = borderY = tileColumns = 0;
    framesPerTile = tileCount = 0;
    tileWord0 = tileWord1 = 0;
    tileFrames = nullptr;
}

// The record is read from its start to the end of the view: a 4-byte name, three 32-bit flags and
// an entry offset. Only major 2 or later adds a version, and only a version above 1 adds the tile
// set, one skipped word and two raw tile words.
bool CBackground::LoadFromChunk(const DataView& v, size_t record, int major) {
    Reset();
    DataCursor c(v, record, v.size);
    c.Skip(4);  // name, read by the registry
    transparent = c.S32() != 0;
    smooth = c.S32() != 0;
    preload = c.S32() != 0;
    const uint32_t entryOffset = c.U32();
    if (c.ok && major >= 2) {
        const int32_t version = c.S32();
        if (version > 1) {
            tileWidth = c.S32();
            tileHeight = c.S32();
            borderX = c.S32();
            borderY = c.S32();
            tileColumns = c.S32();
            framesPerTile = c.S32();
            tileCount = c.S32();
            c.Skip(4);
            tileWord0 = c.U32();
            tileWord1 = c.U32();
            // The product is formed in 64 bits so two large counts cannot overflow. For example,
            // 70000 × 70000 is about 4.9e9, which still fits. A zero or negative count gives 0
            // cells.
            const uint64_t cells = (tileCount > 0 && framesPerTile > 0)
                                       ? static_cast<uint64_t>(tileCount) * static_cast<uint64_t>(framesPerTile)
                                       : 0;
            // Negative counts are rejected. The bound cells ≤ size/4 keeps cells*4 from
            // overflowing before Fits checks that the table lies within the bytes left after the
            // cursor. For example, 10 tiles × 4 frames is 40 cells and needs 160 bytes. tileFrames
            // points into the view itself, so that memory must outlive this background.
            if (tileCount < 0 || framesPerTile < 0 || cells > (v.size / 4) || !c.Fits(cells * 4))
                c.ok = false;
            else if (cells > 0)
                tileFrames = v.base + c.pos;
        }
    }
    // A failed read anywhere above, or a table that does not fit, ends here. The partly filled
    // fields are cleared again, so nothing from a damaged record survives.
    if (!c.ok) {
        dbg_csol->Output("Damaged BGND entry at %zu\n", record);
        Reset();
        return false;
    }
    // When the offset names no entry, the load still succeeds, with width and height left at 0 and
    // nothing to draw.
    entry = GR_TPE_FromOffset(v, entryOffset, "BGND");
    if (entry != nullptr) {
        width = entry->bounding_width;
        height = entry->bounding_height;
    }
    return true;
}

// Each draw prefers the entry, then falls back to the own texture page. With neither, nothing is
// drawn.
void CBackground::Draw(float x, float y) {
    if (entry) GR_TPE_Draw(entry, x, y);
    else if (ownTexture >= 0) GR_Texture_Draw(ownTexture, x, y);
}

void CBackground::DrawExt(float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha) {
    // Angles arrive in degrees and are converted to radians for the graphics calls.
    if (entry) GR_TPE_DrawExt(entry, 0, 0, x, y, xscale, yscale, ToRadians(angle), colour, alpha);
    else if (ownTexture >= 0) GR_Texture_DrawExt(ownTexture, 0, 0, x, y, xscale, yscale, ToRadians(angle), colour, alpha);
}

void CBackground::DrawStretched(float x, float y, float w, float h, uint32_t colour, float alpha) {
    // This guard also keeps the divisions below from dividing by zero. For example, width 64 and w
    // 128 give xs 2.
    if (w <= 0 || h <= 0 || width <= 0 || height <= 0) return;
    const float xs = w / static_cast<float>(width), ys = h / static_cast<float>(height);
    if (entry) GR_TPE_DrawExt(entry, 0, 0, x, y, xs, ys, 0, colour, alpha);
    else if (ownTexture >= 0) GR_Texture_DrawExt(ownTexture, 0, 0, x, y, xs, ys, 0, colour, alpha);
}

void CBackground::DrawPart(float left, float top, float w, float h, float x, float y, float xscale, float yscale,
                           uint32_t colour, float alpha) {
    if (entry) GR_TPE_DrawPart(entry, left, top, w, h, x, y, xscale, yscale, 0, colour, alpha);
    else if (ownTexture >= 0) GR_Texture_DrawPart(ownTexture, left, top, w, h, x, y, xscale, yscale, 0, colour, alpha);
}

void CBackground::DrawGeneral(float left, float top, float w, float h, float x, float y, float xscale, float yscale,
                              float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
    if (entry)
        GR_TPE_DrawGeneral(entry, left, top, w, h, x, y, xscale, yscale, ToRadians(angle), c1, c2, c3, c4, alpha);
    else if (ownTexture >= 0)
        GR_Texture_DrawGeneral(ownTexture, left, top, w, h, x, y, xscale, yscale, ToRadians(angle), c1, c2, c3, c4,
                               alpha);
}

void CBackground::DrawTiled(float x, float y, float xscale, float yscale, bool htiled, bool vtiled, float rx, float ry,
                            float rw, float rh, uint32_t colour, float alpha) {
    if (entry) GR_TPE_DrawTiled(entry, 0, 0, x, y, xscale, yscale, htiled, vtiled, rx, ry, rw, rh, colour, alpha);
    else if (ownTexture >= 0)
        GR_Texture_DrawTiled(ownTexture, 0, 0, x, y, xscale, yscale, htiled, vtiled, rx, ry, rw, rh, colour, alpha);
}

// ---- Textures and own entry -------------------------------------------------------------------

void CBackground::FreeTexture() {
    // -1 marks "no own page", so a second call frees nothing.
    if (ownTexture >= 0) GR_Texture_FreePage(ownTexture);
    ownTexture = -1;
}

// The old page is freed first. Preloading is requested only when a page was actually created.
void CBackground::CreateTexture() {
    FreeTexture();
    ownTexture = GR_Texture_CreatePageFromBitmap(bitmap);
    if (preload && ownTexture >= 0) GR_Texture_PreloadPage(ownTexture);
}

// Only an entry we allocated is unregistered and freed. A shared entry is left for the caller to
// drop.
void CBackground::FreeOwnEntry() {
    if (!ownEntry) return;
    GR_TPE_Unregister(entry);
    MM_Free(entry);
    entry = nullptr;
    ownEntry = false;
}

// A shared data-file entry is returned unchanged. Otherwise any previous own entry is replaced by
// one covering the whole bitmap. It stores the current ownTexture, so CreateTexture must run
// first.
TexturePageEntry* CBackground::CreateFrameEntry() {
    if (entry != nullptr && !ownEntry) return entry;
    FreeOwnEntry();
    if (bitmap == nullptr || !bitmap->IsValid()) return nullptr;
    const auto w = static_cast<int16_t>(bitmap->GetWidth()), h = static_cast<int16_t>(bitmap->GetHeight());
    entry = static_cast<TexturePageEntry*>(MM_Alloc(sizeof(TexturePageEntry)));
    *entry = TexturePageEntry{0, 0, w, h, 0, 0, w, h, w, h, static_cast<int16_t>(ownTexture)};
    GR_TPE_Register(entry);
    ownEntry = true;
    return entry;
}

// ---- Run-time creation ------------------------------------------------------------------------

void CBackground::TakeBitmap(CBitmap32* b) {
    // The background takes ownership of b and deletes the bitmap it held. The texture is built
    // before the entry because the entry records the page number.
    delete bitmap;
    bitmap = b;
    width = b ? b->GetWidth() : 0;
    height = b ? b->GetHeight() : 0;
    CreateTexture();
    CreateFrameEntry();
}

// The self-check matters because Reset would otherwise wipe the source before it is copied.
void CBackground::Assign(const CBackground& other) {
    if (&other == this) return;
    Reset();
    width = other.width;
    height = other.height;
    transparent = other.transparent;
    smooth = other.smooth;
    preload = other.preload;
    if (other.entry != nullptr && !other.ownEntry) {
        // The data file's entry and tile set are shared, never owned.
        entry = other.entry;
        tileWidth = other.tileWidth;
        tileHeight = other.tileHeight;
        borderX = other.borderX;
        borderY = other.borderY;
        tileColumns = other.tileColumns;
        framesPerTile = other.framesPerTile;
        tileCount = other.tileCount;
        tileWord0 = other.tileWord0;
        tileWord1 = other.tileWord1;
        tileFrames = other.tileFrames;
    }
    // The bitmap is copied, not shared, and it gets its own texture page.
    if (other.bitmap != nullptr) bitmap = new CBitmap32(*other.bitmap);
    CreateTexture();
    // A shared entry is kept as is. A source with an own entry, or with none, gets a fresh own
    // entry over the copied bitmap.
    if (other.ownEntry || other.entry == nullptr) CreateFrameEntry();
}

// Works only when there is an entry but no bitmap yet. The bitmap is read back from the entry,
// which may report a scale.
bool CBackground::CreateBitmapFromTexture() {
    if (bitmap != nullptr || entry == nullptr) return false;
    int scale = 1;
    CBitmap32* b = Bitmap32_FromEntry(*entry, &scale);
    if (b == nullptr) return false;
    bitmap = b;
    // Dropping the shared entry makes CreateFrameEntry build an own one. An owned entry is instead
    // freed and rebuilt inside that call.
    if (!ownEntry) entry = nullptr;  // the data file's entry is only forgotten
    CreateTexture();
    TexturePageEntry* own = CreateFrameEntry();
    if (own != nullptr) {
        // The own entry's sizes come from the bitmap and are multiplied by the read-back scale.
        // For example, a 32-wide bitmap at scale 2 gets a target and bounding width of 64.
        own->target_width = own->bounding_width = static_cast<int16_t>(own->target_width * scale);
        own->target_height = own->bounding_height = static_cast<int16_t>(own->target_height * scale);
    }
    return true;
}

bool CBackground::CreateFromBitmap(const IBitmap& source, bool transparent_, bool smooth_, bool preload_,
                                   bool keepAlpha) {
    Reset();
    transparent = transparent_;
    smooth = smooth_;
    preload = preload_;
    int w = source.GetWidth(), h = source.GetHeight();
    const int limit = GR_Texture_MaxSize();
    auto* b = new CBitmap32();
    if (w > limit || h > limit) {
        dbg_csol->Output("Error creating background: image width or height exceeds maximum texture size of %d\n", limit);
        w = std::min(w, limit);
        h = std::min(h, limit);
        b->CreateFilled(w, h, 0xFF0000u);  // blue as a BGR colour word
    } else {
        b->FromTBitmapEither(source, transparent_, smooth_, keepAlpha);
    }
    // On an invalid bitmap the background stays reset and false is returned.
    if (!b->IsValid()) {
        delete b;
        return false;
    }
    TakeBitmap(b);
    return true;
}

void CBackground::CreateFromColour(int w, int h, uint32_t colour, bool preload_) {
    Reset();
    preload = preload_;
    auto* b = new CBitmap32();
    b->CreateFilled(w, h, colour);
    TakeBitmap(b);
}

void CBackground::CreateGradient(int w, int h, uint32_t colour1, uint32_t colour2, int kind, bool preload_) {
    Reset();
    preload = preload_;
    auto* b = new CBitmap32();
    b->CreateGradient(w, h, colour1, colour2, kind);
    TakeBitmap(b);
}

void CBackground::SetAlphaFromBackground(const CBackground& other) {
    if (bitmap == nullptr || other.bitmap == nullptr) {
        dbg_csol->Output("Both bitmaps need to be duplicated first\n");
        return;
    }
    bitmap->SetAlphaFrom(*other.bitmap);
    CreateTexture();
    CreateFrameEntry();
}

bool CBackground::CreateFromPixels(const uint32_t* pixels, int w, int h, bool transparent_, bool smooth_,
                                   bool preload_, bool keepAlpha) {
    // Both the loader and its first frame are freed on return. The background keeps only the
    // bitmap made from the frame.
    std::unique_ptr<BitmapLoader> loader(BitmapLoader::Create(pixels, w, h));
    std::unique_ptr<IBitmap> frame(loader ? loader->NewBitmap(0) : nullptr);
    return frame && CreateFromBitmap(*frame, transparent_, smooth_, preload_, keepAlpha);
}

bool CBackground::LoadPNG(const uint8_t* data, size_t size, bool transparent_, bool smooth_, bool preload_,
                          bool keepAlpha) {
    int w = 0, h = 0;
    // The PNG buffer is handed back with GR_PNG_Release rather than MM_Free, and only after
    // CreateFromPixels has built the bitmap from it.
    const uint32_t* px = GR_PNG_Decode(data, size, &w, &h, false);
    const bool ok = px != nullptr && CreateFromPixels(px, w, h, transparent_, smooth_, preload_, keepAlpha);
    GR_PNG_Release();
    return ok;
}

bool CBackground::LoadJPEG(const uint8_t* data, size_t size, bool transparent_, bool smooth_, bool preload_,
                           bool keepAlpha) {
    int w = 0, h = 0;
    uint32_t* px = JPEG_Decode(data, size, &w, &h);
    const bool ok = px != nullptr && CreateFromPixels(px, w, h, transparent_, smooth_, preload_, keepAlpha);
    MM_Free(px);
    return ok;
}

bool CBackground::LoadGIF(const uint8_t* data, size_t size, bool transparent_, bool smooth_, bool preload_,
                          bool keepAlpha) {
    int w = 0, h = 0;
    uint32_t* px = GIF_Decode(data, size, &w, &h);
    const bool ok = px != nullptr && CreateFromPixels(px, w, h, transparent_, smooth_, preload_, keepAlpha);
    MM_Free(px);
    return ok;
}

bool CBackground::LoadFromData(const char* name, const uint8_t* data, size_t size, bool transparent_, bool smooth_,
                               bool preload_, bool keepAlpha) {
    // The formats are tried in the order JPEG, GIF, PNG. Data that passes a format check but fails
    // to decode falls through to the later checks before the failure is logged.
    if (Image_IsJPEG(data, size) && LoadJPEG(data, size, transparent_, smooth_, preload_, keepAlpha)) return true;
    if (Image_IsGIF(data, size) && LoadGIF(data, size, transparent_, smooth_, preload_, keepAlpha)) return true;
    if (Image_IsPNG(data, size) && LoadPNG(data, size, transparent_, smooth_, preload_, keepAlpha)) return true;
    dbg_csol->Output("Failed to decode background data in %s\n", name ? name : "");
    return false;
}

// A null name returns true with nothing changed. The save area is searched before the bundle.
bool CBackground::LoadFromFile(const char* name, bool transparent_, bool smooth_, bool preload_, bool keepAlpha) {
    if (name == nullptr) return true;
    size_t size = 0;
    uint8_t* data = LoadSave_ReadSaveFile(name, &size);
    if (data == nullptr) data = LoadSave_ReadBundleFile(name, &size);
    // The texture is freed even when no file is found. The result is true whether or not the data
    // decoded.
    FreeTexture();
    if (data != nullptr) {
        LoadFromData(name, data, size, transparent_, smooth_, preload_, keepAlpha);
        MM_Free(data);
    }
    return true;
}
