#pragma once
// The window-system event queue.
#include <cstdint>

// Lets the window system handle its pending events (repaints, focus); nothing before the event
// queue is started.
void Host_PumpEvents();

// Waits until a window-system event is queued or `micros` microseconds have passed, taking no
// event off the queue. Without window events to wait for (no window, or not the thread that owns
// it) it is a plain timed sleep.
void Host_WaitEvents(uint32_t micros, bool windowEvents);

// Makes the calling thread's timed sleeps end as close to their deadline as the system allows
// (frame pacing sleeps twice a frame; the default slack would be added to each).
void Host_UsePreciseSleeps();

// Posts a quit request to the queue; the main loop stops when it reads it.
void Host_PostQuit();
// Drops quit requests still waiting in the queue.
void Host_DiscardQuit();

// Makes an interrupt or termination signal (SIGINT, SIGTERM) a quit request, with a window or
// without one; a second signal ends the process at once.
void Host_CatchQuitSignals();
// True from the first such signal on: a quit asked for during start-up is not lost.
bool Host_QuitSignalled();

// For a run with neither window nor sound (headless): the window system and the audio, should
// anything start them (a desktop-size query, the gamepads' event queue), use their dummy back ends, so
// no display or sound server is contacted and none of their clients' complaints are printed. A
// driver named in the environment still wins.
void Host_UseDummyDevices();
