#pragma once
// The room registry: rooms by index with their names, the room order, the id counters and the
// running room. Each loaded slot holds the room template read by Room_ReadEntry.
#include <cstddef>
#include <cstdint>

struct DataView;
class CRoom;

CRoom* Room_Find(int index);              // null out of range or for an empty slot
bool Room_Exists(int index);
const char* Room_GetName(int index);      // "<undefined>" when there is no such room
int Room_GetCount();                      // slots, empty ones included
int Room_FindByName(const char* name);    // lowest index with the name, or -1

// Empties the rooms, their names and the room order, and resets the GUI display state.
void Room_Init();
// Reads the ROOM chunk (block, payload offset, payload length); false when it is damaged.
bool Room_Load(const DataView& block, size_t offset, size_t length);
// Destroys every room and frees the room order and every name (shut-down).
void Room_Free();
// Rooms need no preparing: true.
bool Room_Prepare();
// Puts a copy of room `source` (its settings and definitions, never live instances) in slot
// `target`; false for a missing source or a target outside the table. The record taken out of the
// slot is kept until shut-down, since a caller up the stack may still be reading it.
bool Room_Assign(int target, int source);
// A new room ("__newroom%d": speed 30, no size, instances or tiles); its index.
int Room_Add();
// A copy of the room's definitions under a new index; -1 (adding nothing) for a missing room.
int Room_Duplicate(int source);

// Copies the room order: a u32 count at `offset` followed by that many room indices, all before
// `end`. False, leaving the order empty, when the count does not fit.
bool Room_LoadOrder(const DataView& block, size_t offset, size_t end);
int Room_OrderCount();
int Room_OrderAt(int position);  // the room index, or -1 outside the order
// First and last rooms of the order; -1 when it is empty.
int Room_GetFirst();
int Room_GetLast();
// The room before the first place after place 0 that holds the room, and the room after the last
// place before the last that holds it; -1 when there is none or the order has fewer than two rooms.
int Room_GetPrevious(int room);
int Room_GetNext(int room);

// New instances and tiles take ids above these.
void Room_SetLastInstanceId(uint32_t id);
void Room_SetLastTileId(uint32_t id);
uint32_t Room_GetLastInstanceId();
uint32_t Room_GetLastTileId();

// The room being played, or null (before the first room and between games). Owned here.
extern CRoom* g_RunRoom;

// The speed of the current room, corrected to 1 when 0 or less; 60 without a room.
int Run_RoomSpeed();


// The height of the background resource that background n of the running room shows; 0 when it
// shows none or there is no running room.
int Room_BackgroundHeight(int n);
