// The live room's legacy tiles: kept in an array, found by id through a one-entry cache, sorted by
// depth (deepest first) before a room without layers is drawn, and found by place through a grid
// once there are many.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "Room/Room_Class.h"
#include "Room/Room_Main.h"

// Asking every tile which covers a point costs the whole list per question, and the editor's fills
// and erasers ask once per cell of sections of thousands of tiles. Past a few dozen tiles the room
// keeps a grid of 16-px cells naming the tiles over each cell, by the tile's "slot": its place in
// the list when the grid was built, then the order tiles were added since. The grid is kept through
// additions and single deletions (the editor's pattern: a deleted slot is only noted) and dropped by
// any other change, to be built again by the next search.
struct RoomTileFinder {
    struct Key {
        uint32_t depth;
        int32_t cx, cy;
        bool operator==(const Key& o) const { return depth == o.depth && cx == o.cx && cy == o.cy; }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            uint64_t h = (static_cast<uint64_t>(static_cast<uint32_t>(k.cx)) << 32) ^ static_cast<uint32_t>(k.cy);
            h ^= static_cast<uint64_t>(k.depth) * 0x9E3779B97F4A7C15ull;
            return static_cast<size_t>(h ^ (h >> 29));
        }
    };
    bool valid = false;
    int32_t nextSlot = 0;
    std::unordered_map<Key, std::vector<int32_t>, KeyHash> cells;
    std::vector<int32_t> large;     // slots of tiles over too many cells: asked on every search
    std::vector<int32_t> removed;   // deleted slots, sorted
};

namespace {

constexpr size_t kGridFrom = 64;      // fewer tiles are simply scanned
constexpr float kCell = 16;
constexpr double kMostCells = 64;     // a tile over more cells goes to the always-asked list

uint32_t DepthKey(float depth) {
    const float d = depth + 0.0f;   // -0 and 0 are one depth
    uint32_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// The tile's box, ordered, as RoomTile_Covers measures it.
void Bounds(const RoomTile& t, float* x0, float* y0, float* x1, float* y1) {
    const float x2 = t.x + static_cast<float>(t.width) * t.xscale;
    const float y2 = t.y + static_cast<float>(t.height) * t.yscale;
    *x0 = std::min(t.x, x2);
    *x1 = std::max(t.x, x2);
    *y0 = std::min(t.y, y2);
    *y1 = std::max(t.y, y2);
}

bool CellOf(float v, int32_t* cell) {
    const double c = std::floor(static_cast<double>(v) / kCell);
    if (!(c >= INT32_MIN && c <= INT32_MAX)) return false;
    *cell = static_cast<int32_t>(c);
    return true;
}

void Enter(RoomTileFinder& f, int32_t slot, const RoomTile& t) {
    if (std::isnan(t.depth)) return;   // a NaN depth equals no depth: never found
    float x0, y0, x1, y1;
    Bounds(t, &x0, &y0, &x1, &y1);
    int32_t cx0, cy0, cx1, cy1;
    if (!CellOf(x0, &cx0) || !CellOf(y0, &cy0) || !CellOf(x1, &cx1) || !CellOf(y1, &cy1) ||
        (static_cast<double>(cx1) - cx0 + 1) * (static_cast<double>(cy1) - cy0 + 1) > kMostCells) {
        f.large.push_back(slot);
        return;
    }
    const uint32_t depth = DepthKey(t.depth);
    for (int32_t cy = cy0; cy <= cy1; ++cy)
        for (int32_t cx = cx0; cx <= cx1; ++cx) f.cells[{depth, cx, cy}].push_back(slot);
}

void Forget(RoomTileFinder* f) {
    if (!f || !f->valid) return;
    f->valid = false;
    f->cells.clear();
    f->large.clear();
    f->removed.clear();
    f->nextSlot = 0;
}

RoomTileFinder& Finder(CRoom* room) {
    if (!room->tileFinder) room->tileFinder = new RoomTileFinder;
    RoomTileFinder& f = *room->tileFinder;
    if (!f.valid) {
        for (size_t i = 0; i < room->tiles.size(); ++i) Enter(f, static_cast<int32_t>(i), room->tiles[i]);
        f.nextSlot = static_cast<int32_t>(room->tiles.size());
        f.valid = true;
    }
    return f;
}

bool Removed(const RoomTileFinder& f, int32_t slot) {
    return std::binary_search(f.removed.begin(), f.removed.end(), slot);
}

// A live slot's place in the list: its slot less the deleted slots before it.
int32_t PositionOf(const RoomTileFinder& f, int32_t slot) {
    return slot - static_cast<int32_t>(std::lower_bound(f.removed.begin(), f.removed.end(), slot) - f.removed.begin());
}

// The live slot at a place in the list: the smallest slot with position + 1 live slots up to it.
int32_t SlotAt(const RoomTileFinder& f, int32_t position) {
    int32_t lo = position, hi = position + static_cast<int32_t>(f.removed.size());
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int32_t live = mid + 1 - static_cast<int32_t>(std::upper_bound(f.removed.begin(), f.removed.end(), mid) - f.removed.begin());
        if (live >= position + 1) hi = mid;
        else lo = mid + 1;
    }
    return lo;
}

// Distance from the tile's centre to the point, squared.
double CentreDistance(const RoomTile& t, float x, float y) {
    const double cx = (2.0 * t.x + t.width * static_cast<double>(t.xscale)) / 2.0 - x;
    const double cy = (2.0 * t.y + t.height * static_cast<double>(t.yscale)) / 2.0 - y;
    return cx * cx + cy * cy;
}

// Removes the tiles the predicate picks, keeping the others in order; no tile left frees the storage.
template <typename Pick>
void RemoveTiles(CRoom* room, Pick pick) {
    std::vector<RoomTile>& t = room->tiles;
    t.erase(std::remove_if(t.begin(), t.end(), pick), t.end());
    if (t.empty()) std::vector<RoomTile>().swap(t);
    room->lastTileIndex = -1;
    Room_TilesChanged(room);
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
    if (RoomTileFinder* f = room->tileFinder; f && f->valid) Enter(*f, f->nextSlot++, room->tiles.back());
    return room->lastTileIndex;
}

void Room_DeleteTile(CRoom* room, int index) {
    if (index < 0 || index >= static_cast<int>(room->tiles.size())) return;
    if (RoomTileFinder* f = room->tileFinder; f && f->valid) {
        const int32_t slot = SlotAt(*f, index);
        f->removed.insert(std::upper_bound(f->removed.begin(), f->removed.end(), slot), slot);
        // Mostly deleted slots: cheaper to build again when next asked.
        if (f->removed.size() > room->tiles.size()) Forget(f);
    }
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
    Room_TilesChanged(room);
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
    Room_TilesChanged(room);
}

void Room_SetTileLayerDepth(CRoom* room, float depth, float newDepth) {
    for (RoomTile& t : room->tiles)
        if (t.depth == depth) t.depth = newDepth;
    Room_TilesChanged(room);
}

void Room_DeleteTileLayer(CRoom* room, float depth) {
    RemoveTiles(room, [depth](const RoomTile& t) { return t.depth == depth; });
}

int Room_FindTileAt(CRoom* room, float depth, float x, float y) {
    int best = -1;
    double bestDistance = 0;
    auto consider = [&](int index) {
        const RoomTile& t = room->tiles[static_cast<size_t>(index)];
        if (t.depth != depth || !RoomTile_Covers(t, x, y)) return;
        const double d = CentreDistance(t, x, y);
        if (best < 0 || d < bestDistance || (d == bestDistance && index < best)) {
            best = index;
            bestDistance = d;
        }
    };
    if (room->tiles.size() < kGridFrom) {
        for (int i = 0; i < static_cast<int>(room->tiles.size()); ++i) consider(i);
        return best;
    }
    const RoomTileFinder& f = Finder(room);
    auto considerSlot = [&](int32_t slot) {
        if (!Removed(f, slot)) consider(PositionOf(f, slot));
    };
    int32_t cx, cy;
    if (!std::isnan(depth) && CellOf(x, &cx) && CellOf(y, &cy)) {
        const auto cell = f.cells.find({DepthKey(depth), cx, cy});
        if (cell != f.cells.end())
            for (int32_t slot : cell->second) considerSlot(slot);
    }
    for (int32_t slot : f.large) considerSlot(slot);
    return best;
}

void Room_TilesChanged(CRoom* room) { Forget(room->tileFinder); }

void Room_FreeTileFinder(CRoom* room) {
    delete room->tileFinder;
    room->tileFinder = nullptr;
}

void Room_DeleteTilesAt(CRoom* room, float depth, float x, float y) {
    RemoveTiles(room, [&](const RoomTile& t) { return t.depth == depth && RoomTile_Covers(t, x, y); });
}
