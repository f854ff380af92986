#pragma once
// What start-up gives the runner before a game runs, made for one fuzz input and released after it:
// options at their defaults (headless), the consoles and the run-wide state. A built-in's error is
// recorded in the error state, as while the debugger evaluates a watch, instead of ending the process,
// so an input that makes one report an error still runs to its end.
#include "Services/ErrorReport.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"

struct FuzzStartUp {
    FuzzStartUp() {
        Options_Reset();
        g_OptHeadless = true;
        RunWide_Init();
        g_ErrorSuppressed = true;
    }
    ~FuzzStartUp() { RunWide_Release(); }
    FuzzStartUp(const FuzzStartUp&) = delete;
    FuzzStartUp& operator=(const FuzzStartUp&) = delete;
};
