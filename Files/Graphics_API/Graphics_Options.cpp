/*
 * Holds the single graphics options and runner services, and resets both to defaults. Options are
 * zeroed except data version 1, the cursor option, the compositor and OpenGL. Services are null
 * except a steady-clock microsecond clock, a sleep and a room speed of 60.
 */
#include "Graphics_API/Graphics_Options.h"

#include <chrono>
#include <thread>

GR_GraphicsOptions g_GROptions;
GR_RunnerServices g_GRServices;

namespace {
int64_t SteadyMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
void SleepMicros(int64_t us) {
    // Zero or negative durations return at once without sleeping.
    if (us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
}
double DefaultSpeed() { return 60.0; }
}  // namespace

void GR_Options_Init() {
    g_GROptions = GR_GraphicsOptions{};
    g_GROptions.dataMajorVersion = 1;
    g_GROptions.showCursorOption = true;
    g_GROptions.desktopCompositor = true;
    g_GROptions.backend = GR_Backend::OpenGL;
    g_GRServices = GR_RunnerServices{};
    g_GRServices.nowMicros = SteadyMicros;
    g_GRServices.sleepMicros = SleepMicros;
    g_GRServices.roomSpeed = DefaultSpeed;
}
