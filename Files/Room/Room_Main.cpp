/*
 * Keeps the rooms in a resource table by index, together with the room order, the last instance
 * and tile ids handed out, and the running room. Room_Load fills the table through Room_ReadEntry
 * and reports damaged entries on the console. Room_Assign, Room_Add and Room_Duplicate build new
 * CRoom records with Room_Copy or Room_InitNew and place them in slots. Records displaced by
 * Room_Assign wait in a retired list that Room_Free destroys along with the table and the order.
 */
#include "Room/Room_Main.h"

#include <climits>

#include "Code/Code_ChunkList.h"
#include "Code/Code_Constant.h"
#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Graphics_API/GR_GUI.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_Class.h"
#include "Services/Console.h"

namespace {
CResourceTable<CRoom> g_rooms(__FILE__, __LINE__);
int32_t* g_order = nullptr;
int g_orderCount = 0;
uint32_t g_lastInstanceId = 0;
uint32_t g_lastTileId = 0;
// Records replaced by Room_Assign, destroyed at shut-down.
CRoom** g_retired = nullptr;
int g_retiredCount = 0;

// Adapter with the table's deleter shape, handed to ResourceTable_Load and to the table's Free.
void Destroy(CRoom* room) { Room_Destroy(room); }

void FreeOrder() {
    MM_Free(g_order);
    g_order = nullptr;
    g_orderCount = 0;
}
}  // namespace

CRoom* Room_Find(int index) { return g_rooms.Find(index); }
bool Room_Exists(int index) { return g_rooms.Exists(index); }
const char* Room_GetName(int index) { return g_rooms.GetName(index); }
int Room_GetCount() { return g_rooms.count; }
int Room_FindByName(const char* name) { return g_rooms.FindByName(name); }

void Room_Init() {
    // Freeing first lets Room_Init run again over loaded rooms without leaking them.
    Room_Free();
    Room_ReadReset();
    GR_GUI_ResetDisplay();
}

bool Room_Load(const DataView& block, size_t offset, size_t length) {
    const bool ok = ResourceTable_Load(
        g_rooms, block, offset, length,
        [](const DataView& v, size_t record) {
            auto* room = new CRoom();
            // A readable entry becomes the slot's record; otherwise the half-read room is
            // destroyed here and null is returned.
            if (Room_ReadEntry(room, v, record)) return room;
            // The entry's name, when it has one, names the room in the report.
            uint32_t nameRef = 0;
            const char* name = v.U32(record, &nameRef) ? v.String(nameRef) : nullptr;
            dbg_output_csol->Output("Room %s: damaged entry\n", name ? name : "<unnamed>");
            Room_Destroy(room);
            return static_cast<CRoom*>(nullptr);
        },
        Destroy);
    // The reader state is cleared after every load, whether it succeeded or not.
    Room_ReadReset();
    return ok;
}

void Room_Free() {
    Room_ReadReset();
    g_rooms.Free(Destroy);
    FreeOrder();
    // Retired records are destroyed only here, after the table's own records.
    for (int i = 0; i < g_retiredCount; ++i) Room_Destroy(g_retired[i]);
    MM_Free(g_retired);
    g_retired = nullptr;
    g_retiredCount = 0;
}

bool Room_Prepare() { return true; }

bool Room_Assign(int target, int source) {
    CRoom* from = Room_Find(source);
    if (from == nullptr || target < 0 || target >= g_rooms.count) return false;
    // Definitions only: live instances made here would sit in a stored room outside every event.
    auto* room = new CRoom();
    room->ownsDefinitions = true;
    Room_Copy(room, from, false, false);
    // The target slot keeps its existing name; the source's name is used only when that slot has
    // none.
    Room_SetName(room, g_rooms.names[target] ? g_rooms.names[target] : from->name);
    CRoom* old = g_rooms.records[target];
    g_rooms.Set(target, room, room->name);
    if (old != nullptr) {
        // The retired array grows by one entry per replaced record, so each old room stays
        // allocated until Room_Free.
        g_retired = static_cast<CRoom**>(MM_Realloc(g_retired, sizeof(CRoom*) * static_cast<size_t>(g_retiredCount + 1)));
        g_retired[g_retiredCount++] = old;
    }
    return true;
}

int Room_Add() {
    auto* room = new CRoom();
    Room_InitNew(room);
    // The table generates the slot's name from the "__newroom" stem, and the room then takes that
    // same name.
    const int index = g_rooms.AppendGenerated(room, "__newroom");
    Room_SetName(room, g_rooms.names[index]);
    return index;
}

int Room_Duplicate(int source) {
    CRoom* from = Room_Find(source);
    if (from == nullptr) return -1;
    auto* room = new CRoom();
    room->ownsDefinitions = true;
    Room_Copy(room, from, false, false);
    const int index = g_rooms.AppendGenerated(room, "__newroom");
    Room_SetName(room, g_rooms.names[index]);
    return index;
}

bool Room_LoadOrder(const DataView& block, size_t offset, size_t end) {
    FreeOrder();
    uint32_t count;
    // The count is capped at INT_MAX because g_orderCount is an int.
    if (!block.List(offset, end, &count) || count > INT_MAX) return false;
    if (count == 0) return true;
    g_order = static_cast<int32_t*>(MM_Alloc(sizeof(int32_t) * count));
    // Entry i sits after the 4-byte count, so entry 2 is read at offset + 12.
    for (uint32_t i = 0; i < count; ++i) block.S32(offset + 4 + 4 * static_cast<size_t>(i), &g_order[i]);
    g_orderCount = static_cast<int>(count);
    return true;
}

int Room_OrderCount() { return g_orderCount; }

int Room_OrderAt(int position) { return position >= 0 && position < g_orderCount ? g_order[position] : -1; }

int Room_GetFirst() { return Room_OrderAt(0); }
int Room_GetLast() { return Room_OrderAt(g_orderCount - 1); }

int Room_GetPrevious(int room) {
    if (g_orderCount < 2) return -1;
    // Starting at 1 means place 0 never has a previous room, and the first match wins. For the
    // order {3, 5, 3}, the previous room of 3 is 5, found at place 2.
    for (int i = 1; i < g_orderCount; ++i)
        if (g_order[i] == room) return g_order[i - 1];
    return -1;
}

int Room_GetNext(int room) {
    if (g_orderCount < 2) return -1;
    // The scan runs backwards from the second-to-last place, so for {3, 5, 3} the next room of 3
    // is found at place 0 and is 5.
    for (int i = g_orderCount - 2; i >= 0; --i)
        if (g_order[i] == room) return g_order[i + 1];
    return -1;
}

void Room_SetLastInstanceId(uint32_t id) { g_lastInstanceId = id; }
void Room_SetLastTileId(uint32_t id) { g_lastTileId = id; }
uint32_t Room_GetLastInstanceId() { return g_lastInstanceId; }
uint32_t Room_GetLastTileId() { return g_lastTileId; }

CRoom* g_RunRoom = nullptr;

namespace {
// Names in game code resolve to this registry's indices through the constant table.
[[maybe_unused]] const bool g_nameLookupEntered = (Code_Constant_SetAssetFinder(ASSET_NAME_ROOM, Room_FindByName), true);
}  // namespace

int Room_BackgroundHeight(int n) {
    // Only background slots 0 to 7 are read.
    if (!g_RunRoom || n < 0 || n >= 8) return 0;
    const CBackground* b = Background_Find(g_RunRoom->backgrounds[n].index);
    return b ? b->GetHeight() : 0;
}

int Run_RoomSpeed() {
    if (g_RunRoom == nullptr) return 60;
    // A speed of 0 or less is raised to 1.
    return g_RunRoom->speed > 0 ? g_RunRoom->speed : 1;
}
