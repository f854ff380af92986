#include "Graphics_API/GR_Surface.h"

GR_AppSurfaceSettings g_GRAppSurface = {true, true};

void GR_AppSurface_Reset() { g_GRAppSurface = {true, true}; }
