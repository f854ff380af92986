#include "Runner/Runner_Globals.h"

#include "Runner/Runner_CommandLine.h"
#include "Runner/Runner_Console.h"
#include "Runner/Runner_Error.h"
#include "Runner/Runner_Options.h"

void RunWide_Init() {
    Console_Init();
    Error_Init();
}

void RunWide_Release() {
    Error_Release();
    Console_Release();
    // The parse of the next pass rebuilds these.
    Runner_CommandLineRelease();
    Options_Release();
}
