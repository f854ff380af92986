#pragma once
// The GUI display state that display_set_gui_size and display_set_gui_maximise keep, and the GUI
// transform: where the GUI layer lies in the window. Room initialisation puts the state back to
// "nothing set".
#include <cstdint>

struct GUIDisplayState {
    int32_t width = -1;                      // -1: not set
    int32_t height = -1;
    bool maximise = false;
    float maximiseXScale = 1.0f;
    float maximiseYScale = 1.0f;
    float maximiseXOffset = 2147483648.0f;   // 2147483648: the argument was not given
    float maximiseYOffset = 2147483648.0f;
    float transformXScale = 1.0f;            // the scale factors of the GUI transform
    float transformYScale = 1.0f;
    bool changed = false;
};

extern GUIDisplayState g_GUIDisplay;

void GR_GUI_ResetDisplay();
// display_set_gui_size: a fixed GUI size, not maximised, no offsets, unit scales.
void GR_GUI_SetSize(int32_t width, int32_t height);
// display_set_gui_maximise: the GUI follows the window at the given scales and offsets (argc of the
// four values given; the rest keep unit scale and no offset).
void GR_GUI_SetMaximise(int argc, const float* values);

// The GUI view: GUI units scaled by (scaleX, scaleY), then moved by (offsetX, offsetY) from the
// window centre.
struct GR_GUITransform {
    float scaleX, scaleY;
    float offsetX, offsetY;
    float view[16];
    float inverse[16];
};
GR_GUITransform GR_GUI_BuildTransform();
// The GUI view as the view matrix and the visible rectangle of the window in GUI units.
void GR_GUI_SetProjection();
// Whole-window viewport, the window projection (y down) and the GUI view.
void GR_GUI_Begin();
// A window pixel in GUI units.
void GR_GUI_WindowToGui(float x, float y, float* gx, float* gy);
