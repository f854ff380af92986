#pragma once
// Whether the remote debugger holds the game paused: the debugger's interpreter side sets it, and the
// overlay, which stands below the debugger, keeps its bars still while it holds.
bool Debug_Paused();
void Debug_SetPaused(bool paused);
