/*
 * Keeps one conversion record per view and uses them to move points between window pixels and room
 * coordinates. A window point first loses the letterbox offset from GR_Window_GetAppSurfaceRect
 * and is scaled to surface pixels by Factors. It is then made relative to a record's port and
 * mapped into the view, either through the camera matrices in layer mode or by scaling and
 * rotating about the view centre. GR_View_SetConversion must have filled a record before any
 * conversion through it succeeds. The point and mouse lookups scan views 7 down to 0, so the
 * highest-numbered view that holds a point wins.
 */
#include "Graphics_API/GR_View.h"

#include <cmath>
#include <cstring>

#include "Code/Code_Number.h"
#include "Graphics_API/GR_Surface.h"
#include "Graphics_API/Graphics_Options.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Graphics_API/GR_Frame.h"
#include "IO/IO_Main.h"
#include "Room/Room_Camera.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Services/RunSettings.h"

// Only the first 8 of these 32 records are ever read by the point and mouse lookups below.
ViewConversionRecord g_ViewConversions[GR_VIEW_RECORDS];

namespace {

constexpr float kPi = 3.1415927f;

// Nearest whole number, ties to even; out-of-range values take the lowest value as truncation does.
int32_t Round(double v) { return Number_TruncInt32(std::nearbyint(v)); }

bool KeepAspect() { return (g_GROptions.gameOptionFlags & GR_OPTION_KEEP_ASPECT) != 0; }

// Null for an index outside 0..GR_VIEW_RECORDS-1 or a record not in use, so callers need only one
// check.
const ViewConversionRecord* Record(int n) {
    if (n < 0 || n >= GR_VIEW_RECORDS || !g_ViewConversions[n].inUse) return nullptr;
    return &g_ViewConversions[n];
}

// The window-to-surface factors: (surface size / (client size − 2 × offset)) in single precision,
// divided by the port scale in double precision.
void Factors(int ox, int oy, double* fx, double* fy) {
    // A client size equal to twice the offset divides by zero here; the resulting infinite factor
    // is handled where WindowToRoom truncates.
    float qx = static_cast<float>(g_GRAppSurface.width) / static_cast<float>(g_GRWindow.clientW - 2 * ox);
    float qy = static_cast<float>(g_GRAppSurface.height) / static_cast<float>(g_GRWindow.clientH - 2 * oy);
    *fx = static_cast<double>(qx) / static_cast<double>(g_GRFrame.portScaleX);
    *fy = static_cast<double>(qy) / static_cast<double>(g_GRFrame.portScaleY);
}

// A view takes part in point lookups only when its record is in use, the room shows it, and it
// draws to the application surface (surfaceId -1).
bool Qualifies(const CRoom* room, int j) {
    return g_ViewConversions[j].inUse && room->views[j].visible && room->views[j].surfaceId == -1;
}

// Whether the point (x, y) in window pixels, converted to (rx, ry) through view j, lies in it.
bool Holds(int j, int x, int y, int rx, int ry) {
    const ViewConversionRecord& r = g_ViewConversions[j];
    // Outside layer mode the test is on the converted room point against the view rectangle,
    // half-open on the right and bottom edges.
    if (!g_General.layerMode)
        return r.viewX <= rx && rx < r.viewX + r.viewW && r.viewY <= ry && ry < r.viewY + r.viewH;
    int l, t, rr, b;
    GR_Window_GetAppSurfaceRect(&l, &t, &rr, &b);
    double fx, fy;
    Factors(l, t, &fx, &fy);
    // The letterbox offset is not taken off the point here.
    int sx = Number_TruncInt32(fx * x), sy = Number_TruncInt32(fy * y);
    return r.portX <= sx && sx < r.portX + r.portW && r.portY <= sy && sy < r.portY + r.portH;
}

}  // namespace

// Every record starts unused, so no view converts until GR_View_SetConversion fills it.
void GR_Window_InitViewRecords() {
    g_GRAppSurface.enabled = true;
    g_GRAppSurface.inUse = true;
    for (ViewConversionRecord& r : g_ViewConversions) r.inUse = false;
}

void GR_View_SetConversion(int n, float portX, float portY, float portW, float portH, float viewX, float viewY,
                           float viewW, float viewH, float angle, int surface, int camera) {
    if (n < 0 || n >= GR_VIEW_RECORDS) return;
    // The record stores the view fields before the port fields, the reverse of the parameter
    // order.
    g_ViewConversions[n] = {true, viewX, viewY, viewW, viewH, portX, portY, portW, portH, angle, surface, camera};
}

void GR_View_ClearConversion(int n) {
    if (n < 0 || n >= GR_VIEW_RECORDS) return;
    g_ViewConversions[n].inUse = false;
}

// Without keep-aspect, or with an unused or sizeless surface, the rectangle is the whole back
// buffer. Example: a 1920×1200 buffer with a 1920×1080 surface takes the first branch: h = 1080,
// top = 60, bottom = 1140.
void GR_Window_GetAppSurfaceRect(int* left, int* top, int* right, int* bottom) {
    const int bw = g_D3D.backBufferWidth, bh = g_D3D.backBufferHeight;
    *left = *top = 0;
    *right = bw;
    *bottom = bh;
    const float aw = static_cast<float>(g_GRAppSurface.width), ah = static_cast<float>(g_GRAppSurface.height);
    if (!KeepAspect() || !g_GRAppSurface.inUse || aw <= 0 || ah <= 0) return;
    const float r = aw / ah;
    // True when the buffer is taller than the surface's aspect allows, which gives bars above and
    // below; otherwise bars go at the sides. Example: a 1920×1080 buffer with a 1024×768 surface
    // gives w = 1440, left = 240, right = 1680.
    if (static_cast<float>(bh) > static_cast<float>(bw) / r) {
        float h = (ah / aw) * static_cast<float>(bw);
        *top = Number_TruncInt32((static_cast<float>(bh) - h) * 0.5f);
        *bottom = Number_TruncInt32(static_cast<float>(*top) + h);
    } else {
        float w = static_cast<float>(bh) * r;
        *left = Number_TruncInt32((static_cast<float>(bw) - w) * 0.5f);
        *right = Number_TruncInt32(static_cast<float>(*left) + w);
    }
}

bool GR_View_WindowToRoom(int n, int x, int y, int* roomX, int* roomY) {
    const ViewConversionRecord* r = Record(n);
    if (!r || r->portW == 0 || r->portH == 0) return false;
    int ox, oy, right, bottom;
    GR_Window_GetAppSurfaceRect(&ox, &oy, &right, &bottom);
    double fx, fy;
    Factors(ox, oy, &fx, &fy);
    // Infinite factors (a minimised window) give the lowest value; the difference wraps, never traps.
    const int px = static_cast<int32_t>(static_cast<int64_t>(Number_TruncInt32(fx * (x - ox))) - Number_TruncInt32(r->portX));
    const int py = static_cast<int32_t>(static_cast<int64_t>(Number_TruncInt32(fy * (y - oy))) - Number_TruncInt32(r->portY));
    *roomX = px;
    *roomY = py;
    if (g_General.layerMode) {
        const CCamera* c = Camera_Find(r->camera);
        // When the camera is missing, the port-relative pixels are left as the result and the call
        // still succeeds.
        if (!c) return true;
        float m[16];
        Camera_GetInvViewProjMat(c, m);
        // The port-relative point maps to -1..1 across the port, then through the inverse
        // view-projection; only x and y enter, with no perspective divide.
        float xc = (static_cast<float>(px) / r->portW) * 2 - 1;
        float yc = (static_cast<float>(py) / r->portH) * 2 - 1;
        *roomX = Number_TruncInt32(xc * m[0] + yc * m[4] + m[12]);
        *roomY = Number_TruncInt32(xc * m[1] + yc * m[5] + m[13]);
        return true;
    }
    // Example, angle 0: port 640×480 at 0,0 and view 320×240 at 100,50; px=320, py=240 gives
    // e=160, a=120 and room 260,170.
    const float e = static_cast<float>(px) * r->viewW / r->portW;
    const float a = static_cast<float>(py) * r->viewH / r->portH;
    if (std::fabs(r->angle) < 0.0001f) {
        *roomX = Round(r->viewX + e);
        *roomY = Round(r->viewY + a);
        return true;
    }
    // The offset from the view centre is rotated by the negated angle, undoing the view's
    // rotation.
    const float t = -r->angle * kPi / 180;
    const float dx = e - r->viewW / 2, dy = a - r->viewH / 2;
    *roomX = Round(r->viewX + r->viewW / 2 + std::cos(t) * dx + std::sin(t) * dy);
    *roomY = Round(r->viewY + r->viewH / 2 - std::sin(t) * dx + std::cos(t) * dy);
    return true;
}

void GR_View_RoomToWindow(int n, float x, float y, int* windowX, int* windowY) {
    *windowX = Round(x);
    *windowY = Round(y);
    const ViewConversionRecord* r = Record(n);
    // The outputs already hold the rounded input, so an unusable record or a sizeless view answers
    // the point unchanged.
    if (!r || r->viewW == 0 || r->viewH == 0) return;
    if (g_General.layerMode) {
        const CCamera* c = Camera_Find(r->camera);
        if (!c) return;
        float v[16];
        Camera_GetViewProjMat(c, v);
        // A perspective divide by w turns clip space into -1..1, which is then spread across the
        // port and offset by its origin.
        float w = x * v[3] + y * v[7] + v[15];
        float cx = x * v[0] + y * v[4] + v[12];
        float cy = x * v[1] + y * v[5] + v[13];
        *windowX = Number_TruncInt32(((cx / w) * 0.5f + 0.5f) * r->portW + r->portX);
        *windowY = Number_TruncInt32(((cy / w) * 0.5f + 0.5f) * r->portH + r->portY);
        return;
    }
    // The result is in surface pixels from the port origin; no letterbox offset or window factor
    // is applied to it.
    const float c = (x - r->viewX) * r->portW / r->viewW;
    const float v = (y - r->viewY) * r->portH / r->viewH;
    // The angle threshold here is 0.01, while WindowToRoom uses 0.0001.
    if (std::fabs(r->angle) < 0.01f) {
        *windowX = Round(r->portX + c);
        *windowY = Round(r->portY + v);
        return;
    }
    // Rotating by the positive angle about the port centre is the inverse of the rotation in
    // WindowToRoom.
    const float t = r->angle * kPi / 180;
    const float dx = c - r->portW / 2, dy = v - r->portH / 2;
    *windowX = Round(r->portX + r->portW / 2 + std::cos(t) * dx + std::sin(t) * dy);
    *windowY = Round(r->portY + r->portH / 2 - std::sin(t) * dx + std::cos(t) * dy);
}

int GR_Window_ViewAtPoint(int x, int y) {
    CRoom* room = g_RunRoom;
    if (!room) return -1;
    // Views are tried from 7 down to 0, and the first one whose conversion holds the point is
    // returned.
    for (int j = 7; j >= 0; --j) {
        if (!Qualifies(room, j)) continue;
        int rx = 0, ry = 0;
        if (GR_View_WindowToRoom(j, x, y, &rx, &ry) && Holds(j, x, y, rx, ry)) return j;
    }
    return -1;
}

void GR_Window_ToRoomCoords(int x, int y, int* roomX, int* roomY) {
    CRoom* room = g_RunRoom;
    if (room) {
        bool converted = false;
        // If no view holds the point but one converted it, the outputs keep the conversion of the
        // last view tried, the lowest-numbered one.
        for (int j = 7; j >= 0; --j) {
            if (!Qualifies(room, j) || !GR_View_WindowToRoom(j, x, y, roomX, roomY)) continue;
            converted = true;
            if (Holds(j, x, y, *roomX, *roomY)) return;
        }
        // Views without a port convert nothing: the outputs then come from the room scale.
        if (converted) return;
    }
    int ox, oy, right, bottom;
    GR_Window_GetAppSurfaceRect(&ox, &oy, &right, &bottom);
    float sx = 1, sy = 1;
    if (room) {
        // Example: a 1280×720 room in a 1920×1080 client with no offset gives sx = 0.667, so
        // window x 960 becomes room x 640. With no room, the scale stays 1 and only the offset is
        // removed.
        sx = static_cast<float>(room->width) / static_cast<float>(g_GRWindow.clientW - 2 * ox);
        sy = static_cast<float>(room->height) / static_cast<float>(g_GRWindow.clientH - 2 * oy);
    }
    *roomX = Number_TruncInt32(static_cast<float>(x - ox) * sx);
    *roomY = Number_TruncInt32(static_cast<float>(y - oy) * sy);
}

namespace {
void ViewMouse(int n, int* rx, int* ry) {
    int x = IO_GetDeviceMouseX(0), y = IO_GetDeviceMouseY(0);
    // A view that cannot convert reads the mouse as the room sees it.
    if (!GR_View_WindowToRoom(n, x, y, rx, ry)) GR_Window_ToRoomCoords(x, y, rx, ry);
}
}  // namespace

// Each reader converts both axes and keeps one of them.
int GR_Window_ViewMouseX(int n) {
    int x, y;
    ViewMouse(n, &x, &y);
    return x;
}

int GR_Window_ViewMouseY(int n) {
    int x, y;
    ViewMouse(n, &x, &y);
    return y;
}

int GR_Window_MouseX() { return IO_GetDeviceMouseX(0); }
int GR_Window_MouseY() { return IO_GetDeviceMouseY(0); }
