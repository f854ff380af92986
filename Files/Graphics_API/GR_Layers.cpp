#include "Graphics_API/GR_Layers.h"

#include "Object/Instance.h"
#include "Room/Room_Class.h"
#include "Room/Room_Layers.h"

namespace {

std::vector<GRLayerDraw>* g_log = nullptr;

void Record(const GRLayerDraw& d) {
    if (g_log == nullptr) g_log = new std::vector<GRLayerDraw>;
    g_log->push_back(d);
}

}  // namespace

void GR_Room_DrawLayers(CRoom* room) {
    if (room == nullptr) return;
    for (CLayer* layer = room->layers.last; layer; layer = layer->prev) {
        if (!layer->visible) continue;
        const int32_t depth = g_Layers.forceDepth ? g_Layers.forcedDepth : layer->depth;
        for (CLayerElement* e = layer->elements.first; e; e = e->next) {
            if (e->kind == LAYER_ELEMENT_INSTANCE) {
                CInstance* p = static_cast<CLayerInstanceElement*>(e)->instance;
                if (p && p->deactivated) break;
            }
            GRLayerDraw d;
            d.layerId = layer->id;
            d.depth = depth;
            d.elementId = e->id;
            d.kind = e->kind;
            Record(d);
        }
    }
}

void GR_Tilemap_Draw(CLayerTilemapElement* tilemap, float x, float y, float depth) {
    if (tilemap == nullptr) return;
    GRLayerDraw d;
    d.layerId = tilemap->layer ? tilemap->layer->id : -1;
    d.depth = static_cast<int32_t>(depth);
    d.elementId = tilemap->id;
    d.kind = LAYER_ELEMENT_TILEMAP;
    d.word = tilemap->mask & g_Layers.tileMask;
    d.x = x;
    d.y = y;
    Record(d);
}

void GR_Tile_Draw(int32_t tileset, uint32_t tileData, int32_t frame, float x, float y, float depth) {
    const uint32_t word = tileData & g_Layers.tileMask & 0x7fffffffu;
    if ((word & kTileIndexMask) == 0) return;   // an empty tile draws nothing
    GRLayerDraw d;
    d.tileset = tileset;
    d.frame = frame;
    d.depth = static_cast<int32_t>(depth);
    d.kind = LAYER_ELEMENT_TILE;
    d.word = word;
    d.x = x;
    d.y = y;
    Record(d);
}

const std::vector<GRLayerDraw>& GR_LayerDrawLog() {
    static const std::vector<GRLayerDraw> empty;
    return g_log ? *g_log : empty;
}

void GR_LayerDrawLog_Clear() {
    delete g_log;
    g_log = nullptr;
}
