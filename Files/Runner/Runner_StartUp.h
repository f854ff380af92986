#pragma once
// One pass of the runner from start to shut-down: the subsystems brought up in a fixed order, the
// start sequence that loads, prepares and starts the game (each step announced on the debug
// console), and the release of everything the pass made.
#include <cstdint>

#include "Code/Code_CompiledModule.h"
#include "Code/Code_RValue.h"
#include "Run/Run_Values.h"

// Seconds since 1970 when the game file was loaded.
extern int64_t g_GameStartTime;

// Brings the subsystems up for a pass; always true.
bool Runner_InitSubsystems();
// The start sequence. Leaves the run state stopped when a step fails.
void Runner_StartUp(CompiledModuleDescribeFn describe);
// True when the pass's game was loaded, prepared and started; false when a start step failed (the
// run state then stays stopped).
bool Runner_StartedGame();
bool Runner_InitGraphics();
// Loads the game data, prepares the game and starts it.
bool Runner_LoadAndStart();
// Every preparation step in order; the first that fails shows its message and ends it with false.
bool PrepareGame();
// The state the game starts from; the run state stops.
void Runner_ResetRunState();
// Frees the run values' texts.
void Runner_ReleaseRunValues();

// After the main loop: closes input recording, shuts the sound hardware down, writes the profile.
void Runner_Finish();
// Releases what the pass made, in a fixed order, and destroys the window.
void Runner_Shutdown();
