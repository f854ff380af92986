// The live room's legacy tiles: kept in an array, found by id through a one-entry cache, sorted by
// depth (deepest first) before a room without layers is drawn.
#include <algorithm>

#include "Room/Room_Class.h"
#include "Room/Room_Main.h"

namespace {

// Removes the tiles the predicate picks, keeping the others in order; no tile left frees the storage.
template <typename Pick>
void RemoveTiles(CRoom* room, Pick pick) {
    std::vector<RoomTile>& t = room->tiles;
    t.erase(std::remove_if(t.begin(), t.end(), pick), t.end());
    if (t.empty()) std::vector<RoomTile>().swap(t);
    room->lastTileIndex = -1;
}

}  // namespace

bool RoomTile_Covers(const RoomTile& t, float px, float py) {
    const float x2 = t.x + static_cast<float>(t.width) * t.xscale;
    const float y2 = t.y + static_cast<float>(t.height) * t.yscale;
    return px >= std::min(t.x, x2) && px < std::max(t.x, x2) && py >= std::min(t.y, y2) && py < std::max(t.y, y2);
}

int Room_AddTile(CRoom* room, const RoomTile& tile) {
    room->tiles.push_back(tile);
    const uint32_t id = Room_GetLastTileId() + 1;
    Room_SetLastTileId(id);
    room->tiles.back().id = static_cast<int32_t>(id);
    room->lastTileIndex = static_cast<int32_t>(room->tiles.size() - 1);
    return room->lastTileIndex;
}

void Room_DeleteTile(CRoom* room, int index) {
    if (index < 0 || index >= static_cast<int>(room->tiles.size())) return;
    room->tiles.erase(room->tiles.begin() + index);
    if (room->tiles.empty()) std::vector<RoomTile>().swap(room->tiles);
    room->lastTileIndex = -1;
}

int Room_FindTileIndex(CRoom* room, int id) {
    const int count = static_cast<int>(room->tiles.size());
    if (room->lastTileIndex >= 0 && room->lastTileIndex < count && room->tiles[room->lastTileIndex].id == id)
        return room->lastTileIndex;
    for (int i = 0; i < count; ++i)
        if (room->tiles[i].id == id) return room->lastTileIndex = i;
    return -1;
}

void Room_SortTiles(CRoom* room) {
    std::vector<RoomTile>& t = room->tiles;
    auto deeperFirst = [](const RoomTile& a, const RoomTile& b) { return a.depth > b.depth; };
    if (std::is_sorted(t.begin(), t.end(), deeperFirst)) return;
    std::stable_sort(t.begin(), t.end(), deeperFirst);
    room->lastTileIndex = -1;
}

void Room_HideTileLayer(CRoom* room, float depth) {
    for (RoomTile& t : room->tiles)
        if (t.depth == depth) t.visible = false;
}

void Room_ShowTileLayer(CRoom* room, float depth) {
    for (RoomTile& t : room->tiles)
        if (t.depth == depth) t.visible = true;
}

void Room_ShiftTileLayer(CRoom* room, float depth, float dx, float dy) {
    for (RoomTile& t : room->tiles)
        if (t.depth == depth) {
            t.x += dx;
            t.y += dy;
        }
}

void Room_SetTileLayerDepth(CRoom* room, float depth, float newDepth) {
    for (RoomTile& t : room->tiles)
        if (t.depth == depth) t.depth = newDepth;
}

void Room_DeleteTileLayer(CRoom* room, float depth) {
    RemoveTiles(room, [depth](const RoomTile& t) { return t.depth == depth; });
}

int Room_FindTileAt(CRoom* room, float depth, float x, float y) {
    int best = -1;
    double bestDistance = 0;
    for (int i = 0; i < static_cast<int>(room->tiles.size()); ++i) {
        const RoomTile& t = room->tiles[i];
        if (t.depth != depth || !RoomTile_Covers(t, x, y)) continue;
        const double cx = (2.0 * t.x + t.width * static_cast<double>(t.xscale)) / 2.0 - x;
        const double cy = (2.0 * t.y + t.height * static_cast<double>(t.yscale)) / 2.0 - y;
        const double d = cx * cx + cy * cy;
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

void Room_DeleteTilesAt(CRoom* room, float depth, float x, float y) {
    RemoveTiles(room, [&](const RoomTile& t) { return t.depth == depth && RoomTile_Covers(t, x, y); });
}
