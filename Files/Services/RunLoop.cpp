/*
 * Storage for the loop state and the room code, which starts as ROOM_PENDING_NONE; ending and
 * restarting only set their codes.
 */
#include "Services/RunLoop.h"

RunLoopState g_RunLoop;
int g_pendingRoom = ROOM_PENDING_NONE;

int Run_GetPendingRoom() { return g_pendingRoom; }

void Run_SetPendingRoom(int code) { g_pendingRoom = code; }

void Run_EndGame() { Run_SetPendingRoom(ROOM_PENDING_END_GAME); }

void Run_RestartGame() { Run_SetPendingRoom(ROOM_PENDING_RESTART); }
