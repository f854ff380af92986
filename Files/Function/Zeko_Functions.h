#pragma once
// The platform family's services for the frame loop and the window.

// Once per frame: the achievement queue (no service here), then the one-frame pause state.
void Platform_FrameStep();
// Another application took the focus: os_is_paused is 1 during the next frame.
void Platform_RegisterPauseEvent();
// The pause half of the frame step.
void Platform_PauseEventStep();
bool Platform_IsPaused();
