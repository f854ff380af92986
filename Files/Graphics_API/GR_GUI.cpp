#include "Graphics_API/GR_GUI.h"

GUIDisplayState g_GUIDisplay;

void GR_GUI_ResetDisplay() { g_GUIDisplay = GUIDisplayState{}; }
