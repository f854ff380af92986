/*
 * Renders one frame of the running room. GR_Frame_Render keeps the application surface up to date,
 * then raises the pre-draw event, updates the views and draws each visible view (or the whole
 * room) into the surface or the window. After that it raises the post-draw event, presents the
 * surface, runs the GUI events and draws the cursor. GR_View_Draw draws a single view: it clears,
 * raises draw-begin, draws through layers or by merging instances, particle systems and tiles by
 * depth, and raises draw-end. The pieces share g_GRFrame: the current view, port scales, the
 * instance being drawn, the GUI flag and a pool of 2D cameras reused by rectangle.
 */
#include "Graphics_API/GR_Frame.h"

#include <algorithm>
#include <cmath>

#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Code/Code_Number.h"
#include "Debug/Debug_Overlay.h"
#include "Debug/Profiler.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_GUI.h"
#include "Graphics_API/GR_Layers.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/GR_State.h"
#include "Graphics_API/GR_Surface.h"
#include "Graphics_API/GR_View.h"
#include "Graphics_API/Graphics_Options.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Graphics_API/Host/GR_Window.h"
#include "IO/IO_Main.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_EventLists.h"
#include "Object/Object_Main.h"
#include "Object/Object_Iterator.h"
#include "Particle/Particle_Main.h"
#include "Room/Room_Camera.h"
#include "Room/Room_Class.h"
#include "Room/Room_Layers.h"
#include "Room/Room_Main.h"
#include "Run/Run_Event.h"
#include "Services/ErrorReport.h"
#include "Services/RunSettings.h"
#include "Run/Run_Values.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"

// Shared frame state, reset by GR_Frame_Init and read by other graphics code during drawing.
GR_FrameState g_GRFrame;

namespace {

// Bit flags combined with | and passed to GR_D3D_Clear.
constexpr uint32_t kClearTarget = 1, kClearDepth = 2, kClearStencil = 4;
// Depths above this are clamped before GR_Draw_SetDepth for instances, tiles and particle systems.
constexpr float kMaxDrawDepth = 11000;
// DrawMerged treats a particle depth not above this as having no more systems to draw.
constexpr float kParticlesDone = -100000000.0f;

// Back buffer size; used for the pre-draw, post-draw and GUI passes and for the cursor matrix.
int WindowW() { return g_D3D.backBufferWidth; }
int WindowH() { return g_D3D.backBufferHeight; }

// The visible rectangle held in g_D3D, passed on as the rect of the draw passes.
GR_VisibleRect CurrentVisible() {
    return {g_D3D.visibleLeft, g_D3D.visibleTop, g_D3D.visibleRight, g_D3D.visibleBottom};
}

// Writing the rectangle marks matrix state dirty, so a new view rectangle never keeps stale
// matrices.
void SetVisible(GR_VisibleRect r) {
    g_D3D.visibleLeft = r.left;
    g_D3D.visibleTop = r.top;
    g_D3D.visibleRight = r.right;
    g_D3D.visibleBottom = r.bottom;
    GR_Matrix_MarkDirty();
}

// The room rectangle (x, y, w, h, angle) as the current view: the default camera in layer mode.
void SetView(float x, float y, float w, float h, float angle) {
    // Outside layer mode the legacy view is set directly.
    if (g_General.layerMode) GR_View_SetCamera(x, y, w, h, angle);
    else GR_View_Set(x, y, w, h, angle);
}

// Clears take script colours (BGR) with their alpha byte, as the window colour is kept.
void ClearToWindowColour() { GR_D3D_Clear(g_GRWindow.colour, 1.0f, 0, kClearTarget | kClearDepth | kClearStencil); }

// An instance is drawn only when it is active, not marked and visible.
bool Drawable(const CInstance* p) { return !p->deactivated && !p->marked && p->visible; }

// An instance without an object definition never has an event.
bool HasEvent(const CInstance* p, int type, int subtype) {
    return p->objectDef && Object_HasEvent(p->objectDef, type, subtype);
}

// Raises the event on every drawable instance that has it; the clear goes before the first.
bool RaiseOnInstances(CRoom* room, int type, int subtype, bool clearFirst) {
    // Tells the caller whether the clear happened; with no performer there is no clear and the
    // result is false.
    bool cleared = false;
    if (!room) return false;
    // Rooms without layers walk the active instance list directly.
    if (room->layers.first == nullptr) {
        // An event no object handles (own or inherited) costs no walk over every instance: most rooms
        // leave most of the draw events unused.
        if (Object_EventListsBuilt(type) && Object_EventListCount(type, subtype) == 0) return false;
        // Walks from the last active instance back to the first.
        for (CInstance* p = room->activeInstances.last; p; p = p->prev) {
            if (!Drawable(p) || !HasEvent(p, type, subtype)) continue;
            // The clear happens once, just before the first instance that performs the event.
            if (clearFirst && !cleared) {
                ClearToWindowColour();
                cleared = true;
            }
            PerformEvent(p, p, p->object_index, type, subtype);
        }
        return cleared;
    }
    // Without layer scripts anywhere, the objects listed for the event tell who can perform it: one
    // object with one instance needs only that instance's layer, no instance at all needs nothing.
    if (g_Layers.scriptInstance == nullptr) {
        // The objects listed for this event; only those with live instances are counted, and the
        // last of them is kept.
        ObjectEventWalk objects(type, subtype);
        CObject* single = nullptr;
        int withInstances = 0;
        for (int32_t index : objects) {
            CObject* o = Object_Lookup(index);
            if (o && o->instances.count > 0) {
                single = o;
                ++withInstances;
            }
        }
        if (withInstances == 0) return false;
        // Only when exactly one object is listed; withInstances above zero makes single that
        // object. With one object owning three instances this falls through to the full layer
        // walk.
        if (objects.count() == 1 && single->instances.count == 1) {
            CInstance* p = single->instances.first->item;
            // An instance not on a layer, or whose layer is missing or hidden, draws nothing and
            // returns false.
            CLayer* layer = p->onLayer ? Layer_Find(room, p->layerId) : nullptr;
            if (layer == nullptr || !layer->visible) return false;
            GR_Layer_SetShader(layer->shader);
            GR_Layer_RunScript(layer->id, layer->beginScript, type, subtype);
            // The layer's begin and end scripts run even when this instance is not drawable; only
            // the event and the clear depend on it.
            if (!p->deactivated && p->visible && !p->marked) {
                if (clearFirst) ClearToWindowColour();
                cleared = clearFirst;
                PerformEvent(p, p, p->object_index, type, subtype);
            }
            GR_Layer_RunScript(layer->id, layer->endScript, type, subtype);
            GR_Layer_ResetShader(layer->shader);
            return cleared;
        }
    }
    // Full walk: layers from last to first, each visible layer's shader and begin script wrapped
    // around its instance elements in list order, then its end script and shader reset.
    for (CLayer* layer = room->layers.last; layer; layer = layer->prev) {
        if (!layer->visible) continue;
        GR_Layer_SetShader(layer->shader);
        GR_Layer_RunScript(layer->id, layer->beginScript, type, subtype);
        for (CLayerElement* e = layer->elements.first; e; e = e->next) {
            if (e->kind != LAYER_ELEMENT_INSTANCE) continue;
            CInstance* p = static_cast<CLayerInstanceElement*>(e)->instance;
            if (!p) continue;
            // The first marked instance ends this layer's element walk; later elements on the same
            // layer are skipped.
            if (p->marked) break;
            if (p->deactivated || !p->visible || !HasEvent(p, type, subtype)) continue;
            if (clearFirst && !cleared) {
                ClearToWindowColour();
                cleared = true;
            }
            PerformEvent(p, p, p->object_index, type, subtype);
        }
        GR_Layer_RunScript(layer->id, layer->endScript, type, subtype);
        GR_Layer_ResetShader(layer->shader);
    }
    return cleared;
}

// Draws the room backgrounds whose foreground flag matches, tiled over the rectangle's size;
// unknown background indices are skipped.
void DrawBackgrounds(CRoom* room, GR_VisibleRect rect, bool foreground) {
    const float w = static_cast<float>(rect.right - rect.left), h = static_cast<float>(rect.bottom - rect.top);
    for (const RoomBackground& b : room->backgrounds) {
        if (!b.visible || b.foreground != foreground) continue;
        CBackground* bg = Background_Find(b.index);
        if (!bg) continue;
        bg->DrawTiled(b.x, b.y, b.xscale, b.yscale, b.htiled, b.vtiled, static_cast<float>(rect.left),
                      static_cast<float>(rect.top), w, h, static_cast<uint32_t>(b.blend), b.alpha);
    }
}

void DrawInstance(CInstance* p) {
    GR_Draw_SetDepth(std::min(p->depth, kMaxDrawDepth));
    GR_Frame_DrawInstance(p);
}

}  // namespace

// drawnInstance holds p while it draws and is null again afterwards. An object with its own draw
// event performs it; otherwise the sprite is drawn.
void GR_Frame_DrawInstance(CInstance* p) {
    g_GRFrame.drawnInstance = p;
    if (HasEvent(p, GR_EVENT_DRAW, GR_DRAW_NORMAL)) {
        PerformEvent(p, p, p->object_index, GR_EVENT_DRAW, GR_DRAW_NORMAL);
    } else if (CSprite* s = Sprite_Find(p->sprite_index)) {
        // Floor then truncate: image_index 2.7 gives frame 2, -0.5 gives -1.
        const int frame = Number_TruncInt32(std::floor(p->image_index));
        // The plain draw is used only for unit scale, no rotation, a white blend (the top byte of
        // image_blend is ignored) and alpha 1; anything else goes through DrawExt.
        if (p->image_xscale == 1 && p->image_yscale == 1 && p->image_angle == 0 && (p->image_blend & 0xFFFFFF) == 0xFFFFFF &&
            p->image_alpha == 1)
            s->Draw(frame, p->x, p->y);
        else
            s->DrawExt(frame, p->x, p->y, p->image_xscale, p->image_yscale, p->image_angle, p->image_blend,
                       p->image_alpha);
    }
    g_GRFrame.drawnInstance = nullptr;
}

namespace {

// The depth is set even when the background is missing and nothing is drawn.
void DrawTile(const RoomTile& t, GR_VisibleRect rect) {
    GR_Draw_SetDepth(std::min(t.depth, kMaxDrawDepth));
    CBackground* bg = Background_Find(t.background);
    if (!bg) return;
    const float x2 = t.x + static_cast<float>(t.width) * t.xscale;
    const float y2 = t.y + static_cast<float>(t.height) * t.yscale;
    // Negative scales flip the extent, so both ends are ordered: x 100, width 32, xscale -1 gives
    // x2 68, l 68, r 100. A tile only touching the rectangle's edge is still drawn.
    const float l = std::min(t.x, x2), r = std::max(t.x, x2), tp = std::min(t.y, y2), b = std::max(t.y, y2);
    if (r < rect.left || l > rect.right || b < rect.top || tp > rect.bottom) return;
    bg->DrawPart(static_cast<float>(t.left), static_cast<float>(t.top), static_cast<float>(t.width),
                 static_cast<float>(t.height), t.x, t.y, t.xscale, t.yscale, static_cast<uint32_t>(t.blend), t.alpha);
}

// The three depth-ordered sequences merged: at equal depth instances, then particle systems, then
// tiles.
void DrawMerged(CRoom* room, GR_VisibleRect rect, bool withTiles, bool withParticles) {
    // Instances are taken from last to first, tiles in index order, and particle depths from the
    // highest down through Particle_NextSystemDepth; larger depths are drawn first.
    CInstance* p = room->activeInstances.last;
    size_t ti = 0;
    const size_t tileCount = withTiles ? room->tiles.size() : 0;
    float dp = withParticles ? Particle_MaxSystemDepth() : kParticleNoDepth;
    for (;;) {
        while (p && !Drawable(p)) p = p->prev;
        while (ti < tileCount && !room->tiles[ti].visible) ++ti;
        const bool instances = p != nullptr, tiles = ti < tileCount, particles = dp > kParticlesDone;
        if (!instances && !tiles && !particles) break;
        const float di = instances ? p->depth : 0;
        const float dt = tiles ? room->tiles[ti].depth : 0;
        // With instance, particle system and tile all at depth 10: dp > di fails and di < dt
        // fails, so the instance goes first. Then dp >= dt lets the particle systems go before the
        // tile.
        if (particles && (!instances || dp > di) && (!tiles || dp >= dt)) {
            GR_Draw_SetDepth(std::min(dp, kMaxDrawDepth));
            Particle_DrawSystemsAtDepth(dp);
            dp = Particle_NextSystemDepth(dp);
        } else if (!instances || (tiles && di < dt)) {
            DrawTile(room->tiles[ti++], rect);
        } else {
            CInstance* next = p->prev;
            DrawInstance(p);
            p = next;
        }
    }
    GR_Draw_Flush();
}

}  // namespace

// --- drawing the room ------------------------------------------------------------------------------

void GR_Room_DrawByDepth(CRoom* room, GR_VisibleRect rect) { DrawMerged(room, rect, true, true); }
void GR_Room_DrawInstancesAndParticles(CRoom* room, GR_VisibleRect rect) { DrawMerged(room, rect, false, true); }

void GR_Room_DrawInstances(CRoom* room, GR_VisibleRect) {
    // Instances are drawn from last to first; the rectangle is not used here.
    for (CInstance* p = room->activeInstances.last; p; p = p->prev) {
        if (!Drawable(p)) continue;
        if (GR_3D_IsEnabled()) {
            DrawInstance(p);
            continue;
        }
        // The draw depth is left alone in 2D.
        float depth = GR_Draw_GetDepth();
        DrawInstance(p);
        GR_Draw_SetDepth(depth);
    }
    GR_Draw_Flush();
}

// Raises the event with no clear and drops the result.
void GR_Frame_DrawEvent(GR_VisibleRect rect, int type, int subtype) {
    GR_Frame_PreDrawEvent(rect, type, subtype, false);
}

// Sets the visible rectangle before raising the event on g_RunRoom; returns whether a clear was
// made.
bool GR_Frame_PreDrawEvent(GR_VisibleRect rect, int type, int subtype, bool clearFirst) {
    SetVisible(rect);
    return RaiseOnInstances(g_RunRoom, type, subtype, clearFirst);
}

void GR_View_Draw(GR_VisibleRect rect) {
    ProfilerScope section(6, kProfDrawTheRoom);
    CRoom* room = g_RunRoom;
    SetVisible(rect);
    uint32_t flags = 0;
    // Depth is cleared in 3D or layer mode; the target is cleared only for rooms that show their
    // colour.
    if (GR_3D_IsEnabled() || g_General.layerMode) flags = kClearDepth;
    uint32_t colour = 0;
    if (room && room->showColour) {
        flags |= kClearTarget;
        // The room colour keeps its low 24 bits and gets a full alpha byte.
        colour = (room->colour & 0xFFFFFF) | 0xFF000000u;
    }
    // Whenever any clear is made, depth and stencil are always cleared with it.
    if (flags) GR_D3D_Clear(colour, 1.0f, 0, flags | kClearDepth | kClearStencil);
    GR_Frame_DrawEvent(rect, GR_EVENT_DRAW, GR_DRAW_BEGIN);
    if (room) {
        if (room->layers.first) {
            GR_Room_DrawLayers(room, rect);
        } else {
            GR_Draw_SetDepth(12000);
            DrawBackgrounds(room, rect, false);
            const bool instances = room->activeInstances.first != nullptr;
            // Tiles present: full merge. Otherwise, instances plus a particle depth above
            // kParticleNoDepth: merge without tiles. Instances only: the simple walk. No
            // instances: the full merge still draws the particle systems.
            if (!room->tiles.empty()) GR_Room_DrawByDepth(room, rect);
            else if (instances && Particle_MaxSystemDepth() > kParticleNoDepth)
                GR_Room_DrawInstancesAndParticles(room, rect);
            else if (instances) GR_Room_DrawInstances(room, rect);
            else GR_Room_DrawByDepth(room, rect);
            GR_Draw_SetDepth(-12000);
            DrawBackgrounds(room, rect, true);
            GR_Draw_SetDepth(-13000);
        }
    }
    GR_Frame_DrawEvent(rect, GR_EVENT_DRAW, GR_DRAW_END);
}

// --- views ---------------------------------------------------------------------------------------

namespace {

// The first instance of the object, in iterator order, that is neither deactivated nor marked;
// visibility is not required. Null when there is none.
CInstance* FollowTarget(int object) {
    InstanceIterator it;
    InstanceIterator_Begin(&it, object, nullptr, nullptr);
    for (CInstance* p; (p = InstanceIterator_Current(&it)); InstanceIterator_Next(&it))
        if (!p->deactivated && !p->marked) return p;
    return nullptr;
}

// One axis of the follow rule: the view start v of size w moves to keep target t inside the border b,
// stays inside the room of size r and moves at most s (s below 0: no limit).
float Follow(float v, float w, float t, float b, float r, float s) {
    // Example: v 0, w 320, t 400, b 32, r 1000, s -1. 2b is 64, below w; t+b = 432 passes v+w =
    // 320, so nv is 112. The room clamps keep it, giving 112; with s 4 the result is 4.
    float nv = v;
    if (2 * b >= w) nv = t - w / 2;
    else if (nv > t - b) nv = t - b;
    else if (t + b > nv + w) nv = t + b - w;
    if (nv < 0) nv = 0;
    // The upper clamp runs last, so a room narrower than the view gives a negative start; the
    // speed limit applies after both clamps.
    if (nv > r - w) nv = r - w;
    if (s >= 0) {
        if (nv > v + s) nv = v + s;
        if (nv < v - s) nv = v - s;
    }
    return nv;
}

}  // namespace

void GR_View_UpdateAll() {
    CRoom* room = g_RunRoom;
    // With no room or views off, all 8 view conversions are cleared and nothing is followed.
    if (!room || !room->enableViews) {
        for (int j = 0; j < 8; ++j) GR_View_ClearConversion(j);
        return;
    }
    for (int j = 0; j < 8; ++j) {
        RoomView& v = room->views[j];
        if (!v.visible) continue;
        if (g_General.layerMode) {
            // The camera's own follow rules and update script, which may read view_current.
            if (CCamera* c = Camera_Find(v.camera)) {
                // currentView is j only while that camera updates, then back to 0.
                g_GRFrame.currentView = j;
                Camera_Update(c);
                g_GRFrame.currentView = 0;
            }
            continue;
        }
        CInstance* target = v.object >= 0 ? FollowTarget(v.object) : nullptr;
        if (!target) continue;
        target->ComputeBoundingBox(false);
        // The follow rule uses the target's floored position.
        const float ix = std::floor(target->x), iy = std::floor(target->y);
        v.xview = Follow(v.xview, v.wview, ix, static_cast<float>(v.hborder), static_cast<float>(room->width),
                         static_cast<float>(v.hspeed));
        v.yview = Follow(v.yview, v.hview, iy, static_cast<float>(v.vborder), static_cast<float>(room->height),
                         static_cast<float>(v.vspeed));
    }
    int left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    // Every conversion is rebuilt from the updated views, and the union of visible ports is
    // gathered.
    for (int j = 0; j < 8; ++j) {
        GR_View_ClearConversion(j);
        const RoomView& v = room->views[j];
        if (!v.visible) continue;
        GR_View_SetConversion(j, static_cast<float>(v.xport), static_cast<float>(v.yport),
                              static_cast<float>(v.wport), static_cast<float>(v.hport), v.xview, v.yview, v.wview,
                              v.hview, v.angle, v.surfaceId, v.camera);
        if (!any || v.xport < left) left = v.xport;
        if (!any || v.yport < top) top = v.yport;
        if (!any || v.xport + v.wport > right) right = v.xport + v.wport;
        if (!any || v.yport + v.hport > bottom) bottom = v.yport + v.hport;
        any = true;
    }
    if (any) {
        // Port scale is app surface size over the port union: ports (0,0,320,240) and
        // (320,0,320,240) make a 640x240 union, and a 1280x480 surface gives scales 2 and 2.
        g_GRFrame.portScaleX = static_cast<float>(g_GRAppSurface.width) / static_cast<float>(right - left);
        g_GRFrame.portScaleY = static_cast<float>(g_GRAppSurface.height) / static_cast<float>(bottom - top);
    }
}

namespace {

// The difference is taken in double before comparing with epsilon.
bool Near(float a, float b, double epsilon) { return std::fabs(static_cast<double>(a) - b) <= epsilon; }

// A used pool entry showing the rectangle and angle, stamped with this frame; null for none.
CCamera* PoolFind(float x, float y, float w, float h, float angle) {
    // All five values must match within Math_GetEpsilon. A hit restamps the entry with the current
    // frame, which keeps it from being evicted by PoolAdd.
    const double e = Math_GetEpsilon();
    for (GR_CameraPoolEntry& p : g_GRFrame.cameraPool) {
        const CCamera& c = p.camera;
        if (p.stamp == -1 || !Near(c.viewHeight, h, e) || !Near(c.viewWidth, w, e) || !Near(c.viewX, x, e) ||
            !Near(c.viewY, y, e) || !Near(c.angle, angle, e))
            continue;
        p.stamp = DebugOverlay_FrameNumber();
        return &p.camera;
    }
    return nullptr;
}

// The camera kept in the first unused entry, else in the one used longest ago.
void PoolAdd(const CCamera* camera) {
    // Stamps 5, -1, 3 pick the second entry at once; stamps 5, 2, 7 pick the second as the oldest.
    // The camera is copied into the slot.
    GR_CameraPoolEntry* slot = nullptr;
    for (GR_CameraPoolEntry& p : g_GRFrame.cameraPool) {
        if (p.stamp == -1) {
            slot = &p;
            break;
        }
        if (!slot || p.stamp < slot->stamp) slot = &p;
    }
    slot->camera = *camera;
    slot->stamp = DebugOverlay_FrameNumber();
}

}  // namespace

void GR_View_SetCamera(float x, float y, float w, float h, float angle) {
    // Without a default camera nothing changes. A 2D camera already pooled with this rectangle and
    // angle is copied instead of rebuilt. Otherwise the fields are set and the view is built about
    // the rectangle's centre, and 2D cameras are pooled.
    CCamera* c = Camera_Find(g_DefaultCameraId);
    if (!c) return;
    if (const CCamera* found = Camera_Is2D(c) ? PoolFind(x, y, w, h, angle) : nullptr) {
        Camera_CopyFrom(c, found);
    } else {
        Camera_SetViewX(c, x);
        Camera_SetViewY(c, y);
        Camera_SetViewWidth(c, w);
        Camera_SetViewHeight(c, h);
        Camera_SetAngle(c, angle);
        if (Camera_Is2D(c)) {
            Camera_BuildView2D(c, x + w / 2, y + h / 2);
            Camera_Apply(c);
            PoolAdd(c);
        } else {
            Camera_BuildView3D(c, x + w / 2, y + h / 2);
            Camera_Apply(c);
        }
    }
    // Both paths end by making the camera active and applying it.
    Camera_SetActive(Camera_GetId(c));
    Camera_Apply(c);
}

// --- present, window size --------------------------------------------------------------------------

void GR_AppSurface_Present(int surface, int x, int y, int w, int h, bool keepAspect, bool restoreState) {
    // Queued drawing goes out before render states change and the surface is drawn.
    GR_Draw_Flush();
    GR_SurfaceRecord* s = GR_Surface_Find(surface);
    if (!s || !GR_Texture_GetObject(s->page)) return;
    if (restoreState) {
        // With restoreState these states are turned off for the present, and all state is resent
        // afterwards.
        for (int rs : {GR_RS_CULLMODE, GR_RS_ZTESTENABLE, GR_RS_LIGHTING, GR_RS_FOGENABLE, GR_RS_BLENDENABLE,
                       GR_RS_ALPHATESTENABLE, GR_RS_STENCILENABLE})
            GR_State_SendRenderState(rs, 0);
    }
    const float sw = static_cast<float>(s->width), sh = static_cast<float>(s->height);
    float dx = static_cast<float>(x), dy = static_cast<float>(y), dw = static_cast<float>(w), dh = static_cast<float>(h);
    if (keepAspect && sw > 0 && sh > 0) {
        // Surface 320x240 into 1024x1024: fitH is 768, so dy grows by 128 and dh becomes 768. Into
        // 1280x720: fitH is 960, so fitW is 960, dx grows by 160 and dw becomes 960.
        const float fitH = dw * sh / sw;
        if (dh > fitH) {
            dy += (dh - fitH) / 2;
            dh = fitH;
        } else if (dh < fitH) {
            const float fitW = dh * sw / sh;
            dx += (dw - fitW) / 2;
            dw = fitW;
        }
    }
    GR_Surface_DrawStretched(surface, dx, dy, dw, dh, 0xFFFFFF, 1.0f);
    GR_Draw_Flush();
    if (restoreState) {
        // Only the horizontal offset is recorded, truncated; the vertical one is set to 0.
        g_GRFrame.presentOffsetX = Number_TruncInt32(dx - static_cast<float>(x));
        g_GRFrame.presentOffsetY = 0;
        GR_State_ResendAll();
    }
}

void GR_Window_SizeForRoom() {
    CRoom* room = g_RunRoom;
    if (!room) return;
    int w = room->width, h = room->height;
    if (room->enableViews) {
        // With views the size is the furthest right and bottom edge of the visible ports, with 8
        // as the minimum: one port (0,0,640,480) gives 640x480, and no visible view gives 8x8.
        w = h = 8;
        for (const RoomView& v : room->views) {
            if (!v.visible) continue;
            w = std::max(w, v.xport + v.wport);
            h = std::max(h, v.yport + v.hport);
        }
    }
    GR_Window_SizeToRoom(w, h);
}

// --- the frame -----------------------------------------------------------------------------------

namespace {

void AppSurfaceUpkeep() {
    GR_AppSurfaceSettings& a = g_GRAppSurface;
    if (a.enabled) {
        // While the surface is not in use its size follows the requested size.
        if (!a.inUse) {
            a.width = a.requestedW;
            a.height = a.requestedH;
        }
        if (a.id < 0 || !GR_Surface_Exists(a.id)) {
            a.id = -1;
            int id = GR_Surface_Create(a.width, a.height, -1);
            // A failed creation is tried again next frame.
            if (id >= 0 && GR_Texture_GetObject(GR_Surface_GetTexture(id))) a.id = id;
            else if (id >= 0) GR_Surface_Free(id, true);
        }
        // A pending resize is tried once; the size changes only when the resize succeeds.
        if (a.resizePending) {
            a.resizePending = false;
            if (a.id >= 0 && GR_Surface_Resize(a.id, a.pendingW, a.pendingH)) {
                a.width = a.pendingW;
                a.height = a.pendingH;
            }
        }
    } else {
        // When disabled the size follows the window and any surface is freed.
        a.width = WindowW();
        a.height = WindowH();
        if (a.id >= 0) {
            int id = a.id;
            a.id = -1;
            GR_Surface_Free(id, true);
        }
    }
    // In use only when enabled and a surface exists.
    a.inUse = a.enabled && a.id >= 0;
    // What the application_surface variable gives scripts.
    g_RunValues.applicationSurface = a.id >= 0 ? static_cast<uint32_t>(a.id) : kNoApplicationSurface;
}

void DrawViews(CRoom* room) {
    // Only when clearViewBackground is set, the window colour is cleared once before all views.
    if (room->clearViewBackground) ClearToWindowColour();
    for (int j = 0; j < 8; ++j) {
        const RoomView& v = room->views[j];
        if (!v.visible) continue;
        g_GRFrame.currentView = j;
        const float psx = g_GRFrame.portScaleX, psy = g_GRFrame.portScaleY;
        const bool toSurface = v.surfaceId >= 0 && GR_Surface_Exists(v.surfaceId) &&
                               GR_Texture_GetObject(GR_Surface_GetTexture(v.surfaceId));
        bool setSurface = false;
        if (toSurface) {
            GR_Draw_Flush();
            // The batch is flushed before the target changes so earlier vertices reach the old
            // target. The viewport then covers the whole view surface.
            setSurface = GR_Surface_SetTarget(0, v.surfaceId);
            g_GRFrame.currentViewTarget = GR_Texture_GetObject(GR_Surface_GetTexture(v.surfaceId));
            GR_Viewport_Set(0, 0, GR_Surface_GetWidth(v.surfaceId), GR_Surface_GetHeight(v.surfaceId));
        } else {
            // Ports are scaled and truncated: xport 320 with scale 2 gives viewport x 640.
            GR_Viewport_Set(Number_TruncInt32(static_cast<float>(v.xport) * psx),
                            Number_TruncInt32(static_cast<float>(v.yport) * psy),
                            Number_TruncInt32(static_cast<float>(v.wport) * psx),
                            Number_TruncInt32(static_cast<float>(v.hport) * psy));
        }
        if (g_General.layerMode) {
            if (CCamera* c = Camera_SetActive(v.camera)) {
                Camera_RunBeginScript(c);
                Camera_Apply(c);
            }
        } else {
            GR_View_Set(v.xview, v.yview, v.wview, v.hview, v.angle);
        }
        GR_View_Draw(CurrentVisible());
        if (toSurface) {
            // The target is reset only if setting it succeeded.
            if (setSurface) GR_Surface_ResetTarget();
            g_GRFrame.currentViewTarget = nullptr;
        }
        // Port scales are put back after the view's draw events have run.
        g_GRFrame.portScaleX = psx;
        g_GRFrame.portScaleY = psy;
        if (g_General.layerMode) {
            // The begin script may have made another camera active: the end script is that one's.
            if (CCamera* c = Camera_GetActive()) Camera_RunEndScript(c);
            Camera_SetActive(-1);
        }
    }
    GR_Draw_Flush();
}

void DrawCursor() {
    CSprite* s = Sprite_Find(g_GRFrame.cursorSprite);
    if (!s) return;
    float view[16];
    GR_Matrix_Identity(view);
    // The view matrix shifts by half the window size so the cursor is drawn at the device-0 mouse
    // position; the projection flag is forced on during the draw and restored afterwards.
    view[12] = -static_cast<float>(WindowW()) / 2;
    view[13] = -static_cast<float>(WindowH()) / 2;
    view[14] = 16000;
    GR_Matrix_Set(GR_MATRIX_VIEW, view);
    const bool flag = GR_3D_GetProjectionFlag();
    GR_3D_SetProjectionFlag(true);
    s->DrawExt(Number_TruncInt32(std::floor(g_GRFrame.cursorImage)), static_cast<float>(IO_GetDeviceMouseX(0)),
               static_cast<float>(IO_GetDeviceMouseY(0)), 1, 1, 0, 0xFFFFFF, 1);
    GR_3D_SetProjectionFlag(flag);
}

}  // namespace

void GR_Frame_Render() {
    ProfilerScope section(6, kProfDrawRoom);
    CRoom* room = g_RunRoom;
    const bool layers = g_General.layerMode;
    const int ww = WindowW(), wh = WindowH();
    // 1-2.
    AppSurfaceUpkeep();
    const bool useSurface = g_GRAppSurface.inUse;
    bool saved3D = GR_3D_IsEnabled();
    // In layer mode 3D is off only for the pre-draw event.
    if (layers) GR_3D_Enable(false);
    // 3-5.
    GR_Viewport_Set(0, 0, ww, wh);
    SetView(0, 0, static_cast<float>(ww), static_cast<float>(wh), 0);
    g_GRFrame.portScaleX = g_GRFrame.portScaleY = 1;
    // Pre-draw clears the window only when the room asks and the application surface is in use.
    const bool clearFirst = room && room->clearDisplayBuffer && useSurface;
    const bool cleared = GR_Frame_PreDrawEvent(CurrentVisible(), GR_EVENT_DRAW, GR_DRAW_PRE, clearFirst);
    // Nobody had the event: the window is cleared after the views instead.
    const bool lateClear = clearFirst && !cleared;
    if (layers) GR_3D_Enable(saved3D);
    // 6-8.
    if (useSurface) GR_Surface_SetTarget(0, g_GRAppSurface.id);
    GR_View_UpdateAll();
    // Rooms without layers sort their tiles before the views draw, as DrawMerged takes tiles in
    // index order.
    if (room && !room->layers.first) Room_SortTiles(room);
    // 9.
    if (room && room->enableViews) {
        DrawViews(room);
    } else if (room) {
        g_GRFrame.currentView = 0;
        GR_Draw_Flush();
        // Without views the whole room is drawn at the application surface's size.
        GR_Viewport_Set(0, 0, g_GRAppSurface.width, g_GRAppSurface.height);
        SetView(0, 0, static_cast<float>(room->width), static_cast<float>(room->height), 0);
        GR_View_Draw(CurrentVisible());
    }
    g_GRFrame.currentView = 0;
    // 10-12.
    if (useSurface) GR_Surface_ResetTarget();
    // Switching 3D back on after the GUI turns perspective on with it; the script's choice is put back.
    saved3D = GR_3D_IsEnabled();
    const bool savedPerspective = g_GRSwitches.perspective;
    // Post-draw runs in 2D at window size with port scales 1.
    GR_3D_Enable(false);
    GR_Viewport_Set(0, 0, ww, wh);
    GR_View_Set(0, 0, static_cast<float>(ww), static_cast<float>(wh), 0);
    const float psx = g_GRFrame.portScaleX, psy = g_GRFrame.portScaleY;
    g_GRFrame.portScaleX = g_GRFrame.portScaleY = 1;
    if (lateClear) ClearToWindowColour();
    GR_Frame_DrawEvent(CurrentVisible(), GR_EVENT_DRAW, GR_DRAW_POST);
    // 13.
    if (GR_Surface_StackDepth() != 0) {
        // An unbalanced stack skips present, GUI and cursor for this frame; 3D and perspective are
        // still restored.
        Error_Show("Unbalanced surface stack. You MUST use surface_reset_target() for each set.", false);
        GR_3D_Enable(saved3D);
        GR_3D_SetPerspective(savedPerspective);
        return;
    }
    // 14-15.
    g_GRFrame.portScaleX = psx;
    g_GRFrame.portScaleY = psy;
    // Layer mode sets depth 0 before the present, other modes after it.
    if (layers) GR_Draw_SetDepth(0);
    if (g_GRAppSurface.drawnAutomatically && useSurface)
        GR_AppSurface_Present(g_GRAppSurface.id, 0, 0, ww, wh,
                              (g_GROptions.gameOptionFlags & GR_OPTION_KEEP_ASPECT) != 0, true);
    // 16.
    GR_3D_Enable(false);
    if (!layers) GR_Draw_SetDepth(0);
    // inGUI is true only while the three GUI events run.
    g_GRFrame.inGUI = true;
    GR_GUI_Begin();
    const GR_VisibleRect gui = CurrentVisible();
    GR_Frame_DrawEvent(gui, GR_EVENT_DRAW, GR_DRAW_GUI_BEGIN);
    GR_Frame_DrawEvent(gui, GR_EVENT_DRAW, GR_DRAW_GUI);
    GR_Frame_DrawEvent(gui, GR_EVENT_DRAW, GR_DRAW_GUI_END);
    g_GRFrame.inGUI = false;
    // 17-18.
    DrawCursor();
    GR_3D_Enable(saved3D);
    GR_3D_SetPerspective(savedPerspective);
    g_GRFrame.currentView = 0;
}

void GR_Frame_Init() {
    // The pool stamps are set to -1 so every entry reads as unused, and port scales start at 1.
    g_GRFrame = GR_FrameState{};
    g_GRFrame.portScaleX = g_GRFrame.portScaleY = 1;
    g_GRFrame.cursorSprite = -1;
    for (GR_CameraPoolEntry& p : g_GRFrame.cameraPool) p.stamp = -1;
    GR_Window_InitViewRecords();
}
