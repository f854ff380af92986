// The resource built-ins: sprites and backgrounds, sounds, fonts, scripts, time lines, object
// definitions, room resources and the asset lookups. Each reads its arguments, calls the registry
// or the resource's class and sets the result.
#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Code/Code_ArgGetters.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Constant.h"
#include "Code/Code_Function.h"
#include "Code/Code_StringHelpers.h"
#include "Font/Font_Class.h"
#include "Font/Font_Main.h"
#include "Function/Function_Families.h"
#include "Code/Code_Result.h"
#include "Code/Code_Array.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_DeviceTexture.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/GR_PNG.h"
#include "Graphics_API/GR_Surface.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Graphics_API/GR_Shader.h"
#include "Graphics/Graphics_Bitmap32.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Object/TimeLine_Class.h"
#include "Object/TimeLine_Main.h"
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"
#include "Platform/MemoryManager.h"
#include "Platform/TBitmap.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Services/RunSettings.h"
#include "Script/Script_Class.h"
#include "Script/Script_Main.h"
#include "Script/Script_Options.h"
#include "Sound/Audio_Main.h"
#include "Sound/Sound_Main.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"
#include "javascript/JS_Object.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void SetText(RValue& result, const char* text) { RValue_SetString(&result, text); }

// A string value without text (a missing font's face name, a missing script's text).
void SetNoText(RValue& result) {
    // The old value is released with RValue_Free before its fields are overwritten. The payload
    // and flags are then zeroed and only the kind is set, so the result is a string value with a
    // zero payload rather than undefined.
    RValue_Free(&result);
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_STRING;
}

void Report(const char* message) { Error_Report(message, false); }

// Argument i read as a flag that is on when its integer value is above 0.
bool Flag(const RValue* args, int i) { return ZKGetInt32(args, i) > 0; }

// ---- Sprites ------------------------------------------------------------------------------------

CSprite* SpriteArg(const RValue* args) { return Sprite_Find(ZKGetInt32(args, 0)); }
// Any kind other than SPRITE_KIND_BITMAP fails, so the checks that use it refuse vector and
// skeleton sprites alike.
bool IsBitmap(const CSprite* s) { return s->kind == SPRITE_KIND_BITMAP; }

// A missing sprite is 0 here, not the -1 the field queries below give.
ZK_BUILTIN(F_SpriteExists) { Function_SetReal(result, Sprite_Exists(ZKGetInt32(args, 0)) ? 1 : 0); }
ZK_BUILTIN(F_SpriteName) { SetText(result, Sprite_GetName(ZKGetInt32(args, 0))); }

// The queries give -1 for a missing sprite.
template <typename Get>
void SpriteQuery(RValue& result, const RValue* args, Get get) {
    // Each query looks the sprite up again from argument 0. A missing sprite gives -1, which
    // cannot be told apart from a field whose real value is -1, such as an origin of -1.
    const CSprite* s = SpriteArg(args);
    Function_SetReal(result, s ? get(*s) : -1);
}
// The macro builds one built-in per field. The expression is evaluated on the found sprite inside
// a lambda and cast to double, so boolean fields are first turned into 1 or 0 in the expression
// itself. The #undef keeps the macro out of the rest of the file.
#define ZK_SPRITE_QUERY(name, expr) \
    ZK_BUILTIN(name) { SpriteQuery(result, args, [](const CSprite& s) { return static_cast<double>(expr); }); }
ZK_SPRITE_QUERY(F_SpriteGetNumber, s.frameCount)
ZK_SPRITE_QUERY(F_SpriteGetWidth, s.width)
ZK_SPRITE_QUERY(F_SpriteGetHeight, s.height)
ZK_SPRITE_QUERY(F_SpriteGetXOffset, s.xorigin)
ZK_SPRITE_QUERY(F_SpriteGetYOffset, s.yorigin)
ZK_SPRITE_QUERY(F_SpriteGetBBoxMode, s.bboxMode)
ZK_SPRITE_QUERY(F_SpriteGetBBoxLeft, s.bboxLeft)
ZK_SPRITE_QUERY(F_SpriteGetBBoxTop, s.bboxTop)
ZK_SPRITE_QUERY(F_SpriteGetBBoxRight, s.bboxRight)
ZK_SPRITE_QUERY(F_SpriteGetBBoxBottom, s.bboxBottom)
ZK_SPRITE_QUERY(F_SpriteGetPrecise, s.precise ? 1 : 0)
ZK_SPRITE_QUERY(F_SpriteGetTransparent, s.transparent ? 1 : 0)
ZK_SPRITE_QUERY(F_SpriteGetSmooth, s.smooth ? 1 : 0)
ZK_SPRITE_QUERY(F_SpriteGetPreload, s.preload ? 1 : 0)
#undef ZK_SPRITE_QUERY

CSprite* SpriteOrConsole(const RValue* args) {
    // Unlike SpriteArg, a missing sprite leaves a console line with the id read from argument 0.
    // No error report is raised, so the script carries on.
    CSprite* s = SpriteArg(args);
    if (s == nullptr) dbg_csol->Output("Sprite id %d not found\n", ZKGetInt32(args, 0));
    return s;
}
// Only layer mode registers this built-in and the two speed built-ins after it. A missing sprite
// gives -1 here.
ZK_BUILTIN(F_SpriteGetSpeedType) {
    const CSprite* s = SpriteOrConsole(args);
    Function_SetReal(result, s ? s->playbackSpeedType : -1);
}
ZK_BUILTIN(F_SpriteGetSpeed) {
    const CSprite* s = SpriteOrConsole(args);
    Function_SetReal(result, s ? s->playbackSpeed : -1);
}
// Argument 1 is written as the speed and argument 2 as its type. Both are written only when the
// sprite exists, and no result is set either way.
ZK_BUILTIN(F_SpriteSetSpeed) {
    if (CSprite* s = SpriteOrConsole(args)) {
        s->playbackSpeed = ZKGetFloat(args, 1);
        s->playbackSpeedType = ZKGetInt32(args, 2);
    }
}

// A missing sprite is ignored without a report. The bbox setters below follow the same order:
// write the new values first, then call Sprite_RefreshInstances with the sprite's own index.
ZK_BUILTIN(F_SpriteSetOffset) {
    CSprite* s = SpriteArg(args);
    if (s == nullptr) return;
    s->xorigin = ZKGetInt32(args, 1);
    s->yorigin = ZKGetInt32(args, 2);
    Sprite_RefreshInstances(s->index);
}
ZK_BUILTIN(F_SpriteSetBBoxMode) {
    CSprite* s = SpriteArg(args);
    if (s == nullptr) return;
    s->SetBBoxMode(ZKGetInt32(args, 1));
    Sprite_RefreshInstances(s->index);
}
ZK_BUILTIN(F_SpriteSetBBox) {
    CSprite* s = SpriteArg(args);
    if (s == nullptr) return;
    s->SetBBox(ZKGetInt32(args, 1), ZKGetInt32(args, 2), ZKGetInt32(args, 3), ZKGetInt32(args, 4));
    Sprite_RefreshInstances(s->index);
}
ZK_BUILTIN(F_SpriteSetPrecise) {
    CSprite* s = SpriteArg(args);
    if (s == nullptr) return;
    const bool precise = Flag(args, 1);
    // Turning precise on is refused only for a non-bitmap sprite with no collision masks yet
    // (maskCount 0). Turning it off, or any bitmap sprite, always reaches SetPrecise. The refusal
    // returns before the refresh, so the sprite is left as it was.
    if (precise && !IsBitmap(s) && s->maskCount == 0) {
        Report("sprite_set_precise: can't set precise collision on vector sprite with no collision masks generated");
        return;
    }
    s->SetPrecise(precise);
    Sprite_RefreshInstances(s->index);
}
ZK_BUILTIN(F_SpriteSetAlphaFromSprite) {
    CSprite* s = SpriteArg(args);
    CSprite* from = Sprite_Find(ZKGetInt32(args, 1));
    // Both sprites must exist, or nothing happens and nothing is reported. The kind checks then
    // run destination first, so when both are vector sprites only the destination message appears.
    if (s == nullptr || from == nullptr) return;
    if (!IsBitmap(s)) return Report("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite");
    if (!IsBitmap(from))
        return Report("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive transparency from is a vector sprite");
    s->SetAlphaFromSprite(*from);
}
ZK_BUILTIN(F_SpriteCollisionMask) {
    CSprite* s = SpriteArg(args);
    // A missing sprite or one with no frames ends the call silently. The kind is checked only
    // after that, so a vector sprite with zero frames gives no report.
    if (s == nullptr || s->frameCount <= 0) return;
    if (!IsBitmap(s)) return Report("sprite_collision_mask: not supported for vector sprites");
    // precise is written straight into the field before the mask is built, without SetPrecise and
    // without refreshing instances. Arguments 3 to 6 form the rectangle in the order IntRect takes
    // them, and argument 8 is read as a 64-bit integer.
    s->precise = true;
    const IntRect rect{ZKGetInt32(args, 3), ZKGetInt32(args, 4), ZKGetInt32(args, 5), ZKGetInt32(args, 6)};
    s->CreateCollisionMask(Flag(args, 1), ZKGetInt32(args, 2), rect, ZKGetInt32(args, 7), ZKGetInt64(args, 8));
}
ZK_BUILTIN(F_SpriteAdd) {
    // The ZKStringArg lives for the whole call, so its c_str() stays valid while Sprite_Add runs.
    // The two constant arguments passed here are false; sprite_replace passes true in the same two
    // places.
    ZKStringArg file = ZKGetString(args, 0);
    Function_SetReal(result, Sprite_Add(file.c_str(), ZKGetInt32(args, 1), false, Flag(args, 2), Flag(args, 3), false,
                                        ZKGetInt32(args, 4), ZKGetInt32(args, 5)));
}
ZK_BUILTIN(F_SpriteReplace) {
    const int index = ZKGetInt32(args, 0);
    // There are three outcomes. The result is -1 when the index names no sprite, and this is
    // checked before the file argument is read. Otherwise it is 1 when Sprite_Replace succeeds and
    // 0 when it fails.
    if (!Sprite_Exists(index)) return Function_SetReal(result, -1);
    ZKStringArg file = ZKGetString(args, 1);
    const bool ok = Sprite_Replace(index, file.c_str(), ZKGetInt32(args, 2), true, Flag(args, 3), Flag(args, 4), true,
                                   ZKGetInt32(args, 5), ZKGetInt32(args, 6));
    Function_SetReal(result, ok ? 1 : 0);
}
ZK_BUILTIN(F_SpriteReplaceAlpha) {
    F_SpriteReplace(result, nullptr, nullptr, 0, args);
    Function_SetReal(result, -1);
}
ZK_BUILTIN(F_SpriteDelete) {
    const int index = ZKGetInt32(args, 0);
    // Same three-way result as sprite_replace: -1 for no sprite, otherwise 1 or 0 from
    // Sprite_Delete.
    Function_SetReal(result, Sprite_Exists(index) ? (Sprite_Delete(index) ? 1 : 0) : -1);
}
ZK_BUILTIN(F_SpriteDuplicate) {
    const CSprite* s = SpriteArg(args);
    // A missing sprite gives -1. A vector or skeleton sprite is reported and the call returns
    // without setting the result at all. Only a sprite of any other kind reaches Sprite_Duplicate,
    // and its return becomes the result.
    if (s == nullptr) return Function_SetReal(result, -1);
    if (s->kind == SPRITE_KIND_VECTOR) return Report("sprite_duplicate: not supported for vector sprites");
    if (s->kind == SPRITE_KIND_SKELETON) return Report("sprite_duplicate: not supported for skeleton based sprites");
    Function_SetReal(result, Sprite_Duplicate(s->index));
}

// The kind checks sprite_assign and sprite_merge share, with the operation's name in the texts.
bool BothBitmaps(const char* op, const CSprite* to, const CSprite* from) {
    // Each message is joined as "op: text" into a fixed 160-byte buffer, and snprintf truncates
    // anything longer. The longest pairing, sprite_assign with the destination skeleton text, is
    // just under a hundred characters.
    char text[160];
    // The table fixes the order of the checks: destination vector, source vector, destination
    // skeleton, source skeleton. Only the first matching row is reported. Both pointers are
    // dereferenced, so callers must check them for null first, as both callers here do.
    const struct { const CSprite* s; int kind; const char* what; } checks[] = {
        {to, SPRITE_KIND_VECTOR, "not supported for vector sprites - destination sprite is a vector sprite"},
        {from, SPRITE_KIND_VECTOR, "not supported for vector sprites - source sprite is a vector sprite"},
        {to, SPRITE_KIND_SKELETON, "not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {from, SPRITE_KIND_SKELETON, "not supported for skeleton based sprites - source sprite is a skeleton sprite"},
    };
    for (const auto& c : checks) {
        if (c.s->kind != c.kind) continue;
        std::snprintf(text, sizeof text, "%s: %s", op, c.what);
        Report(text);
        return false;
    }
    return true;
}
ZK_BUILTIN(F_SpriteAssign) {
    const int to = ZKGetInt32(args, 0), from = ZKGetInt32(args, 1);
    CSprite* a = Sprite_Find(to);
    CSprite* b = Sprite_Find(from);
    // A missing sprite on either side gets one shared report. Sprite_Assign then works on the two
    // indices rather than on the pointers, and only its false return is reported.
    if (a == nullptr || b == nullptr) return Report("Cannot assign to or from non-existing sprite");
    if (!BothBitmaps("sprite_assign", a, b)) return;
    if (!Sprite_Assign(to, from)) Report("Error assigning a sprite.");
}
ZK_BUILTIN(F_SpriteMerge) {
    CSprite* a = SpriteArg(args);
    CSprite* b = Sprite_Find(ZKGetInt32(args, 1));
    if (a == nullptr || b == nullptr) return Report("Cannot merge to or from non-existing sprite");
    if (!BothBitmaps("sprite_merge", a, b)) return;
    // Queued drawing may still refer to sprite a's current frames, so the batch is flushed before
    // Merge changes them.
    GR_Draw_Flush();
    a->Merge(*b);
}

ZK_BUILTIN(F_SpriteSave) {
    CSprite* s = SpriteArg(args);
    if (s == nullptr) return;
    if (!IsBitmap(s)) return Report("sprite_save: not supported for vector sprites");
    // GetFrameBitmap hands back a bitmap this call owns. It is locked, written, unlocked and
    // deleted here on every path that gets a non-null frame. A null frame gives a console line
    // rather than an error report.
    TBitmap* frame = s->GetFrameBitmap(ZKGetInt32(args, 1));
    if (frame == nullptr) return dbg_csol->Output("sprite_save() failed - no bitmap data available\n");
    ZKStringArg file = ZKGetString(args, 2);
    // The bitmap's own size is written: it is what the pixels hold.
    const int w = frame->GetWidth(), h = frame->GetHeight();
    uint8_t* row = nullptr;
    int32_t stride = 0;
    // Lock also fills row and stride, but only the returned pixel pointer is used. When the file
    // argument tests false or the lock gives no pixels, nothing is written, but the bitmap is
    // still unlocked and deleted.
    const uint8_t* pixels = frame->Lock(0, &row, &stride);
    if (file && pixels != nullptr) write_png_file(file.c_str(), pixels, w, h);
    frame->Unlock();
    delete frame;
}
ZK_BUILTIN(F_SpriteSaveStrip) {
    CSprite* s = SpriteArg(args);
    ZKStringArg file = ZKGetString(args, 1);
    // A missing sprite, a file argument that tests false, or a sprite with no frames ends the call
    // silently, before the kind check runs.
    if (s == nullptr || !file || s->frameCount < 1) return;
    if (!IsBitmap(s)) return Report("sprite_save_strip: not supported for vector sprites");
    const int64_t w = s->width, h = s->height, frames = s->frameCount;
    // The strip is sized in 64 bits and refused past the image cap rather than wrapping.
    const int64_t stripWidth = w * frames;
    // Example: four 32x32 frames make a 128x32 strip of 16384 bytes, which passes. Five 4096-wide
    // frames need 20480 columns and are refused. An 8192x8192 strip is exactly 256 MiB and passes,
    // because only a larger byte count is refused.
    if (w <= 0 || h <= 0 || stripWidth > 16384 || h > 16384 || stripWidth * h * 4 > (int64_t{256} << 20))
        return dbg_csol->Output("sprite_save_strip() failed - strip too large\n");
    // Every frame needs its own bitmap. Fewer bitmaps than frames, or a null entry met in the
    // loop, ends the call with a console line and no file.
    if (s->bitmapCount < frames) return dbg_csol->Output("sprite_save_strip() failed - Missing bitmap data\n");
    // Every strip pixel starts as 0xFF000000, so any area a smaller frame bitmap does not cover
    // keeps that value in the saved image.
    std::vector<uint32_t> strip(static_cast<size_t>(stripWidth * h), 0xFF000000u);
    for (int64_t i = 0; i < frames; ++i) {
        const CBitmap32* b = s->bitmaps[i];
        if (b == nullptr) return dbg_csol->Output("sprite_save_strip() failed - Missing bitmap data\n");
        // Each frame is clipped to the smaller of its bitmap's size and the sprite's size, and
        // frame i starts at column i*w. With w = 32, frame 2 lands at column 64. Source rows step
        // by the bitmap's own width, strip rows by stripWidth.
        const int64_t bw = std::min<int64_t>(b->GetWidth(), w), bh = std::min<int64_t>(b->GetHeight(), h);
        for (int64_t y = 0; y < bh; ++y)
            std::copy_n(b->GetPixels() + y * b->GetWidth(), bw, strip.data() + y * stripWidth + i * w);
    }
    // The 32-bit pixels are handed over as bytes together with the strip's width and height. Both
    // casts to int stay in range because both values were capped at 16384 above.
    write_png_file(file.c_str(), reinterpret_cast<const uint8_t*>(strip.data()), static_cast<int>(stripWidth),
            static_cast<int>(h));
}
// ---- Prefetch and flush: the device textures of the pages a sprite's frames or a background use.

// The page of one texture reference: an own texture is its page id; a data-file frame names its
// page through its entry. -1 for none.
int SpriteFramePage(const CSprite& s, int frame) {
    // A texture the sprite owns (0 or more) wins. Otherwise the frame's texture page entry names
    // the page, and a frame with neither gives -1, which ApplyToPage ignores.
    const int own = s.GetTexture(frame);
    if (own >= 0) return own;
    const TexturePageEntry* e = s.FrameEntry(frame);
    return e ? e->texture_page : -1;
}

void ApplyToPage(int page, bool prefetch) {
    // A negative page, or one with no device texture object, is skipped without a message, so a
    // missing page never stops the loop over frames.
    if (page < 0) return;
    DeviceTexture* t = GR_Texture_GetObject(page);
    if (t == nullptr) return;
    if (prefetch)
        GR_Texture_Prefetch(t);
    else
        GR_Texture_Flush(t);
}

void ApplyToSprite(const CSprite& s, bool prefetch) {
    // Frames are visited in order. Frames that share one page send that page to the prefetch or
    // flush call once per frame.
    for (int f = 0; f < s.frameCount; ++f) ApplyToPage(SpriteFramePage(s, f), prefetch);
}

void ApplyToBackground(const CBackground& b, bool prefetch) {
    const int own = b.GetTexture();
    // The nested conditional reads as follows: the background's own texture when it is 0 or more,
    // else the entry's page when there is an entry, else -1.
    ApplyToPage(own >= 0 ? own : b.GetEntry() ? b.GetEntry()->texture_page : -1, prefetch);
}

// One sprite: 0 when done or missing (console line), -1 for a vector sprite.
int SpriteTextures(const char* op, int index, bool prefetch) {
    const CSprite* s = Sprite_Find(index);
    // A missing sprite only writes to the console and still returns 0, so the multi forms carry
    // on. Only a vector sprite returns -1.
    if (s == nullptr) {
        dbg_csol->Output("%s: Sprite id %d not found\n", op, index);
        return 0;
    }
    if (s->kind == SPRITE_KIND_VECTOR) {
        dbg_csol->Output("%s: not supported for vector sprites (sprite id %d)\n", op, index);
        return -1;
    }
    ApplyToSprite(*s, prefetch);
    return 0;
}

int BackgroundTextures(const char* op, int index, bool prefetch) {
    const CBackground* b = Background_Find(index);
    // Backgrounds have no kind to refuse, so this returns 0 whether or not the background exists.
    if (b == nullptr)
        dbg_csol->Output("%s: Background id %d not found\n", op, index);
    else
        ApplyToBackground(*b, prefetch);
    return 0;
}

// The array forms: one row of indices; an entry that is not a number is skipped, a vector sprite
// ends the call with -1.
int ManyTextures(const char* op, const RValue& arg, bool sprites, bool prefetch) {
    // Only a value of array kind is accepted. Anything else is reported and gives -1 before any
    // texture is touched.
    const RefDynamicArray* a = RValue_Kind(&arg) == VALUE_ARRAY ? arg.pRefArray : nullptr;
    if (a == nullptr) {
        dbg_csol->Output(sprites ? "%s: parameter should be array of sprite indices\n"
                                 : "%s: parameter should be array of background indices\n",
                         op);
        return -1;
    }
    // The array must have exactly one row. A two-dimensional array, or one with zero rows, is
    // refused as a whole.
    if (a->rowCount != 1) {
        dbg_csol->Output("%s: array parameter invalid\n", op);
        return -1;
    }
    const ArrayRow& row = a->pArray[0];
    for (int i = 0; i < row.length; ++i) {
        const RValue& v = row.pArray[i];
        // A non-real entry is reported with its position and skipped, and the loop goes on with
        // the next entry.
        if (RValue_Kind(&v) != VALUE_REAL) {
            dbg_csol->Output("%s: array entry %d has wrong type\n", op, i);
            continue;
        }
        // The cast truncates toward zero, so 3.9 names index 3.
        const int index = static_cast<int>(v.val);
        if (sprites) {
            // A vector sprite stops the loop at once with -1. Pages of the entries before it have
            // already been prefetched or flushed and stay that way.
            if (SpriteTextures(op, index, prefetch) < 0) return -1;
        } else {
            BackgroundTextures(op, index, prefetch);
        }
    }
    return 0;
}

// The result is the helper's code: 0, or -1 only for a vector sprite.
ZK_BUILTIN(F_SpritePrefetch) { Function_SetReal(result, SpriteTextures("sprite_prefetch", ZKGetInt32(args, 0), true)); }
ZK_BUILTIN(F_SpriteFlush) {
    GR_Draw_Flush();  // queued drawing may still use the textures released here
    Function_SetReal(result, SpriteTextures("sprite_flush", ZKGetInt32(args, 0), false));
}
ZK_BUILTIN(F_SpritePrefetchMulti) { Function_SetReal(result, ManyTextures("sprite_prefetch_multi", args[0], true, true)); }
ZK_BUILTIN(F_SpriteFlushMulti) {
    GR_Draw_Flush();
    Function_SetReal(result, ManyTextures("sprite_flush_multi", args[0], true, false));
}
ZK_BUILTIN(F_BackgroundPrefetch) {
    Function_SetReal(result, BackgroundTextures("background_prefetch", ZKGetInt32(args, 0), true));
}
ZK_BUILTIN(F_BackgroundFlush) {
    GR_Draw_Flush();
    Function_SetReal(result, BackgroundTextures("background_flush", ZKGetInt32(args, 0), false));
}
ZK_BUILTIN(F_BackgroundPrefetchMulti) {
    Function_SetReal(result, ManyTextures("background_prefetch_multi", args[0], false, true));
}
ZK_BUILTIN(F_BackgroundFlushMulti) {
    GR_Draw_Flush();
    Function_SetReal(result, ManyTextures("background_flush_multi", args[0], false, false));
}

// Each name bound to this built-in in Function_Resource_Init writes one console line and gives -1,
// whatever its arguments.
ZK_BUILTIN(F_Unsupported) {
    dbg_csol->Output("unsupported function\n");
    Function_SetReal(result, -1);
}
// Bound to the cache-size and sprite_get_tpe names. It ignores its arguments and gives 0.
ZK_BUILTIN(F_NoEffectZero) { Function_SetReal(result, 0); }

// ---- Backgrounds --------------------------------------------------------------------------------

CBackground* BackgroundArg(const RValue* args) { return Background_Find(ZKGetInt32(args, 0)); }

ZK_BUILTIN(F_BackgroundExists) { Function_SetReal(result, Background_Exists(ZKGetInt32(args, 0)) ? 1 : 0); }
ZK_BUILTIN(F_BackgroundName) { SetText(result, Background_GetName(ZKGetInt32(args, 0))); }
template <typename Get>
void BackgroundQuery(RValue& result, const RValue* args, Get get) {
    // A missing background gives -1 for every query. A flag query otherwise gives only 0 or 1, so
    // for flags -1 always means missing.
    const CBackground* b = BackgroundArg(args);
    Function_SetReal(result, b ? get(*b) : -1);
}
ZK_BUILTIN(F_BackgroundGetWidth) { BackgroundQuery(result, args, [](const CBackground& b) { return b.GetWidth(); }); }
ZK_BUILTIN(F_BackgroundGetHeight) { BackgroundQuery(result, args, [](const CBackground& b) { return b.GetHeight(); }); }
ZK_BUILTIN(F_BackgroundGetTransparent) {
    BackgroundQuery(result, args, [](const CBackground& b) { return b.GetTransparent() ? 1 : 0; });
}
ZK_BUILTIN(F_BackgroundGetSmooth) { BackgroundQuery(result, args, [](const CBackground& b) { return b.GetSmooth() ? 1 : 0; }); }
ZK_BUILTIN(F_BackgroundGetPreload) {
    BackgroundQuery(result, args, [](const CBackground& b) { return b.GetPreload() ? 1 : 0; });
}
ZK_BUILTIN(F_BackgroundSetAlphaFromBackground) {
    CBackground* b = BackgroundArg(args);
    CBackground* from = Background_Find(ZKGetInt32(args, 1));
    // Both backgrounds must exist; otherwise the call does nothing and reports nothing.
    if (b != nullptr && from != nullptr) b->SetAlphaFromBackground(*from);
}
ZK_BUILTIN(F_BackgroundCreateColour) {
    // The new index is stored as the result before CreateFromColour runs on the empty background
    // found under it. Arguments 0 and 1 are read as integers and argument 2 as an unsigned 32-bit
    // value.
    const int index = Background_CreateEmpty();
    Function_SetReal(result, index);
    Background_Find(index)->CreateFromColour(ZKGetInt32(args, 0), ZKGetInt32(args, 1), ZKGetUint32(args, 2), true);
}
ZK_BUILTIN(F_BackgroundCreateGradient) {
    // Same order as the colour form: the index is stored first. Two unsigned values are read from
    // arguments 2 and 3 and an integer from argument 4.
    const int index = Background_CreateEmpty();
    Function_SetReal(result, index);
    Background_Find(index)->CreateGradient(ZKGetInt32(args, 0), ZKGetInt32(args, 1), ZKGetUint32(args, 2),
                                           ZKGetUint32(args, 3), ZKGetInt32(args, 4), true);
}
ZK_BUILTIN(F_BackgroundAdd) {
    ZKStringArg file = ZKGetString(args, 0);
    Function_SetReal(result, Background_Add(file.c_str(), Flag(args, 1), Flag(args, 2), true));
}
ZK_BUILTIN(F_BackgroundReplace) {
    const int index = ZKGetInt32(args, 0);
    // A missing index is reported and gives 0, where the sprite form gives -1. Otherwise the
    // result is 1 or 0 from Background_Replace. background_replace_alpha is bound to this same
    // built-in.
    if (!Background_Exists(index)) {
        Report("Trying to replace non-existing background.");
        return Function_SetReal(result, 0);
    }
    ZKStringArg file = ZKGetString(args, 1);
    Function_SetReal(result, Background_Replace(index, file.c_str(), Flag(args, 2), Flag(args, 3), true) ? 1 : 0);
}
ZK_BUILTIN(F_BackgroundDelete) {
    const int index = ZKGetInt32(args, 0);
    // Same pattern as replace: a report and 0 for a missing background, otherwise
    // Background_Delete's outcome as 1 or 0.
    if (!Background_Exists(index)) {
        Report("Trying to delete non-existing background.");
        return Function_SetReal(result, 0);
    }
    Function_SetReal(result, Background_Delete(index) ? 1 : 0);
}
ZK_BUILTIN(F_BackgroundDuplicate) {
    const int index = ZKGetInt32(args, 0);
    // Here a missing background gives -1, unlike delete and replace; otherwise the result is
    // Background_Duplicate's return.
    if (!Background_Exists(index)) {
        Report("Trying to duplicate non-existing background.");
        return Function_SetReal(result, -1);
    }
    Function_SetReal(result, Background_Duplicate(index));
}
ZK_BUILTIN(F_BackgroundAssign) {
    // There is no existence check here. Background_Assign decides, only its false return is
    // reported, and no result is set.
    if (!Background_Assign(ZKGetInt32(args, 0), ZKGetInt32(args, 1))) Report("Error assigning a background.");
}
ZK_BUILTIN(F_BackgroundSave) {
    CBackground* b = BackgroundArg(args);
    ZKStringArg file = ZKGetString(args, 1);
    // A missing background and a file argument that tests false share one report. A background
    // with no bitmap gets a console line instead. The pixels go straight from the bitmap with its
    // own width and height.
    if (b == nullptr || !file) return Report("Trying to save non-existing background bitmap.");
    if (b->bitmap == nullptr) return dbg_csol->Output("background_save() failed - no bitmap data available\n");
    write_png_file(file.c_str(), reinterpret_cast<const uint8_t*>(b->bitmap->GetPixels()), b->bitmap->GetWidth(),
            b->bitmap->GetHeight());
}

// ---- Grabs from the screen or a surface -----------------------------------------------------------

// The rectangle (x, y, w, h) read from argument `at` on: of the screen or, when `surface`, of the
// surface given just before it. `next` is the first argument after the rectangle.
struct Grabbed {
    // Owns the grabbed bitmap, which is released when the Grabbed value goes out of scope on any
    // return path of the built-in that made it.
    std::unique_ptr<TBitmap> bitmap;
    int next;
};
Grabbed Grab(const RValue* args, int at, bool surface) {
    // For the surface form, the id is read at `at`, and `at` then moves on by one. Example:
    // sprite_create_from_surface reads the id from 0, the rectangle from 1 to 4, and next is 5.
    // The screen form reads the rectangle from 0 to 3, and next is 4.
    const int id = surface ? ZKGetInt32(args, at++) : -1;
    const int x = ZKGetInt32(args, at), y = ZKGetInt32(args, at + 1);
    const int w = ZKGetInt32(args, at + 2), h = ZKGetInt32(args, at + 3);
    // A null bitmap from either grab is wrapped as it is; every caller tests g.bitmap and stops.
    TBitmap* b = surface ? GR_Surface_GrabBitmap(id, x, y, w, h) : GR_Screen_GrabBitmap(x, y, w, h);
    return {std::unique_ptr<TBitmap>(b), at + 4};
}

// The new index is the result even when nothing could be grabbed; that resource stays empty.
template <bool Surface>
ZK_BUILTIN(F_SpriteCreateFrom) {
    const int index = Sprite_CreateEmpty();
    Function_SetReal(result, index);
    Grabbed g = Grab(args, 0, Surface);
    if (!g.bitmap) return;
    // The flag at next is passed twice, as it is and negated in the last position. next + 1 is a
    // second flag, and next + 2 and next + 3 are two integers. !Surface is passed between them.
    const bool removeBack = Flag(args, g.next);
    Sprite_Find(index)->CreateFromBitmap(*g.bitmap, true, removeBack, Flag(args, g.next + 1), !Surface,
                                         ZKGetInt32(args, g.next + 2), ZKGetInt32(args, g.next + 3), !removeBack);
}
template <bool Surface>
ZK_BUILTIN(F_SpriteAddFrom) {
    CSprite* s = SpriteArg(args);
    if (s == nullptr) return;
    if (!IsBitmap(s)) {
        return Report(Surface ? "sprite_add_from_surface: not supported with vector sprites"
                              : "sprite_add_from_screen: not supported with vector sprites");
    }
    // The surface form needs a sprite that already holds bitmaps (bitmapCount above 0); the screen
    // form has no such check. Both forms refuse non-bitmap sprites before this.
    if (Surface && s->bitmapCount == 0)
        return Report("sprite_add_from_surface() requires the destination sprite to have been duplicated");
    // Argument 0 is the sprite, so the grab starts at 1. The screen form reads its rectangle from
    // 1 to 4; the surface form reads its id at 1 and its rectangle from 2 to 5.
    Grabbed g = Grab(args, 1, Surface);
    if (!g.bitmap) return;
    const bool removeBack = Flag(args, g.next);
    s->AddFrameFromBitmap(*g.bitmap, removeBack, Flag(args, g.next + 1), !removeBack);
}
template <bool Surface>
ZK_BUILTIN(F_BackgroundCreateFrom) {
    const int index = Background_CreateEmpty();
    Function_SetReal(result, index);
    Grabbed g = Grab(args, 0, Surface);
    if (!g.bitmap) return;
    const bool removeBack = Flag(args, g.next);
    // Unlike the sprite form, Surface is passed as it is rather than negated, and only two flags
    // follow the rectangle.
    Background_Find(index)->CreateFromBitmap(*g.bitmap, removeBack, Flag(args, g.next + 1), Surface, !removeBack);
}

// ---- Sounds -------------------------------------------------------------------------------------

bool NewAudio() { return Option_UseNewAudio(); }

// Option_UseNewAudio is asked on every call, and its answer picks which registry serves the exists
// and name queries.
ZK_BUILTIN(F_SoundExists) {
    const int index = ZKGetInt32(args, 0);
    Function_SetReal(result, (NewAudio() ? Audio_Exists(index) : Sound_Exists(index)) ? 1 : 0);
}
ZK_BUILTIN(F_SoundName) {
    const int index = ZKGetInt32(args, 0);
    SetText(result, NewAudio() ? Audio_GetName(index) : Sound_GetName(index));
}
ZK_BUILTIN(F_SoundGetKind) {
    // Sound_Data is used whatever the audio option says, so kind and preload always come from the
    // same registry. A missing record gives -1 for kind and 0 for preload.
    const CSound* s = Sound_Data(ZKGetInt32(args, 0));
    Function_SetReal(result, s ? s->kind : -1);
}
ZK_BUILTIN(F_SoundGetPreload) {
    const CSound* s = Sound_Data(ZKGetInt32(args, 0));
    Function_SetReal(result, s && s->preload ? 1 : 0);
}
ZK_BUILTIN(F_SoundDiscard) {
    // With the new audio option on, this built-in and the sound add, replace and delete built-ins
    // after it return at once and set no result.
    if (NewAudio()) return;
    // Hardware sounds of this layer hold nothing to release: the record only forgets its id.
    if (CSound* s = Sound_Data(ZKGetInt32(args, 0)); s != nullptr && s->slot >= 0) s->slot = -1;
}
ZK_BUILTIN(F_SoundRestore) {
    if (NewAudio()) return;
    // GetSoundId is called for its effect on the record; its return value is dropped.
    if (CSound* s = Sound_Data(ZKGetInt32(args, 0))) s->GetSoundId();
}
ZK_BUILTIN(F_SoundAdd) {
    if (NewAudio()) return;
    ZKStringArg file = ZKGetString(args, 0);
    Function_SetReal(result, Sound_Add(file.c_str(), ZKGetInt32(args, 1), ZKGetBool(args, 2)));
}
ZK_BUILTIN(F_SoundReplace) {
    if (NewAudio()) return;
    const int index = ZKGetInt32(args, 0);
    ZKStringArg file = ZKGetString(args, 1);
    // The && stops at a missing sound, so Sound_Replace is never tried for it and the result is 0.
    const bool ok = Sound_Exists(index) && Sound_Replace(index, file.c_str(), ZKGetInt32(args, 2), ZKGetBool(args, 3));
    Function_SetReal(result, ok ? 1 : 0);
}
ZK_BUILTIN(F_SoundDelete) {
    if (NewAudio()) return;
    const int index = ZKGetInt32(args, 0);
    // A missing sound is reported and gives 0; otherwise the result is 1 or 0 from Sound_Delete.
    if (!Sound_Exists(index)) {
        Report("Trying to delete non-existing sound.");
        return Function_SetReal(result, 0);
    }
    Function_SetReal(result, Sound_Delete(index) ? 1 : 0);
}

// ---- Fonts --------------------------------------------------------------------------------------

CFontQV* FontArg(const RValue* args) { return Font_Find(ZKGetInt32(args, 0)); }

ZK_BUILTIN(F_FontExists) { Function_SetReal(result, Font_Exists(ZKGetInt32(args, 0)) ? 1 : 0); }
ZK_BUILTIN(F_FontName) { SetText(result, Font_GetName(ZKGetInt32(args, 0))); }
ZK_BUILTIN(F_FontGetFontName) {
    const CFontQV* f = FontArg(args);
    // A missing font gives the string value from SetNoText rather than any text from the font.
    if (f == nullptr) return SetNoText(result);
    SetText(result, f->GetName());
}
ZK_BUILTIN(F_FontGetSize) {
    const CFontQV* f = FontArg(args);
    // For a missing font, size, bold and italic give 0, while first and last give -1.
    Function_SetReal(result, f ? f->GetSize() : 0);
}
ZK_BUILTIN(F_FontGetBold) {
    const CFontQV* f = FontArg(args);
    Function_SetReal(result, f && f->GetBold() ? 1 : 0);
}
ZK_BUILTIN(F_FontGetItalic) {
    const CFontQV* f = FontArg(args);
    Function_SetReal(result, f && f->GetItalic() ? 1 : 0);
}
ZK_BUILTIN(F_FontGetFirst) {
    const CFontQV* f = FontArg(args);
    Function_SetReal(result, f ? f->GetFirst() : -1);
}
ZK_BUILTIN(F_FontGetLast) {
    const CFontQV* f = FontArg(args);
    Function_SetReal(result, f ? f->GetLast() : -1);
}
// A single global switch, not tied to any font index; font_add_get_enable_aa reads it back as 1 or
// 0.
ZK_BUILTIN(F_FontAddEnableAA) { Font_SetEnableAA(ZKGetBool(args, 0)); }
ZK_BUILTIN(F_FontAddGetEnableAA) { Function_SetReal(result, Font_GetEnableAA() ? 1 : 0); }
ZK_BUILTIN(F_FontAdd) {
    ZKStringArg name = ZKGetString(args, 0);
    Function_SetReal(result, Font_Add(name.c_str(), ZKGetInt32(args, 1), ZKGetBool(args, 2), ZKGetBool(args, 3),
                                      ZKGetInt32(args, 4), ZKGetInt32(args, 5)));
}
ZK_BUILTIN(F_FontAddSprite) {
    const int sprite = ZKGetInt32(args, 0);
    // A missing sprite is reported and gives -1; otherwise the result is whatever Font_AddSprite
    // returns. The ext form below differs only in reading argument 1 as text.
    if (!Sprite_Exists(sprite)) {
        Report("Trying to create font from non-existing sprite.");
        return Function_SetReal(result, -1);
    }
    Function_SetReal(result, Font_AddSprite(sprite, ZKGetInt32(args, 1), ZKGetBool(args, 2), ZKGetInt32(args, 3)));
}
ZK_BUILTIN(F_FontAddSpriteExt) {
    const int sprite = ZKGetInt32(args, 0);
    if (!Sprite_Exists(sprite)) {
        Report("Trying to create font from non-existing sprite.");
        return Function_SetReal(result, -1);
    }
    ZKStringArg text = ZKGetString(args, 1);
    Function_SetReal(result, Font_AddSpriteExt(sprite, text.c_str(), ZKGetBool(args, 2), ZKGetInt32(args, 3)));
}
// The checks both replace forms make before they build; false when the call ends with 0.
bool ReplaceFontChecks(const RValue* args) {
    // A missing font is only reported and the call goes on. The sprite check on argument 1 alone
    // decides whether the build runs, so a missing font and a missing sprite give two reports.
    if (!Font_Exists(ZKGetInt32(args, 0))) Report("Trying to replace non-existing font.");
    if (Sprite_Exists(ZKGetInt32(args, 1))) return true;
    Report("Trying to replace font from non-existing sprite.");
    return false;
}
ZK_BUILTIN(F_FontReplaceSprite) {
    if (!ReplaceFontChecks(args)) return Function_SetReal(result, 0);
    const bool ok = Font_ReplaceSprite(ZKGetInt32(args, 0), ZKGetInt32(args, 1), ZKGetInt32(args, 2), ZKGetBool(args, 3),
                                       ZKGetInt32(args, 4));
    Function_SetReal(result, ok ? 1 : 0);
}
ZK_BUILTIN(F_FontReplaceSpriteExt) {
    if (!ReplaceFontChecks(args)) return Function_SetReal(result, 0);
    ZKStringArg text = ZKGetString(args, 2);
    const bool ok = Font_ReplaceSpriteExt(ZKGetInt32(args, 0), ZKGetInt32(args, 1), text.c_str(), ZKGetBool(args, 3),
                                          ZKGetInt32(args, 4));
    Function_SetReal(result, ok ? 1 : 0);
}
ZK_BUILTIN(F_FontDelete) {
    const int index = ZKGetInt32(args, 0);
    if (!Font_Exists(index)) {
        Report("Trying to delete non-existing font.");
        return Function_SetReal(result, 0);
    }
    Function_SetReal(result, Font_Delete(index) ? 1 : 0);
}
// A global setting; the matching getter returns whatever Font_GetTexturePageSize gives.
ZK_BUILTIN(F_FontSetDynamicTextureSize) { Font_SetTexturePageSize(ZKGetInt32(args, 0)); }
ZK_BUILTIN(F_FontGetDynamicTextureSize) { Function_SetReal(result, Font_GetTexturePageSize()); }

// ---- Paths --------------------------------------------------------------------------------------

CPath* PathArg(const RValue* args) { return Path_Find(ZKGetInt32(args, 0)); }

ZK_BUILTIN(F_PathExists) { Function_SetReal(result, Path_Exists(ZKGetInt32(args, 0)) ? 1 : 0); }
ZK_BUILTIN(F_PathName) { SetText(result, Path_GetName(ZKGetInt32(args, 0))); }

// The queries give `missing` for a missing path.
template <typename Get>
void PathQuery(RValue& result, const RValue* args, double missing, Get get) {
    // get receives the path pointer, and its value is cast to double. missing is 0 for the closed
    // flag and -1 for every other query.
    const CPath* p = PathArg(args);
    Function_SetReal(result, p ? static_cast<double>(get(p)) : missing);
}
// Path_GetLength is passed straight in as the getter, and so are the kind, precision and number
// getters below.
ZK_BUILTIN(F_PathGetLength) { PathQuery(result, args, -1, Path_GetLength); }
ZK_BUILTIN(F_PathGetTime) {
    // Path_GetTime's value is scaled by the fraction in argument 1: a time of 100 with 0.25 gives
    // 25.
    const float fraction = ZKGetFloat(args, 1);
    PathQuery(result, args, -1, [fraction](const CPath* p) { return Path_GetTime(p) * fraction; });
}
ZK_BUILTIN(F_PathGetKind) { PathQuery(result, args, -1, Path_GetKind); }
ZK_BUILTIN(F_PathGetClosed) { PathQuery(result, args, 0, [](const CPath* p) { return Path_GetClosed(p) ? 1 : 0; }); }
ZK_BUILTIN(F_PathGetPrecision) { PathQuery(result, args, -1, Path_GetPrecision); }
ZK_BUILTIN(F_PathGetNumber) { PathQuery(result, args, -1, Path_GetNumber); }
template <typename Field>
void PathPointQuery(RValue& result, const RValue* args, Field field) {
    // n comes from argument 1. The member pointer picks x, y or speed from what Path_GetPoint
    // returns for point n, so the three point queries share one body.
    const int32_t n = ZKGetInt32(args, 1);
    PathQuery(result, args, -1, [n, field](const CPath* p) { return Path_GetPoint(p, n).*field; });
}
ZK_BUILTIN(F_PathGetPointX) { PathPointQuery(result, args, &PathPoint::x); }
ZK_BUILTIN(F_PathGetPointY) { PathPointQuery(result, args, &PathPoint::y); }
ZK_BUILTIN(F_PathGetPointSpeed) { PathPointQuery(result, args, &PathPoint::speed); }
template <typename At>
void PathPositionQuery(RValue& result, const RValue* args, At at) {
    // Argument 1 is read as a float and passed as the second argument of Path_GetX, Path_GetY or
    // Path_GetSpeed.
    const float fraction = ZKGetFloat(args, 1);
    PathQuery(result, args, -1, [fraction, at](const CPath* p) { return at(p, fraction); });
}
ZK_BUILTIN(F_PathGetX) { PathPositionQuery(result, args, Path_GetX); }
ZK_BUILTIN(F_PathGetY) { PathPositionQuery(result, args, Path_GetY); }
ZK_BUILTIN(F_PathGetSpeed) { PathPositionQuery(result, args, Path_GetSpeed); }

ZK_BUILTIN(F_PathSetKind) {
    // These setters act only on an existing path, stay silent otherwise, and never set a result.
    if (CPath* p = PathArg(args)) Path_SetKind(p, ZKGetInt32(args, 1));
}
ZK_BUILTIN(F_PathSetClosed) {
    if (CPath* p = PathArg(args)) Path_SetClosed(p, ZKGetBool(args, 1));
}
ZK_BUILTIN(F_PathSetPrecision) {
    if (CPath* p = PathArg(args)) Path_SetPrecision(p, ZKGetInt32(args, 1));
}
ZK_BUILTIN(F_PathAdd) { Function_SetReal(result, Path_Add()); }
ZK_BUILTIN(F_PathDuplicate) {
    const int index = ZKGetInt32(args, 0);
    // A missing path is reported and gives 0, not -1; otherwise the result is Path_Duplicate's
    // return.
    if (!Path_Exists(index)) {
        Report("Trying to duplicate non-existing path.");
        return Function_SetReal(result, 0);
    }
    Function_SetReal(result, Path_Duplicate(index));
}
ZK_BUILTIN(F_PathAssign) {
    // Path_AssignIndex works on the two indices; only its false return is reported.
    if (!Path_AssignIndex(ZKGetInt32(args, 0), ZKGetInt32(args, 1))) Report("Error assigning a path.");
}
ZK_BUILTIN(F_PathAppend) {
    CPath* destination = PathArg(args);
    const CPath* source = Path_Find(ZKGetInt32(args, 1));
    // Each missing side gets its own report, so two missing paths give two reports.
    if (destination == nullptr) Report("Appending to non-existing path.");
    if (source == nullptr) Report("Appending a non-existing path.");
    // Path_Append reads the source's count before growing, so a path appended to itself doubles.
    if (destination != nullptr && source != nullptr) Path_Append(destination, source);
}
ZK_BUILTIN(F_PathDelete) {
    const int index = ZKGetInt32(args, 0);
    if (!Path_Exists(index)) {
        Report("Trying to delete non-existing path.");
        return Function_SetReal(result, 0);
    }
    Function_SetReal(result, Path_Remove(index) ? 1 : 0);
}
ZK_BUILTIN(F_PathAddPoint) {
    // All point edits need an existing path and are silent otherwise. Coordinates and speed are
    // read as floats; the point number for insert, change and delete is read as an integer.
    if (CPath* p = PathArg(args)) Path_AddPoint(p, ZKGetFloat(args, 1), ZKGetFloat(args, 2), ZKGetFloat(args, 3));
}
ZK_BUILTIN(F_PathInsertPoint) {
    if (CPath* p = PathArg(args))
        Path_InsertPoint(p, ZKGetInt32(args, 1), ZKGetFloat(args, 2), ZKGetFloat(args, 3), ZKGetFloat(args, 4));
}
ZK_BUILTIN(F_PathChangePoint) {
    if (CPath* p = PathArg(args))
        Path_ChangePoint(p, ZKGetInt32(args, 1), ZKGetFloat(args, 2), ZKGetFloat(args, 3), ZKGetFloat(args, 4));
}
ZK_BUILTIN(F_PathDeletePoint) {
    if (CPath* p = PathArg(args)) Path_DeletePoint(p, ZKGetInt32(args, 1));
}
ZK_BUILTIN(F_PathClearPoints) {
    if (CPath* p = PathArg(args)) Path_Clear(p);
}
ZK_BUILTIN(F_PathReverse) {
    if (CPath* p = PathArg(args)) Path_Reverse(p);
}
ZK_BUILTIN(F_PathMirror) {
    if (CPath* p = PathArg(args)) Path_Mirror(p);
}
ZK_BUILTIN(F_PathFlip) {
    if (CPath* p = PathArg(args)) Path_Flip(p);
}
ZK_BUILTIN(F_PathRotate) {
    if (CPath* p = PathArg(args)) Path_Rotate(p, ZKGetFloat(args, 1));
}
ZK_BUILTIN(F_PathRescale) {
    if (CPath* p = PathArg(args)) Path_Rescale(p, ZKGetFloat(args, 1), ZKGetFloat(args, 2));
}
ZK_BUILTIN(F_PathShift) {
    if (CPath* p = PathArg(args)) Path_Shift(p, ZKGetFloat(args, 1), ZKGetFloat(args, 2));
}

// ---- Scripts ------------------------------------------------------------------------------------

ZK_BUILTIN(F_ScriptExists) { Function_SetReal(result, Script_Exists(ZKGetInt32(args, 0)) ? 1 : 0); }
ZK_BUILTIN(F_ScriptGetName) { SetText(result, Script_GetName(ZKGetInt32(args, 0))); }
ZK_BUILTIN(F_ScriptGetText) {
    const CScript* s = Script_Find(ZKGetInt32(args, 0));
    // The buffer from GetText belongs to this call and is freed with MM_Free right after SetText,
    // so the result must not point into it. A missing script or a null text gives the SetNoText
    // value.
    char* text = s ? s->GetText() : nullptr;
    if (text == nullptr) return SetNoText(result);
    SetText(result, text);
    MM_Free(text);
}

// The cap includes the script index in argument 0, so at most 15 values reach the script.
constexpr int kScriptExecuteMaxArgs = 16;

void F_ScriptExecute(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // With no arguments there is no index to read, so the missing-script report is raised.
    if (argc < 1) return Report("Trying to execute non-existing script.");
    // When script objects are on and argument 0 is a callable object, the call goes to
    // JS_CallValue with the remaining arguments as they are, without the 16 cap. Otherwise
    // argument 0 is read as a script index.
    if (g_General.scriptObjects && RValue_Kind(&args[0]) == VALUE_OBJECT && JS_IsFunction(args[0].pObj)) {
        JS_CallValue(self, &result, &args[0], argc - 1, args + 1);
        return;
    }
    const int index = ZKGetInt32(args, 0);
    if (!Script_Exists(index)) return Report("Trying to execute non-existing script.");
    // Example: argc 20 gives count 15, and arguments 16 to 19 are dropped. argc 1 gives count 0,
    // so nothing is copied.
    const int count = std::min(argc, kScriptExecuteMaxArgs) - 1;
    RValue local[kScriptExecuteMaxArgs];
    for (int i = 0; i < count; ++i) RValue_Copy(&local[i], &args[i + 1]);
    // value starts undefined, so a script that returns nothing still leaves a set result. The
    // pending error is reported only when Script_Execute also returned false.
    RValue value = RValue_MakeUndefined();
    // Script_Execute makes the copies the current arguments (argument_count) for the run, gives the
    // caller's back afterwards and releases the copies.
    const bool ok = Script_Execute(index, self, other, count, &value, local);
    if (!ok && Code_HasPendingError()) Report(Code_PendingErrorText());
    // The result is assigned from value even when the run failed, and value is then released with
    // RValue_Free.
    RValue_Assign(&result, &value);
    RValue_Free(&value);
}

// ---- Time lines ---------------------------------------------------------------------------------

CTimeLine* TimeLineArg(const RValue* args) { return TimeLine_Find(ZKGetInt32(args, 0)); }

ZK_BUILTIN(F_TimeLineExists) { Function_SetReal(result, TimeLine_Exists(ZKGetInt32(args, 0)) ? 1 : 0); }
ZK_BUILTIN(F_TimeLineName) { SetText(result, TimeLine_GetName(ZKGetInt32(args, 0))); }
ZK_BUILTIN(F_TimeLineAdd) { Function_SetReal(result, TimeLine_Add()); }
ZK_BUILTIN(F_TimeLineDelete) {
    const int index = ZKGetInt32(args, 0);
    if (!TimeLine_Exists(index)) {
        Report("Trying to delete non-existing timeline.");
        return Function_SetReal(result, 0);
    }
    Function_SetReal(result, TimeLine_Delete(index) ? 1 : 0);
}
ZK_BUILTIN(F_TimeLineMomentClear) {
    // A missing time line does nothing; ClearMoment gets the step from argument 1.
    if (CTimeLine* t = TimeLineArg(args)) t->ClearMoment(ZKGetInt32(args, 1));
}
ZK_BUILTIN(F_TimeLineClear) {
    if (CTimeLine* t = TimeLineArg(args)) t->Clear();
}
ZK_BUILTIN(F_TimeLineSize) {
    const CTimeLine* t = TimeLineArg(args);
    // A missing time line gives -1; otherwise the result is GetCount's number of moments.
    Function_SetReal(result, t ? t->GetCount() : -1);
}
ZK_BUILTIN(F_TimeLineMaxMoment) {
    const CTimeLine* t = TimeLineArg(args);
    // The result is -1 for a missing time line and 0 for one with no moments. Otherwise it is the
    // time of the moment stored last: moments stored at steps 0, 30 and 90 give 90.
    Function_SetReal(result, t == nullptr ? -1 : t->GetCount() == 0 ? 0 : t->GetTime(t->GetCount() - 1));
}
// Takes three arguments but only writes a console line; no moment is added and no result is set.
ZK_BUILTIN(F_TimeLineMomentAdd) { dbg_csol->Output("timeline_moment_add :: deprecated function\n"); }
ZK_BUILTIN(F_TimeLineMomentAddScript) {
    CTimeLine* t = TimeLineArg(args);
    if (t == nullptr) return;
    const int step = ZKGetInt32(args, 1), script = ZKGetInt32(args, 2);
    // FindMoment decides the path. If there is no moment at that step, one is added with the
    // script; if there is, its script is replaced. So this call never makes a second moment for
    // the same step.
    if (t->FindMoment(step) < 0)
        t->AddMomentScript(step, script);
    else
        t->SetMomentScript(step, script);
}

// ---- Object definitions -------------------------------------------------------------------------

CObject* ObjectArg(const RValue* args) { return Object_Lookup(ZKGetInt32(args, 0)); }

ZK_BUILTIN(F_ObjectExists) { Function_SetReal(result, Object_Exists(ZKGetInt32(args, 0)) ? 1 : 0); }
ZK_BUILTIN(F_ObjectName) { SetText(result, Object_GetName(ZKGetInt32(args, 0))); }
template <typename Get>
void ObjectQuery(RValue& result, const RValue* args, double missing, Get get) {
    // A missing object gives missing: -1 for sprite, depth, mask and parent, and 0 for the flag
    // queries.
    const CObject* o = ObjectArg(args);
    Function_SetReal(result, o ? get(*o) : missing);
}
ZK_BUILTIN(F_ObjectGetSprite) { ObjectQuery(result, args, -1, [](const CObject& o) { return o.spriteIndex; }); }
ZK_BUILTIN(F_ObjectGetDepth) { ObjectQuery(result, args, -1, [](const CObject& o) { return o.depth; }); }
ZK_BUILTIN(F_ObjectGetMask) { ObjectQuery(result, args, -1, [](const CObject& o) { return o.maskIndex; }); }
ZK_BUILTIN(F_ObjectGetParent) { ObjectQuery(result, args, -1, [](const CObject& o) { return o.parentIndex; }); }
// SOLID, VISIBLE and PERSISTENT are bits of one flags word; each is masked out and turned into 1
// or 0.
ZK_BUILTIN(F_ObjectGetSolid) { ObjectQuery(result, args, 0, [](const CObject& o) { return (o.flags & OBJECT_SOLID) ? 1 : 0; }); }
ZK_BUILTIN(F_ObjectGetVisible) {
    ObjectQuery(result, args, 0, [](const CObject& o) { return (o.flags & OBJECT_VISIBLE) ? 1 : 0; });
}
ZK_BUILTIN(F_ObjectGetPersistent) {
    ObjectQuery(result, args, 0, [](const CObject& o) { return (o.flags & OBJECT_PERSISTENT) ? 1 : 0; });
}
ZK_BUILTIN(F_ObjectGetPhysics) { ObjectQuery(result, args, 0, [](const CObject& o) { return o.usesPhysics ? 1 : 0; }); }
ZK_BUILTIN(F_ObjectIsAncestor) {
    const int ancestor = ZKGetInt32(args, 1);
    const CObject* o = ObjectArg(args);
    // The walk is bounded by the object count, so a damaged parent chain cannot hold it.
    for (int hops = Object_GetCount() + 1; o != nullptr && hops-- > 0; o = Object_Lookup(o->parentIndex)) {
        // The test is on parentIndex, starting with the queried object itself. Example: A's parent
        // is B and B's parent is C. Asking whether C is an ancestor of A checks A's parent B,
        // moves to B, finds C there and gives 1.
        if (o->parentIndex == ancestor) return Function_SetReal(result, 1);
    }
    Function_SetReal(result, 0);
}
ZK_BUILTIN(F_ObjectSetSprite) {
    // These setters write the field directly. They do not check that the new sprite or mask index
    // exists and do not refresh anything.
    if (CObject* o = ObjectArg(args)) o->spriteIndex = ZKGetInt32(args, 1);
}
ZK_BUILTIN(F_ObjectSetDepth) {
    if (CObject* o = ObjectArg(args)) o->depth = ZKGetInt32(args, 1);
}
ZK_BUILTIN(F_ObjectSetMask) {
    if (CObject* o = ObjectArg(args)) o->maskIndex = ZKGetInt32(args, 1);
}
// Argument 1 true sets the bit and false clears it; every other bit in flags is kept.
void SetObjectFlag(const RValue* args, uint32_t bit) {
    CObject* o = ObjectArg(args);
    if (o == nullptr) return;
    if (ZKGetBool(args, 1))
        o->flags |= bit;
    else
        o->flags &= ~bit;
}
ZK_BUILTIN(F_ObjectSetSolid) { SetObjectFlag(args, OBJECT_SOLID); }
ZK_BUILTIN(F_ObjectSetVisible) { SetObjectFlag(args, OBJECT_VISIBLE); }
ZK_BUILTIN(F_ObjectSetPersistent) { SetObjectFlag(args, OBJECT_PERSISTENT); }
// Collisions map to the OBJECT_IN_TREE bit through the same helper.
ZK_BUILTIN(F_ObjectSetCollisions) { SetObjectFlag(args, OBJECT_IN_TREE); }
ZK_BUILTIN(F_ObjectSetParent) {
    const int index = ZKGetInt32(args, 0), parent = ZKGetInt32(args, 1);
    CObject* o = Object_Lookup(index);
    // Naming the object as its own parent, or naming a missing object, returns without a report.
    if (parent == index || o == nullptr) return;
    // Any negative parent index takes this clearing path, not only -1.
    if (parent < 0) {
        // No parent from now on: the record goes too, so nothing is inherited any more.
        Object_SetParent(o, nullptr);
        Object_RebuildEventLists();
        return;
    }
    CObject* p = Object_Lookup(parent);
    if (p == nullptr) return Report("Setting a non-existing parent.");
    // The cycle check calls Object_InheritsFrom with the proposed parent and this index. When it
    // holds, the parent is left unchanged and the event lists are not rebuilt.
    if (Object_InheritsFrom(p, index)) return Report("Creating a cycle in the parent relation.");
    Object_SetParent(o, p);
    // Event lists are rebuilt after every accepted parent change, including the clearing path
    // above.
    Object_RebuildEventLists();
}
ZK_BUILTIN(F_ObjectAdd) { Function_SetReal(result, Object_Add()); }
ZK_BUILTIN(F_ObjectDelete) {
    const int index = ZKGetInt32(args, 0);
    if (!Object_Exists(index)) {
        Report("Trying to delete non-existing object.");
        return Function_SetReal(result, 0);
    }
    Function_SetReal(result, Object_Delete(index) ? 1 : 0);
}
ZK_BUILTIN(F_ObjectEventClear) {
    CObject* o = ObjectArg(args);
    if (o == nullptr) return;
    // Compiled handlers cannot be taken away: the handler stays and keeps running.
    if (Object_GetEvent(o, ZKGetInt32(args, 1), ZKGetInt32(args, 2)) != nullptr) Object_RebuildEventLists();
}
ZK_BUILTIN(F_ObjectEventAdd) { dbg_csol->Output("object_event_add :: deprecated function\n"); }

// ---- Room resources -----------------------------------------------------------------------------

CRoom* RoomArg(const RValue* args) { return Room_Find(ZKGetInt32(args, 0)); }

// The field is taken by reference, so the owned pointer itself is replaced. The old text is freed
// first, and a null text leaves the field null. Example: "abc" gives n = 4, so the terminator is
// copied too.
void ReplaceText(char*& owned, const char* text) {
    MM_Free(owned);
    owned = nullptr;
    if (text == nullptr) return;
    const size_t n = std::strlen(text) + 1;
    owned = static_cast<char*>(MM_Alloc(n));
    std::memcpy(owned, text, n);
}

ZK_BUILTIN(F_RoomExists) { Function_SetReal(result, Room_Exists(ZKGetInt32(args, 0)) ? 1 : 0); }
ZK_BUILTIN(F_RoomName) { SetText(result, Room_GetName(ZKGetInt32(args, 0))); }
ZK_BUILTIN(F_RoomSetWidth) {
    // Width and height are written as given, with no range check.
    if (CRoom* r = RoomArg(args)) r->width = ZKGetInt32(args, 1);
}
ZK_BUILTIN(F_RoomSetHeight) {
    if (CRoom* r = RoomArg(args)) r->height = ZKGetInt32(args, 1);
}
ZK_BUILTIN(F_RoomSetCaption) {
    // Caption and creation code both go through ReplaceText, so the room keeps its own copy after
    // the argument's string is released.
    CRoom* r = RoomArg(args);
    if (r == nullptr) return;
    ZKStringArg text = ZKGetString(args, 1);
    ReplaceText(r->caption, text.c_str());
}
ZK_BUILTIN(F_RoomSetPersistent) {
    if (CRoom* r = RoomArg(args)) r->persistent = ZKGetBool(args, 1);
}
ZK_BUILTIN(F_RoomSetCode) {
    CRoom* r = RoomArg(args);
    if (r == nullptr) return;
    ZKStringArg text = ZKGetString(args, 1);
    ReplaceText(r->creationCodeText, text.c_str());
}
ZK_BUILTIN(F_RoomSetBackgroundColour) {
    CRoom* r = RoomArg(args);
    if (r == nullptr) return;
    // The colour is read as an unsigned 32-bit value and the show flag from argument 2.
    r->colour = ZKGetUint32(args, 1);
    r->showColour = ZKGetBool(args, 2);
}
ZK_BUILTIN(F_RoomSetBackground) {
    CRoom* r = RoomArg(args);
    const int slot = ZKGetInt32(args, 1);
    // Only slots 0 to 7 are accepted. Any other slot, or a missing room, leaves the room
    // unchanged.
    if (r == nullptr || slot < 0 || slot > 7) return;
    RoomBackground& b = r->backgrounds[slot];
    b.visible = ZKGetBool(args, 2);
    b.foreground = ZKGetBool(args, 3);
    b.index = ZKGetInt32(args, 4);
    b.x = ZKGetFloat(args, 5);
    b.y = ZKGetFloat(args, 6);
    b.htiled = ZKGetBool(args, 7);
    b.vtiled = ZKGetBool(args, 8);
    b.hspeed = ZKGetFloat(args, 9);
    b.vspeed = ZKGetFloat(args, 10);
    // The scales are not read from arguments: each call resets them to 1, while alpha comes from
    // argument 11.
    b.xscale = 1.0f;
    b.yscale = 1.0f;
    b.alpha = ZKGetFloat(args, 11);
}
RoomView* ViewArg(const RValue* args) {
    CRoom* r = RoomArg(args);
    const int view = ZKGetInt32(args, 1);
    // Shared by every view built-in: it gives null for a missing room or for a view number, read
    // from argument 1, outside 0 to 7.
    return r != nullptr && view >= 0 && view <= 7 ? &r->views[view] : nullptr;
}
ZK_BUILTIN(F_RoomSetView) {
    RoomView* v = ViewArg(args);
    if (v == nullptr) return;
    // Arguments 2 to 15 fill the view in order. The four view fields are floats; port, border,
    // speed and object are integers.
    v->visible = ZKGetBool(args, 2);
    v->xview = ZKGetFloat(args, 3);
    v->yview = ZKGetFloat(args, 4);
    v->wview = ZKGetFloat(args, 5);
    v->hview = ZKGetFloat(args, 6);
    v->xport = ZKGetInt32(args, 7);
    v->yport = ZKGetInt32(args, 8);
    v->wport = ZKGetInt32(args, 9);
    v->hport = ZKGetInt32(args, 10);
    v->hborder = ZKGetInt32(args, 11);
    v->vborder = ZKGetInt32(args, 12);
    v->hspeed = ZKGetInt32(args, 13);
    v->vspeed = ZKGetInt32(args, 14);
    v->object = ZKGetInt32(args, 15);
}
ZK_BUILTIN(F_RoomSetViewport) {
    RoomView* v = ViewArg(args);
    if (v == nullptr) return;
    // Only visibility and the port rectangle are set; every other field of the view keeps its
    // value.
    v->visible = ZKGetBool(args, 2);
    v->xport = ZKGetInt32(args, 3);
    v->yport = ZKGetInt32(args, 4);
    v->wport = ZKGetInt32(args, 5);
    v->hport = ZKGetInt32(args, 6);
}
ZK_BUILTIN(F_RoomGetViewport) {
    const RoomView* v = ViewArg(args);
    // A missing room or out-of-range view gives five zeros. Otherwise the array holds visible as 1
    // or 0, then the port's x, y, width and height.
    const double port[5] = {v && v->visible ? 1.0 : 0.0, v ? double(v->xport) : 0, v ? double(v->yport) : 0,
                            v ? double(v->wport) : 0, v ? double(v->hport) : 0};
    F_ReturnRealArray(result, 5, port);
}
ZK_BUILTIN(F_RoomGetCamera) {
    const RoomView* v = ViewArg(args);
    // The result is -1 when the view cannot be found, otherwise the stored camera value.
    Function_SetReal(result, v ? v->camera : -1);
}
ZK_BUILTIN(F_RoomSetCamera) {
    if (RoomView* v = ViewArg(args)) v->camera = ZKGetInt32(args, 2);
}
ZK_BUILTIN(F_RoomSetViewEnabled) {
    if (CRoom* r = RoomArg(args)) r->enableViews = ZKGetBool(args, 1);
}
ZK_BUILTIN(F_RoomAdd) { Function_SetReal(result, Room_Add()); }
// The index goes to Room_Duplicate unchecked, and its return becomes the result. For room_assign,
// only a false return from Room_Assign is reported.
ZK_BUILTIN(F_RoomDuplicate) { Function_SetReal(result, Room_Duplicate(ZKGetInt32(args, 0))); }
ZK_BUILTIN(F_RoomAssign) {
    if (!Room_Assign(ZKGetInt32(args, 0), ZKGetInt32(args, 1))) Report("Error assigning a room.");
}
ZK_BUILTIN(F_RoomInstanceAdd) {
    CRoom* r = RoomArg(args);
    // A missing room gives -1; otherwise the result is Room_AddInstanceDefinition's return.
    Function_SetReal(result, r ? Room_AddInstanceDefinition(r, ZKGetFloat(args, 1), ZKGetFloat(args, 2), ZKGetInt32(args, 3))
                               : -1);
}
ZK_BUILTIN(F_RoomInstanceClear) {}
// The shared part of the two tile forms: the background is checked first, then the room.
void AddTile(RValue& result, const RValue* args, float xscale, float yscale, uint32_t blend) {
    // The background is checked before the room. A missing background is reported even when the
    // room is missing too, while a missing room on its own gives -1 silently.
    const int background = ZKGetInt32(args, 1);
    if (!Background_Exists(background)) {
        Report("Background does not exist.");
        return Function_SetReal(result, -1);
    }
    CRoom* r = RoomArg(args);
    if (r == nullptr) return Function_SetReal(result, -1);
    Function_SetReal(result, Room_AddTileDefinition(r, background, ZKGetInt32(args, 2), ZKGetInt32(args, 3),
                                                    ZKGetInt32(args, 4), ZKGetInt32(args, 5), ZKGetFloat(args, 6),
                                                    ZKGetFloat(args, 7), ZKGetFloat(args, 8), xscale, yscale, blend));
}
// The plain form uses scales of 1 and the blend 0xFFFFFFFF, the same value the ext form builds for
// an alpha of 1.
ZK_BUILTIN(F_RoomTileAdd) { AddTile(result, args, 1.0f, 1.0f, 0xFFFFFFFFu); }
ZK_BUILTIN(F_RoomTileAddExt) {
    // Alpha is clamped to 0..1, multiplied by 255 and truncated into the top byte, with the low 24
    // bits all set. Example: 0.5 gives 127 and a blend of 0x7FFFFFFF; 1.5 clamps to 1 and gives
    // 0xFFFFFFFF.
    const double alpha = std::clamp(ZKGetReal(args, 11), 0.0, 1.0);
    const uint32_t blend = (static_cast<uint32_t>(alpha * 255.0) << 24) | 0xFFFFFFu;
    AddTile(result, args, ZKGetFloat(args, 9), ZKGetFloat(args, 10), blend);
}
ZK_BUILTIN(F_RoomTileClear) {
    if (CRoom* r = RoomArg(args)) Room_ClearTileDefinitions(r);
}

// ---- Asset lookups ------------------------------------------------------------------------------

ZK_BUILTIN(F_AssetGetIndex) {
    ZKStringArg name = ZKGetString(args, 0);
    // Code_Constant_ResolveName writes straight into the result; this built-in sets nothing
    // itself.
    Code_Constant_ResolveName(name.c_str(), &result);
}
ZK_BUILTIN(F_AssetGetType) {
    ZKStringArg name = ZKGetString(args, 0);
    // Table order matters: the first finder returning 0 or more decides. A name held by both an
    // object and a sprite gives the object's code. Sounds are tried in Sound_Find and then
    // Audio_Find, both with code 2, and scripts are tried before rooms.
    const struct { int (*find)(const char*); int code; } order[] = {
        {Object_FindByName, 0},     {Sprite_FindByName, 1},   {Sound_Find, 2},        {Audio_Find, 2},
        {Background_FindByName, 4}, {Path_FindByName, 5},     {Font_FindByName, 7},   {TimeLine_FindByName, 8},
        {Script_FindByName, 6},     {Room_FindByName, 3},     {Shader_FindByName, 10},
    };
    int type = -1;
    // A name argument that tests false skips every lookup and gives -1, as does a name that no
    // finder knows.
    if (name) {
        for (const auto& o : order) {
            if (o.find(name.c_str()) < 0) continue;
            type = o.code;
            break;
        }
    }
    Function_SetReal(result, type);
}

}  // namespace

void Function_Resource_Init() {
    // Read once here, it decides which of the layer-only and non-layer names get registered, so
    // the set of built-ins is fixed when this runs.
    const bool layers = g_General.layerMode;
    // Sprites.
    Function_Add("sprite_exists", F_SpriteExists, 1, 1);
    // Each Function_Add binds a script name to a built-in along with the number of arguments it
    // takes. Several names share one built-in, such as sprite_name and sprite_get_name.
    Function_Add("sprite_name", F_SpriteName, 1, 1);
    Function_Add("sprite_get_name", F_SpriteName, 1, 1);
    Function_Add("sprite_get_number", F_SpriteGetNumber, 1, 1);
    Function_Add("sprite_get_width", F_SpriteGetWidth, 1, 1);
    Function_Add("sprite_get_height", F_SpriteGetHeight, 1, 1);
    Function_Add("sprite_get_xoffset", F_SpriteGetXOffset, 1, 1);
    Function_Add("sprite_get_yoffset", F_SpriteGetYOffset, 1, 1);
    Function_Add("sprite_get_bbox_mode", F_SpriteGetBBoxMode, 1, 1);
    Function_Add("sprite_get_bbox_left", F_SpriteGetBBoxLeft, 1, 1);
    Function_Add("sprite_get_bbox_top", F_SpriteGetBBoxTop, 1, 1);
    Function_Add("sprite_get_bbox_right", F_SpriteGetBBoxRight, 1, 1);
    Function_Add("sprite_get_bbox_bottom", F_SpriteGetBBoxBottom, 1, 1);
    Function_Add("sprite_get_precise", F_SpriteGetPrecise, 1, 1);
    Function_Add("sprite_get_transparent", F_SpriteGetTransparent, 1, 1);
    Function_Add("sprite_get_smooth", F_SpriteGetSmooth, 1, 1);
    Function_Add("sprite_get_preload", F_SpriteGetPreload, 1, 1);
    // The speed getters and sprite_set_speed exist only in layer mode.
    if (layers) {
        Function_Add("sprite_get_speed_type", F_SpriteGetSpeedType, 1, 1);
        Function_Add("sprite_get_speed", F_SpriteGetSpeed, 1, 1);
    }
    Function_Add("sprite_set_offset", F_SpriteSetOffset, 3, 1);
    Function_Add("sprite_set_bbox_mode", F_SpriteSetBBoxMode, 2, 1);
    Function_Add("sprite_set_bbox", F_SpriteSetBBox, 5, 1);
    Function_Add("sprite_set_precise", F_SpriteSetPrecise, 2, 1);
    if (layers) Function_Add("sprite_set_speed", F_SpriteSetSpeed, 3, 1);
    Function_Add("sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2, 1);
    Function_Add("sprite_collision_mask", F_SpriteCollisionMask, 9, 1);
    Function_Add("sprite_add", F_SpriteAdd, 6, 1);
    Function_Add("sprite_replace", F_SpriteReplace, 7, 1);
    Function_Add("sprite_replace_alpha", F_SpriteReplaceAlpha, 7, 1);
    // The template argument picks screen or surface. Each instantiation is its own built-in, and
    // each surface form takes one more argument, the surface id.
    Function_Add("sprite_create_from_screen", F_SpriteCreateFrom<false>, 8, 1);
    Function_Add("sprite_create_from_surface", F_SpriteCreateFrom<true>, 9, 1);
    Function_Add("sprite_add_from_screen", F_SpriteAddFrom<false>, 7, 1);
    Function_Add("sprite_add_from_surface", F_SpriteAddFrom<true>, 8, 1);
    Function_Add("sprite_delete", F_SpriteDelete, 1, 1);
    Function_Add("sprite_duplicate", F_SpriteDuplicate, 1, 1);
    Function_Add("sprite_assign", F_SpriteAssign, 2, 1);
    Function_Add("sprite_merge", F_SpriteMerge, 2, 1);
    Function_Add("sprite_save", F_SpriteSave, 3, 1);
    Function_Add("sprite_save_strip", F_SpriteSaveStrip, 2, 1);
    // These two names are bound to F_Unsupported, so they give -1 with a console line.
    Function_Add("sprite_add_sprite", F_Unsupported, 1, 1);
    Function_Add("sprite_replace_sprite", F_Unsupported, 2, 1);
    Function_Add("sprite_prefetch", F_SpritePrefetch, 1, 1);
    Function_Add("sprite_flush", F_SpriteFlush, 1, 1);
    Function_Add("sprite_prefetch_multi", F_SpritePrefetchMulti, 1, 1);
    Function_Add("sprite_flush_multi", F_SpriteFlushMulti, 1, 1);
    // sprite_get_tpe and both cache-size names are bound to F_NoEffectZero and give 0 whatever
    // they are passed.
    Function_Add("sprite_get_tpe", F_NoEffectZero, 2, 1);
    Function_Add("sprite_set_cache_size", F_NoEffectZero, 2, 1);
    Function_Add("sprite_set_cache_size_ext", F_NoEffectZero, 3, 1);
    // Backgrounds.
    Function_Add("background_exists", F_BackgroundExists, 1, 1);
    Function_Add("background_name", F_BackgroundName, 1, 1);
    Function_Add("background_get_name", F_BackgroundName, 1, 1);
    Function_Add("background_get_width", F_BackgroundGetWidth, 1, 1);
    Function_Add("background_get_height", F_BackgroundGetHeight, 1, 1);
    Function_Add("background_get_transparent", F_BackgroundGetTransparent, 1, 1);
    Function_Add("background_get_smooth", F_BackgroundGetSmooth, 1, 1);
    Function_Add("background_get_preload", F_BackgroundGetPreload, 1, 1);
    Function_Add("background_set_alpha_from_background", F_BackgroundSetAlphaFromBackground, 2, 1);
    Function_Add("background_create_colour", F_BackgroundCreateColour, 3, 1);
    Function_Add("background_create_color", F_BackgroundCreateColour, 3, 1);
    Function_Add("background_create_gradient", F_BackgroundCreateGradient, 5, 1);
    Function_Add("background_create_from_screen", F_BackgroundCreateFrom<false>, 6, 1);
    Function_Add("background_create_from_surface", F_BackgroundCreateFrom<true>, 7, 1);
    Function_Add("background_add", F_BackgroundAdd, 3, 1);
    Function_Add("background_replace", F_BackgroundReplace, 4, 1);
    // background_replace_alpha shares F_BackgroundReplace, so it behaves exactly like
    // background_replace.
    Function_Add("background_replace_alpha", F_BackgroundReplace, 4, 1);
    Function_Add("background_add_background", F_Unsupported, 1, 1);
    Function_Add("background_replace_background", F_Unsupported, 2, 1);
    Function_Add("background_delete", F_BackgroundDelete, 1, 1);
    Function_Add("background_duplicate", F_BackgroundDuplicate, 1, 1);
    Function_Add("background_assign", F_BackgroundAssign, 2, 1);
    Function_Add("background_save", F_BackgroundSave, 2, 1);
    Function_Add("background_prefetch", F_BackgroundPrefetch, 1, 1);
    Function_Add("background_flush", F_BackgroundFlush, 1, 1);
    Function_Add("background_prefetch_multi", F_BackgroundPrefetchMulti, 1, 1);
    Function_Add("background_flush_multi", F_BackgroundFlushMulti, 1, 1);
    // Sounds.
    Function_Add("sound_exists", F_SoundExists, 1, 1);
    Function_Add("sound_name", F_SoundName, 1, 1);
    Function_Add("sound_get_name", F_SoundName, 1, 1);
    Function_Add("sound_get_kind", F_SoundGetKind, 1, 1);
    Function_Add("sound_get_preload", F_SoundGetPreload, 1, 1);
    Function_Add("sound_discard", F_SoundDiscard, 1, 1);
    Function_Add("sound_restore", F_SoundRestore, 1, 1);
    Function_Add("sound_add", F_SoundAdd, 3, 1);
    Function_Add("sound_replace", F_SoundReplace, 4, 1);
    Function_Add("sound_delete", F_SoundDelete, 1, 1);
    Function_Add("audio_delete", F_SoundDelete, 1, 1);
    // Fonts.
    Function_Add("font_exists", F_FontExists, 1, 1);
    Function_Add("font_name", F_FontName, 1, 1);
    Function_Add("font_get_name", F_FontName, 1, 1);
    Function_Add("font_get_fontname", F_FontGetFontName, 1, 1);
    Function_Add("font_get_size", F_FontGetSize, 1, 1);
    Function_Add("font_get_bold", F_FontGetBold, 1, 1);
    Function_Add("font_get_italic", F_FontGetItalic, 1, 1);
    Function_Add("font_get_first", F_FontGetFirst, 1, 1);
    Function_Add("font_get_last", F_FontGetLast, 1, 1);
    Function_Add("font_add_enable_aa", F_FontAddEnableAA, 1, 1);
    Function_Add("font_add_get_enable_aa", F_FontAddGetEnableAA, 0, 1);
    Function_Add("font_add", F_FontAdd, 6, 1);
    Function_Add("font_add_sprite", F_FontAddSprite, 4, 1);
    Function_Add("font_add_sprite_ext", F_FontAddSpriteExt, 4, 1);
    Function_Add("font_replace_sprite", F_FontReplaceSprite, 5, 1);
    Function_Add("font_replace_sprite_ext", F_FontReplaceSpriteExt, 5, 1);
    Function_Add("font_delete", F_FontDelete, 1, 1);
    Function_Add("font_set_dynamic_texture_size", F_FontSetDynamicTextureSize, 1, 1);
    Function_Add("font_get_dynamic_texture_size", F_FontGetDynamicTextureSize, 0, 1);
    Function_Add("font_set_cache_size", F_NoEffectZero, 2, 1);
    // Paths.
    Function_Add("path_exists", F_PathExists, 1, 1);
    Function_Add("path_name", F_PathName, 1, 1);
    Function_Add("path_get_name", F_PathName, 1, 1);
    Function_Add("path_get_length", F_PathGetLength, 1, 1);
    Function_Add("path_get_time", F_PathGetTime, 2, 1);
    Function_Add("path_get_kind", F_PathGetKind, 1, 1);
    Function_Add("path_get_closed", F_PathGetClosed, 1, 1);
    Function_Add("path_get_precision", F_PathGetPrecision, 1, 1);
    Function_Add("path_get_number", F_PathGetNumber, 1, 1);
    Function_Add("path_get_point_x", F_PathGetPointX, 2, 1);
    Function_Add("path_get_point_y", F_PathGetPointY, 2, 1);
    Function_Add("path_get_point_speed", F_PathGetPointSpeed, 2, 1);
    Function_Add("path_get_x", F_PathGetX, 2, 1);
    Function_Add("path_get_y", F_PathGetY, 2, 1);
    Function_Add("path_get_speed", F_PathGetSpeed, 2, 1);
    Function_Add("path_set_kind", F_PathSetKind, 2, 1);
    Function_Add("path_set_closed", F_PathSetClosed, 2, 1);
    Function_Add("path_set_precision", F_PathSetPrecision, 2, 1);
    Function_Add("path_add", F_PathAdd, 0, 1);
    Function_Add("path_duplicate", F_PathDuplicate, 1, 1);
    Function_Add("path_assign", F_PathAssign, 2, 1);
    Function_Add("path_append", F_PathAppend, 2, 1);
    Function_Add("path_delete", F_PathDelete, 1, 1);
    Function_Add("path_add_point", F_PathAddPoint, 4, 1);
    Function_Add("path_insert_point", F_PathInsertPoint, 5, 1);
    Function_Add("path_change_point", F_PathChangePoint, 5, 1);
    Function_Add("path_delete_point", F_PathDeletePoint, 2, 1);
    Function_Add("path_clear_points", F_PathClearPoints, 1, 1);
    Function_Add("path_reverse", F_PathReverse, 1, 1);
    Function_Add("path_mirror", F_PathMirror, 1, 1);
    Function_Add("path_flip", F_PathFlip, 1, 1);
    Function_Add("path_rotate", F_PathRotate, 2, 1);
    Function_Add("path_rescale", F_PathRescale, 3, 1);
    Function_Add("path_shift", F_PathShift, 3, 1);
    // Scripts.
    Function_Add("script_exists", F_ScriptExists, 1, 1);
    Function_Add("script_get_name", F_ScriptGetName, 1, 1);
    Function_Add("script_get_text", F_ScriptGetText, 1, 1);
    // The only registration with -1: F_ScriptExecute checks argc itself and caps how many
    // arguments it forwards.
    Function_Add("script_execute", F_ScriptExecute, -1, 1);
    // Time lines.
    Function_Add("timeline_exists", F_TimeLineExists, 1, 1);
    Function_Add("timeline_name", F_TimeLineName, 1, 1);
    Function_Add("timeline_get_name", F_TimeLineName, 1, 1);
    Function_Add("timeline_add", F_TimeLineAdd, 0, 1);
    Function_Add("timeline_delete", F_TimeLineDelete, 1, 1);
    Function_Add("timeline_moment_clear", F_TimeLineMomentClear, 2, 1);
    Function_Add("timeline_clear", F_TimeLineClear, 1, 1);
    Function_Add("timeline_size", F_TimeLineSize, 1, 1);
    Function_Add("timeline_max_moment", F_TimeLineMaxMoment, 1, 1);
    Function_Add("timeline_moment_add", F_TimeLineMomentAdd, 3, 1);
    Function_Add("timeline_moment_add_script", F_TimeLineMomentAddScript, 3, 1);
    // Object definitions.
    Function_Add("object_exists", F_ObjectExists, 1, 1);
    Function_Add("object_name", F_ObjectName, 1, 1);
    Function_Add("object_get_name", F_ObjectName, 1, 1);
    Function_Add("object_get_sprite", F_ObjectGetSprite, 1, 1);
    // Depth getters and setters are registered only outside layer mode.
    if (!layers) Function_Add("object_get_depth", F_ObjectGetDepth, 1, 1);
    Function_Add("object_get_mask", F_ObjectGetMask, 1, 1);
    Function_Add("object_get_parent", F_ObjectGetParent, 1, 1);
    Function_Add("object_get_solid", F_ObjectGetSolid, 1, 1);
    Function_Add("object_get_visible", F_ObjectGetVisible, 1, 1);
    Function_Add("object_get_persistent", F_ObjectGetPersistent, 1, 1);
    Function_Add("object_get_physics", F_ObjectGetPhysics, 1, 1);
    Function_Add("object_is_ancestor", F_ObjectIsAncestor, 2, 1);
    Function_Add("object_set_sprite", F_ObjectSetSprite, 2, 1);
    if (!layers) Function_Add("object_set_depth", F_ObjectSetDepth, 2, 1);
    Function_Add("object_set_mask", F_ObjectSetMask, 2, 1);
    Function_Add("object_set_solid", F_ObjectSetSolid, 2, 1);
    Function_Add("object_set_visible", F_ObjectSetVisible, 2, 1);
    Function_Add("object_set_persistent", F_ObjectSetPersistent, 2, 1);
    Function_Add("object_set_collisions", F_ObjectSetCollisions, 2, 1);
    Function_Add("object_set_parent", F_ObjectSetParent, 2, 1);
    Function_Add("object_add", F_ObjectAdd, 0, 1);
    Function_Add("object_delete", F_ObjectDelete, 1, 1);
    Function_Add("object_event_clear", F_ObjectEventClear, 3, 1);
    Function_Add("object_event_add", F_ObjectEventAdd, 4, 1);
    // Room resources.
    Function_Add("room_exists", F_RoomExists, 1, 1);
    Function_Add("room_name", F_RoomName, 1, 1);
    Function_Add("room_get_name", F_RoomName, 1, 1);
    Function_Add("room_set_width", F_RoomSetWidth, 2, 1);
    Function_Add("room_set_height", F_RoomSetHeight, 2, 1);
    Function_Add("room_set_caption", F_RoomSetCaption, 2, 1);
    Function_Add("room_set_persistent", F_RoomSetPersistent, 2, 1);
    Function_Add("room_set_code", F_RoomSetCode, 2, 1);
    Function_Add("room_set_background_colour", F_RoomSetBackgroundColour, 3, 1);
    Function_Add("room_set_background_color", F_RoomSetBackgroundColour, 3, 1);
    Function_Add("room_set_background", F_RoomSetBackground, 12, 1);
    // room_set_view exists only outside layer mode and the viewport and camera forms only in it,
    // while room_set_view_enabled is registered in both.
    if (!layers) Function_Add("room_set_view", F_RoomSetView, 16, 1);
    if (layers) {
        Function_Add("room_set_viewport", F_RoomSetViewport, 7, 1);
        Function_Add("room_get_viewport", F_RoomGetViewport, 2, 1);
        Function_Add("room_get_camera", F_RoomGetCamera, 2, 1);
        Function_Add("room_set_camera", F_RoomSetCamera, 3, 1);
    }
    Function_Add("room_set_view_enabled", F_RoomSetViewEnabled, 2, 1);
    Function_Add("room_add", F_RoomAdd, 0, 1);
    Function_Add("room_duplicate", F_RoomDuplicate, 1, 1);
    Function_Add("room_assign", F_RoomAssign, 2, 1);
    Function_Add("room_instance_add", F_RoomInstanceAdd, 4, 1);
    Function_Add("room_instance_clear", F_RoomInstanceClear, 1, 1);
    Function_Add("room_tile_add", F_RoomTileAdd, 9, 1);
    Function_Add("room_tile_add_ext", F_RoomTileAddExt, 12, 1);
    Function_Add("room_tile_clear", F_RoomTileClear, 1, 1);
    // Asset lookups.
    Function_Add("asset_get_index", F_AssetGetIndex, 1, 1);
    Function_Add("asset_get_type", F_AssetGetType, 1, 1);
}
