#pragma once
// Surfaces: texture pages whose device texture is a render target. The surface table, the
// application surface's settings, the surface target stack over the device's stack of targets, and
// freeing every surface when the device goes away.
#include <cstdint>

struct GR_SurfaceRecord {
    int32_t id;
    int32_t page;      // texture page id, -1 while the record is being remade
    int32_t width, height;
};

// The application surface: the surface the room is drawn into before it is shown in the window.
struct GR_AppSurfaceSettings {
    bool enabled;             // the game draws into the application surface
    bool drawnAutomatically;  // the runner shows it at the end of the frame
    bool inUse;               // it was drawn into this frame
    int32_t id;               // -1 until made
    int32_t width, height;
    int32_t requestedW, requestedH;   // the size wanted when enabled
    bool resizePending;
    int32_t pendingW, pendingH;
};
extern GR_AppSurfaceSettings g_GRAppSurface;

// Enabled and drawn automatically again, no surface, the size of the game's window (runner start-up).
void GR_AppSurface_Reset();
// application_surface_enable: the current size is remembered as the wanted size whenever it is
// called while enabled.
void GR_AppSurface_SetEnabled(bool on);

constexpr int GR_SURFACE_STACK_FRAMES = 36;

// A new surface (id -1) or the given id remade; -1 for an id that is not in the table, and -1 with
// "Invalid surface dimensions" for a size below 1 or above the device's largest texture.
int GR_Surface_Create(int width, int height, int id);
int GR_Surface_CreateSpecial(int width, int height, int id, int format);
bool GR_Surface_Exists(int id);
GR_SurfaceRecord* GR_Surface_Find(int id);
int GR_Surface_GetWidth(int id);
int GR_Surface_GetHeight(int id);
int GR_Surface_GetTexture(int id);
void GR_Surface_FreePage(int id);
// The application surface is freed only when forced; unknown ids do nothing.
void GR_Surface_Free(int id, bool force);
bool GR_Surface_Resize(int id, int width, int height);
// Frees every surface's page and empties the table (the device is going away).
void GR_Surface_FreeAll();
int GR_Surface_Count();

bool GR_Surface_SetTarget(int stage, int id);
bool GR_Surface_ResetTarget();
int GR_Surface_StackDepth();
int GR_Surface_CurrentTarget(int stage);

// The surface's pixels (x, y, w × h) as ARGB words in a tracked block the caller frees (MM_Free);
// outside the texture the pixels are transparent black and the console says so. Null without a
// device or surface, or for a size below 1 × 1.
uint32_t* GR_Surface_GrabPixels(int id, int x, int y, int width, int height);
// The same rectangle as a new 32-bit bitmap the caller deletes; null where GrabPixels gives none or
// the size is beyond what a bitmap holds.
class TBitmap;
TBitmap* GR_Surface_GrabBitmap(int id, int x, int y, int width, int height);

// Draw family (angles in degrees).
void GR_Surface_Draw(int id, float x, float y);
void GR_Surface_DrawExt(int id, float x, float y, float xs, float ys, float angle, uint32_t colour, float alpha);
void GR_Surface_DrawStretched(int id, float x, float y, float w, float h, uint32_t colour, float alpha);
void GR_Surface_DrawPart(int id, float left, float top, float w, float h, float x, float y, float xs, float ys,
                         uint32_t colour, float alpha);
void GR_Surface_DrawGeneral(int id, float left, float top, float w, float h, float x, float y, float xs, float ys,
                            float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
void GR_Surface_DrawTiled(int id, float x, float y, float xs, float ys, bool htiled, bool vtiled, float areaLeft,
                          float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha);

// Run-wide set-up (installs the device's surface release) and release.
void GR_Surface_Init();
void GR_Surface_Release();
