#include "Function/Function_Game.h"

#include "Run/Run_Main.h"

void F_GameEnd() { Run_SetPendingRoom(ROOM_PENDING_END_GAME); }
