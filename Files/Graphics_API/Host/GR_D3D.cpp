/*
 * Drives the graphics device through the state in g_D3D and g_GRWindow. Device creation opens a
 * driver once, lists adapters and builds the present parameters, then tries up to three device
 * set-ups, each with weaker settings than the last. A frame runs GR_D3D_BeginFrame, which may
 * recover the device and opens the scene, then GR_D3D_EndFrame, which flushes, closes the scene,
 * paces the frame and presents. GR_D3D_Reset re-applies window and fullscreen requests to the
 * existing device. The rest keeps the viewport, the view matrices, the visible and cull
 * rectangles, clears (by the device or by a drawn quad) and pixel readback in step with that
 * state. Clears act only while a scene is open.
 */
#include "Graphics_API/Host/GR_D3D.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "Buffer/Buffer_Vertex.h"
#include "Code/Code_Number.h"
#include "Debug/Debug_Overlay.h"
#include "Debug/Profiler.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_DeviceTexture.h"
#include "Graphics_API/GR_Light.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/GR_Shader.h"
#include "Graphics_API/GR_State.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_API.h"
#include "Graphics_API/Graphics_Options.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Platform/MemoryManager.h"
#include "Platform/TBitmap.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Services/Options.h"

// The one device state that every function below reads and writes; GR_D3D_InitState puts it back
// to its defaults.
GR_DeviceState g_D3D;

namespace {

// frameStart and previousFrameStart hold this until the first paced frame, so GR_D3D_WaitFrameTime
// can tell that there is no earlier frame to carry time from.
constexpr int64_t kUnset = -1;   // all bits set

// Shown in a message box and passed to the error report when even the last-resort device set-up
// fails.
const char kDeviceFailure[] =
    "Failed to create Direct3D Device. Please check that your drivers are up-to-date. Alternatively try "
    "switching your computer to a lower resolution to reduce graphics memory requirements.";

// Swap interval 0 only for the immediate interval; any other interval syncs at 1. Depth is None
// when auto depth is off, the flip model is used only for FLIPEX, and software vertex processing
// only when the behaviour is exactly the software constant.
gpu::DeviceSettings SettingsOf(const GR_PresentParameters& pp, uint32_t behaviour) {
    gpu::DeviceSettings s;
    s.width = pp.backBufferWidth;
    s.height = pp.backBufferHeight;
    s.fullscreen = !pp.windowed;
    s.swapInterval = pp.presentationInterval == GR_PRESENT_INTERVAL_IMMEDIATE ? 0 : 1;
    s.samples = pp.multiSampleType;
    s.depth = pp.enableAutoDepthStencil ? pp.autoDepthStencilFormat : gpu::DepthFormat::None;
    s.flipModel = pp.swapEffect == GR_SWAPEFFECT_FLIPEX;
    s.softwareVertexProcessing = behaviour == GR_CREATE_SOFTWARE_VERTEX;
    return s;
}

// The caller takes ownership of the raw pointer (GR_D3D_Release deletes it). The answer is null
// when the driver refuses, and the error text is dropped.
gpu::Device* Create(const GR_PresentParameters& pp, uint32_t behaviour) {
    std::string error;
    std::unique_ptr<gpu::Device> d = g_D3D.driver->createDevice(SettingsOf(pp, behaviour), &error);
    return d.release();
}

bool Reconfigure() { return g_D3D.device->reconfigure(SettingsOf(g_D3D.pp, g_D3D.behaviour)); }

// The target stack emptied; the device draws into the back buffer with its depth buffer again.
void PopAllRenderTargets() {
    GR_Target_PopAll();
    GR_Target_UseBackBuffer();
}

// Frees each adapter's mode array and then the array. Zeroing the pointer and the count lets it
// run again, from GR_D3D_EnumerateAdapters or at shut-down.
void ReleaseAdapters() {
    for (int i = 0; i < g_D3D.adapterCount; ++i) MM_Free(g_D3D.adapters[i].modes);
    MM_Free(g_D3D.adapters);
    g_D3D.adapters = nullptr;
    g_D3D.adapterCount = 0;
}

// Copies at most size - 1 bytes and always terminates, so size must be at least 1. Example: size 8
// and "abcdefghij" give "abcdefg".
void CopyText(char* dst, size_t size, const std::string& src) {
    size_t n = std::min(size - 1, src.size());
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

// Acts only on the first call after the window was marked not yet shown; a null window returns
// without clearing the mark. Borderless windows take one show-and-pump pass, others take 10.
void Show(HostWindow* w) {
    if (!w || !g_GRWindow.notYetShown) return;
    int passes = (g_GROptions.gameOptionFlags & GR_OPTION_BORDERLESS) ? 1 : 10;
    for (int i = 0; i < passes; ++i) {
        w->show();
        GR_Window_PumpMessages();
    }
    g_GRWindow.notYetShown = false;
}

// Does nothing without a device or while a scene is already open, so repeated calls never restart
// a frame. The plain path recovers only on NeedsReset; the extended path recovers on any health
// other than Ok. The client size is read again every frame.
void BeginScene() {
    if (!g_D3D.device || g_D3D.sceneDepth != 0) return;
    gpu::Health h = g_D3D.device->health();
    bool recover = g_D3D.plainD3D9 ? h == gpu::Health::NeedsReset : h != gpu::Health::Ok;
    if (recover) GR_D3D_RecoverDevice();
    g_D3D.device->beginFrame();
    PopAllRenderTargets();
    if (g_GRWindow.window) g_GRWindow.window->clientSize(&g_GRWindow.clientW, &g_GRWindow.clientH);
    g_D3D.sceneDepth = 1;
}

// Closes only an open scene. The batch is flushed once while sceneDepth is still 1 and again after
// it drops to 0.
void EndScene() {
    if (g_D3D.sceneDepth != 1) return;
    GR_Draw_Flush();
    g_D3D.sceneDepth = 0;
    GR_Draw_Flush();
    // A surface left set at the end of the frame does not carry over into the next one.
    if (GR_Target_Depth() > 1) GR_Target_Discard();
    else if (GR_Target_Depth() == 1) GR_Target_Pop();
    // The overlay draws over the finished frame, into the back buffer.
    DebugOverlay_EndFrame();
    // Sends the overlay's vertices before the frame buffers end and the device ends the frame.
    GR_Draw_Flush();
    GR_Draw_EndFrameBuffers();
    g_D3D.device->endFrame();
    // Leaves the target stack empty, so the next BeginScene starts on the back buffer.
    PopAllRenderTargets();
}

// Clears by drawing a full-viewport quad at the given depth. Colour writes happen only with flag
// 0x1 and depth writes only with 0x2, and blending, alpha test, lighting and culling are off for
// the draw.
void ManualClear(uint32_t argb, float depth, uint32_t flags) {
    gpu::Device* d = g_D3D.device;
    gpu::Texture* targets[4] = {};
    int count = 0;
    // Gathers up to four bound colour targets, skipping empty slots, so targets[0..count) are
    // packed.
    for (int i = 0; i < g_D3D.renderTargetCount && i < 4; ++i)
        if (gpu::Texture* t = d->colourTarget(i)) targets[count++] = t;
    gpu::DepthBuffer* depthTarget = d->depthTarget();

    // The three matrices are saved before they are set to identity, and restored at the end.
    float view[16], world[16], proj[16];
    GR_Matrix_Get(GR_MATRIX_VIEW, view);
    GR_Matrix_Get(GR_MATRIX_WORLD, world);
    GR_Matrix_Get(GR_MATRIX_PROJECTION, proj);
    GR_State_Push();
    GR_State_SetRenderState(GR_RS_ZTESTENABLE, 1);
    GR_State_SetRenderState(GR_RS_ZFUNC, 8);
    GR_State_SetRenderState(GR_RS_BLENDENABLE, 0);
    GR_State_SetRenderState(GR_RS_ALPHATESTENABLE, 0);
    GR_State_SetRenderState(GR_RS_LIGHTING, 0);
    GR_State_SetRenderState(GR_RS_CULLMODE, 0);
    GR_State_SetRenderState(GR_RS_COLORWRITEENABLE, (flags & 0x1) ? 15u : 0u);
    GR_State_SetRenderState(GR_RS_ZWRITEENABLE, (flags & 0x2) ? 1u : 0u);
    // The quad covers the viewport exactly when its projection carries the half-pixel shift that
    // the device takes back out; without it the device would move it half a pixel. The shift is
    // off only while the saved matrices, which hold it already, go back.
    float identity[16];
    GR_Matrix_Identity(identity);
    GR_Matrix_Set(GR_MATRIX_WORLD, identity);
    GR_Matrix_Set(GR_MATRIX_VIEW, identity);
    GR_Matrix_Set(GR_MATRIX_PROJECTION, identity);
    // With several targets, the binding is pushed and slots 1 to 3 are emptied, so each quad
    // reaches exactly one target through slot 0.
    if (count > 1) {
        GR_Target_Push();
        for (int i = 1; i < 4; ++i) d->setColourTarget(i, nullptr);
    }
    struct V {
        float x, y, z;
        uint32_t colour;
    };
    // One quad per target. The depth buffer is bound only for the first, so depth is written once.
    for (int i = 0; i < count; ++i) {
        if (count > 1) {
            d->setColourTarget(0, targets[i]);
            d->setDepthTarget(i == 0 ? depthTarget : nullptr);
        }
        // Four 16-byte vertices (three floats and a colour) as a strip. With identity matrices the
        // corners -1 and 1 span the whole viewport.
        auto* v = static_cast<V*>(GR_Draw_AllocVerts(GR_PRIM_TRIANGLESTRIP, nullptr, 16, 4));
        v[0] = V{-1, -1, depth, argb};
        v[1] = V{-1, 1, depth, argb};
        v[2] = V{1, -1, depth, argb};
        v[3] = V{1, 1, depth, argb};
        GR_Draw_Flush();
    }
    // Restores the original targets before the render state is popped.
    if (count > 1) GR_Target_Pop();
    GR_State_Pop();
    GR_Matrix_SetHalfPixel(false);
    GR_Matrix_Set(GR_MATRIX_WORLD, world);
    GR_Matrix_Set(GR_MATRIX_VIEW, view);
    GR_Matrix_Set(GR_MATRIX_PROJECTION, proj);
    GR_Matrix_SetHalfPixel(true);
    // Sends anything the restored state queued, so the next draw starts from an empty batch.
    GR_Draw_Flush();
}

}  // namespace

// whiteTexturePage -1 means there is no white page yet; GR_D3D_Init makes one. Copy is the default
// swap effect until device creation chooses another.
void GR_D3D_InitState() {
    g_D3D = GR_DeviceState{};
    g_D3D.whiteTexturePage = -1;
    g_D3D.frameStart = g_D3D.previousFrameStart = kUnset;
    g_D3D.chosenSwapEffect = GR_SWAPEFFECT_COPY;
    GR_State_InitDefaults();
}

// Releases the device and driver before the adapter list they were listed from.
void GR_D3D_ReleaseState() {
    GR_D3D_Release();
    ReleaseAdapters();
}

// True only with a device whose caps report programmable shading.
bool GR_D3D_ShadersSupported() { return g_D3D.device && g_D3D.caps.programmable; }

// ---------------------------------------------------------------------------------------------
// Creation

bool GR_D3D_Init(int width, int height, uint32_t flags) {
    // The requested size is clipped to the window's client area. Example: 1920x1080 in a 1280x720
    // client gives 1280x720 for the device.
    g_D3D.screenWidth = std::min(width, g_GRWindow.clientW);
    g_D3D.screenHeight = std::min(height, g_GRWindow.clientH);
    // The colour-depth check applies only to the OpenGL backend and fails before any device
    // exists.
    if (g_GROptions.backend == GR_Backend::OpenGL) {
        int depth = GR_Display_GetColourDepth();
        if (depth != 16 && depth != 32) {
            GR_Window_ShowMessage(
                "This program requires 16-bit (High Color) or 32-bit (Full Color) mode. Please change this in "
                "your display properties and run again.");
            return false;
        }
    }
    // The result is kept and returned at the end. The set-up below still runs on failure; its
    // device-bound steps check for a device.
    bool ok = GR_D3D_CreateDevice(g_D3D.screenWidth, g_D3D.screenHeight, flags);
    // Method 2 when vertex buffers are switched off, 0 for a single shared buffer, 1 otherwise.
    GR_Draw_SetMethod(g_OptNoVertexBuffers ? 2 : g_OptSingleVertexBuffer ? 0 : 1);
    // 4.
    float identity[16];
    GR_Matrix_Identity(identity);
    GR_Matrix_Set(GR_MATRIX_WORLD, identity);
    // Clearing the page table invalidates the old white page id, which step 7 makes again.
    GR_Texture_ClearPages();
    g_D3D.whiteTexturePage = -1;
    GR_State_InitDefaults();
    GR_D3D_ReapplyState();
    GR_D3D_Clear(0, 1.0f, 0, 0x7);
    // 5.
    if (g_D3D.device) {
        GR_Draw_Flush();
        // The viewport needs a device; GR_View_Set runs either way, so the matrices and the
        // visible area match the back buffer.
        GR_Viewport_Set(0, 0, g_D3D.backBufferWidth, g_D3D.backBufferHeight);
    }
    GR_View_Set(0, 0, static_cast<float>(g_D3D.backBufferWidth), static_cast<float>(g_D3D.backBufferHeight), 0);
    if (g_D3D.device) DebugOverlay_Init();
    // 6.
    g_D3D.sceneDepth = 0;
    // 7. The page shapes draw with.
    if (!GR_Texture_Exists(g_D3D.whiteTexturePage)) {
        // A single opaque white pixel lets untextured shapes share the textured path.
        const uint32_t white = 0xFFFFFFFFu;
        g_D3D.whiteTexturePage = GR_Texture_CreatePageFromPixels(1, 1, &white, sizeof white);
    }
    return ok;
}

// The driver is kept across calls and only the device is rebuilt. Later steps depend on the sync,
// interpolation and vertex choices made here first.
bool GR_D3D_CreateDevice(int width, int height, uint32_t flags) {
    HostWindow* window = g_GRWindow.window;
    // 1. The compositor's scheduling decides the extended path; without it no alternate sync.
    g_D3D.alternateSync = g_GROptions.alternateSyncMethod || g_GROptions.manualVsync;
    if (g_GROptions.desktopCompositor) {
        dbg_csol->Output("Enable DwmEnableMMCSS\n");
        g_D3D.plainD3D9 = false;
    } else {
        g_D3D.plainD3D9 = true;
        g_D3D.alternateSync = false;
    }
    // 2.
    g_D3D.vsync = (flags & GR_OPTION_VSYNC) != 0;
    // Any sync, plain vsync or alternate, uses the default interval; otherwise frames present
    // immediately.
    uint32_t interval = (g_D3D.vsync || g_D3D.alternateSync) ? GR_PRESENT_INTERVAL_DEFAULT : GR_PRESENT_INTERVAL_IMMEDIATE;
    // 3.
    g_D3D.interpolate = (flags & GR_OPTION_INTERPOLATE) != 0;
    // Every interpolation switch takes the same value from the flag.
    std::memset(g_GRSwitches.interpolate, g_D3D.interpolate ? 1 : 0, sizeof g_GRSwitches.interpolate);
    g_D3D.keepAspect = (flags & GR_OPTION_KEEP_ASPECT) != 0;
    g_D3D.softwareVertex = (flags & GR_OPTION_SOFTWARE_VERTEX) || g_GROptions.software;
    g_D3D.behaviour = g_D3D.softwareVertex ? GR_CREATE_SOFTWARE_VERTEX : GR_CREATE_HARDWARE_VERTEX;
    // 4. The interface.
    if (!g_D3D.driver) {
        std::string error;
        std::unique_ptr<gpu::Driver> driver;
        dbg_csol->Output(g_D3D.plainD3D9 ? "Create D3D9 interface\n" : "Create D3D9Ex interface\n");
        if (g_GROptions.backend == GR_Backend::Recording) driver = gpu::OpenRecordingDriver();
        else if (window) driver = gpu::OpenGlDriver(*window, &error);
        if (!driver) {
            GR_Window_ShowMessage(g_D3D.plainD3D9 ? "Failed to create Direct3D 9 device"
                                                  : "Failed to create Direct3D 9ex device");
            return false;
        }
        g_D3D.driver = driver.release();
    }
    // 5.
    dbg_csol->Output("Enumerate Adapters\n");
    // Enumeration needs the driver, and the adapter check reads the list it builds.
    GR_D3D_EnumerateAdapters();
    GR_D3D_DetectIntelAdapter();
    // 6.
    GR_D3D_SelectAdapter(width, height);
    // GR_D3D_SelectAdapter always answers 0, so fullscreen takes adapter 0's current mode and
    // overrides the requested size.
    if ((flags & GR_OPTION_FULLSCREEN) && g_D3D.adapterCount > 0) {
        width = g_D3D.adapters[0].width;
        height = g_D3D.adapters[0].height;
    }
    dbg_csol->Output("Selected Resolution: %dx%d\n", width, height);
    dbg_csol->Output("Prepare to create device\n");
    // 7.
    GR_PresentParameters& pp = g_D3D.pp;
    pp = GR_PresentParameters{};
    pp.backBufferWidth = width;
    pp.backBufferHeight = height;
    // Alternate sync asks for two back buffers with flip-ex; the plain path uses one buffer with
    // copy.
    pp.backBufferCount = g_D3D.alternateSync ? 2 : 1;
    pp.swapEffect = g_D3D.alternateSync ? GR_SWAPEFFECT_FLIPEX : GR_SWAPEFFECT_COPY;
    g_D3D.chosenSwapEffect = pp.swapEffect;
    pp.presentationInterval = interval;
    pp.enableAutoDepthStencil = true;
    pp.autoDepthStencilFormat = gpu::DepthFormat::D24S8;
    pp.multiSampleType = 0;
    g_D3D.multisample = 0;
    // The fullscreen choice is mirrored into the window state that Reset and the window code read.
    if (flags & GR_OPTION_FULLSCREEN) {
        pp.windowed = false;
        g_GRWindow.fullscreenWanted = true;
        g_GRWindow.shared.fullscreen = 1;
    } else {
        pp.windowed = true;
        g_GRWindow.fullscreenWanted = false;
        g_GRWindow.shared.fullscreen = 0;
    }
    // 8.
    dbg_csol->Output("Creating D3D device - ARGB=32bit, D24S8, SwapEffect=Copy, %s\n",
                     g_D3D.behaviour == GR_CREATE_SOFTWARE_VERTEX ? "Software vertex processing"
                                                                  : "Hardware vertex processing");
    gpu::Device* device = Create(pp, g_D3D.behaviour);
    // 9. Without the flip model, silently.
    if (!device && g_D3D.alternateSync) {
        g_D3D.alternateSync = false;
        pp.presentationInterval = g_D3D.vsync ? GR_PRESENT_INTERVAL_DEFAULT : GR_PRESENT_INTERVAL_IMMEDIATE;
        pp.backBufferCount = 1;
        pp.swapEffect = g_D3D.chosenSwapEffect = GR_SWAPEFFECT_COPY;
        device = Create(pp, g_D3D.behaviour);
    }
    // 10. The last resort.
    if (!device) {
        pp.autoDepthStencilFormat = gpu::DepthFormat::D16;
        pp.swapEffect = g_D3D.chosenSwapEffect = GR_SWAPEFFECT_DISCARD;
        dbg_csol->Output("Creating D3D device - ARGB=32bit, D16, SwapEffect=Discard, Software Vertex Processing\n");
        g_D3D.behaviour = GR_CREATE_SOFTWARE_VERTEX;
        device = Create(pp, g_D3D.behaviour);
        if (!device) {
            GR_Window_ShowMessage(kDeviceFailure);
            ZKError("%s", kDeviceFailure);
            return false;
        }
    }
    g_D3D.device = device;
    // 11.
    dbg_csol->Output("Creating screen render target\n");
    g_D3D.backBufferWidth = width;
    g_D3D.backBufferHeight = height;
    dbg_csol->Output("Get Device Caps\n");
    g_D3D.caps = device->caps();
    // Keeps only the 2, 4, 8 and 16 sample bits. Example: a caps mask of 0x37 gives 0x16, offering
    // 2, 4 and 16 samples.
    g_D3D.multisampleMask = g_D3D.caps.sampleCountMask & (2u | 4u | 8u | 16u);
    // At most four colour targets, the size of ManualClear's array.
    g_D3D.renderTargetCount = std::min(4, g_D3D.caps.maxColourTargets);
    // -1 means no window size request is pending.
    g_GRWindow.requestedW = g_GRWindow.requestedH = -1;
    dbg_csol->Output("Graphics initialisation end...\n");
    return true;
}

// Rebuilds the list from scratch. Without a driver, or with no adapters, the count stays 0 and
// later users skip adapter 0.
void GR_D3D_EnumerateAdapters() {
    ReleaseAdapters();
    if (!g_D3D.driver) return;
    std::vector<gpu::Adapter> list = g_D3D.driver->adapters();
    if (list.empty()) return;
    g_D3D.adapters = static_cast<AdapterRecord*>(MM_Alloc(sizeof(AdapterRecord) * list.size()));
    for (size_t i = 0; i < list.size(); ++i) {
        const gpu::Adapter& a = list[i];
        AdapterRecord& r = g_D3D.adapters[i];
        r.ordinal = static_cast<int>(i);
        r.monitor = static_cast<int>(i);
        r.groupSize = 1;
        CopyText(r.description, sizeof r.description, a.description);
        CopyText(r.deviceName, sizeof r.deviceName, a.deviceName);
        // An adapter without a current mode gets a 640x480, 8-bit, 60 Hz placeholder; its position
        // and interlace fields are not set.
        if (a.current.width > 0) {
            r.x = a.x;
            r.y = a.y;
            r.width = a.current.width;
            r.height = a.current.height;
            r.bitsPerPixel = a.current.bitsPerPixel;
            r.refreshRate = a.current.refreshRate;
            r.interlaced = a.interlaced;
        } else {
            r.width = 640;
            r.height = 480;
            r.bitsPerPixel = 8;
            r.refreshRate = 60;
        }
        // Bit 0 marks an adapter taller than it is wide.
        if (r.width < r.height) r.flags |= 1;
        int kept = 0;
        // Two passes: count the 16- and 32-bit modes, allocate exactly that many, then fill them.
        // Other depths are skipped in both passes.
        for (const gpu::DisplayMode& m : a.modes) kept += m.bitsPerPixel == 16 || m.bitsPerPixel == 32;
        if (kept) r.modes = static_cast<DisplayModeRecord*>(MM_Alloc(sizeof(DisplayModeRecord) * kept));
        for (size_t k = 0; k < a.modes.size(); ++k) {
            const gpu::DisplayMode& m = a.modes[k];
            if (m.bitsPerPixel != 16 && m.bitsPerPixel != 32) continue;
            DisplayModeRecord& d = r.modes[r.modeCount++];
            d.width = static_cast<uint16_t>(m.width);
            d.height = static_cast<uint16_t>(m.height);
            d.bitsPerPixel = static_cast<uint8_t>(m.bitsPerPixel);
            // The refresh rate is clamped to fit a byte; modeNumber keeps the mode's index in the
            // full driver list.
            d.refreshRate = static_cast<uint8_t>(std::clamp(m.refreshRate, 0, 255));
            d.modeNumber = static_cast<uint16_t>(k);
            d.adapterOrdinal = r.ordinal;
        }
        // During first creation there is no device yet, so the caps stay empty.
        r.caps = g_D3D.device ? g_D3D.device->caps() : gpu::Caps{};
    }
    g_D3D.adapterCount = static_cast<int>(list.size());
}

// The option forces manual clears and single-use buffers. Otherwise they are set when adapter 0's
// description, lowercased, contains the searched vendor name, unless the vanilla option is on or
// there is no adapter.
void GR_D3D_DetectIntelAdapter() {
    if (g_GROptions.intel) g_D3D.manualClear = g_D3D.singleUseBuffers = true;
    if (g_GROptions.vanillaGFX || g_D3D.adapterCount == 0) return;
    std::string d = g_D3D.adapters[0].description;
    for (char& c : d) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (d.find("intel") != std::string::npos) {
        g_D3D.manualClear = g_D3D.singleUseBuffers = true;
        dbg_csol->Output("Switching to manual clears\n");
    }
}

// Always adapter 0; the size arguments are ignored.
int GR_D3D_SelectAdapter(int, int) { return 0; }

// ---------------------------------------------------------------------------------------------
// Frame cycle

bool GR_D3D_BeginFrame() {
    // False without a device; the profiler scope times the scene opening and the overlay's frame
    // start.
    if (!g_D3D.device) return false;
    ProfilerScope section(6, kProfStartFrame);
    BeginScene();
    DebugOverlay_BeginFrame();
    return true;
}

// lastFrameDuration measures the pacing wait and the present, not EndScene.
bool GR_D3D_EndFrame(bool present) {
    if (!g_D3D.device) return false;
    ProfilerScope section(6, kProfEndFrame);
    EndScene();
    int64_t t0 = g_GRServices.nowMicros();
    GR_D3D_WaitFrameTime();
    if (present) GR_D3D_Present();
    g_D3D.lastFrameDuration = g_GRServices.nowMicros() - t0;
    return true;
}

bool GR_D3D_Present() {
    if (!g_D3D.device) return false;
    Show(g_GRWindow.window);
    return g_D3D.device->present();
}

// Microseconds per refresh. Defaults to 60 Hz when there is no adapter or the rate is 0, and is
// halved for interlaced modes. Example: 75 Hz gives 13333.33.
float GR_D3D_RefreshPeriod() {
    float p = 16666.666f;
    if (g_D3D.adapterCount > 0 && g_D3D.adapters[0].refreshRate > 0) {
        p = 1000000.0f / static_cast<float>(g_D3D.adapters[0].refreshRate);
        if (g_D3D.adapters[0].interlaced) p *= 0.5f;
    }
    return p;
}

// Paces frames to the room speed only with both alternate sync and vsync, and not while the reset
// countdown is at 1. It sleeps until about 0.9 of a refresh before the frame's end, then polls for
// the vertical blank. carry moves time between frames.
void GR_D3D_WaitFrameTime() {
    if (!g_D3D.alternateSync || !g_D3D.vsync || g_GRWindow.resetCountdown == 1) return;
    // previous is the start of the frame before this one; kUnset on the first paced frame.
    int64_t previous = g_D3D.previousFrameStart = g_D3D.frameStart;
    float period = GR_D3D_RefreshPeriod();
    int64_t now = g_GRServices.nowMicros();
    if (g_D3D.frameStart == kUnset) g_D3D.frameStart = now;
    int64_t elapsed = now - g_D3D.frameStart;
    double speed = g_GRServices.roomSpeed();
    // A room speed of 0 or less falls back to one-second frames.
    double frame = speed > 0 ? 1000000.0 / speed : 1000000.0;
    // Extremely long frames are capped at a quarter of the int64 range, so the sums below cannot
    // overflow.
    int64_t target = frame < 9.2e18 ? static_cast<int64_t>(frame) : INT64_MAX / 4;
    if (elapsed - g_D3D.carry < target) {
        // Example: target 16666, period 16666.67, elapsed 1000, carry 0 give w = 16666 - 15000 -
        // 1000 = 666, so it sleeps 666 µs. With elapsed 5000, w is negative and clamps to no
        // sleep.
        double w = static_cast<double>(target) - 0.9 * static_cast<double>(period) - static_cast<double>(elapsed) +
                   static_cast<double>(g_D3D.carry);
        float wait = static_cast<float>(Number_TruncInt64(w));
        wait = std::clamp(wait, 0.0f, 1000000.0f);
        g_GRServices.sleepMicros(static_cast<int64_t>(wait));
        // Until the raster is inside the vertical blank; a failing poll (the first one included)
        // ends it.
        if (g_D3D.device) {
            gpu::VBlank v = g_D3D.device->verticalBlankStatus();
            while (v == gpu::VBlank::Outside) v = g_D3D.device->verticalBlankStatus();
        }
    }
    now = g_GRServices.nowMicros();
    g_D3D.frameStart = now;
    // carry grows when a frame ends before previous + target and shrinks when it ends after.
    // Example: previous 0, target 16666, now 17000 lower it by 334. The clamp keeps it within one
    // refresh period either way.
    if (previous != kUnset) {
        g_D3D.carry += previous + target - now;
        int64_t p = static_cast<int64_t>(period);
        g_D3D.carry = std::clamp(g_D3D.carry, -p, p);
    }
}

// ---------------------------------------------------------------------------------------------
// Reset and recovery

bool GR_D3D_Reset() {
    GR_WindowState& w = g_GRWindow;
    GR_PresentParameters& pp = g_D3D.pp;
    // 1.
    bool leaving = false;
    // Leaving fullscreen: the saved windowed size becomes the request unless one is already
    // pending, and the saved size is then cleared.
    if (!w.fullscreenWanted && w.restoreW != -1) {
        leaving = true;
        if (w.requestedW == -1) {
            w.requestedW = w.restoreW;
            w.requestedH = w.restoreH;
        }
        w.restoreW = w.restoreH = -1;
    }
    // 2.
    PopAllRenderTargets();
    // Targets are popped even without a device; the reset itself needs a device, a driver and an
    // adapter.
    if (!g_D3D.device) return false;
    // 3.
    if (!g_D3D.driver || g_D3D.adapterCount == 0) return false;
    // A multisample count survives only if it is 2, 4, 8 or 16 and the device offers it. Otherwise
    // it becomes 0 and the swap effect returns to copy.
    int samples = g_D3D.multisample;
    bool offered = (samples == 2 || samples == 4 || samples == 8 || samples == 16) &&
                   (g_D3D.multisampleMask & static_cast<uint32_t>(samples)) != 0;
    if (samples != 0 && !offered) {
        g_D3D.multisample = 0;
        g_D3D.chosenSwapEffect = GR_SWAPEFFECT_COPY;
    }
    // 4.
    pp.presentationInterval = (g_D3D.alternateSync || g_D3D.vsync) ? GR_PRESENT_INTERVAL_DEFAULT
                                                                   : GR_PRESENT_INTERVAL_IMMEDIATE;
    // 5.
    int width = w.requestedW != -1 ? w.requestedW : g_D3D.backBufferWidth;
    int height = w.requestedW != -1 ? w.requestedH : g_D3D.backBufferHeight;
    // 6.
    if (!w.fullscreenWanted) {
        pp.windowed = true;
        if (leaving && w.window) w.window->setStyle(w.windowedStyle);
        w.shared.fullscreen = 0;
        if (w.requestedW == -1) {
            width = w.clientW = w.windowedW;
            height = w.clientH = w.windowedH;
        }
    } else {
        if (w.window) w.window->setStyle(HostStyleBorderless);
        w.shared.fullscreen = 1;
        pp.windowed = false;
        width = g_D3D.backBufferWidth = g_D3D.adapters[0].width;
        height = g_D3D.backBufferHeight = g_D3D.adapters[0].height;
    }
    // 7.
    pp.backBufferWidth = width;
    pp.backBufferHeight = height;
    // A flip-ex set-up keeps its effect and buffer count; any other is rebuilt from alternate sync
    // and the chosen effect.
    if (pp.swapEffect != GR_SWAPEFFECT_FLIPEX) {
        pp.backBufferCount = g_D3D.alternateSync ? 2 : 1;
        pp.swapEffect = g_D3D.alternateSync ? GR_SWAPEFFECT_FLIPEX : g_D3D.chosenSwapEffect;
    }
    pp.multiSampleType = g_D3D.multisample;
    // 8.
    bool ok = Reconfigure();
    if (!ok) {
        dbg_csol->Output("Reset() Failed: %X\n", static_cast<unsigned>(GR_RESULT_INVALIDCALL));
        if (g_D3D.alternateSync) {
            g_D3D.alternateSync = false;
            pp.presentationInterval = g_D3D.vsync ? GR_PRESENT_INTERVAL_DEFAULT : GR_PRESENT_INTERVAL_IMMEDIATE;
            pp.swapEffect = g_D3D.chosenSwapEffect;
            pp.backBufferCount = 1;
            ok = Reconfigure();
        }
        if (!ok) {
            g_D3D.chosenSwapEffect = pp.swapEffect = GR_SWAPEFFECT_DISCARD;
            g_D3D.multisample = pp.multiSampleType = 0;
            dbg_csol->Output("Change SWAP+Multisample type effect, try Reset() again\n");
            if (!Reconfigure()) return false;
        }
    }
    PopAllRenderTargets();
    // 9.
    if (w.requestedW != -1) {
        if (pp.windowed) {
            g_D3D.backBufferWidth = w.requestedW;
            g_D3D.backBufferHeight = w.requestedH;
        }
        GR_D3D_SetScreenSize(g_D3D.backBufferWidth, g_D3D.backBufferHeight);
    }
    // 10.
    if (pp.windowed) {
        if (w.requestedW != -1) {
            w.windowedW = w.requestedW;
            w.windowedH = w.requestedH;
        }
        w.clientW = g_D3D.backBufferWidth = w.windowedW;
        w.clientH = g_D3D.backBufferHeight = w.windowedH;
        if (!w.placed) {
            if (w.window) {
                w.window->setClientSize(w.windowedW, w.windowedH);
                w.window->setPosition(HostWindow::Centred, HostWindow::Centred);
            }
            GR_D3D_SetScreenSize(g_D3D.backBufferWidth, g_D3D.backBufferHeight);
        }
    } else if (w.requestedW != -1) {
        w.windowedW = w.requestedW;
        w.windowedH = w.requestedH;
    }
    // 11.
    w.placed = false;
    GR_D3D_Clear(0, 1.0f, 0, 0x7);
    w.requestedW = w.requestedH = -1;
    GR_D3D_ReapplyState();
    return true;
}

// Surfaces are released through the optional hook before the reset. After a successful reset, data
// of major version 2 or more with a resend hook resends GPU state; otherwise the device state is
// reapplied.
bool GR_D3D_RecoverDevice() {
    if (g_GRServices.releaseSurfaces) g_GRServices.releaseSurfaces();
    bool ok = GR_D3D_Reset();
    if (ok) {
        GR_D3D_Clear(0, 1.0f, 0, 0x7);
        if (g_GROptions.dataMajorVersion >= 2 && g_GRServices.resendGpuState) g_GRServices.resendGpuState();
        else GR_D3D_ReapplyState();
    }
    return ok;
}

// The window is shown first. The rest runs only when fullscreen is wanted; the flag is cleared
// before GR_D3D_Reset, so the reset takes its windowed path. An open scene is ended without
// presenting and reopened afterwards.
void GR_D3D_ApplyPendingReset() {
    Show(g_GRWindow.window);
    if (!g_GRWindow.fullscreenWanted) return;
    g_GRWindow.fullscreenWanted = false;
    bool open = g_D3D.sceneDepth == 1;
    if (open) GR_D3D_EndFrame(false);
    GR_D3D_Reset();
    if (open) GR_D3D_BeginFrame();
}

// Stored only; GR_D3D_Reset validates it and passes it to the device.
void GR_D3D_SetMultisample(int count) { g_D3D.multisample = count; }

// Stored only; it changes the interval at the next Reset and the pacing in GR_D3D_WaitFrameTime.
void GR_D3D_SetVsync(bool on) { g_D3D.vsync = on; }

// States in the table go to the state block, so its tracking stays right. Cull values map 2 to 1,
// 3 to 2 and anything else to 0. Other states are cached when their id is below 256 and sent
// straight to the device.
void GR_D3D_SetRenderState(uint32_t state, uint32_t value) {
    if (!g_D3D.device) return;
    // Device ids to block indices; the cull mode is the one state whose values differ.
    static const struct { uint32_t id; int index; } kBlock[] = {
        {gpu::RS_ZENABLE, GR_RS_ZTESTENABLE}, {gpu::RS_FILLMODE, GR_RS_FILLMODE}, {gpu::RS_SHADEMODE, GR_RS_SHADEMODE},
        {gpu::RS_ZWRITEENABLE, GR_RS_ZWRITEENABLE}, {gpu::RS_ALPHATESTENABLE, GR_RS_ALPHATESTENABLE},
        {gpu::RS_SRCBLEND, GR_RS_SRCBLEND}, {gpu::RS_DESTBLEND, GR_RS_DESTBLEND}, {gpu::RS_CULLMODE, GR_RS_CULLMODE},
        {gpu::RS_ZFUNC, GR_RS_ZFUNC}, {gpu::RS_ALPHAREF, GR_RS_ALPHATESTREF}, {gpu::RS_ALPHAFUNC, GR_RS_ALPHATESTFUNC},
        {gpu::RS_ALPHABLENDENABLE, GR_RS_BLENDENABLE}, {gpu::RS_FOGENABLE, GR_RS_FOGENABLE},
        {gpu::RS_FOGCOLOR, GR_RS_FOGCOLOR}, {gpu::RS_FOGTABLEMODE, GR_RS_FOGTABLEMODE},
        {gpu::RS_FOGSTART, GR_RS_FOGSTART}, {gpu::RS_FOGEND, GR_RS_FOGEND},
        {gpu::RS_RANGEFOGENABLE, GR_RS_RANGEFOGENABLE}, {gpu::RS_LIGHTING, GR_RS_LIGHTING},
        {gpu::RS_FOGVERTEXMODE, GR_RS_FOGVERTEXMODE}, {gpu::RS_COLORWRITEENABLE, GR_RS_COLORWRITEENABLE},
        {gpu::RS_STENCILENABLE, GR_RS_STENCILENABLE}, {gpu::RS_STENCILFAIL, GR_RS_STENCILFAIL},
        {gpu::RS_STENCILZFAIL, GR_RS_STENCILZFAIL}, {gpu::RS_STENCILPASS, GR_RS_STENCILPASS},
        {gpu::RS_STENCILFUNC, GR_RS_STENCILFUNC}, {gpu::RS_STENCILREF, GR_RS_STENCILREF},
        {gpu::RS_STENCILMASK, GR_RS_STENCILMASK}, {gpu::RS_STENCILWRITEMASK, GR_RS_STENCILWRITEMASK},
    };
    for (const auto& b : kBlock)
        if (b.id == state) {
            uint32_t v = value;
            if (b.index == GR_RS_CULLMODE) v = value == 2 ? 1 : value == 3 ? 2 : 0;
            GR_State_SetRenderState(b.index, v);
            return;
        }
    if (state < 256) g_D3D.renderStates[state] = value;
    g_D3D.device->setRenderState(state, value);
}

// Sends everything again after creation or reset: blending on, and depth test only when 3D is on
// and the hidden switch is set. Stage 0 is unbound and filtering follows the interpolation flag
// before the whole state block and the lights are resent.
void GR_D3D_ReapplyState() {
    if (!g_D3D.device) return;
    g_D3D.baseTextureStage = 0;
    GR_State_NormalizeNormals();
    GR_State_SetRenderState(GR_RS_BLENDENABLE, 1);
    GR_State_SetRenderState(GR_RS_ZTESTENABLE, GR_3D_IsEnabled() && g_GRSwitches.hidden ? 1 : 0);
    GR_3D_ReapplyFog();
    GR_Texture_Bind(0, nullptr);
    GR_Texture_SetInterpolation(g_D3D.interpolate);
    GR_Draw_Flush();
    GR_Texture_SetStageBlend(true);
    GR_Texture_SetRepeat(g_GRSwitches.repeat[0] != 0);
    GR_State_ResendAll();
    GR_Light_Send();
}

// Clamps to the display size when it is known. An unchanged size returns early and leaves the
// viewport and view alone. Example: 3000x2000 on a 1920x1080 display becomes 1920x1080.
void GR_D3D_SetScreenSize(int width, int height) {
    int sw = GR_Display_ScreenWidth(), sh = GR_Display_ScreenHeight();
    if (sw > 0 && width > sw) width = sw;
    if (sh > 0 && height > sh) height = sh;
    if (width == g_D3D.screenWidth && height == g_D3D.screenHeight) return;
    g_D3D.screenWidth = width;
    g_D3D.screenHeight = height;
    if (g_D3D.device) GR_Viewport_Set(0, 0, width, height);
    GR_View_Set(0, 0, static_cast<float>(width), static_cast<float>(height), 0);
}

// Frees the white page and the surfaces first, because GR_D3D_Release deletes the device they live
// on.
void GR_D3D_ReleaseResources() {
    GR_Texture_FreePage(g_D3D.whiteTexturePage);
    g_D3D.whiteTexturePage = -1;
    if (g_GRServices.releaseSurfaces) g_GRServices.releaseSurfaces();
    GR_Draw_ReleaseBuffers();
    GR_D3D_Release();
}

// Dependent device objects go before the device, and the device before the driver. A sceneDepth of
// 0 lets the next BeginScene open a fresh scene.
void GR_D3D_Release() {
    PopAllRenderTargets();
    // Nothing may keep device objects past the device.
    GR_Draw_ReleaseBuffers();
    GR_VertexBuffer_ReleaseDeviceBuffers();
    GR_VertexFormat_ReleaseDeclarations();
    GR_DeviceTexture_ReleaseDeviceObjects();
    GR_Shader_ReleasePrograms();
    delete g_D3D.device;
    g_D3D.device = nullptr;
    delete g_D3D.driver;
    g_D3D.driver = nullptr;
    g_D3D.sceneDepth = 0;
    g_GRWindow.restoreW = g_GRWindow.restoreH = -1;
}

// ---------------------------------------------------------------------------------------------
// Viewport, view, visible area and culling

void GR_Viewport_Set(int x, int y, int width, int height) {
    // Flushes first, so queued vertices draw under the old viewport; the new rectangle is cached
    // for readers of g_D3D.
    if (!g_D3D.device) return;
    GR_Draw_Flush();
    g_D3D.device->setViewport(x, y, width, height, 0.0f, 1.0f);
    g_D3D.viewportX = x;
    g_D3D.viewportY = y;
    g_D3D.viewportW = width;
    g_D3D.viewportH = height;
}

// Angles are in degrees; below 0.001 the view counts as unrotated and grows by just under a pixel
// on each side. Example: x 10.5 and w 100 give 9 and 111. A rotated view takes the bounding box of
// the rotated rectangle around the same centre. Example: 90 degrees with w 200 and h 100 gives a
// 100-wide, 200-high box.
void GR_View_ComputeVisibleArea(float x, float y, float w, float h, float angle, int out[4]) {
    // Views come from scripts: values past the integer range truncate to the indefinite value.
    if (std::fabs(angle) < 0.001f) {
        out[0] = Number_TruncInt32(x - 0.999f);
        out[1] = Number_TruncInt32(y - 0.999f);
        out[2] = Number_TruncInt32(x + w + 0.999f);
        out[3] = Number_TruncInt32(y + h + 0.999f);
        return;
    }
    float a = angle * 0.017453292f;
    float c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
    float W = c * w + s * h, H = s * w + c * h;
    out[0] = Number_TruncInt32(x + (w - W) / 2);
    out[1] = Number_TruncInt32(y + (h - H) / 2);
    out[2] = Number_TruncInt32(x + (w + W) / 2);
    out[3] = Number_TruncInt32(y + (h + H) / 2);
}

// Stores the view and its integer area, and marks the cull rectangle for GR_View_UpdateCullRect to
// recompute.
void GR_View_SetVisibleArea(float x, float y, float w, float h, float angle) {
    g_D3D.viewX = x;
    g_D3D.viewY = y;
    g_D3D.viewW = w;
    g_D3D.viewH = h;
    g_D3D.viewAngle = angle;
    int area[4];
    GR_View_ComputeVisibleArea(x, y, w, h, angle, area);
    g_D3D.visibleLeft = area[0];
    g_D3D.visibleTop = area[1];
    g_D3D.visibleRight = area[2];
    g_D3D.visibleBottom = area[3];
    g_D3D.cullDirty = true;
}

// The negated angle turns the up vector, and the camera always aims at the view's centre.
// Perspective needs both 3D and the perspective switch, with the eye w away. The orthographic path
// puts the eye at -16000 and flips the height when 3D is off.
void GR_View_Set(float x, float y, float w, float h, float angle) {
    GR_View_SetVisibleArea(x, y, w, h, angle);

    float a = -angle * 0.017453292f;
    float cx = x + w / 2, cy = y + h / 2;
    const float up[3] = {std::sin(a), std::cos(a), 0};
    const float target[3] = {cx, cy, 0};
    float view[16], proj[16];
    if (GR_3D_IsEnabled() && g_GRSwitches.perspective) {
        const float eye[3] = {cx, cy, -w};
        GR_Matrix_BuildLookAt(view, eye, target, up);
        GR_Matrix_BuildPerspective(proj, 1, h / w, 1, 32000);
        g_D3D.perspectiveProjection = true;
    } else {
        const float eye[3] = {cx, cy, -16000};
        GR_Matrix_BuildLookAt(view, eye, target, up);
        GR_Matrix_BuildOrtho(proj, w, GR_3D_IsEnabled() ? h : -h, 1, 32000);
        g_D3D.perspectiveProjection = false;
    }
    g_D3D.depthNear = 1;
    g_D3D.depthFar = 32000;
    GR_Matrix_Set(GR_MATRIX_VIEW, view);
    GR_Matrix_Set(GR_MATRIX_PROJECTION, proj);
}

// Any matrix change invalidates the cull rectangle.
void GR_Matrix_MarkDirty() { g_D3D.cullDirty = true; }

// Recomputed only when marked. The visible corners are mapped through the inverted world matrix
// and boxed in whole units. Only the x and y terms are used, so z and perspective parts are
// ignored.
void GR_View_UpdateCullRect() {
    if (!g_D3D.cullDirty) return;
    float m[16];
    GR_Matrix_Get(GR_MATRIX_WORLD, m);
    GR_Matrix_Invert(m);
    const float corners[4][2] = {
        {static_cast<float>(g_D3D.visibleLeft), static_cast<float>(g_D3D.visibleTop)},
        {static_cast<float>(g_D3D.visibleRight), static_cast<float>(g_D3D.visibleTop)},
        {static_cast<float>(g_D3D.visibleRight), static_cast<float>(g_D3D.visibleBottom)},
        {static_cast<float>(g_D3D.visibleLeft), static_cast<float>(g_D3D.visibleBottom)},
    };
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        float x = corners[i][0], y = corners[i][1];
        int tx = Number_TruncInt32(x * m[0] + y * m[4] + m[12]);
        int ty = Number_TruncInt32(x * m[1] + y * m[5] + m[13]);
        if (i == 0 || tx < minX) minX = tx;
        if (i == 0 || ty < minY) minY = ty;
        if (i == 0 || tx > maxX) maxX = tx;
        if (i == 0 || ty > maxY) maxY = ty;
    }
    g_D3D.cullLeft = minX;
    g_D3D.cullTop = minY;
    g_D3D.cullRight = maxX;
    g_D3D.cullBottom = maxY;
    g_D3D.cullDirty = false;
}

// ---------------------------------------------------------------------------------------------
// Clearing and readback

void GR_D3D_Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags) {
    // Does nothing without a device, with no flags, or outside an open scene.
    if (!g_D3D.device || flags == 0 || g_D3D.sceneDepth != 1) return;
    GR_Draw_Flush();
    GR_Matrix_MarkDirty();
    // Swaps the low and third bytes to turn a script colour into ARGB. Example: 0x00112233 becomes
    // 0x00332211.
    uint32_t argb = (colour & 0xFF00FF00u) | ((colour & 0xFF) << 16) | ((colour >> 16) & 0xFF);
    if (g_D3D.manualClear) {
        ManualClear(argb, depth, flags);
        return;
    }
    // Flag 0x1 clears colour, 0x2 depth and 0x4 stencil; this path passes 1.0 and 0 as the depth
    // and stencil values.
    uint32_t device = 0;
    if (flags & 0x1) device |= gpu::ClearColour;
    if (flags & 0x2) device |= gpu::ClearDepth;
    if (flags & 0x4) device |= gpu::ClearStencil;
    g_D3D.device->clear(device, argb, 1.0f, 0);
}

// Answers an MM_Alloc block of w*h 32-bit pixels that the caller frees with MM_Free, and writes
// the clipped size back. Null without a device, an adapter or a source, for an empty area, or when
// the download fails.
uint32_t* GR_Screen_ReadPixels(int limitW, int limitH, int x, int y, int* width, int* height) {
    if (!g_D3D.device || g_D3D.adapterCount == 0) return nullptr;
    GR_Draw_Flush();
    // The current target's texture is ensured before colour target 0 is read.
    if (DeviceTexture* t = GR_Target_Current(0)) GR_Texture_Ensure(t);
    gpu::Texture* source = g_D3D.device->colourTarget(0);
    if (!source) return nullptr;
    // The rectangle clipped to the limit and the source; wide arithmetic, as the script gives any
    // position and size. A negative x or y reads from 0 and keeps the size asked for.
    int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    // Example: x 100 with width 50 on a 120-wide source reads 20 pixels across.
    int64_t x1 = std::min<int64_t>({x0 + *width, limitW, source->width});
    int64_t y1 = std::min<int64_t>({y0 + *height, limitH, source->height});
    if (x1 <= x0 || y1 <= y0) return nullptr;
    x = static_cast<int>(x0);
    y = static_cast<int>(y0);
    int w = static_cast<int>(x1 - x0), h = static_cast<int>(y1 - y0);
    *width = w;
    *height = h;
    auto* block = static_cast<uint32_t*>(MM_Alloc(static_cast<size_t>(w) * h * 4));
    if (!g_D3D.device->download(source, x, y, w, h, block)) {
        MM_Free(block);
        return nullptr;
    }
    return block;
}

TBitmap* GR_Screen_GrabBitmap(int x, int y, int width, int height) {
    // Each side is capped at the bitmap limit before reading; the read itself is limited only by
    // the source. The block is freed once the bitmap is built.
    int w = std::min(width, kBitmapMaxSide), h = std::min(height, kBitmapMaxSide);
    uint32_t* block = GR_Screen_ReadPixels(INT_MAX, INT_MAX, x, y, &w, &h);
    if (!block) return nullptr;
    TBitmap* bitmap = TBitmap::FromPixels(block, w, h);
    MM_Free(block);
    return bitmap;
}

uint32_t GR_Screen_GetPixel(int x, int y) {
    int w = 1, h = 1;
    // Limited to the client area. Answers 0 outside it or on failure, and swaps the bytes back
    // into script colour order.
    uint32_t* block = GR_Screen_ReadPixels(g_GRWindow.clientW, g_GRWindow.clientH, x, y, &w, &h);
    if (!block) return 0;
    uint32_t p = block[0];
    MM_Free(block);
    return (p & 0xFF00FF00u) | ((p & 0xFF) << 16) | ((p >> 16) & 0xFF);
}

namespace {
// The error service shows its dialog over the window once a pending reset has been applied.
[[maybe_unused]] const bool g_errorHookInstalled = (g_ErrorHooks.applyPendingReset = GR_D3D_ApplyPendingReset, true);
}  // namespace
