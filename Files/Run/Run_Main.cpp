#include "Run/Run_Main.h"

namespace {
int g_pendingRoom = ROOM_PENDING_NONE;
}

int Run_GetPendingRoom() { return g_pendingRoom; }

void Run_SetPendingRoom(int code) { g_pendingRoom = code; }
