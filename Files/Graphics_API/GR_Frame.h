#pragma once
// The frame render of a step: the application surface, the room's views with their follow rules,
// the draw events, the room's contents in depth order, the letterboxed present of the application
// surface, the GUI layer and the cursor sprite.
#include <cstdint>

#include "Room/Room_Camera.h"

class CInstance;
class CRoom;
struct DeviceTexture;

// Draw event numbers (event type 8).
enum : int {
    GR_EVENT_DRAW = 8,
    GR_DRAW_NORMAL = 0,
    GR_DRAW_GUI = 64,
    GR_DRAW_BEGIN = 72,
    GR_DRAW_END = 73,
    GR_DRAW_GUI_BEGIN = 74,
    GR_DRAW_GUI_END = 75,
    GR_DRAW_PRE = 76,
    GR_DRAW_POST = 77,
};

// A default-camera set-up kept for reuse by a later view of the same rectangle.
struct GR_CameraPoolEntry {
    CCamera camera;
    int64_t stamp;   // frame last used, -1 unused
};

struct GR_FrameState {
    float portScaleX, portScaleY;   // port coordinates onto the application surface; 1 outside views
    int currentView;                // view_current
    DeviceTexture* currentViewTarget;
    bool inGUI;                     // the GUI events are running
    CInstance* drawnInstance;       // the instance whose Draw event or default drawing runs
    int presentOffsetX, presentOffsetY;   // where the shown image starts in the window
    int cursorSprite;               // cursor_sprite, -1 none
    float cursorImage;
    GR_CameraPoolEntry cameraPool[16];
};
extern GR_FrameState g_GRFrame;

// The visible rectangle a view is drawn with: left, top, right, bottom.
struct GR_VisibleRect {
    int left, top, right, bottom;
};

void GR_Frame_Render();
void GR_View_Draw(GR_VisibleRect rect);
void GR_Frame_DrawEvent(GR_VisibleRect rect, int type, int subtype);
// The same, clearing the target to the window colour just before the first performer when asked;
// whether it cleared.
bool GR_Frame_PreDrawEvent(GR_VisibleRect rect, int type, int subtype, bool clearFirst);
void GR_View_UpdateAll();
// Layer mode: the default camera set up for a view rectangle (nothing without a default camera).
void GR_View_SetCamera(float x, float y, float w, float h, float angle);
void GR_AppSurface_Present(int surface, int x, int y, int w, int h, bool keepAspect, bool restoreState);
// The window size the room wants: its visible ports, or the room size.
void GR_Window_SizeForRoom();

// An instance's Draw event, or its sprite when it has none, at the current draw depth.
void GR_Frame_DrawInstance(CInstance* p);
void GR_Room_DrawByDepth(CRoom* room, GR_VisibleRect rect);
void GR_Room_DrawInstancesAndParticles(CRoom* room, GR_VisibleRect rect);
void GR_Room_DrawInstances(CRoom* room, GR_VisibleRect rect);

// Run-wide set-up.
void GR_Frame_Init();
