/*
 * Shows the game folder's splash.png before the game starts, and keeps the settings of
 * script-shown splash screens. Runner_ShowSplash draws five frames through Splash_Draw with every
 * texture-filtering switch turned on, restores the switches, then calls Splash_Draw(-1) to free
 * the texture and the file bytes. The texture is made on first use and that outcome is remembered,
 * failure included, until the release clears the tried flag. Splash_Letterbox places the image in
 * the window's client area.
 */
#include "Runner/Runner_Splash.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_DeviceTexture.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Services/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Services/Process.h"
#include "Services/Options.h"
#include "Services/Paths.h"

namespace {
uint8_t* g_fileData = nullptr;
DeviceTexture* g_texture = nullptr;
TextureImageInfo g_info;
bool g_textureTried = false;
int g_drawCalls = 0;  // calls that drew, over the whole process

std::string SplashPath() { return std::string(Platform_GetGameDirectory()) + "splash.png"; }

// The splash texture, made once from the image file; null when it cannot be made.
DeviceTexture* Texture() {
    // The tried flag keeps a failed load from being retried each frame; the file bytes stay held
    // until Release frees them together with the texture.
    if (!g_textureTried) {
        g_textureTried = true;
        size_t size = 0;
        g_fileData = LoadSave_ReadWholeFile(SplashPath().c_str(), &size);
        if (g_fileData) g_texture = GR_Texture_CreateFromImage(g_fileData, size, &g_info, GR_TEXFMT_A8R8G8B8);
    }
    return g_texture;
}

void Release() {
    // Queued draws are flushed first, so no batched quad still refers to the texture being freed.
    GR_Draw_Flush();
    GR_Texture_Free(g_texture);
    MM_Free(g_fileData);
    g_fileData = nullptr;
    g_texture = nullptr;
    g_textureTried = false;
}
}  // namespace

SplashRect Splash_Letterbox(float windowW, float windowH, float imageW, float imageH) {
    SplashRect r{0, 0, windowW, windowH};
    // Any size that is zero, negative or NaN fails this test, and the image then fills the whole
    // window.
    if (!(windowW > 0 && windowH > 0 && imageW > 0 && imageH > 0)) return r;
    const float a = windowW / windowH, b = imageW / imageH;
    // Window 1920x1080 (a 1.78) and image 640x480 (b 1.33): margin = (1 - 0.75) / 2 * 1920 = 240,
    // so the image spans 240 to 1680, 1440 wide.
    if (a > b) {
        const float margin = (1.0f - b / a) / 2.0f * windowW;
        r.left = margin;
        r.right = windowW - margin;
    } else if (a < b) {
        const float margin = (1.0f - a / b) / 2.0f * windowH;
        r.top = margin;
        r.bottom = windowH - margin;
    }
    return r;
}

bool Splash_IsAvailable() { return File_Exists(SplashPath().c_str()); }

void Splash_Draw(int frame) {
    if (frame < 0) {
        Release();
        return;
    }
    // Without an image the splash is skipped: nothing is drawn and nothing waits.
    DeviceTexture* t = Texture();
    if (!t) return;
    const float iw = static_cast<float>(g_info.width), ih = static_cast<float>(g_info.height);
    const SplashRect r = Splash_Letterbox(static_cast<float>(g_GRWindow.clientW), static_cast<float>(g_GRWindow.clientH),
                                          iw, ih);
    const float xs[4] = {r.left, r.right, r.right, r.left}, ys[4] = {r.top, r.top, r.bottom, r.bottom};
    const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    // The right and bottom texture coordinates are the image's share of the device texture, so any
    // area beyond the image is not sampled.
    GR_Draw_TexturedQuad(t, xs, ys, 0, 0, iw / static_cast<float>(t->width), ih / static_cast<float>(t->height), white);
    GR_Draw_Flush();
    // The counter is never reset, so the process's first drawn frame shows at once and every later
    // one, in this or a later pass, holds 500 ms.
    if (++g_drawCalls > 1) std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

void Runner_ShowSplash() {
    if (g_OptHeadless || !Splash_IsAvailable()) return;
    if (!Texture()) {
        Splash_Draw(-1);
        return;
    }
    uint8_t filtering[sizeof g_GRSwitches.interpolate];
    std::memcpy(filtering, g_GRSwitches.interpolate, sizeof filtering);
    std::memset(g_GRSwitches.interpolate, 1, sizeof g_GRSwitches.interpolate);
    for (int frame = 0; frame < 5; ++frame) {
        GR_D3D_BeginFrame();
        GR_D3D_Clear(0xFF000000u, 1.0f, 0, 0x7);
        Splash_Draw(frame);
        GR_D3D_EndFrame(true);
        Platform_ProcessMessages();
    }
    std::memcpy(g_GRSwitches.interpolate, filtering, sizeof filtering);
    Splash_Draw(-1);
}

SplashSettings g_SplashSettings = {nullptr, false, true, 640, 480, true, true, true, true, true, true, true, 0, -1.0};

void Splash_ResetSettings() {
    Splash_ReleaseSettings();
    // Releasing first frees the old caption before the assignment overwrites its pointer with
    // null.
    g_SplashSettings = {nullptr, false, true, 640, 480, true, true, true, true, true, true, true, 0, -1.0};
}

void Splash_ReleaseSettings() {
    MM_Free(g_SplashSettings.caption);
    g_SplashSettings.caption = nullptr;
}

void Splash_SetCaption(const char* text) {
    MM_Free(g_SplashSettings.caption);
    g_SplashSettings.caption = nullptr;
    if (!text) return;
    const size_t n = std::strlen(text) + 1;
    g_SplashSettings.caption = static_cast<char*>(MM_Alloc(n));
    std::memcpy(g_SplashSettings.caption, text, n);
}

bool Splash_ShowVideo(const char*, bool) { return true; }
bool Splash_ShowImage(const char*, int) { return true; }
bool Splash_ShowText(const char*, int) { return true; }
