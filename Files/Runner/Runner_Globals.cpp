#include "Runner/Runner_Globals.h"

#include "Code/Code_RValue.h"
#include "Runner/Runner_Console.h"
#include "Runner/Runner_Error.h"

void RunWide_Init() {
    Console_Init();
    Error_Init();
    Values_Init();
}

void RunWide_Release() {
    Values_Release();
    Error_Release();
    Console_Release();
}
