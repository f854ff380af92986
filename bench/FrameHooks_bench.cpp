// What every frame pays for the runner's own per-frame hooks with nothing switched on: the debug
// overlay's frame begin, the run loop's markers and its frame end (word 0: nothing drawn, the state
// still pushed and restored), the profiler's frame and step brackets and the debugger service
// without a server. Target: under 20 µs a frame (a frame at 60 fps is 16,666 µs).
#include <benchmark/benchmark.h>

#include "Debug/Debug_Link.h"
#include "Debug/Debug_Overlay.h"
#include "Debug/Profiler.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Services/Options.h"

static void BM_IdleFrameHooks(benchmark::State& state) {
    rig::EngineRig r(GR_Backend::Recording);
    GR_BuiltinImages_Register();
    if (!r.Open(640, 480)) return state.SkipWithError("no device");
    gpu::RecordingDevice* d = r.Recording();
    g_OptDebugOverlayFlags = 0;
    static const char* const kMarkers[] = {"TimingWait", "Garbage Collector", "IO&Zeko", "Update",
                                           "Draw",       "Scroll",            "Text",    "Text"};
    int n = 0;
    for (auto _ : state) {
        Profiler_FrameBegin();
        DebugOverlay_BeginFrame();
        Profiler_StepBegin();
        for (const char* name : kMarkers) {
            DebugOverlay_PushMarker(0xFF808080u, name);
            DebugOverlay_PopMarker();
        }
        Profiler_StepEnd();
        DebugOverlay_EndFrame();
        Profiler_FrameEnd();
        Debug_Update();
        if (++n % 1024 == 0) {
            state.PauseTiming();
            d->clearCalls();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_IdleFrameHooks);
