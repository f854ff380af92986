#include "Code/Code_ArgGetters.h"
#include "Code/Code_Function.h"
#include "Function/Function_Families.h"
#include "Runner/Runner_Console.h"
#include "Runner/Runner_Functions.h"
#include "javascript/JS_Main.h"

// qvl_release_mode (flag): release mode on for a flag of 0.5 or more, which turns argument tests off.
void F_QvlReleaseMode(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Runner_SetReleaseMode(ZKGetReal(args, 0) < 0.5);
}

// The family's other built-ins come with the platform services, around the release-mode switch in
// their places; the script-object runtime registers last.
void Zeko_Functions_Init() {
    Function_Add("qvl_release_mode", F_QvlReleaseMode, 1, 1);
    Function_JS_Init();
}

void Win8_Functions_Init() {}

void Push_Functions_Init() {
    if (dbg_csol) dbg_csol->Output("InitPushFunctions...");
}
