// The legacy tile built-ins: tiles of the current room found by id and read or written in place, and
// the tile-layer operations forwarded to the room (Room/Room_Tiles).
#include <vector>

#include "Background/Background_Main.h"
#include "Code/Code_ArgGetters.h"
#include "Code/Code_Function.h"
#include "Function/Function_Graphics.h"
#include "Code/Code_Result.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Services/ErrorReport.h"

namespace {

// Same signature as every table row; the instance pointers are unused here.
#define F(name) void F_##name(RValue& result, CInstance*, CInstance*, int argc, RValue* args)

// The tile with the id argument, or null after "Tile does not exist.".
RoomTile* TileArg(const RValue* args, int argc) {
    // No running room counts as a missing tile; otherwise the room's lookup by id gives an index,
    // negative when it is not found.
    const int index = g_RunRoom ? Room_FindTileIndex(g_RunRoom, ZKGetInt32(argc, args, 0)) : -1;
    if (index < 0) {
        Error_Report("Tile does not exist.", false);
        return nullptr;
    }
    // The pointer is into the room's tile storage and is used at once by each caller.
    return &g_RunRoom->tiles[static_cast<size_t>(index)];
}

// The same, for a write that moves the tile, resizes it or changes its depth: the room's search by
// place forgets where its tiles were.
RoomTile* MovedTileArg(const RValue* args, int argc) {
    RoomTile* t = TileArg(args, argc);
    // The room is told only when the tile was found, so a missing id changes nothing.
    if (t) Room_TilesChanged(g_RunRoom);
    return t;
}

// 0 without a running room, which also guards every use of g_RunRoom->tiles below.
int TileCount() { return g_RunRoom ? static_cast<int>(g_RunRoom->tiles.size()) : 0; }

// A getter gives 0 for a missing tile.
template <typename Read>
void Get(RValue& result, const RValue* args, int argc, Read read) {
    const RoomTile* t = TileArg(args, argc);
    // Each field comes back as a double; visible comes back as 1 or 0.
    Function_SetReal(result, t ? static_cast<double>(read(*t)) : 0.0);
}

// Each getter is a built-in whose lambda reads one field of the found tile.
#define GETTER(name, expr) \
    F(name) { Get(result, args, argc, [](const RoomTile& t) { return expr; }); }
GETTER(tile_get_x, t.x)
GETTER(tile_get_y, t.y)
GETTER(tile_get_left, t.left)
GETTER(tile_get_top, t.top)
GETTER(tile_get_width, t.width)
GETTER(tile_get_height, t.height)
GETTER(tile_get_depth, t.depth)
GETTER(tile_get_visible, t.visible ? 1 : 0)
GETTER(tile_get_xscale, t.xscale)
GETTER(tile_get_yscale, t.yscale)
GETTER(tile_get_blend, t.blend)
GETTER(tile_get_alpha, t.alpha)
GETTER(tile_get_background, t.background)
#undef GETTER

F(tile_set_visible) {
    // Visibility, background, blend and alpha use TileArg, since they neither move nor resize the
    // tile nor change its depth.
    if (RoomTile* t = TileArg(args, argc)) t->visible = ZKGetBool(argc, args, 1);
}
F(tile_set_background) {
    if (RoomTile* t = TileArg(args, argc)) t->background = ZKGetInt32(argc, args, 1);
}
// The region is the part of the background the tile shows, so its size changes and the room is
// told.
F(tile_set_region) {
    if (RoomTile* t = MovedTileArg(args, argc)) {
        t->left = ZKGetInt32(argc, args, 1);
        t->top = ZKGetInt32(argc, args, 2);
        t->width = ZKGetInt32(argc, args, 3);
        t->height = ZKGetInt32(argc, args, 4);
    }
}
F(tile_set_position) {
    if (RoomTile* t = MovedTileArg(args, argc)) {
        t->x = ZKGetFloat(argc, args, 1);
        t->y = ZKGetFloat(argc, args, 2);
    }
}
// The depth only: the room sorts its tiles again before it draws them.
F(tile_set_depth) {
    // MovedTileArg as for position and scale, so the room is told.
    if (RoomTile* t = MovedTileArg(args, argc)) t->depth = ZKGetFloat(argc, args, 1);
}
F(tile_set_scale) {
    if (RoomTile* t = MovedTileArg(args, argc)) {
        t->xscale = ZKGetFloat(argc, args, 1);
        t->yscale = ZKGetFloat(argc, args, 2);
    }
}
F(tile_set_blend) {
    if (RoomTile* t = TileArg(args, argc)) t->blend = ZKGetInt32(argc, args, 1);
}
F(tile_set_alpha) {
    if (RoomTile* t = TileArg(args, argc)) t->alpha = ZKGetFloat(argc, args, 1);
}

F(tile_get_count) { Function_SetReal(result, TileCount()); }

F(tile_get_id) {
    const int index = ZKGetInt32(argc, args, 0);
    // The argument is a place in the room's list, not an id; with 3 tiles, 3 or -1 gives -1.
    Function_SetReal(result, index >= 0 && index < TileCount() ? g_RunRoom->tiles[static_cast<size_t>(index)].id : -1);
}

F(tile_get_ids) {
    // Any argument at all fails, and the result is left unset.
    if (argc != 0) {
        Error_Report("Incorrect argument count", false);
        return;
    }
    // With no room or no tiles, no array is made and the result is left unset.
    if (TileCount() == 0) return;
    std::vector<double> ids;
    ids.reserve(g_RunRoom->tiles.size());
    for (const RoomTile& t : g_RunRoom->tiles) ids.push_back(t.id);
    // The ids are in the room's list order.
    Function_SetNumbers(result, ids);
}

F(tile_get_ids_at_depth) {
    if (TileCount() == 0) return;
    const float depth = ZKGetFloat(argc, args, 0);
    std::vector<double> ids;
    for (const RoomTile& t : g_RunRoom->tiles)
        if (t.depth == depth) ids.push_back(t.id);
    // When no tile matches, the array holds one 0 rather than being empty.
    if (ids.empty()) ids.push_back(0);
    Function_SetNumbers(result, ids);
}

F(tile_add) {
    // -1 stays as the result for a missing background or no running room.
    Function_SetReal(result, -1);
    const int background = ZKGetInt32(argc, args, 0);
    if (!Background_Exists(background)) {
        Error_Report("Background does not exist.", false);
        return;
    }
    if (g_RunRoom == nullptr) return;
    // Fields not set here keep their RoomTile defaults.
    RoomTile t;
    t.background = background;
    t.left = ZKGetInt32(argc, args, 1);
    t.top = ZKGetInt32(argc, args, 2);
    t.width = ZKGetInt32(argc, args, 3);
    t.height = ZKGetInt32(argc, args, 4);
    t.x = ZKGetFloat(argc, args, 5);
    t.y = ZKGetFloat(argc, args, 6);
    t.depth = ZKGetFloat(argc, args, 7);
    // The id is read from the stored copy, since this tile's id is never set here.
    const int index = Room_AddTile(g_RunRoom, t);
    Function_SetReal(result, g_RunRoom->tiles[static_cast<size_t>(index)].id);
}

F(tile_exists) {
    Function_SetReal(result, g_RunRoom && Room_FindTileIndex(g_RunRoom, ZKGetInt32(argc, args, 0)) >= 0 ? 1 : 0);
}

F(tile_delete) {
    // With no running room nothing is deleted.
    if (g_RunRoom) Room_DeleteTile(g_RunRoom, Room_FindTileIndex(g_RunRoom, ZKGetInt32(argc, args, 0)));
}

// Every layer operation takes the layer's depth as argument 0.
float Depth(const RValue* args, int argc) { return ZKGetFloat(argc, args, 0); }

F(tile_layer_hide) {
    if (g_RunRoom) Room_HideTileLayer(g_RunRoom, Depth(args, argc));
}
F(tile_layer_show) {
    if (g_RunRoom) Room_ShowTileLayer(g_RunRoom, Depth(args, argc));
}
F(tile_layer_delete) {
    if (g_RunRoom) Room_DeleteTileLayer(g_RunRoom, Depth(args, argc));
}
F(tile_layer_shift) {
    if (g_RunRoom)
        Room_ShiftTileLayer(g_RunRoom, Depth(args, argc), ZKGetFloat(argc, args, 1), ZKGetFloat(argc, args, 2));
}
F(tile_layer_find) {
    // -1 without a running room; otherwise the room's search at that depth and point.
    const int index = g_RunRoom ? Room_FindTileAt(g_RunRoom, Depth(args, argc), ZKGetFloat(argc, args, 1),
                                                  ZKGetFloat(argc, args, 2))
                                : -1;
    // The found tile's id, or -1 when nothing is there.
    Function_SetReal(result, index >= 0 ? g_RunRoom->tiles[static_cast<size_t>(index)].id : -1);
}
F(tile_layer_delete_at) {
    if (g_RunRoom)
        Room_DeleteTilesAt(g_RunRoom, Depth(args, argc), ZKGetFloat(argc, args, 1), ZKGetFloat(argc, args, 2));
}
F(tile_layer_depth) {
    if (g_RunRoom) Room_SetTileLayerDepth(g_RunRoom, Depth(args, argc), ZKGetFloat(argc, args, 1));
}

#undef F

#define E(name, argc) {#name, F_##name, argc}
constexpr FunctionRow kEntries[] = {
    E(tile_get_x, 1),
    E(tile_get_y, 1),
    E(tile_get_left, 1),
    E(tile_get_top, 1),
    E(tile_get_width, 1),
    E(tile_get_height, 1),
    E(tile_get_depth, 1),
    E(tile_get_visible, 1),
    E(tile_get_xscale, 1),
    E(tile_get_yscale, 1),
    E(tile_get_blend, 1),
    E(tile_get_alpha, 1),
    E(tile_get_background, 1),
    E(tile_set_visible, 2),
    E(tile_set_background, 2),
    E(tile_set_region, 5),
    E(tile_set_position, 3),
    E(tile_set_depth, 2),
    E(tile_set_scale, 3),
    E(tile_set_blend, 2),
    E(tile_set_alpha, 2),
    E(tile_get_count, 0),
    E(tile_get_id, 1),
    E(tile_get_ids, 0),
    E(tile_get_ids_at_depth, 1),
    E(tile_add, 8),
    E(tile_exists, 1),
    E(tile_delete, 1),
    E(tile_layer_hide, 1),
    E(tile_layer_show, 1),
    E(tile_layer_delete, 1),
    E(tile_layer_shift, 3),
    E(tile_layer_find, 3),
    E(tile_layer_delete_at, 3),
    E(tile_layer_depth, 2),
};
#undef E

}  // namespace

void Function_Graphics_AddTiles() {
    Function_AddRows(kEntries, 1);
}
