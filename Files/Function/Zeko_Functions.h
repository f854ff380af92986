#pragma once
#include <string>

// The platform family's services for the frame loop and the window.

// Once per frame: the achievement queue (no service here), then the one-frame pause state.
void Platform_FrameStep();
// Runner shut-down: the achievement cache is written once more and the queue freed.
void Platform_SaveOnShutdown();
// Another application took the focus: os_is_paused is 1 during the next frame.
void Platform_RegisterPauseEvent();
// The pause half of the frame step.
void Platform_PauseEventStep();
bool Platform_IsPaused();

// Opens the URL with the desktop's opener: 0 when it started, 1 (reported) when it did not. Only
// http, https, mailto and file URLs are opened; control characters refuse the URL.
double OpenURL(const char* url);
// Backslashes become '/', and a doubled slash loses one unless it follows a ':'.
std::string OpenURL_Normalise(const char* url);

// The raw window position of pointer device 0-9; 0 for any other device.
int F_DeviceMouseRawX(int device);
int F_DeviceMouseRawY(int device);
// A window point in GUI units, unrounded.
void Display_WindowToGui(float x, float y, float* guiX, float* guiY);
