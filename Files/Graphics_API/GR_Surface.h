#pragma once
// The application surface: the surface the game draws into before it is shown. First form: only its
// two switches are kept; the surface itself comes with surfaces.

struct GR_AppSurfaceSettings {
    bool enabled;         // the game draws into the application surface
    bool drawnAutomatically;  // the runner shows it at the end of the frame
};
extern GR_AppSurfaceSettings g_GRAppSurface;

// Enabled and drawn automatically again (runner start-up).
void GR_AppSurface_Reset();

// The application surface's rectangle in the back buffer; left and top are the letterbox offsets.
// First form: the surface has no size of its own yet, so it fills the back buffer (the cached
// client size before a device exists).
void GR_Window_GetAppSurfaceRect(int* left, int* top, int* right, int* bottom);
