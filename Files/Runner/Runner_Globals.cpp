#include "Runner/Runner_Globals.h"

#include "Graphics_API/Graphics_Globals.h"
#include "Runner/Runner_Console.h"
#include "Runner/Runner_Error.h"

void RunWide_Init() {
    Console_Init();
    Error_Init();
    Graphics_InitGlobals();
}

void RunWide_Release() {
    Graphics_ReleaseGlobals();
    Error_Release();
    Console_Release();
}
