#include "IO/IO_Gesture.h"

GestureParameters g_GestureParameters;

void Gesture_ResetParameters() { g_GestureParameters = GestureParameters{}; }
