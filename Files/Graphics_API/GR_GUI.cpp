/*
 * Keeps the GUI display settings in g_GUIDisplay and turns them into the view that places the GUI
 * layer in the window. GR_GUI_SetSize and GR_GUI_SetMaximise rewrite the settings and, while the
 * GUI events run, re-apply the view at once. GR_GUI_BuildTransform derives scale and offset from
 * the settings, the back buffer and the application surface rectangle, and writes the scales back
 * into g_GUIDisplay. GR_GUI_Begin sets the window viewport and projection before
 * GR_GUI_SetProjection loads the view and the visible rectangle, and GR_GUI_WindowToGui maps
 * window pixels back through the inverse matrix.
 */
#include "Graphics_API/GR_GUI.h"

#include <cmath>

#include "Code/Code_Number.h"
#include "Graphics_API/GR_Frame.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/GR_Surface.h"
#include "Graphics_API/GR_View.h"
#include "Graphics_API/Host/GR_D3D.h"

GUIDisplayState g_GUIDisplay;

void GR_GUI_ResetDisplay() { g_GUIDisplay = GUIDisplayState{}; }

namespace {
// Matches the header's default for the offsets and is only ever compared exactly, never used as a
// position.
constexpr float kNotGiven = 2147483648.0f;

// A change made while the GUI layer is being drawn applies to the rest of that layer.
void ApplyNowIfDrawingGui() {
    if (g_GRFrame.inGUI) GR_GUI_SetProjection();
}
}  // namespace

void GR_GUI_SetSize(int32_t width, int32_t height) {
    g_GUIDisplay.width = width;
    g_GUIDisplay.height = height;
    // A fixed size leaves maximise mode, so BuildTransform stretches the GUI over the application
    // surface rectangle.
    g_GUIDisplay.maximiseXOffset = g_GUIDisplay.maximiseYOffset = kNotGiven;
    g_GUIDisplay.maximise = false;
    g_GUIDisplay.maximiseXScale = g_GUIDisplay.maximiseYScale = 1.0f;
    ApplyNowIfDrawingGui();
}

void GR_GUI_SetMaximise(int argc, const float* values) {
    g_GUIDisplay.maximiseXOffset = g_GUIDisplay.maximiseYOffset = kNotGiven;
    g_GUIDisplay.maximise = true;
    g_GUIDisplay.maximiseXScale = g_GUIDisplay.maximiseYScale = 1.0f;
    // Width and height of -1 make BuildTransform use the application surface size, or the back
    // buffer's when no surface is in use.
    g_GUIDisplay.width = g_GUIDisplay.height = -1;
    // Values fill x scale, y scale, x offset, y offset in that order; with argc 2 only the scales
    // change and both offsets stay unset, read as 0, and values past the fourth are ignored.
    float* fields[] = {&g_GUIDisplay.maximiseXScale, &g_GUIDisplay.maximiseYScale, &g_GUIDisplay.maximiseXOffset,
                       &g_GUIDisplay.maximiseYOffset};
    for (int i = 0; i < argc && i < 4; ++i) *fields[i] = values[i];
    ApplyNowIfDrawingGui();
}

GR_GUITransform GR_GUI_BuildTransform() {
    GR_GUITransform t{};
    const bool haveSurface = g_GRAppSurface.inUse && g_GRAppSurface.id >= 0;
    const float ww = static_cast<float>(g_D3D.backBufferWidth), wh = static_cast<float>(g_D3D.backBufferHeight);
    float gw = static_cast<float>(g_GUIDisplay.width), gh = static_cast<float>(g_GUIDisplay.height);
    if (g_GUIDisplay.width == -1) gw = haveSurface ? static_cast<float>(g_GRAppSurface.width) : ww;
    if (g_GUIDisplay.height == -1) gh = haveSurface ? static_cast<float>(g_GRAppSurface.height) : wh;
    if (g_GUIDisplay.maximise) {
        t.scaleX = g_GUIDisplay.maximiseXScale;
        t.scaleY = g_GUIDisplay.maximiseYScale;
        float gx = g_GUIDisplay.maximiseXOffset == kNotGiven ? 0.0f : g_GUIDisplay.maximiseXOffset;
        float gy = g_GUIDisplay.maximiseYOffset == kNotGiven ? 0.0f : g_GUIDisplay.maximiseYOffset;
        // The view's origin is the window centre, so an unset offset on a 1280-pixel window gives
        // offsetX -640, putting GUI x 0 at the window's left edge.
        t.offsetX = gx - std::floor(ww / 2);
        t.offsetY = gy - std::floor(wh / 2);
    } else {
        int l, tp, r, b;
        GR_Window_GetAppSurfaceRect(&l, &tp, &r, &b);
        const float sw = static_cast<float>(r - l), sh = static_cast<float>(b - tp);
        // Example: a surface rectangle 1280 wide with a GUI width of 640 gives scaleX 2 and
        // offsetX -640.
        t.scaleX = sw / gw;
        t.scaleY = sh / gh;
        t.offsetX = -std::floor(sw / 2);
        t.offsetY = -std::floor(sh / 2);
    }
    g_GUIDisplay.transformXScale = t.scaleX;
    g_GUIDisplay.transformYScale = t.scaleY;
    GR_Matrix_Identity(t.view);
    t.view[0] = t.scaleX;
    t.view[5] = t.scaleY;
    t.view[12] = t.offsetX;
    t.view[13] = t.offsetY;
    t.view[14] = 1;
    // The inverse starts as a copy and is inverted in place.
    for (int i = 0; i < 16; ++i) t.inverse[i] = t.view[i];
    GR_Matrix_Invert(t.inverse);
    return t;
}

void GR_GUI_SetProjection() {
    GR_GUITransform t = GR_GUI_BuildTransform();
    GR_Matrix_Set(GR_MATRIX_VIEW, t.view);
    const double ww = g_D3D.backBufferWidth, wh = g_D3D.backBufferHeight;
    // A GUI size of 0 gives infinite units; the conversion keeps them defined.
    g_D3D.visibleLeft = Number_TruncInt32(std::floor((-ww / 2 - t.offsetX) / t.scaleX));
    // Window edges at ±half the back buffer are taken back through offset and scale, rounded
    // outward: 1280 wide, offset -640, scale 2 gives left 0 and right 640.
    g_D3D.visibleRight = Number_TruncInt32(std::ceil((ww / 2 - t.offsetX) / t.scaleX));
    g_D3D.visibleTop = Number_TruncInt32(std::floor((-wh / 2 - t.offsetY) / t.scaleY));
    g_D3D.visibleBottom = Number_TruncInt32(std::ceil((wh / 2 - t.offsetY) / t.scaleY));
    GR_Matrix_MarkDirty();
}

void GR_GUI_Begin() {
    const int ww = g_D3D.backBufferWidth, wh = g_D3D.backBufferHeight;
    GR_Viewport_Set(0, 0, ww, wh);
    float proj[16];
    // Negative height makes y run downward, as GUI coordinates do.
    GR_Matrix_BuildOrtho(proj, static_cast<float>(ww), -static_cast<float>(wh), 1, 32000);
    GR_Matrix_Set(GR_MATRIX_PROJECTION, proj);
    GR_GUI_SetProjection();
}

void GR_GUI_WindowToGui(float x, float y, float* gx, float* gy) {
    GR_GUITransform t = GR_GUI_BuildTransform();
    // No window yet, or a GUI of no size: there is no scale to undo, so GUI units are window pixels.
    if (!std::isfinite(t.scaleX) || !std::isfinite(t.scaleY) || t.scaleX == 0 || t.scaleY == 0) {
        *gx = x;
        *gy = y;
        return;
    }
    // Window pixels are made relative to the centre before the inverse's scale and translation
    // terms undo the view.
    const float px = x - static_cast<float>(g_D3D.backBufferWidth) / 2;
    const float py = y - static_cast<float>(g_D3D.backBufferHeight) / 2;
    *gx = px * t.inverse[0] + py * t.inverse[4] + t.inverse[12];
    *gy = px * t.inverse[1] + py * t.inverse[5] + t.inverse[13];
}
