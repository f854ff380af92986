#include "Graphics_API/Graphics_Globals.h"

#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/Graphics_Options.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Graphics_API/Host/GR_Window.h"
#include "IO/IO_Main.h"

void Graphics_InitGlobals() {
    GR_Options_Init();
    GR_Matrix_Init();
    GR_Window_InitState();
    GR_D3D_InitState();
    IO_Clear();
}

void Graphics_ReleaseGlobals() {
    // The device goes before its window.
    GR_D3D_ReleaseState();
    GR_Window_ReleaseState();
}
