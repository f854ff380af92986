#include "Graphics_API/GR_GUI.h"

GUIDisplayState g_GUIDisplay;

void GR_GUI_ResetDisplay() { g_GUIDisplay = GUIDisplayState{}; }

void GR_GUI_WindowToGUI(double x, double y, double* outX, double* outY) {
    const float* m = g_GUIDisplay.windowToGUI;
    *outX = x * m[0] + y * m[4] + m[12];
    *outY = x * m[1] + y * m[5] + m[13];
}
