#pragma once
// Drawing of a room's layers, tilemaps and single tiles. Until the frame renderer draws them, these
// record what would be drawn, in order, so that the layer order, the forced depth, the stop at the
// first deactivated instance and the tile masks can be checked.
#include <cstdint>
#include <vector>

class CRoom;
struct CLayerTilemapElement;

struct GRLayerDraw {
    int32_t layerId = -1;
    int32_t depth = 0;        // the layer's depth, or the forced depth
    int32_t elementId = -1;   // -1 for a direct tile
    int32_t kind = 0;
    uint32_t word = 0;        // a direct tile's data after the masks; a tilemap's combined mask
    int32_t tileset = -1, frame = 0;   // a direct tile's
    float x = 0, y = 0;
};

// Walks the layers from the last to the first (deepest first), skipping invisible ones; within a
// layer the elements from the first, stopping at the first deactivated instance.
void GR_Room_DrawLayers(CRoom* room);
void GR_Tilemap_Draw(CLayerTilemapElement* tilemap, float x, float y, float depth);
void GR_Tile_Draw(int32_t tileset, uint32_t tileData, int32_t frame, float x, float y, float depth);

// The draws recorded since the last clear; the clear releases the record.
const std::vector<GRLayerDraw>& GR_LayerDrawLog();
void GR_LayerDrawLog_Clear();
