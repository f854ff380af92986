#pragma once
// The process as every layer sees it: the run state, the quit request, the main thread, the message
// pump and the wait for a message, the per-step services and a pending launch. What only an upper
// module can do is reached through hooks that module installs at start-up: the window pumps its
// messages, the built-ins step the platform's services and run the scripts queued for the main
// thread, the runner tells whether a launch waits. A program without the module has nothing to hook.
#include <cstdint>

// Run state: 1 while the main loop runs, 0 when it must stop.
extern uint8_t g_RunState;

struct ProcessHooks {
    bool (*pumpWindow)() = nullptr;        // injected keys delivered, the window's messages handled;
                                           // whether the window was asked to close
    bool (*windowOpen)() = nullptr;        // a window exists whose messages a wait may end on
    void (*stepServices)() = nullptr;      // the platform's per-step services
    void (*runQueuedScripts)() = nullptr;  // the script calls queued for the main thread
    bool (*launchPending)() = nullptr;     // a launch request waits for the end of the frame
};
extern ProcessHooks g_ProcessHooks;

// Posts the quit request; the main loop stops when Platform_ProcessMessages reads it.
void Runner_PostQuit();
// Handles every waiting window message; a quit request stops the run. Only on the main thread.
void Platform_ProcessMessages();
// Waits at most `micros` microseconds for a window message to arrive (a plain sleep without a
// window or off the main thread); Platform_ProcessMessages handles what came.
void Platform_WaitMessages(uint32_t micros);
// The platform's per-step services, and the script calls it queued for the main thread.
void Platform_StepServices();
void Platform_RunQueuedScripts();
// Whether the quit request was read in this pass.
bool Runner_QuitReceived();
// Forgets a quit request posted or read (a new pass, the end of the process).
void Runner_ClearQuit();

// The main thread: recorded at entry (and by the run-wide start); the start sequence marks it in
// thread-local storage too.
void Runner_RecordMainThread();
void Runner_MarkMainThread();
bool Runner_IsMainThread();

// A launch request waits for the end of the frame.
bool Runner_LaunchPending();
