/*
 * Puts every graphics subsystem into its starting state, options first, and takes them down again
 * in an order where holders of device objects go before what they rely on. Models and their vertex
 * buffers go first, then text, shaders and the device state, then surfaces, texture pages, device
 * textures, draw buffers and PNG state, with the window last. Init also clears the debug overlay
 * and the input state, so a new run starts from neither.
 */
#include "Graphics_API/Graphics_Globals.h"

#include "Debug/Debug_Overlay.h"
#include "Graphics/Graphics_3D_Model.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_DeviceTexture.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/GR_Frame.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/GR_PNG.h"
#include "Graphics_API/GR_Light.h"
#include "Graphics_API/GR_Shader.h"
#include "Graphics_API/GR_Surface.h"
#include "Graphics_API/GR_Text.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_Options.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Graphics_API/Host/GR_Window.h"
#include "IO/IO_Main.h"

void Graphics_InitGlobals() {
    GR_Options_Init();
    GR_Matrix_Init();
    GR_Window_InitState();
    GR_D3D_InitState();
    GR_DeviceTexture_Init();
    GR_TexturePages_Init();
    GR_Batch_Init();
    GR_Draw_InitState();
    GR_Surface_Init();
    GR_Light_Init();
    GR_Shader_Init();
    GR_Frame_Init();
    DebugOverlay_Reset();
    IO_Clear();
}

void Graphics_ReleaseGlobals() {
    // Models hold vertex buffers of the device.
    Model3D_FreeAll();
    // The built-in font's page goes with the pages.
    GR_Text_Shutdown();
    // Shader programs and then the device go before the window.
    GR_Shader_Release();
    GR_D3D_ReleaseState();
    GR_Surface_Release();
    GR_TexturePages_Release();
    GR_DeviceTexture_FreeAll();
    GR_Draw_ReleaseBuffers();
    GR_PNG_Release();
    GR_Window_ReleaseState();
}
