/*
 * Keeps surface records in a hash table made on first use, each record owning a texture page made
 * as a render target, plus a stack of saved target frames kept beside the device's own target
 * stack. Creating takes the first free id counting up from a counter, and remaking an id keeps
 * that id. Resizing and freeing flush the batch before the page goes. A stage 0 SetTarget saves
 * the viewport, view, projection flag and all four stage targets, pushes the device target and
 * sets a view over the whole surface. Each such call needs one ResetTarget to pop that frame and
 * restore them.
 */
#include "Graphics_API/GR_Surface.h"

#include <cmath>
#include <cstring>

#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_DeviceTexture.h"
#include "Graphics_API/GR_Frame.h"
#include "Graphics_API/GR_GUI.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/Graphics_Options.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Platform/Hash.h"
#include "Platform/MemoryManager.h"
#include "Platform/TBitmap.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Services/RunSettings.h"

GR_AppSurfaceSettings g_GRAppSurface;

namespace {

// One saved frame: the viewport, the view rectangle and angle, the projection flag, and the
// surface ids bound to the four stages before a stage 0 SetTarget.
struct TargetFrame {
    int viewportX, viewportY, viewportW, viewportH;
    float viewX, viewY, viewW, viewH, viewAngle;
    bool projectionFlag;
    int targets[4];
};

// current holds the surface id per stage, -1 for none; depth counts the used frames of stack and
// stays at or below GR_SURFACE_STACK_FRAMES.
struct SurfaceState {
    CHash<GR_SurfaceRecord>* table = nullptr;
    int nextId = 0;
    int current[4] = {-1, -1, -1, -1};
    TargetFrame stack[GR_SURFACE_STACK_FRAMES];
    int depth = 0;
};
SurfaceState g_surf;

// Made on first use; GR_Surface_Find tests the pointer instead, so plain lookups never create the
// table.
CHash<GR_SurfaceRecord>& Table() {
    if (!g_surf.table) g_surf.table = new CHash<GR_SurfaceRecord>(128);
    return *g_surf.table;
}

// Null for a missing record or for a page with no device texture, such as page -1 after FreePage.
DeviceTexture* TextureOf(const GR_SurfaceRecord* s) { return s ? GR_Texture_GetObject(s->page) : nullptr; }

// Makes the record's page at the size; false when the device gave no texture.
bool MakePage(GR_SurfaceRecord* s, int width, int height, int format) {
    // On failure the record stays in the table with page -1 and size 0 × 0; CreateSpecial ignores
    // the result, so callers must check the page.
    s->page = GR_Texture_CreatePageEmpty(width, height, true, format);
    DeviceTexture* t = GR_Texture_GetObject(s->page);
    if (!t) {
        if (s->page >= 0) GR_Texture_FreePage(s->page);
        s->page = -1;
        s->width = s->height = 0;
        return false;
    }
    s->width = width;
    s->height = height;
    return true;
}

// Only the application surface's cached size changes, and a failed page reports 1 × 1 rather than
// 0 × 0.
void NoteAppSurfaceSize(const GR_SurfaceRecord* s) {
    if (s->id != g_GRAppSurface.id) return;
    bool ok = s->page >= 0;
    g_GRAppSurface.width = ok ? s->width : 1;
    g_GRAppSurface.height = ok ? s->height : 1;
}

// The view of a target of w × h: the window rectangle, or the default camera in layer mode.
void SetViewFor(float x, float y, float w, float h, float angle) {
    if (g_General.layerMode) GR_View_SetCamera(x, y, w, h, angle);
    else GR_View_Set(x, y, w, h, angle);
}

}  // namespace

// Zeroing the whole struct first also clears resizePending and the pending size.
void GR_AppSurface_Reset() {
    g_GRAppSurface = {};
    g_GRAppSurface.enabled = true;
    g_GRAppSurface.drawnAutomatically = true;
    g_GRAppSurface.inUse = true;
    g_GRAppSurface.id = -1;
    g_GRAppSurface.width = g_GRAppSurface.requestedW = g_General.width;
    g_GRAppSurface.height = g_GRAppSurface.requestedH = g_General.height;
}

// Example: enabling while width is 800 makes requestedW 800; disabling keeps the old requested
// size.
void GR_AppSurface_SetEnabled(bool on) {
    g_GRAppSurface.enabled = on;
    if (on) {
        g_GRAppSurface.requestedW = g_GRAppSurface.width;
        g_GRAppSurface.requestedH = g_GRAppSurface.height;
    }
}

// An unknown non-negative id fails before the size check. A maxSize of 0 or below skips the upper
// limit; with 8192, a width of 10000 gives -1.
int GR_Surface_CreateSpecial(int width, int height, int id, int format) {
    GR_SurfaceRecord* s = nullptr;
    if (id != -1) {
        s = Table().Find(id);
        if (!s) return -1;
    }
    int maxSize = GR_Texture_MaxSize();
    if (width < 1 || height < 1 || (maxSize > 0 && (width > maxSize || height > maxSize))) {
        dbg_csol->Output("Invalid surface dimensions\n");
        return -1;
    }
    if (!s) {
        while (Table().Find(g_surf.nextId)) ++g_surf.nextId;
        s = new GR_SurfaceRecord{g_surf.nextId++, -1, 0, 0};
        Table().Insert(s->id, s);
    } else if (s->page >= 0) {
        GR_Surface_FreePage(s->id);
    }
    // The id comes back even when no page was made; GetTexture then gives -1.
    MakePage(s, width, height, format);
    NoteAppSurfaceSize(s);
    return s->id;
}

int GR_Surface_Create(int width, int height, int id) { return GR_Surface_CreateSpecial(width, height, id, 0); }

GR_SurfaceRecord* GR_Surface_Find(int id) { return g_surf.table ? g_surf.table->Find(id) : nullptr; }
bool GR_Surface_Exists(int id) { return GR_Surface_Find(id) != nullptr; }

int GR_Surface_GetWidth(int id) {
    // The id >= 0 test keeps a query for -1 from returning the application size while no
    // application surface exists.
    if (id == g_GRAppSurface.id && id >= 0) return g_GRAppSurface.width;
    GR_SurfaceRecord* s = GR_Surface_Find(id);
    return s ? s->width : -1;
}

int GR_Surface_GetHeight(int id) {
    if (id == g_GRAppSurface.id && id >= 0) return g_GRAppSurface.height;
    GR_SurfaceRecord* s = GR_Surface_Find(id);
    return s ? s->height : -1;
}

int GR_Surface_GetTexture(int id) {
    GR_SurfaceRecord* s = GR_Surface_Find(id);
    return s ? s->page : -1;
}

// If the surface is bound on any stage, one ResetTarget runs before its texture is freed. The
// batcher is told to forget the texture object before the page goes.
void GR_Surface_FreePage(int id) {
    GR_SurfaceRecord* s = GR_Surface_Find(id);
    if (!s) return;
    for (int stage = 0; stage < 4; ++stage)
        if (g_surf.current[stage] == id) {
            GR_Surface_ResetTarget();
            break;
        }
    if (s->page >= 0) {
        GR_Draw_ForgetTexture(GR_Texture_GetObject(s->page));
        GR_Texture_FreePage(s->page);
    }
    s->page = -1;
}

// Flushing first draws any batched work that uses the page. A forced free of the application
// surface also sets its id back to -1.
void GR_Surface_Free(int id, bool force) {
    if (id == g_GRAppSurface.id && !force) return;
    if (!GR_Surface_Exists(id)) return;
    GR_Draw_Flush();
    GR_Surface_FreePage(id);
    Table().DeleteWith(id, kDisposeDelete);
    if (id == g_GRAppSurface.id) g_GRAppSurface.id = -1;
}

// Size is zeroed, and the application size set to 1 × 1, before remaking, so a failed remake
// leaves those values. True only if the same id comes back with a page.
bool GR_Surface_Resize(int id, int width, int height) {
    GR_SurfaceRecord* s = GR_Surface_Find(id);
    if (!s) return false;
    GR_Draw_Flush();
    GR_Surface_FreePage(id);
    s->width = s->height = 0;
    if (id == g_GRAppSurface.id) g_GRAppSurface.width = g_GRAppSurface.height = 1;
    return GR_Surface_Create(width, height, id) == id && s->page >= 0;
}

void GR_Surface_FreeAll() {
    if (!g_surf.table) return;
    GR_Draw_Flush();
    // No saved target may outlive its texture.
    if (g_D3D.device) {
        GR_Target_PopAll();
        GR_Target_UseBackBuffer();
    }
    for (int stage = 0; stage < 4; ++stage) g_surf.current[stage] = -1;
    g_surf.depth = 0;
    CHashIterator<GR_SurfaceRecord> it(g_surf.table);
    for (GR_SurfaceRecord* s = it.First(); s; s = it.Next())
        if (s->page >= 0) {
            GR_Draw_ForgetTexture(GR_Texture_GetObject(s->page));
            GR_Texture_FreePage(s->page);
        }
    g_surf.table->Clear(kDisposeDelete);
    g_GRAppSurface.id = -1;
}

int GR_Surface_Count() { return g_surf.table ? g_surf.table->count : 0; }

// Stages 1 to 3 are set directly and save no frame. Stage 0 saves a frame on every call, even when
// the id is already current. A change flushes the batch and fails without a device. A missing
// texture or a full frame stack fails before anything is saved.
bool GR_Surface_SetTarget(int stage, int id) {
    if (stage < 0 || stage > 3) return false;
    bool changes = id != g_surf.current[stage];
    if (changes) {
        if (!g_D3D.device) return false;
        GR_Draw_Flush();
    }
    GR_SurfaceRecord* s = GR_Surface_Find(id);
    DeviceTexture* t = TextureOf(s);
    if (!t) return false;
    if (g_surf.depth >= GR_SURFACE_STACK_FRAMES) return false;
    if (stage > 0) {
        if (!changes) return true;
        g_surf.current[stage] = id;
        return GR_Target_Set(stage, t);
    }
    // The frame is recorded before the no-change return, so setting the same surface twice still
    // leaves two frames to pop.
    TargetFrame& f = g_surf.stack[g_surf.depth++];
    f = {g_D3D.viewportX, g_D3D.viewportY, g_D3D.viewportW, g_D3D.viewportH, g_D3D.viewX, g_D3D.viewY,
         g_D3D.viewW, g_D3D.viewH, g_D3D.viewAngle, GR_3D_GetProjectionFlag(), {}};
    std::memcpy(f.targets, g_surf.current, sizeof f.targets);
    if (!changes) return true;
    if (!GR_Target_Push()) {
        Error_Show("surface stack is full - ensure surface_reset_target() is called for each surface_set_target().",
                   false);
        return false;
    }
    if (!GR_Target_Set(0, t)) return false;
    // Viewport and view cover the surface: a 256 × 128 surface gets viewport 0, 0, 256, 128 and
    // view 0, 0, 256, 128 at angle 0.
    GR_Viewport_Set(0, 0, s->width, s->height);
    SetViewFor(0, 0, static_cast<float>(s->width), static_cast<float>(s->height), 0);
    g_surf.current[0] = id;
    GR_Matrix_MarkDirty();
    return true;
}

bool GR_Surface_ResetTarget() {
    // With no frame, stage 0 is marked as having no surface and the call reports false.
    if (g_surf.depth == 0) {
        g_surf.current[0] = -1;
        return false;
    }
    TargetFrame& f = g_surf.stack[g_surf.depth - 1];
    // Only a difference between the saved and current stage ids flushes, pops the device target
    // and restores viewport and view; a frame saved without a change is just dropped.
    bool changes = std::memcmp(f.targets, g_surf.current, sizeof f.targets) != 0;
    if (changes) {
        if (!g_D3D.device) return false;
        GR_Draw_Flush();
        if (GR_Target_Depth() > 0) {
            if (!GR_Target_Pop()) return false;
        } else {
            // The device's stack was emptied at a frame end (a set left unbalanced): the saved
            // targets are put back directly.
            for (int stage = 0; stage < 4; ++stage) {
                DeviceTexture* t = TextureOf(GR_Surface_Find(f.targets[stage]));
                if (stage == 0 && !t) GR_Target_UseBackBuffer();
                else GR_Target_Set(stage, t);
            }
        }
    }
    --g_surf.depth;
    std::memcpy(g_surf.current, f.targets, sizeof f.targets);
    GR_3D_SetProjectionFlag(f.projectionFlag);
    // Back at depth 0 inside GUI drawing, GR_GUI_Begin sets up the view instead of the saved
    // frame.
    if (g_GRFrame.inGUI && g_surf.depth == 0) {
        GR_GUI_Begin();
    } else if (changes) {
        GR_Viewport_Set(f.viewportX, f.viewportY, f.viewportW, f.viewportH);
        SetViewFor(f.viewX, f.viewY, f.viewW, f.viewH, f.viewAngle);
    }
    if (changes) GR_Matrix_MarkDirty();
    return true;
}

int GR_Surface_StackDepth() { return g_surf.depth; }
int GR_Surface_CurrentTarget(int stage) { return stage >= 0 && stage < 4 ? g_surf.current[stage] : -1; }

uint32_t* GR_Surface_GrabPixels(int id, int x, int y, int width, int height) {
    GR_SurfaceRecord* s = GR_Surface_Find(id);
    DeviceTexture* t = TextureOf(s);
    if (!g_D3D.device || !t || width < 1 || height < 1) return nullptr;
    GR_Draw_Flush();
    // 64-bit sizes keep x + w and w × h from overflowing int.
    const int64_t w = width, h = height;
    // Out-of-range requests only warn; pixels outside the texture stay zero from the memset.
    if (x < 0 || y < 0 || x + w > t->width || y + h > t->height) {
        dbg_csol->Output("Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d\n", x, y,
                         width, height);
    }
    auto* out = static_cast<uint32_t*>(MM_Alloc(static_cast<size_t>(w * h * 4)));
    std::memset(out, 0, static_cast<size_t>(w * h * 4));
    // The part inside the texture, copied to its place.
    int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    // Example: x = -10, w = 20 on a texture 16 wide gives x0 = 0, x1 = 10, so 10 pixels per row
    // land at column 10 of each output row.
    int64_t x1 = std::min<int64_t>(x + w, t->width), y1 = std::min<int64_t>(y + h, t->height);
    if (x1 > x0 && y1 > y0) {
        int cw = static_cast<int>(x1 - x0), ch = static_cast<int>(y1 - y0);
        uint32_t* part = GR_Surface_ReadPixels(t, static_cast<int>(x0), static_cast<int>(y0), cw, ch);
        if (part) {
            for (int row = 0; row < ch; ++row)
                std::memcpy(out + (y0 - y + row) * w + (x0 - x), part + static_cast<size_t>(row) * cw,
                            static_cast<size_t>(cw) * 4);
            MM_Free(part);
        }
    }
    return out;
}

TBitmap* GR_Surface_GrabBitmap(int id, int x, int y, int width, int height) {
    // The bitmap limit is tested before grabbing, so oversized requests allocate nothing.
    if (width > kBitmapMaxSide || height > kBitmapMaxSide) return nullptr;
    uint32_t* pixels = GR_Surface_GrabPixels(id, x, y, width, height);
    if (!pixels) return nullptr;
    TBitmap* bitmap = TBitmap::FromPixels(pixels, width, height);
    MM_Free(pixels);
    return bitmap;
}

// --- drawing ---------------------------------------------------------------------------------------

namespace {
// Surface angles come in degrees and the texture calls take radians.
constexpr float kDegToRad = 3.14159265f / 180.0f;
}

void GR_Surface_Draw(int id, float x, float y) {
    if (GR_SurfaceRecord* s = GR_Surface_Find(id)) GR_Texture_Draw(s->page, x, y);
}

void GR_Surface_DrawExt(int id, float x, float y, float xs, float ys, float angle, uint32_t colour, float alpha) {
    if (GR_SurfaceRecord* s = GR_Surface_Find(id))
        GR_Texture_DrawExt(s->page, 0, 0, x, y, xs, ys, angle * kDegToRad, colour, alpha);
}

void GR_Surface_DrawStretched(int id, float x, float y, float w, float h, uint32_t colour, float alpha) {
    GR_SurfaceRecord* s = GR_Surface_Find(id);
    // Scale is target size over surface size: 200 wide on a 100-wide surface gives xs = 2. Zero
    // sizes draw nothing and avoid dividing by zero.
    if (!s || w <= 0 || h <= 0 || s->width <= 0 || s->height <= 0) return;
    GR_Texture_DrawExt(s->page, 0, 0, x, y, w / static_cast<float>(s->width), h / static_cast<float>(s->height), 0,
                       colour, alpha);
}

void GR_Surface_DrawPart(int id, float left, float top, float w, float h, float x, float y, float xs, float ys,
                         uint32_t colour, float alpha) {
    GR_SurfaceRecord* s = GR_Surface_Find(id);
    // Only this drawing call reports a missing surface; the others silently draw nothing.
    if (!s) {
        Error_Show("Trying to use non-existing surface.", false);
        return;
    }
    GR_Texture_DrawPart(s->page, left, top, w, h, x, y, xs, ys, 0, colour, alpha);
}

void GR_Surface_DrawGeneral(int id, float left, float top, float w, float h, float x, float y, float xs, float ys,
                            float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
    if (GR_SurfaceRecord* s = GR_Surface_Find(id))
        GR_Texture_DrawGeneral(s->page, left, top, w, h, x, y, xs, ys, angle * kDegToRad, c1, c2, c3, c4, alpha);
}

void GR_Surface_DrawTiled(int id, float x, float y, float xs, float ys, bool htiled, bool vtiled, float areaLeft,
                          float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha) {
    if (GR_SurfaceRecord* s = GR_Surface_Find(id))
        GR_Texture_DrawTiled(s->page, 0, 0, x, y, xs, ys, htiled, vtiled, areaLeft, areaTop, areaWidth, areaHeight,
                             colour, alpha);
}

// Releasing first starts from an empty table, then installs FreeAll as the device's surface
// release.
void GR_Surface_Init() {
    GR_Surface_Release();
    g_GRServices.releaseSurfaces = GR_Surface_FreeAll;
}

void GR_Surface_Release() {
    // Page ids stored in the records are not freed here; only the records and the table are
    // deleted, then all surface state and the application settings reset.
    if (g_surf.table) {
        // Pages go with the page table; only the records are ours here.
        g_surf.table->Clear(kDisposeDelete);
        delete g_surf.table;
    }
    g_surf = SurfaceState{};
    GR_AppSurface_Reset();
}
