#pragma once
// A room: its settings, eight legacy background slots and eight views, its creation code, physics
// settings, live instances (active ones in depth order, deactivated ones in the order they were
// deactivated), legacy tiles and the instance and tile definitions of its template. Rooms read from
// the data file are templates; the room being played is a copy made by Room_Copy.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Physics/Physics_Fixture.h"
#include "Platform/Hash.h"
#include "Room/Room_Layers.h"

class CInstance;
class IBuffer;
class CCode;
struct DataView;

// A doubly linked list of instances through their next and prev fields.
struct InstanceList {
    CInstance* first = nullptr;
    CInstance* last = nullptr;
    int32_t count = 0;
    // While the list is in ascending listDepth (it stays so unless an instance is appended out of
    // order or a depth is not a number; it is so again once empty), the last instance of each
    // listDepth, by ascending depth: an insertion finds its place by a search here instead of
    // walking back past every deeper instance.
    bool depthOrdered = true;
    std::vector<std::pair<float, CInstance*>> depthTails;
    // Taken from a run-wide counter at every link change: the packed copy (InstanceList_Packed) is
    // current while it saw the list's last change.
    uint64_t stamp = 0;
};

struct RoomBackground {
    bool visible = false;
    bool foreground = false;
    int32_t index = -1;
    float x = 0, y = 0;
    bool htiled = true, vtiled = true;
    float hspeed = 0, vspeed = 0;
    float xscale = 1, yscale = 1;
    int32_t blend = 0xFFFFFF;
    float alpha = 1;
};

struct RoomView {
    bool visible = false;
    float xview = 0, yview = 0, wview = 640, hview = 480;
    int32_t xport = 0, yport = 0, wport = 640, hport = 480;
    float angle = 0;
    int32_t hborder = 32, vborder = 32;
    int32_t hspeed = -1, vspeed = -1;
    int32_t object = -1;
    int32_t surfaceId = -1;
    int32_t camera = -1;
};

// The grid a room keeps over its legacy tiles once it has many (Room_Tiles.cpp).
struct RoomTileFinder;

// A live legacy tile.
struct RoomTile {
    float x = 0, y = 0;
    int32_t background = 0;
    int32_t left = 0, top = 0, width = 0, height = 0;
    float depth = 0;
    int32_t id = 0;
    float xscale = 1, yscale = 1;
    int32_t blend = 0xFFFFFF;
    float alpha = 1;
    bool visible = true;
};

// The two definition records as the data file lays them out (little-endian words).
struct RoomInstanceDef {
    int32_t x, y, object, id, creationCode;
    float xscale, yscale;
    uint32_t colour;
    float rotation;
    int32_t preCreateCode;
};
static_assert(sizeof(RoomInstanceDef) == 40, "instance definition records are 40 bytes");
struct RoomTileDef {
    int32_t x, y, background, left, top, width, height, depth, id;
    float xscale, yscale;
    uint32_t colour;
};
static_assert(sizeof(RoomTileDef) == 48, "tile definition records are 48 bytes");
constexpr size_t kRoomInstanceDefSize = 40;
constexpr size_t kRoomTileDefSize = 48;
RoomInstanceDef RoomInstanceDef_Read(const uint8_t* record);
RoomTileDef RoomTileDef_Read(const uint8_t* record);

// Pointers to definition records, in list order: into the data image, or to records the list holds
// itself (copies, and records added at run time).
struct RoomDefinitions {
    std::vector<uint8_t*> records;
    std::vector<std::unique_ptr<uint8_t[]>> owned;
    // Appends a copy of the record that the list keeps.
    void AddCopy(const void* record, size_t size);
};

class CRoom {
public:
    // Room_Construct: the default settings, backgrounds and views, no instances.
    CRoom();
    // Frees what the record owns (texts, definitions, tiles, physics world); instances in its lists
    // are left alone (Room_Destroy deletes them first).
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    int32_t lastTileIndex = -1;
    char* caption = nullptr;
    int32_t speed = 30;
    int32_t width = 640;
    int32_t height = 480;
    bool persistent = false;
    uint32_t colour = 0xC0C0C0;
    bool showColour = true;
    RoomBackground backgrounds[8];
    bool enableViews = false;
    bool clearViewBackground = false;
    bool clearDisplayBuffer = false;
    RoomView views[8];
    char* creationCodeText = nullptr;
    CCode* creationCode = nullptr;  // shared between a template and its copies; the code table owns it
    bool physicsWorld = false;
    int32_t physicsGravityX = 0;
    int32_t physicsGravityY = 0;
    float physicsPixelsToMetres = 0;
    InstanceList activeInstances;
    InstanceList deactivatedInstances;
    std::vector<int32_t> createdIds;
    uint8_t* data = nullptr;        // the ROOM entry in the data image, or the room's own record
    CPhysicsWorld* physicsWorldObject = nullptr;  // owned; null for a room without physics
    std::vector<RoomTile> tiles;
    RoomTileFinder* tileFinder = nullptr;   // owned; made by the first search of many tiles
    RoomDefinitions* tileDefinitions = nullptr;
    RoomDefinitions* instanceDefinitions = nullptr;
    char* name = nullptr;
    bool ownsDefinitions = false;   // the lists, records and data record belong to this room
    // Layers in ascending depth, and the maps that find layers, elements and instance elements.
    LayerList layers;
    CHashMap<int32_t, CLayer*> layerById{128};
    CHashMap<int32_t, CLayerElement*> elementById{128};
    CLayerElement* lastElement = nullptr;
    CHashMap<int32_t, CLayerInstanceElement*> elementByInstance{128};
};

// --- the record --------------------------------------------------------------------------------------
void Room_Clear(CRoom* room);
// Deletes the room's instances (Room_Clear) and the record.
void Room_Destroy(CRoom* room);
void Room_SetName(CRoom* room, const char* name);
// Reads the ROOM entry at `entry`. Code words of instance records are replaced by code-table
// positions in the (writable) image, once per record. False, naming nothing, when a word, list,
// record or string lies outside the data or the image cannot be patched.
bool Room_ReadEntry(CRoom* room, const DataView& v, size_t entry);
// The records already patched are remembered for the load; these reset and free that memory.
void Room_ReadReset();
// A run-time room (room_add): its own data record (speed 30) and empty definition lists.
void Room_InitNew(CRoom* room);
void Room_Copy(CRoom* target, CRoom* source, bool clearFirst, bool createInstances);
// Tests: a filter asked for every instance a room's records would create (false leaves it out);
// null creates them all.
using RoomInstanceFilter = bool (*)(const CRoom* room, int object);
void Room_SetInstanceFilter(RoomInstanceFilter filter);

// --- live instances ----------------------------------------------------------------------------------
CInstance* Room_CreateInstance(CRoom* room, float x, float y, int object);
CInstance* Room_CreateInstanceAtDepth(CRoom* room, float x, float y, float depth, int object);
CInstance* Room_CreateInstanceOnLayer(CRoom* room, float x, float y, CLayer* layer, int object);
// Moves the instances whose flag changed between the active and the deactivated list; a woken one
// already marked destroyed is counted for the next purge.
void Room_ApplyActivation(CRoom* room, CInstance* const* changed, int32_t count);
// The purge: deletes every instance of the active list marked destroyed.
void Room_RemoveDestroyed(CRoom* room);
void Room_DeleteInstance(CRoom* room, CInstance* instance);
void Room_DeleteAllActive(CRoom* room);
void Room_DeleteAllDeactivated(CRoom* room);
void Room_RemoveFromLists(CRoom* room, CInstance* instance);
void Room_CleanUpPersistent(CRoom* room);
// Instances marked destroyed in the active list, or brought into it marked, since the last purge (the
// run loop's removal count): with none the purge skips its walk.
extern int g_RoomPendingRemovals;

// --- run-time definitions ----------------------------------------------------------------------------
int Room_AddInstanceDefinition(CRoom* room, float x, float y, int object);
// -1 with "Background does not exist." for a missing background.
int Room_AddTileDefinition(CRoom* room, int background, int left, int top, int width, int height, float x, float y,
                           float depth, float xscale, float yscale, uint32_t colour);
void Room_ClearTileDefinitions(CRoom* room);

// --- per step ----------------------------------------------------------------------------------------
void Room_ScrollBackgrounds(CRoom* room);
// Layers do not exist in this program: nothing to animate.
void Room_UpdateLayers(CRoom* room);

// The room's piece of a saved game. Writing a room with a physics world shows the error that ends
// the game, and still writes the room.
void Room_WriteState(CRoom* room, IBuffer* buffer);
// Reads a written room into a freshly made one; only the current room's instances enter the id table
// and their layers. False when the record is short or a count does not fit the bytes left (the room
// then holds what was read and is for the caller to destroy).
bool Room_ReadState(CRoom* room, IBuffer* buffer, bool isCurrentRoom);
// Enters a read room's instances into the run: object lists (active ones), the id table and layers.
void Room_JoinInstances(CRoom* room);
// Appends the instance at the end of the list.
void Room_AppendInstance(InstanceList* list, CInstance* instance);

// True when the pointer lies in the loaded data image (first byte to end, both inclusive).
bool GameData_Contains(const void* p);

// --- legacy tiles (Room_Tiles.cpp) -------------------------------------------------------------------
int Room_AddTile(CRoom* room, const RoomTile& tile);
void Room_DeleteTile(CRoom* room, int index);
int Room_FindTileIndex(CRoom* room, int id);
void Room_SortTiles(CRoom* room);
void Room_HideTileLayer(CRoom* room, float depth);
void Room_ShowTileLayer(CRoom* room, float depth);
void Room_ShiftTileLayer(CRoom* room, float depth, float dx, float dy);
void Room_SetTileLayerDepth(CRoom* room, float depth, float newDepth);
void Room_DeleteTileLayer(CRoom* room, float depth);
// The index of the tile of that depth over (x, y) whose centre is nearest, the first on a tie; -1
// for none.
int Room_FindTileAt(CRoom* room, float depth, float x, float y);
// Whoever moves, resizes or re-depths tiles in place, or replaces the list, says so here: the
// search grid forgets them.
void Room_TilesChanged(CRoom* room);
void Room_FreeTileFinder(CRoom* room);
void Room_DeleteTilesAt(CRoom* room, float depth, float x, float y);
// Whether the tile covers the point (half open on the far edges, negative scales honoured).
bool RoomTile_Covers(const RoomTile& tile, float px, float py);
