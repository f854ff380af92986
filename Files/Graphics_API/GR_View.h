#pragma once
// Where each view of the last drawn frame lies, and the conversions between window pixels and room
// coordinates through those records: the letterboxed application-surface rectangle, window to room
// and back through one view, the view under a point and the mouse readers.
#include <cstdint>

constexpr int GR_VIEW_RECORDS = 32;

struct ViewConversionRecord {
    bool inUse;
    float viewX, viewY, viewW, viewH;
    float portX, portY, portW, portH;
    float angle;
    int32_t surface;   // -1: the application surface
    int32_t camera;
};
extern ViewConversionRecord g_ViewConversions[GR_VIEW_RECORDS];

void GR_Window_InitViewRecords();
void GR_View_SetConversion(int n, float portX, float portY, float portW, float portH, float viewX, float viewY,
                           float viewW, float viewH, float angle, int surface, int camera);
void GR_View_ClearConversion(int n);

void GR_Window_GetAppSurfaceRect(int* left, int* top, int* right, int* bottom);
// False (outputs untouched) when record n is not in use or its port has no size.
bool GR_View_WindowToRoom(int n, int x, int y, int* roomX, int* roomY);
void GR_View_RoomToWindow(int n, float x, float y, int* windowX, int* windowY);
int GR_Window_ViewAtPoint(int x, int y);
void GR_Window_ToRoomCoords(int x, int y, int* roomX, int* roomY);
// Device 0's mouse through view n; where view n cannot convert, the mouse through every view.
int GR_Window_ViewMouseX(int n);
int GR_Window_ViewMouseY(int n);
int GR_Window_MouseX();
int GR_Window_MouseY();
