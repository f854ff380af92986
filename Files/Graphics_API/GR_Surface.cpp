#include "Graphics_API/GR_Surface.h"

#include "Graphics_API/Host/GR_D3D.h"
#include "Graphics_API/Host/GR_Window.h"

GR_AppSurfaceSettings g_GRAppSurface = {true, true};

void GR_AppSurface_Reset() { g_GRAppSurface = {true, true}; }

void GR_Window_GetAppSurfaceRect(int* left, int* top, int* right, int* bottom) {
    bool device = g_D3D.backBufferWidth > 0 && g_D3D.backBufferHeight > 0;
    *left = *top = 0;
    *right = device ? g_D3D.backBufferWidth : g_GRWindow.clientW;
    *bottom = device ? g_D3D.backBufferHeight : g_GRWindow.clientH;
}
