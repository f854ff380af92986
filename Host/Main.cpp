// The runner's entry point: makes the run-wide state, runs the game and releases everything.
#include <charconv>
#include <cstring>

#include "Graphics_API/Graphics_Options.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Platform/MemoryManager.h"
#include "Runner/Runner_Globals.h"
#include "Runner/Runner_Options.h"

namespace {

// The window size until the game data's general chunk provides one.
constexpr int kWindowWidth = 640, kWindowHeight = 480;

// Opens the game window and its device, presents `frames` cleared frames and closes both again.
// Returns the process result: 1 when the window or the device could not be made.
int RunWindow(int frames) {
    GR_Window_Create(kWindowWidth, kWindowHeight);
    int rc = 0;
    if (!g_GRWindow.window || !GR_D3D_Init(kWindowWidth, kWindowHeight, g_GROptions.gameOptionFlags)) {
        rc = 1;
    } else {
        for (int i = 0; i < frames && GR_Window_PumpMessages(); ++i) {
            GR_Window_ServiceResetCountdown();
            GR_D3D_BeginFrame();
            GR_D3D_Clear(g_GRWindow.colour, 1.0f, 0, 0x7);
            GR_D3D_EndFrame(true);
        }
        if (frames > 0 && g_GRWindow.notYetShown) rc = 1;   // nothing was presented
    }
    GR_D3D_ReleaseResources();
    GR_Window_Destroy();
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
#ifndef ZK_SANITIZE
    MemoryManager::EnablePools();
#endif
    RunWide_Init();
    int frames = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-headless") == 0) {
            g_OptHeadless = true;
        } else if (std::strcmp(argv[i], "-frames") == 0 && i + 1 < argc) {
            // Test option: the number of frames to present before ending.
            const char* s = argv[++i];
            std::from_chars(s, s + std::strlen(s), frames);
        }
    }
    int rc = g_OptHeadless ? 0 : RunWindow(frames);
    RunWide_Release();
    return rc;
}
