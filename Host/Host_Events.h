#pragma once
// The window-system event queue.

// Lets the window system handle its pending events (repaints, focus); nothing before the event
// queue is started.
void Host_PumpEvents();

// Posts a quit request to the queue; the main loop stops when it reads it.
void Host_PostQuit();
// Drops quit requests still waiting in the queue.
void Host_DiscardQuit();
