#pragma once
// Drawing of a room's layers in layer mode: each visible layer with its draw depth, shader and begin
// and end scripts, and its elements (backgrounds, instances, sprites, tile maps, particle systems and
// single tiles) in list order; the tile-map renderer behind draw_tilemap and draw_tile.
#include <cstdint>

#include "Graphics_API/GR_Frame.h"

class CBackground;
class CLayer;
class CRoom;
struct CLayerElement;
struct CLayerTilemapElement;
struct TexturePage;

// Walks the layers from the last to the first (the room keeps them with the deepest last), skipping
// invisible ones; within a layer the elements from the first, stopping at the first instance that is
// marked for destruction or deactivated (deactivated instances stand at the end of their layer).
void GR_Room_DrawLayers(CRoom* room, GR_VisibleRect rect);

// A layer's begin or end script with event_object/type/number set to the layer id, type and
// subtype; nothing for -1 or while there is nobody to run it on.
void GR_Layer_RunScript(int32_t layerId, int32_t script, int type, int subtype);
// shader_set / shader_reset around a layer; nothing for -1.
void GR_Layer_SetShader(int32_t shader);
void GR_Layer_ResetShader(int32_t shader);

void GR_Layer_DrawBackground(GR_VisibleRect rect, CLayer* layer, CLayerElement* element);
void GR_Layer_DrawInstance(GR_VisibleRect rect, CLayer* layer, CLayerElement* element);
void GR_Layer_DrawSprite(GR_VisibleRect rect, CLayer* layer, CLayerElement* element);
void GR_Layer_DrawTileSprite(GR_VisibleRect rect, CLayer* layer, CLayerElement* element);

// Where a tile set's tiles lie on its texture page.
struct GR_TileUV {
    TexturePage* page = nullptr;   // none: nothing can be drawn
    float su = 0, sv = 0;          // tile size
    float ou = 0, ov = 0;          // first tile's top-left corner
    float du = 0, dv = 0;          // stride from one column or row to the next
    float sx = 1, sy = 1;          // the image's scale on its page
    bool direct = false;           // false: a trimmed image, drawn tile by tile
};
GR_TileUV GR_Tileset_GetUVInfo(const CBackground* tileset);

// With a layer the map sits at the layer offset plus its own position at the current draw depth;
// without one (draw_tilemap) at x, y and depth. Only the cells meeting the visible rectangle are
// written, straight into the batch.
void GR_Tilemap_Draw(GR_VisibleRect rect, CLayer* layer, CLayerTilemapElement* tilemap, float x, float y,
                     float depth);
// One tile word of a tile set at (x, y); no culling.
void GR_Tilemap_DrawTile(int32_t tileset, uint32_t tileWord, int32_t frame, float x, float y, float depth);
