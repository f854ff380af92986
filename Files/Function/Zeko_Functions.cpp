#include "Function/Function_Families.h"
#include "Runner/Runner_Console.h"
#include "javascript/JS_Main.h"

// The family's built-ins come with the platform services; the script-object runtime registers last.
void Zeko_Functions_Init() { Function_JS_Init(); }

void Win8_Functions_Init() {}

void Push_Functions_Init() {
    if (dbg_csol) dbg_csol->Output("InitPushFunctions...");
}
