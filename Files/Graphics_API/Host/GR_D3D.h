#pragma once
// The drawing device and its frame cycle: creation with its fallbacks, present parameters, reset and
// recovery, begin and end of frame with optional pacing, views, the visible area and culling
// rectangle, clearing and screen readback. One device, main thread only.
#include <cstdint>

#include "Graphics_API/GR_State.h"
#include "Host/Gpu/Gpu.h"

// Swap effects, presentation intervals and behaviour flags, in the device's numbering.
enum : int { GR_SWAPEFFECT_DISCARD = 1, GR_SWAPEFFECT_COPY = 3, GR_SWAPEFFECT_FLIPEX = 5 };
enum : uint32_t { GR_PRESENT_INTERVAL_DEFAULT = 0, GR_PRESENT_INTERVAL_IMMEDIATE = 0x80000000u };
enum : uint32_t { GR_CREATE_SOFTWARE_VERTEX = 0x22, GR_CREATE_HARDWARE_VERTEX = 0x42 };
// The result a failed reset reports.
enum : uint32_t { GR_RESULT_INVALIDCALL = 0x8876086Cu };

struct GR_PresentParameters {
    int backBufferWidth, backBufferHeight;
    int backBufferCount;
    int multiSampleType;
    int swapEffect;
    bool windowed;
    bool enableAutoDepthStencil;
    gpu::DepthFormat autoDepthStencilFormat;
    uint32_t presentationInterval;
};

struct DisplayModeRecord {
    uint16_t width, height;
    uint8_t bitsPerPixel, refreshRate;
    uint16_t modeNumber;
    int32_t adapterOrdinal;
};
static_assert(sizeof(DisplayModeRecord) == 12, "display mode records are 12 bytes");

struct AdapterRecord {
    uint32_t flags;             // 1: portrait; 2: subordinate member of a group
    int groupSize;
    int modeCount;
    gpu::Caps caps;
    char description[512];
    char deviceName[512];
    DisplayModeRecord* modes;   // tracked allocation
    int x, y, width, height, bitsPerPixel, refreshRate;
    bool interlaced;
    int monitor;                // display index
    int ordinal;
    int masterOrdinal;
    AdapterRecord* groupLink;
};

struct GR_DeviceState {
    gpu::Driver* driver;
    gpu::Device* device;
    bool plainD3D9;             // the device without the compositor's extended path
    int sceneDepth;
    gpu::Caps caps;
    int renderTargetCount;
    uint32_t multisampleMask;   // bit value 2, 4, 8 or 16 set when that count is offered
    GR_PresentParameters pp;
    uint32_t behaviour;         // vertex processing of the creation
    bool vsync;
    bool alternateSync;
    int chosenSwapEffect;
    int multisample;
    bool softwareVertex;
    bool interpolate;
    bool keepAspect;
    bool manualClear;           // clear by drawing a quad
    bool singleUseBuffers;      // the batcher's buffers are used once (set with manual clears)
    int backBufferWidth, backBufferHeight;
    int screenWidth, screenHeight;
    int whiteTexturePage;
    int baseTextureStage;
    // Frame pacing.
    int64_t frameStart;         // all bits set: unset
    int64_t previousFrameStart;
    int64_t carry;
    int64_t lastFrameDuration;
    // Adapters.
    AdapterRecord* adapters;    // tracked allocation
    int adapterCount;
    // Viewport and view.
    int viewportX, viewportY, viewportW, viewportH;
    float viewX, viewY, viewW, viewH, viewAngle;
    int visibleLeft, visibleTop, visibleRight, visibleBottom;
    int cullLeft, cullTop, cullRight, cullBottom;
    bool cullDirty;
    bool perspectiveProjection;
    float depthNear, depthFar;  // for the fog range
    uint32_t renderStates[256]; // last value sent of each render state
};
extern GR_DeviceState g_D3D;

bool GR_D3D_Init(int width, int height, uint32_t flags);
bool GR_D3D_CreateDevice(int width, int height, uint32_t flags);
void GR_D3D_EnumerateAdapters();
void GR_D3D_DetectIntelAdapter();
int GR_D3D_SelectAdapter(int width, int height);
bool GR_D3D_ShadersSupported();

bool GR_D3D_BeginFrame();
bool GR_D3D_EndFrame(bool present);
bool GR_D3D_Present();
void GR_D3D_WaitFrameTime();
float GR_D3D_RefreshPeriod();   // microseconds per refresh of the first adapter

bool GR_D3D_Reset();
bool GR_D3D_RecoverDevice();
void GR_D3D_SetMultisample(int count);
void GR_D3D_SetVsync(bool on);
void GR_D3D_ReapplyState();
// A device render state (id and value in the device's numbering) set through the GPU state block;
// states the block does not hold go to the device at once.
void GR_D3D_SetRenderState(uint32_t state, uint32_t value);
void GR_D3D_SetScreenSize(int width, int height);
void GR_D3D_ReleaseResources();
void GR_D3D_Release();

void GR_Viewport_Set(int x, int y, int width, int height);
void GR_View_Set(float x, float y, float width, float height, float angle);
void GR_View_ComputeVisibleArea(float x, float y, float width, float height, float angle, int out[4]);
// Makes the rectangle the current view and sets the visible area from it, leaving the matrices
// alone (a camera sets its own).
void GR_View_SetVisibleArea(float x, float y, float width, float height, float angle);
void GR_Matrix_MarkDirty();
void GR_View_UpdateCullRect();

void GR_D3D_Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags);
// Reads a rectangle of the current render target: negative x and y read from 0 without shrinking
// the size; *width and *height are limited to the limits and the source.
// A tracked block of 32-bit pixels (rows top-first) the caller frees, or null.
uint32_t* GR_Screen_ReadPixels(int limitW, int limitH, int x, int y, int* width, int* height);
uint32_t GR_Screen_GetPixel(int x, int y);
// A rectangle of the current render target, limited as ReadPixels limits it, as a new 32-bit bitmap
// the caller deletes; null when nothing can be read.
class TBitmap;
TBitmap* GR_Screen_GrabBitmap(int x, int y, int width, int height);

void GR_D3D_InitState();
void GR_D3D_ReleaseState();
