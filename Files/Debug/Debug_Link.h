#pragma once
// The remote debugger link as the rest of the engine sees it. No link is built yet: the runner
// never has a debugger connected, so nothing is ever sent and nothing waits.

// Whether a remote debugger is connected.
bool Debug_IsConnected();

// Console text for the debugger's output pane (called only while connected).
void Debug_SendOutput(const char* text);

// An error report for the debugger, which shows it instead of the error dialog (called only while
// connected).
void Debug_SendError(const char* text);

// Keeps the game halted while the debugger holds it paused.
void Debug_WaitWhilePaused();

// Adds a text to this frame's tags for the debugger (id 1: script output). No link exists, so
// nothing collects them.
void Debug_AddTag(int id, const char* text);
