#pragma once
// Rooms: the running room, the room order and the id counters. The room resources themselves are not
// kept yet, so loading accepts the ROOM chunk and keeps nothing of it.
#include <cstddef>
#include <cstdint>

struct DataView;

// Empties the rooms and the room order.
void Room_Init();
// Reads the ROOM chunk (block, payload offset, payload length).
bool Room_Load(const DataView& block, size_t offset, size_t length);
// Frees the room order (shut-down).
void Room_Free();

// Copies the room order: a u32 count at `offset` followed by that many room indices, all before
// `end`. False, leaving the order empty, when the count does not fit.
bool Room_LoadOrder(const DataView& block, size_t offset, size_t end);
int Room_OrderCount();
int Room_OrderAt(int position);  // the room index, or -1 outside the order

// New instances and tiles take ids above these.
void Room_SetLastInstanceId(uint32_t id);
void Room_SetLastTileId(uint32_t id);
uint32_t Room_GetLastInstanceId();
uint32_t Room_GetLastTileId();

class CRoom;

// The room being played, or null (before the first room and between games). Owned here.
extern CRoom* g_RunRoom;

// Layers in use: the game's major version is 2 or more. Set when the game data is loaded.
extern bool g_LayersInUse;

// Deletes the running room record (not its instances, which the instance-id table holds).
void Room_ReleaseCurrent();
