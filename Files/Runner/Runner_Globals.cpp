#include "Runner/Runner_Globals.h"

#include "Runner/Runner_CommandLine.h"
#include "Runner/Runner_Console.h"
#include "Runner/Runner_Error.h"
#include "Runner/Runner_FrameTimer.h"
#include "Runner/Runner_Options.h"
#include "Support/Support_Random.h"
#include "Support/Support_Timer.h"

// Still to come with their owners: the high-score display texts (they need the string records).

void RunWide_Init() {
    Console_Init();
    Error_Init();
    Timer_Init();
    g_FrameTimer = FrameTimer{};
    g_FrameTimer.Reset();
    Random_SetSeed(0);
}

void RunWide_Release() {
    // The random generator and the frame timer hold nothing to release.
    Error_Release();
    Console_Release();
    // The parse of the next pass rebuilds these.
    Runner_CommandLineRelease();
    Options_Release();
}
