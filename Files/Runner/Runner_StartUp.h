#pragma once
// One pass of the runner from start to shut-down: the subsystems brought up in a fixed order, the
// start sequence that loads, prepares and starts the game (each step announced on the debug
// console), and the release of everything the pass made.
#include <cstdint>

#include "Code/Code_CompiledModule.h"
#include "Code/Code_RValue.h"

// The values a game starts from (the built-in variables read and write them).
struct RunValues {
    RValue captionScore{};    // "Score: '"
    RValue captionLives{};    // "Lives: "
    RValue captionHealth{};   // "Health: "
    int transitionKind = 0;
    double score = 0;
    bool showScore = true;
    bool captionsSet = false; // set with show_score; kept in saved games
    double lives = -1;
    bool showLives = false;
    double health = 100.0;
    bool showHealth = false;
    int viewCurrent = 0;
    int cursorSprite = -1;
    bool drawEvents = true;   // draw_enable_drawevent
    int gameId = 0;
    uint32_t applicationSurface = 0xFEEEDEADu;  // the mark of "no surface yet"
};
extern RunValues g_RunValues;

constexpr uint32_t kNoApplicationSurface = 0xFEEEDEADu;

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
