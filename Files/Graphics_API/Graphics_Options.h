#pragma once
// What graphics start-up reads from the game data, the command line and "options.ini", and the
// services of other subsystems that the window procedure and the frame cycle call. They are kept
// here until the option parsing and those subsystems provide them.
#include <cstdint>

// GameOptionFlags: the option word of the game data's general chunk.
enum : uint32_t {
    GR_OPTION_FULLSCREEN = 0x1,
    GR_OPTION_VSYNC = 0x2,
    GR_OPTION_SOFTWARE_VERTEX = 0x4,
    GR_OPTION_INTERPOLATE = 0x8,
    GR_OPTION_KEEP_ASPECT = 0x10,
    GR_OPTION_CURSOR = 0x20,
    GR_OPTION_RESIZABLE = 0x40,
    GR_OPTION_BORDERLESS = 0x4000,
};

enum class GR_Backend : uint8_t {
    OpenGL,      // a GL context on the game window
    Recording,   // no GL: targets in memory, every call recorded
};

struct GR_GraphicsOptions {
    uint32_t gameOptionFlags;      // general chunk
    const char* displayName;       // the game's display name, the first caption (not owned)
    int dataMajorVersion;          // header major version of the game data (2 or more: layer mode)
    bool showCursorOption;         // options chunk flag 0x10
    bool fullscreenKeyOption;      // options chunk flag 0x200: Alt+Enter switches full screen
    bool software;                 // -software
    bool intel;                    // -intel
    bool vanillaGFX;               // -vanillaGFX
    bool manualVsync;              // -manualvsync
    bool alternateSyncMethod;      // "AlternateSyncMethod" of the Windows section of "options.ini"
    bool desktopCompositor;        // the compositor's scheduling is there (the extended device path)
    GR_Backend backend;
};
extern GR_GraphicsOptions g_GROptions;

// Services of other subsystems; a null entry does nothing (or, for the clock and speed, a default).
struct GR_RunnerServices {
    void (*osPauseEvent)();          // another application took the focus
    void (*rescanControllers)();     // a game controller was added or removed
    bool (*gameChangeUnderWay)();    // the runner prepares to launch another game
    void (*requestGameEnd)();        // end the game (game_end)
    void (*releaseSurfaces)();       // free the surfaces' device objects before a recovery
    void (*resendGpuState)();        // send every GPU state again (layer-mode data after recovery)
    int64_t (*nowMicros)();          // the run clock (default: a monotonic clock)
    void (*sleepMicros)(int64_t);    // the frame sleep (default: a plain sleep)
    double (*roomSpeed)();           // the current room speed (default: 60)
};
extern GR_RunnerServices g_GRServices;

// Defaults for both (run-wide init).
void GR_Options_Init();
