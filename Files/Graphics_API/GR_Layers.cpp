/*
 * Draws a room's layers and the elements in them. GR_Room_DrawLayers walks the layer list from its
 * tail, and for each visible layer sets the draw depth and shader, runs the begin script, draws
 * each element by kind, then runs the end script and resets the shader; the batch is flushed once
 * at the end. Tilemaps and single tiles ask GR_Tileset_GetUVInfo where a tile set's cells lie in
 * texture space: when it says direct, tiles are written as quads straight into the vertex batch,
 * otherwise each tile goes through the background's general draw. A background with no sprite
 * fills the viewport with its colour.
 */
#include "Graphics_API/GR_Layers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Code/Code_Number.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_RValue.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/GR_Shader.h"
#include "Graphics_API/GR_State.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Object/Instance.h"
#include "Particle/Particle_Main.h"
#include "Room/Room_Class.h"
#include "Room/Room_Layers.h"
#include "Room/Room_Main.h"
#include "Run/Run_Event.h"
#include "Services/RunSettings.h"
#include "Script/Script_Main.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
// How many six-vertex tile quads fit in one batch allocation.
constexpr int kQuadsPerPiece = static_cast<int>(GR_Draw_MaxBatchVerts / 6);

// Floor before truncating, so an image index of -0.5 gives frame -1, not 0.
int Frame(float imageIndex) { return Number_TruncInt32(std::floor(imageIndex)); }

// The tile-set cell a tile word draws at an animation frame; 0 for nothing. Words naming a tile
// outside the set and frames outside 0..frames-1 draw nothing rather than read past the table.
uint32_t TileCell(const CBackground* set, uint32_t word, int64_t frame) {
    const uint32_t t = word & kTileIndexMask;
    if (t == 0 || set->tileFrames == nullptr || set->framesPerTile <= 0) return 0;
    if (t >= static_cast<uint32_t>(std::max(set->tileCount, 0))) return 0;
    if (frame < 0 || frame >= set->framesPerTile) return 0;
    // Entries are four bytes, grouped by tile: framesPerTile 3, tile 5, frame 1 reads entry 16 at
    // byte 64; memcpy reads it whatever its alignment.
    const int64_t at = static_cast<int64_t>(t) * set->framesPerTile + frame;
    uint32_t cell;
    std::memcpy(&cell, set->tileFrames + at * 4, sizeof cell);
    return cell;
}

// A tile set whose tiles can be placed at all: a size and columns to divide by.
bool Drawable(const CBackground* set) { return set->tileWidth > 0 && set->tileHeight > 0 && set->tileColumns > 0; }

// One quad of a tile straight into the batch: corners top-left, top-right, bottom-left, bottom-right
// take their texture coordinates after mirror, flip and a quarter turn.
void WriteTile(BatchVertex* v, const GR_TileUV& uv, const CBackground* set, uint32_t cell, uint32_t word, float left,
               float top, float depth) {
    const uint32_t columns = static_cast<uint32_t>(set->tileColumns);
    // A cell's column and row come from the column count: 8 columns, cell 10 gives column 2, row
    // 1; du and dv step over a tile and its borders.
    float ul = uv.ou + static_cast<float>(cell % columns) * uv.du;
    float vt = uv.ov + static_cast<float>(cell / columns) * uv.dv;
    float ur = ul + uv.su, vb = vt + uv.sv;
    // Mirror and flip swap the texture edges before any rotation.
    if (word & kTileMirror) std::swap(ul, ur);
    if (word & kTileFlip) std::swap(vt, vb);
    // tl, tr, bl, br
    float cu[4] = {ul, ur, ul, ur}, cv[4] = {vt, vt, vb, vb};
    if (word & kTileRotate) {
        // Each corner takes another corner's coordinates (top-left gets bottom-left's, top-right
        // gets top-left's, and so on), turning the image a quarter turn inside the same quad.
        const float u[4] = {cu[2], cu[0], cu[3], cu[1]}, w[4] = {cv[2], cv[0], cv[3], cv[1]};
        std::memcpy(cu, u, sizeof cu);
        std::memcpy(cv, w, sizeof cv);
    }
    const float right = left + static_cast<float>(set->tileWidth), bottom = top + static_cast<float>(set->tileHeight);
    const float px[4] = {left, right, left, right}, py[4] = {top, top, bottom, bottom};
    // Two triangles, top-left, top-right, bottom-left and bottom-left, top-right, bottom-right,
    // for a triangle list.
    static constexpr int kOrder[6] = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < 6; ++i) {
        const int c = kOrder[i];
        v[i] = BatchVertex{px[c], py[c], depth, kWhite, cu[c], cv[c]};
    }
}

// A tile of a trimmed tile set, through the background's general draw.
void DrawTrimmedTile(CBackground* set, const GR_TileUV& uv, uint32_t cell, uint32_t word, float u, float v) {
    const float tw = static_cast<float>(set->tileWidth), th = static_cast<float>(set->tileHeight);
    const float tw2 = tw * uv.sx, th2 = th * uv.sy;
    const float bx = static_cast<float>(set->borderX) * uv.sx, by = static_cast<float>(set->borderY) * uv.sy;
    const uint32_t columns = static_cast<uint32_t>(set->tileColumns);
    // The source rectangle is in the set's page image, where tile size and border are scaled by sx
    // and sy and each cell has a border on both sides.
    const float left = bx + (tw2 + 2 * bx) * static_cast<float>(cell % columns);
    const float top = by + (th2 + 2 * by) * static_cast<float>(cell / columns);
    // Mirror and flip become negative scales, and the 1/sx, 1/sy factors bring the scaled source
    // back to tile size on screen.
    const float nx = (word & kTileMirror) ? -1.0f : 1.0f, ny = (word & kTileFlip) ? -1.0f : 1.0f;
    const bool rotated = (word & kTileRotate) != 0;
    const float hw = tw / 2, hh = th / 2;
    // Shifts the draw origin so a mirrored or turned tile still covers the tile's own cell:
    // mirrored and not turned, x is u plus the tile width and the tile draws leftward from there.
    const float x = rotated ? u + hh + hh * ny : u + hw - hw * nx;
    const float y = rotated ? v + hw - hw * nx : v + hh - hh * ny;
    set->DrawGeneral(left, top, tw2, th2, x, y, nx / uv.sx, ny / uv.sy, rotated ? -90.0f : 0.0f, 0xFFFFFF, 0xFFFFFF,
                     0xFFFFFF, 0xFFFFFF, 1.0f);
}

// The viewport filled with one colour: identity transforms, the state block pushed with culling off.
void FillViewport(uint32_t blend, float alpha) {
    float saved[3][16];
    static constexpr int kOrder[3] = {GR_MATRIX_WORLD, GR_MATRIX_VIEW, GR_MATRIX_PROJECTION};
    static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The three matrices are saved so the identity transforms put the corners at -1..1, covering
    // the viewport, and can be undone afterwards.
    for (int i = 0; i < 3; ++i) GR_Matrix_Get(kOrder[i], saved[i]);
    for (int m : kOrder) GR_Matrix_Set(m, kIdentity);
    GR_State_Push();
    GR_State_SetRenderState(8, 0);
    const uint32_t c = GR_Colour_ToARGB(blend, alpha);
    static constexpr float kX[4] = {-1, -1, 1, 1}, kY[4] = {-1, 1, -1, 1};
    // With the white texture page the quad is textured with coordinates 0..1; without it,
    // untextured vertices carry only position and colour.
    if (GR_Texture_Exists(g_D3D.whiteTexturePage)) {
        BatchVertex* v = GR_Draw_AllocBatch(GR_PRIM_TRIANGLESTRIP, GR_Texture_GetObject(g_D3D.whiteTexturePage), 4);
        if (v)
            for (int i = 0; i < 4; ++i) v[i] = BatchVertex{kX[i], kY[i], 1, c, (kX[i] + 1) / 2, (kY[i] + 1) / 2};
    } else {
        struct Plain {
            float x, y, z;
            uint32_t colour;
        };
        auto* v = static_cast<Plain*>(GR_Draw_AllocVerts(GR_PRIM_TRIANGLESTRIP, nullptr, sizeof(Plain), 4));
        if (v)
            for (int i = 0; i < 4; ++i) v[i] = Plain{kX[i], kY[i], 1, c};
    }
    // Flushed before the matrices are restored so the quad is drawn with the identity transforms.
    GR_Draw_Flush();
    // The saved projection already holds the half-pixel shift.
    GR_Matrix_SetHalfPixel(false);
    for (int i = 0; i < 3; ++i) GR_Matrix_Set(kOrder[i], saved[i]);
    // Turned back on so later matrix sets get the half-pixel shift again.
    GR_Matrix_SetHalfPixel(true);
    GR_State_Pop();
}

}  // namespace

// Script -1 means the layer has none.
void GR_Layer_RunScript(int32_t layerId, int32_t script, int type, int subtype) {
    if (script == -1) return;
    // The script runs as the global object when script objects are on, otherwise as the layers'
    // script instance; with neither it does not run.
    CInstance* self = g_General.scriptObjects ? reinterpret_cast<CInstance*>(g_pGlobal) : g_Layers.scriptInstance;
    if (self == nullptr) return;
    // The event variables are set to the layer id and the given event for the script, then
    // restored so the surrounding event sees its own values.
    const int savedObject = event_object, savedType = event_type, savedNumber = event_number;
    event_object = layerId;
    event_type = type;
    event_number = subtype;
    RValue result = RValue_MakeUndefined();
    Script_Execute(script, self, self, 0, &result, nullptr);
    RValue_Free(&result);
    event_object = savedObject;
    event_type = savedType;
    event_number = savedNumber;
}

void GR_Layer_SetShader(int32_t shader) {
    // -1 means no shader; the reset below uses the same test so only a set shader is reset.
    if (shader != -1) GR_Shader_Set(shader);
}

void GR_Layer_ResetShader(int32_t shader) {
    if (shader != -1) GR_Shader_Reset();
}

void GR_Layer_DrawBackground(GR_VisibleRect rect, CLayer* layer, CLayerElement* element) {
    const CLayerBackground* b = static_cast<CLayerBackgroundElement*>(element)->background;
    if (b == nullptr || !b->visible) return;
    CSprite* s = Sprite_Find(b->sprite);
    if (s == nullptr) {
        // With no sprite the background is a plain fill of its blend colour at its alpha.
        FillViewport(static_cast<uint32_t>(b->blend), b->alpha);
        return;
    }
    float xs = b->xscale, ys = b->yscale;
    // Stretch scales the sprite to the room: a 320x240 sprite in a 640x480 room gets scales 2 and
    // 2.
    if (b->stretch && g_RunRoom && s->width > 0 && s->height > 0) {
        xs = static_cast<float>(g_RunRoom->width) / static_cast<float>(s->width);
        ys = static_cast<float>(g_RunRoom->height) / static_cast<float>(s->height);
    }
    const int32_t ox = s->xorigin, oy = s->yorigin;
    // The sprite's origin is zeroed for the tiled draw and put back after, so it doesn't move
    // where the tiling starts.
    s->xorigin = s->yorigin = 0;
    s->DrawTiled(Frame(b->imageIndex), layer->xOffset, layer->yOffset, xs, ys, b->htiled, b->vtiled,
                 static_cast<float>(rect.left), static_cast<float>(rect.top),
                 static_cast<float>(rect.right - rect.left), static_cast<float>(rect.bottom - rect.top),
                 static_cast<uint32_t>(b->blend), b->alpha);
    s->xorigin = ox;
    s->yorigin = oy;
}

void GR_Layer_DrawInstance(GR_VisibleRect, CLayer*, CLayerElement* element) {
    CInstance* p = static_cast<CLayerInstanceElement*>(element)->instance;
    // Instances that are deactivated, marked, invisible or have no object definition are not
    // drawn.
    if (p == nullptr || p->deactivated || p->marked || !p->visible || p->objectDef == nullptr) return;
    GR_Frame_DrawInstance(p);
}

void GR_Layer_DrawSprite(GR_VisibleRect, CLayer* layer, CLayerElement* element) {
    const auto* e = static_cast<CLayerSpriteElement*>(element);
    if (CSprite* s = Sprite_Find(e->sprite))
        s->DrawExt(Frame(e->imageIndex), layer->xOffset + e->x, layer->yOffset + e->y, e->xscale, e->yscale, e->angle,
                   static_cast<uint32_t>(e->blend), e->alpha);
}

void GR_Layer_DrawTileSprite(GR_VisibleRect rect, CLayer* layer, CLayerElement* element) {
    const auto* t = static_cast<CLayerTileElement*>(element);
    if (!t->visible) return;
    CSprite* s = Sprite_Find(t->sprite);
    if (s == nullptr) return;
    // A negative scale puts the far corner before the start, so min and max give the true bounds;
    // tiles wholly outside the visible rectangle are skipped, touching edges still drawn.
    const float x2 = t->x + static_cast<float>(t->width) * t->xscale;
    const float y2 = t->y + static_cast<float>(t->height) * t->yscale;
    const float x0 = std::min(t->x, x2), x1 = std::max(t->x, x2), y0 = std::min(t->y, y2), y1 = std::max(t->y, y2);
    if (!(static_cast<float>(rect.right) >= x0 && static_cast<float>(rect.bottom) >= y0 &&
          static_cast<float>(rect.left) <= x1 && static_cast<float>(rect.top) <= y1))
        return;
    s->DrawPart(0, static_cast<float>(t->left), static_cast<float>(t->top), static_cast<float>(t->width),
                static_cast<float>(t->height), layer->xOffset + t->x, layer->yOffset + t->y, t->xscale, t->yscale,
                static_cast<uint32_t>(t->blend), t->alpha);
}

GR_TileUV GR_Tileset_GetUVInfo(const CBackground* set) {
    GR_TileUV uv;
    // A null set gives the default-constructed result, so callers see no page.
    if (set == nullptr) return uv;
    const float tw = static_cast<float>(set->tileWidth), th = static_cast<float>(set->tileHeight);
    const float bx = static_cast<float>(set->borderX), by = static_cast<float>(set->borderY);
    if (GR_Texture_Exists(set->GetTexture())) {
        const float wi = static_cast<float>(set->GetWidth()), hi = static_cast<float>(set->GetHeight());
        uv.page = GR_Texture_GetPage(set->GetTexture());
        // Fractions of the set's own image: tile 16, border 2, image 160 wide gives su 0.1, ou
        // 0.0125, du 0.125.
        uv.su = tw / wi;
        uv.sv = th / hi;
        uv.ou = bx / wi;
        uv.ov = by / hi;
        uv.du = 2 * uv.ou + uv.su;
        uv.dv = 2 * uv.ov + uv.sv;
        uv.direct = uv.page != nullptr;
        return uv;
    }
    const TexturePageEntry* e = set->GetEntry();
    // Otherwise the set's texture page entry is used; a missing page or empty page or bounds leave
    // no page.
    if (e == nullptr || !GR_Texture_Exists(e->texture_page)) return uv;
    uv.page = GR_Texture_GetPage(e->texture_page);
    if (uv.page == nullptr || uv.page->width <= 0 || uv.page->height <= 0 || e->bounding_width <= 0 ||
        e->bounding_height <= 0) {
        uv.page = nullptr;
        return uv;
    }
    // The ratio of the stored size to the original bounds, for pages that hold the image scaled.
    uv.sx = static_cast<float>(e->width) / static_cast<float>(e->bounding_width);
    uv.sy = static_cast<float>(e->height) / static_cast<float>(e->bounding_height);
    if (e->target_x != 0 || e->target_y != 0 || e->target_width != e->bounding_width ||
        e->target_height != e->bounding_height)
        return uv;   // trimmed: drawn tile by tile
    // Untrimmed: coordinates on the whole page, starting at the entry's position plus the scaled
    // border.
    const float pu = 1.0f / static_cast<float>(uv.page->width), pv = 1.0f / static_cast<float>(uv.page->height);
    uv.su = tw * pu * uv.sx;
    uv.sv = th * pv * uv.sy;
    uv.ou = static_cast<float>(e->x) * pu + bx * pu * uv.sx;
    uv.ov = static_cast<float>(e->y) * pv + by * pv * uv.sy;
    uv.du = 2 * bx * pu * uv.sx + uv.su;
    uv.dv = 2 * by * pv * uv.sy + uv.sv;
    uv.direct = true;
    return uv;
}

void GR_Tilemap_Draw(GR_VisibleRect rect, CLayer* layer, CLayerTilemapElement* map, float x, float y, float depth) {
    if (map == nullptr || map->cells == nullptr) return;
    CBackground* set = Background_Find(map->tileset);
    if (set == nullptr || !Drawable(set)) return;
    const GR_TileUV uv = GR_Tileset_GetUVInfo(set);
    // Drawn for a layer, position comes from the layer offset plus the map's own, and depth from
    // the current draw depth; otherwise the passed values are used.
    if (layer) {
        x = layer->xOffset + map->x;
        y = layer->yOffset + map->y;
        depth = GR_Draw_GetDepth();
    }
    if (uv.page == nullptr) return;
    // The map's mask and the global tile mask both apply to every cell word.
    const uint32_t mask = map->mask & g_Layers.tileMask;
    const int64_t frame = Number_TruncInt32(map->frame);
    const int64_t tw = set->tileWidth, th = set->tileHeight;
    // Trimmed sets draw every cell of the map, without cutting to the visible rectangle.
    if (!uv.direct) {
        for (int32_t row = 0; row < map->height; ++row)
            for (int32_t col = 0; col < map->width; ++col) {
                const uint32_t w = map->cells[static_cast<int64_t>(row) * map->width + col] & mask;
                const uint32_t cell = TileCell(set, w, frame);
                if (cell != 0)
                    DrawTrimmedTile(set, uv, cell, w, x + static_cast<float>(col * tw), y + static_cast<float>(row * th));
            }
        return;
    }
    const int64_t ix = Number_TruncInt32(x), iy = Number_TruncInt32(y);
    // Only columns and rows touching the rectangle are visited: tile 16, map at 0, rect 40..360
    // gives columns 2 to 22; results below 0 clamp to 0 and the end clamps to the map size.
    const int64_t c0 = std::max<int64_t>(0, (rect.left - ix) / tw);
    const int64_t c1 = std::min<int64_t>(map->width, (rect.right + tw - ix) / tw);
    const int64_t r0 = std::max<int64_t>(0, (rect.top - iy) / th);
    const int64_t r1 = std::min<int64_t>(map->height, (rect.bottom + th - iy) / th);
    if (c1 <= c0 || r1 <= r0) return;
    // Counts cells still to visit, empty ones included, so a batch piece never reserves more quads
    // than could still be drawn.
    int64_t left = (r1 - r0) * (c1 - c0);
    DeviceTexture* texture = uv.page->texture;
    BatchVertex* out = nullptr;
    int reserved = 0;
    for (int64_t row = r0; row < r1; ++row) {
        const uint32_t* cells = map->cells + row * map->width;
        for (int64_t col = c0; col < c1; ++col, --left) {
            const uint32_t w = cells[col] & mask;
            const uint32_t cell = TileCell(set, w, frame);
            if (cell == 0) continue;
            // A new piece reserves up to kQuadsPerPiece quads; a failed allocation stops the draw.
            if (reserved == 0) {
                reserved = static_cast<int>(std::min<int64_t>(kQuadsPerPiece, left));
                out = GR_Draw_AllocBatch(GR_PRIM_TRIANGLELIST, texture, reserved * 6);
                if (out == nullptr) return;
            }
            WriteTile(out, uv, set, cell, w, x + static_cast<float>(col * tw), y + static_cast<float>(row * th), depth);
            out += 6;
            --reserved;
        }
    }
    // Quads reserved but left unwritten, from empty cells, are given back to the batch.
    if (reserved > 0) GR_Draw_GiveBackVerts(reserved * 6);
}

void GR_Tilemap_DrawTile(int32_t tileset, uint32_t word, int32_t frame, float x, float y, float depth) {
    CBackground* set = Background_Find(tileset);
    // framesPerTile must be positive before it is used as a divisor.
    if (set == nullptr || !Drawable(set) || set->framesPerTile <= 0) return;
    const GR_TileUV uv = GR_Tileset_GetUVInfo(set);
    if (uv.page == nullptr) return;
    const uint32_t w = word & g_Layers.tileMask;
    // The remainder takes the frame's sign: a negative frame reads an earlier tile's entries.
    const int64_t at = frame % set->framesPerTile;
    const uint32_t t = w & kTileIndexMask;
    if (t == 0 || t >= static_cast<uint32_t>(std::max(set->tileCount, 0)) || set->tileFrames == nullptr) return;
    const int64_t index = static_cast<int64_t>(t) * set->framesPerTile + at;
    uint32_t cell;
    std::memcpy(&cell, set->tileFrames + index * 4, sizeof cell);
    // Cell 0 is nothing to draw.
    if (cell == 0) return;
    if (!uv.direct) {
        DrawTrimmedTile(set, uv, cell, w, x, y);
        return;
    }
    // Direct sets take one quad of six vertices straight into the batch.
    BatchVertex* v = GR_Draw_AllocBatch(GR_PRIM_TRIANGLELIST, uv.page->texture, 6);
    if (v) WriteTile(v, uv, set, cell, w, x, y, depth);
}

void GR_Room_DrawLayers(CRoom* room, GR_VisibleRect rect) {
    if (room == nullptr) return;
    // Layers are drawn from the list's tail to its head.
    for (CLayer* layer = room->layers.last; layer; layer = layer->prev) {
        if (!layer->visible) continue;
        // A forced depth, when on, replaces every layer's own depth.
        GR_Draw_SetDepth(static_cast<float>(g_Layers.forceDepth ? g_Layers.forcedDepth : layer->depth));
        GR_Layer_SetShader(layer->shader);
        GR_Layer_RunScript(layer->id, layer->beginScript, GR_EVENT_DRAW, GR_DRAW_NORMAL);
        for (CLayerElement* e = layer->elements.first; e; e = e->next) {
            switch (e->kind) {
            case LAYER_ELEMENT_BACKGROUND: GR_Layer_DrawBackground(rect, layer, e); break;
            case LAYER_ELEMENT_INSTANCE: {
                const CInstance* p = static_cast<CLayerInstanceElement*>(e)->instance;
                // An instance element whose instance is marked or deactivated ends this layer's
                // element walk; the end script and the shader reset still run.
                if (p && (p->marked || p->deactivated)) goto layerDone;
                GR_Layer_DrawInstance(rect, layer, e);
                break;
            }
            case LAYER_ELEMENT_SPRITE: GR_Layer_DrawSprite(rect, layer, e); break;
            case LAYER_ELEMENT_TILEMAP:
                GR_Tilemap_Draw(rect, layer, static_cast<CLayerTilemapElement*>(e), 0, 0, 0);
                break;
            case LAYER_ELEMENT_PARTICLE:
                Particle_DrawLayerElement(static_cast<CLayerParticleElement*>(e)->particleSystem);
                break;
            case LAYER_ELEMENT_TILE: GR_Layer_DrawTileSprite(rect, layer, e); break;
            default: break;
            }
        }
    layerDone:
        GR_Layer_RunScript(layer->id, layer->endScript, GR_EVENT_DRAW, GR_DRAW_NORMAL);
        GR_Layer_ResetShader(layer->shader);
    }
    // One flush after all layers draws whatever is still batched before returning.
    GR_Draw_Flush();
}
