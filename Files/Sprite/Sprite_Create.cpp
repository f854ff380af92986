// Sprites made at run time: from files, decoded images, pixel strips and bitmaps; added frames,
// merging, alpha from another sprite and copies; their textures, own entries, bounds and getters.
#include <algorithm>
#include <cstring>
#include <strings.h>
#include <memory>

#include "Animation/Animation_Skeleton.h"
#include "Graphics/Graphics_Bitmap32.h"
#include "Graphics/Graphics_Decode.h"
#include "Graphics_API/GR_PNG.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Services/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Platform/TBitmap.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Vector.h"

namespace {

// A new frame bitmap from a grabbed bitmap: alpha kept, or forced opaque; colour-keyed when
// transparent.
CBitmap32* FrameFrom(const IBitmap& bitmap, bool transparent, bool smooth, bool keepAlpha) {
    // Called only through FrameFrom, which frees a bitmap that fails IsValid, so callers need to
    // check only for null.
    auto* b = new CBitmap32();
    b->FromTBitmapEither(bitmap, transparent, smooth, keepAlpha);
    if (!b->IsValid()) {
        delete b;
        return nullptr;
    }
    return b;
}

}  // namespace

// Grows the array by one slot per call, so n frames cost n reallocations. The sprite keeps the
// pointer it is given, and bitmapCount counts the stored pointers.
void CSprite::AppendBitmap(CBitmap32* bitmap) {
    bitmaps = static_cast<CBitmap32**>(MM_Realloc(bitmaps, sizeof(CBitmap32*) * static_cast<size_t>(bitmapCount + 1)));
    bitmaps[bitmapCount++] = bitmap;
}

// The order matters here. CreateFrameEntries copies each slot of ownTextures into its entry, so
// the textures must be made first. ComputeBounds then reads the frames' bitmaps or entries.
void CSprite::FinishFrames() {
    CreateTextures();
    CreateFrameEntries();
    ComputeBounds();
    BuildDefaultMasks();
}

// ---- Files and decoded images -----------------------------------------------------------------

bool CSprite::LoadFromFile(const char* path, int frames, bool precise_, bool removeBackground, bool smooth_,
                           bool preload_, int xorig, int yorig, bool keepAlpha) {
    if (path == nullptr) return false;
    const size_t len = std::strlen(path);
    // A path ending in .json, checked without regard to case, is tried as a skeleton first. If
    // that load fails, the skeleton is deleted and the path goes on to the image loaders below.
    if (len >= 5 && strcasecmp(path + len - 5, ".json") == 0) {
        auto* sk = new CSkeletonSprite();
        if (sk->LoadFromPath(path)) {
            ResetKeepName();
            skeleton = sk;
            kind = SPRITE_KIND_SKELETON;
            frameCount = 0x7FFFFFFF;
            return true;
        }
        delete sk;
    }
    size_t size = 0;
    // The save area is read before the bundle, so a file of the same name there is used in place
    // of the bundled one.
    uint8_t* data = LoadSave_ReadSaveFile(path, &size);
    if (data == nullptr) data = LoadSave_ReadBundleFile(path, &size);
    if (data == nullptr) return false;
    bool ok = false;
    // Only the JPEG and GIF signatures are tested. Any other data, and any JPEG or GIF that fails
    // to load, goes to the PNG decoder.
    if (Image_IsJPEG(data, size))
        ok = LoadJPEG(data, size, frames, precise_, removeBackground, smooth_, preload_, xorig, yorig, keepAlpha);
    else if (Image_IsGIF(data, size))
        ok = LoadGIF(data, size, frames, precise_, removeBackground, smooth_, preload_, xorig, yorig, keepAlpha);
    if (!ok) ok = LoadPNG(data, size, frames, precise_, removeBackground, smooth_, preload_, xorig, yorig, keepAlpha);
    // The file data is freed on every path once a loader has run.
    MM_Free(data);
    return ok;
}

bool CSprite::LoadPNG(const uint8_t* data, size_t size, int frames, bool precise_, bool removeBackground,
                      bool smooth_, bool, int xorig, int yorig, bool keepAlpha) {
    int w = 0, h = 0;
    // The decoded pixels are not freed with MM_Free. GR_PNG_Release is called after the pixels are
    // used, and it is called even when decoding fails.
    const uint32_t* px = GR_PNG_Decode(data, size, &w, &h, false);
    const bool ok = px != nullptr &&
                    CreateFromPixels(px, w, h, frames, precise_, removeBackground, smooth_, xorig, yorig, keepAlpha);
    GR_PNG_Release();
    return ok;
}

bool CSprite::LoadJPEG(const uint8_t* data, size_t size, int frames, bool precise_, bool removeBackground,
                       bool smooth_, bool, int xorig, int yorig, bool keepAlpha) {
    int w = 0, h = 0;
    uint32_t* px = JPEG_Decode(data, size, &w, &h);
    const bool ok = px != nullptr &&
                    CreateFromPixels(px, w, h, frames, precise_, removeBackground, smooth_, xorig, yorig, keepAlpha);
    MM_Free(px);
    return ok;
}

bool CSprite::LoadGIF(const uint8_t* data, size_t size, int frames, bool precise_, bool removeBackground,
                      bool smooth_, bool, int xorig, int yorig, bool keepAlpha) {
    int w = 0, h = 0;
    uint32_t* px = GIF_Decode(data, size, &w, &h);
    const bool ok = px != nullptr &&
                    CreateFromPixels(px, w, h, frames, precise_, removeBackground, smooth_, xorig, yorig, keepAlpha);
    MM_Free(px);
    return ok;
}

bool CSprite::CreateFromPixels(const uint32_t* pixels, int w, int h, int frames, bool precise_,
                               bool removeBackground, bool smooth_, int xorig, int yorig, bool keepAlpha) {
    // An animated loader gives one bitmap per frame. Any other loader gives one strip, which
    // LoadStrip cuts into equal frames.
    std::unique_ptr<BitmapLoader> loader(BitmapLoader::Create(pixels, w, h));
    if (!loader) return false;
    const bool ok = loader->IsAnimated() ? LoadAnimation(loader.get(), removeBackground, smooth_)
                                         : LoadStrip(loader.get(), removeBackground, smooth_, frames, keepAlpha);
    if (!ok) return false;
    xorigin = xorig;
    yorigin = yorig;
    bboxMode = 0;
    preload = true;
    precise = precise_;
    FinishFrames();
    return true;
}

// A frames value below 1 counts as one frame. The frame width is the strip width divided by n in
// whole numbers, so leftover columns are dropped. For example, a 100-pixel strip of 3 frames gives
// width 33, frames at x 0, 33 and 66, and column 99 unused. A strip narrower than n fails.
bool CSprite::LoadStrip(IBitmapLoader* loader, bool removeBackground, bool smooth_, int frames, bool keepAlpha) {
    ResetKeepName();
    std::unique_ptr<IBitmap> frame(loader ? loader->NewBitmap(0) : nullptr);
    const int n = std::max(frames, 1);
    if (!frame || frame->GetWidth() / n < 1) {
        dbg_csol->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        return false;
    }
    CBitmap32 strip;
    // With alpha kept, removeBackground and smooth are not passed on. Both are given as false.
    if (keepAlpha) strip.FromTBitmapAlpha(*frame, false, false);
    else strip.FromTBitmap(*frame, removeBackground, smooth_);
    if (!strip.IsValid()) {
        dbg_csol->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        return false;
    }
    width = strip.GetWidth() / n;
    height = strip.GetHeight();
    for (int i = 0; i < n; ++i) {
        auto* b = new CBitmap32();
        b->CreateSub(strip, i * width, 0, width, height);
        AppendBitmap(b);
    }
    frameCount = n;
    return true;
}

// Only frame 0 must convert, and it fixes the sprite's size. Later frames are appended even when
// NewBitmap gave nothing, after Resize to frame 0's size, so frame numbers match the loader's.
bool CSprite::LoadAnimation(IBitmapLoader* loader, bool removeBackground, bool smooth_) {
    ResetKeepName();
    const int n = loader ? loader->GetFrameCount() : 0;
    for (int i = 0; i < n; ++i) {
        std::unique_ptr<IBitmap> frame(loader->NewBitmap(i));
        auto* b = new CBitmap32();
        if (frame) b->FromTBitmap(*frame, removeBackground, smooth_);
        if (i == 0) {
            if (!b->IsValid()) {
                delete b;
                dbg_csol->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
                return false;
            }
            width = b->GetWidth();
            height = b->GetHeight();
        }
        b->Resize(width, height);
        AppendBitmap(b);
    }
    // Zero frames from the loader leave frameCount at 0 and report failure.
    frameCount = bitmapCount;
    return frameCount > 0;
}

// ---- Bitmaps ----------------------------------------------------------------------------------

bool CSprite::CreateFromBitmap(const IBitmap& bitmap, bool precise_, bool transparent_, bool smooth_,
                               bool preload_, int xorig, int yorig, bool keepAlpha) {
    ResetKeepName();
    CBitmap32* b = FrameFrom(bitmap, transparent_, smooth_, keepAlpha);
    if (b == nullptr) return false;
    width = b->GetWidth();
    height = b->GetHeight();
    AppendBitmap(b);
    frameCount = 1;
    // A frame with its alpha kept has transparency of its own.
    transparent = transparent_ || keepAlpha;
    smooth = smooth_;
    preload = preload_;
    precise = precise_;
    bboxMode = 0;
    xorigin = xorig;
    yorigin = yorig;
    FinishFrames();
    return true;
}

// Only bitmap sprites take added frames.
bool CSprite::AddFrameFromBitmap(const IBitmap& bitmap, bool transparent_, bool smooth_, bool keepAlpha) {
    if (kind != SPRITE_KIND_BITMAP) return false;
    // A sprite drawn from data-file entries, with fewer bitmaps than frames, first gets bitmaps
    // rebuilt from its textures. The new frame then joins the full set. If that rebuild fails,
    // nothing has been changed yet.
    if (HasDataFileEntries() && bitmapCount < frameCount && !CreateBitmapsFromTextures()) return false;
    CBitmap32* b = FrameFrom(bitmap, transparent_, smooth_, keepAlpha);
    if (b == nullptr) return false;
    // The first frame added to an empty sprite sets the size. Every frame added after it is
    // resized to that size.
    if (frameCount == 0) {
        width = b->GetWidth();
        height = b->GetHeight();
    }
    b->Resize(width, height);
    // The entries are dropped before FinishFrames because its CreateFrameEntries does nothing
    // while data-file entries are present.
    DropEntries();
    AppendBitmap(b);
    frameCount = bitmapCount;
    FinishFrames();
    return true;
}

void CSprite::Merge(const CSprite& other) {
    // A sprite with frames but no bitmaps has no pixels here to merge into, so it is refused.
    if (bitmapCount == 0 && frameCount > 0) {
        Error_Show("sprite_merge() requires the destination sprite to have been duplicated", false);
        return;
    }
    if (other.bitmapCount == 0) {
        Error_Show("sprite_merge() requires the source sprite to have been duplicated", false);
        return;
    }
    // An empty destination takes the source's size. Each source frame is then copied and resized
    // to the destination size. For example, a 64x16 source merged into a 32x32 sprite gives 32x32
    // frames.
    if (frameCount == 0) {
        width = other.width;
        height = other.height;
    }
    for (int32_t i = 0; i < other.bitmapCount; ++i) {
        auto* b = new CBitmap32(*other.bitmaps[i]);
        b->Resize(width, height);
        AppendBitmap(b);
    }
    DropEntries();
    frameCount = bitmapCount;
    FinishFrames();
}

void CSprite::SetAlphaFromSprite(const CSprite& other) {
    if (HasDataFileEntries() || (bitmapCount == 0 && frameCount > 0)) {
        Error_Show("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated", false);
        return;
    }
    if (other.HasDataFileEntries() || (other.bitmapCount == 0 && other.frameCount > 0)) {
        Error_Show("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated", false);
        return;
    }
    if (other.bitmapCount == 0) return;
    // Source frames are reused in turn. A destination of 5 frames with a source of 2 takes its
    // alpha from source frames 0, 1, 0, 1, 0.
    for (int32_t i = 0; i < bitmapCount; ++i) bitmaps[i]->SetAlphaFrom(*other.bitmaps[i % other.bitmapCount]);
    DropEntries();
    FinishFrames();
}

// FinishFrames is not used here. The bounds and radius are copied rather than computed.
bool CSprite::Assign(const CSprite& other) {
    if (&other == this || other.kind != SPRITE_KIND_BITMAP) return false;
    ResetKeepName();
    width = other.width;
    height = other.height;
    bboxMode = other.bboxMode;
    bboxLeft = other.bboxLeft;
    bboxTop = other.bboxTop;
    bboxRight = other.bboxRight;
    bboxBottom = other.bboxBottom;
    transparent = other.transparent;
    smooth = other.smooth;
    preload = other.preload;
    precise = other.precise;
    rotatedBox = other.rotatedBox;
    separateMasks = other.separateMasks;
    xorigin = other.xorigin;
    yorigin = other.yorigin;
    frameCount = other.frameCount;
    radius = other.radius;
    playbackSpeed = other.playbackSpeed;
    playbackSpeedType = other.playbackSpeedType;
    if (other.HasDataFileEntries() && frameCount > 0) {
        // Data-file entries and the packed masks stay the data file's; the copy only points at them.
        entries = static_cast<TexturePageEntry**>(MM_Alloc(sizeof(TexturePageEntry*) * static_cast<size_t>(frameCount)));
        std::memcpy(entries, other.entries, sizeof(TexturePageEntry*) * static_cast<size_t>(frameCount));
        packedMaskCount = other.packedMaskCount;
        packedMasks = other.packedMasks;
    }
    // Bitmaps are deep-copied, so the two sprites free their own frames.
    for (int32_t i = 0; i < other.bitmapCount; ++i) AppendBitmap(new CBitmap32(*other.bitmaps[i]));
    CreateTextures();
    // Own entries are built only when the source owned its entries or had none. Otherwise the
    // data-file pointers copied above are kept.
    if (other.ownEntries || other.entries == nullptr) CreateFrameEntries();
    BuildDefaultMasks();
    return true;
}

bool CSprite::CreateBitmapsFromTextures() {
    if (kind != SPRITE_KIND_BITMAP || !HasDataFileEntries()) return false;
    // Every frame is converted into this temporary array first. A failure deletes what was made
    // and leaves the sprite's current bitmaps untouched.
    std::unique_ptr<CBitmap32*[]> made(new CBitmap32*[static_cast<size_t>(frameCount)]());
    bool ok = true;
    for (int32_t i = 0; i < frameCount && ok; ++i) {
        if (entries[i] == nullptr) {
            // A frame without an entry is an empty frame of the sprite's size.
            made[i] = new CBitmap32();
            made[i]->CreateFilled(width, height, 0);
            // Every byte of the filled frame is set to zero.
            std::memset(made[i]->GetPixels(), 0, static_cast<size_t>(made[i]->GetWidth()) * made[i]->GetHeight() * 4);
            continue;
        }
        made[i] = Bitmap32_FromEntry(*entries[i], nullptr);
        ok = made[i] != nullptr;
    }
    if (!ok) {
        for (int32_t i = 0; i < frameCount; ++i) delete made[i];
        return false;
    }
    // The old bitmaps are freed only once every frame has converted.
    FreeBitmaps();
    for (int32_t i = 0; i < frameCount; ++i) AppendBitmap(made[i]);
    return true;
}

// ---- Textures and own entries -----------------------------------------------------------------

void CSprite::FreeTextures() {
    // The pages are freed, but the array and its count are kept. Each slot is set to -1, so a
    // second call frees nothing twice.
    for (int32_t i = 0; i < ownTextureCount; ++i) {
        if (ownTextures[i] >= 0) GR_Texture_FreePage(ownTextures[i]);
        ownTextures[i] = -1;
    }
}

void CSprite::CreateTextures() {
    FreeTextures();
    // A sprite with data-file entries draws from those entries' pages. It gets no own textures,
    // and its array is left with -1 slots.
    if (HasDataFileEntries()) return;
    MM_Free(ownTextures);
    ownTextures = nullptr;
    ownTextureCount = 0;
    if (bitmapCount == 0) return;
    // Each bitmap gets one page. A negative index from a failed page is stored as it is and is not
    // preloaded.
    ownTextures = static_cast<int32_t*>(MM_Alloc(sizeof(int32_t) * static_cast<size_t>(bitmapCount)));
    ownTextureCount = bitmapCount;
    for (int32_t i = 0; i < bitmapCount; ++i) {
        ownTextures[i] = GR_Texture_CreatePageFromBitmap(bitmaps[i]);
        if (preload && ownTextures[i] >= 0) GR_Texture_PreloadPage(ownTextures[i]);
    }
}

void CSprite::CreateFrameEntries() {
    if (HasDataFileEntries()) return;
    FreeOwnEntries();
    if (bitmapCount == 0) return;
    entries = static_cast<TexturePageEntry**>(MM_Alloc(sizeof(TexturePageEntry*) * static_cast<size_t>(bitmapCount)));
    for (int32_t i = 0; i < bitmapCount; ++i) {
        auto* e = static_cast<TexturePageEntry*>(MM_Alloc(sizeof(TexturePageEntry)));
        // The entry holds sizes as int16_t, so only sizes up to 32767 are kept as they are.
        const auto w = static_cast<int16_t>(bitmaps[i]->GetWidth()), h = static_cast<int16_t>(bitmaps[i]->GetHeight());
        const int tex = i < ownTextureCount ? ownTextures[i] : -1;
        *e = TexturePageEntry{0, 0, w, h, 0, 0, w, h, w, h, static_cast<int16_t>(tex)};
        GR_TPE_Register(e);
        entries[i] = e;
    }
    ownEntries = true;
    ownEntryCount = bitmapCount;
}

// ---- Getters and setters ----------------------------------------------------------------------

int CSprite::GetTexture(int frame) const {
    // Vector sprites, sprites with no frames and sprites with data-file entries all return -1.
    if (kind == SPRITE_KIND_VECTOR || frameCount <= 0 || HasDataFileEntries()) return -1;
    // The frame number wraps in both directions. With 4 frames, 9 gives 1, and -1 gives -1 % 4 =
    // -1, plus 4 = 3.
    int f = frame % frameCount;
    if (f < 0) f += frameCount;
    return f < ownTextureCount ? ownTextures[f] : -1;
}

TBitmap* CSprite::GetFrameBitmap(int frame) const {
    // Unlike GetTexture, the frame number does not wrap here. Numbers outside the stored bitmaps
    // give null.
    if (kind == SPRITE_KIND_VECTOR || frame < 0 || frame >= bitmapCount) return nullptr;
    return bitmaps[frame]->ToTBitmap();
}

IntRect CSprite::GetFrameRect(int frame) const {
    if (frame < 0 || frame >= frameCount) return {0, 0, 0, 0};
    if (kind == SPRITE_KIND_VECTOR) {
        if (vector == nullptr || static_cast<size_t>(frame) >= vector->timeline.frames.size()) return {0, 0, 0, 0};
        const VectorFrame& f = vector->timeline.frames[static_cast<size_t>(frame)];
        return {Vector_Trunc(f.left), Vector_Trunc(f.top), Vector_Trunc(f.right), Vector_Trunc(f.bottom)};
    }
    if (kind != SPRITE_KIND_BITMAP) return {0, 0, 0, 0};
    // When entries exist, the rectangle comes from the frame's entry. Otherwise it is the opaque
    // rectangle of the frame's pixels.
    if (entries != nullptr) {
        const TexturePageEntry* e = entries[frame];
        if (e == nullptr) return {0, 0, 0, 0};
        return {e->target_x, e->target_y, e->target_x + e->width, e->target_y + e->height};
    }
    if (frame < bitmapCount) return bitmaps[frame]->GetOpaqueRect();
    return {0, 0, 0, 0};
}

void CSprite::SetBBoxMode(int mode) {
    // Modes 0 to 2 are accepted. The bounds are computed again only when the mode changes.
    if (mode < 0 || mode > 2 || mode == bboxMode) return;
    bboxMode = mode;
    ComputeBounds();
}

void CSprite::SetBBox(int left, int top, int right, int bottom) {
    // A box set by hand is kept only in mode 2, and in that mode ComputeBounds leaves it as it is.
    if (bboxMode != 2) return;
    bboxLeft = left;
    bboxTop = top;
    bboxRight = right;
    bboxBottom = bottom;
}

void CSprite::SetPrecise(bool flag) {
    if (flag == precise) return;
    precise = flag;
    // Masks are rebuilt only for bitmap sprites.
    if (kind == SPRITE_KIND_BITMAP) BuildDefaultMasks();
}

void CSprite::ComputeBounds() {
    // The radius is computed again even in mode 2, where the box itself is not touched.
    ComputeRadius();
    if (bboxMode == 2) return;
    if (frameCount <= 0) {
        bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
        return;
    }
    if (kind == SPRITE_KIND_VECTOR && vector != nullptr) {
        const VectorTimeline& t = vector->timeline;
        bboxLeft = Vector_Trunc(t.left);
        bboxTop = Vector_Trunc(t.top);
        bboxRight = Vector_Trunc(t.right);
        bboxBottom = Vector_Trunc(t.bottom);
        return;
    }
    // In mode 1, or for a sprite that is not transparent, the box is the whole frame.
    if (bboxMode == 1 || !transparent) {
        bboxLeft = bboxTop = 0;
        bboxRight = width - 1;
        bboxBottom = height - 1;
        return;
    }
    // The start box is inverted, so each frame's rectangle pulls its edges out. For example, in a
    // 32x32 sprite, rectangles (4,2,20,30) and (8,0,28,25) give (4,0,28,30). If no frame counts,
    // the box stays at left 31, right 0.
    IntRect box = {width - 1, height - 1, 0, 0};
    for (int32_t i = 0; i < frameCount; ++i) {
        IntRect r;
        if (i < bitmapCount) {
            r = bitmaps[i]->GetOpaqueRect();
        } else if (entries != nullptr && entries[i] != nullptr) {
            // Data-file frames have no pixels here: their entries' drawn rectangles count.
            const TexturePageEntry* e = entries[i];
            // The right and bottom edges here are inclusive, so one is taken off the target width
            // and height.
            r = {e->target_x, e->target_y, e->target_x + e->target_width - 1, e->target_y + e->target_height - 1};
        } else {
            continue;
        }
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    bboxLeft = box.left;
    bboxTop = box.top;
    bboxRight = box.right;
    bboxBottom = box.bottom;
}
