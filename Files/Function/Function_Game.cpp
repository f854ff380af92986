#include "Function/Function_Game.h"

#include "Code/Code_Function.h"
#include "Code/Code_RValue.h"
#include "Function/Function_Families.h"
#include "Function/Function_Result.h"
#include "Run/Run_Commands.h"
#include "Run/Run_Main.h"

void F_GameEnd() { Run_EndGame(); }

namespace {
ZK_BUILTIN(F_GameEndBuiltIn) {
    (void)args;
    (void)result;
    F_GameEnd();
}
}  // namespace

// The game built-ins register here as they arrive.
void Function_Game_Init() { Function_Add("game_end", F_GameEndBuiltIn, 0, 0); }
