#pragma once
// The GUI display state that display_set_gui_size and display_set_gui_maximise keep and the GUI
// transform of the frame render reads. Room initialisation puts it back to "nothing set".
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
    // The window-to-GUI transform the frame render keeps (4 x 4, rows, points as row vectors).
    float windowToGUI[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

extern GUIDisplayState g_GUIDisplay;

void GR_GUI_ResetDisplay();

// A window point in GUI coordinates through the window-to-GUI transform, in double precision.
void GR_GUI_WindowToGUI(double x, double y, double* outX, double* outY);
