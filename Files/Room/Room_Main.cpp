#include "Room/Room_Main.h"

#include <climits>

#include "Code/Code_DataView.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_Class.h"

namespace {
int32_t* g_order = nullptr;
int g_orderCount = 0;
uint32_t g_lastInstanceId = 0;
uint32_t g_lastTileId = 0;
}  // namespace

void Room_Init() { Room_Free(); }

bool Room_Load(const DataView&, size_t, size_t) { return true; }

void Room_Free() {
    MM_Free(g_order);
    g_order = nullptr;
    g_orderCount = 0;
}

bool Room_LoadOrder(const DataView& block, size_t offset, size_t end) {
    Room_Free();
    uint32_t count;
    if (!block.List(offset, end, &count) || count > INT_MAX) return false;
    if (count == 0) return true;
    g_order = static_cast<int32_t*>(MM_Alloc(sizeof(int32_t) * count));
    for (uint32_t i = 0; i < count; ++i) block.S32(offset + 4 + 4 * static_cast<size_t>(i), &g_order[i]);
    g_orderCount = static_cast<int>(count);
    return true;
}

int Room_OrderCount() { return g_orderCount; }

int Room_OrderAt(int position) { return position >= 0 && position < g_orderCount ? g_order[position] : -1; }

void Room_SetLastInstanceId(uint32_t id) { g_lastInstanceId = id; }
void Room_SetLastTileId(uint32_t id) { g_lastTileId = id; }
uint32_t Room_GetLastInstanceId() { return g_lastInstanceId; }
uint32_t Room_GetLastTileId() { return g_lastTileId; }

CRoom* g_RunRoom = nullptr;
bool g_LayersInUse = false;

void Room_ReleaseCurrent() {
    delete g_RunRoom;
    g_RunRoom = nullptr;
}
