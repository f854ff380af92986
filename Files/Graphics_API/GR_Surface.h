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
