#include "Function/Function_Game.h"

#include "Function/Function_Families.h"
#include "Run/Run_Main.h"

void F_GameEnd() { Run_SetPendingRoom(ROOM_PENDING_END_GAME); }

// The game built-ins register here as they arrive.
void Function_Game_Init() {}
