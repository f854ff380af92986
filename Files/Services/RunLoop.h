#pragma once
// The run loop's state as the layers below it read it: the pending room-change code and the frame
// clock and counters. The run loop (Run/Run_Main) keeps them; rooms, events, the sound, the overlay
// and the scripts' start read them.
#include <cstdint>

// The run loop's pending room-change code: set by room commands, game end, restart and error
// aborts, acted on by the run loop after the frame.
enum {
    ROOM_PENDING_NONE = -1,      // nothing pending; 0 and above name a room to go to
    ROOM_PENDING_END_GAME = -100,
    ROOM_PENDING_RESTART = -200,
    ROOM_PENDING_ABORT = -400,   // error abort, failed room change or launch request
};

int Run_GetPendingRoom();
void Run_SetPendingRoom(int code);
// The code itself, for the run loop that acts on it.
extern int g_pendingRoom;
// Ask the run loop to end or to restart the game.
void Run_EndGame();
void Run_RestartGame();

// Frame clock and counters of the run loop (main thread only). Times are microseconds of
// Timer_GetMicros.
struct RunLoopState {
    uint64_t frameStart = 0;     // start of the current frame
    uint64_t secondStart = 0;    // start of the current second
    int framesThisSecond = 0;
    int fps = 0;                 // frames of the last whole second
    int targetFps = 60;          // the rate the last frame was paced to
    uint64_t lastWait = 0;       // the wait computed for the last frame
    int64_t wallClock = 0;       // seconds since 1970 at the last frame
    uint64_t deltaTime = 0;      // between the starts of the last two steps
    float fpsReal = 0.0f;        // fps_real: 1,000,000 over the last frame's work, kept by the debug overlay
    uint64_t lastStepStart = 0;
    int roomStepCount = 0;       // completed steps since the game started
    bool waitingForDebugger = false;
    bool pacing = true;          // frames wait out their time (the remote debugger can switch it off)
    bool roomStarted = false;    // a room has started since the game started
    int roomStarts = 0;          // rooms started, restarts of the same room included; never reset
    int currentRoom = -1;        // index of the room being run, -1 between rooms
};
extern RunLoopState g_RunLoop;
