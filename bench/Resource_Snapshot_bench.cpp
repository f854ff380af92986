// The freeze frame's snapshot: background_create_from_surface of a 384 x 216 surface (the
// application surface's size) then background_delete, on OpenGL through SDL's offscreen driver.
// Target: under 2 ms. The background's pixels are checked once against the surface's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Code/Code_Function.h"
#include "Code/Code_RValue.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Function/Function_Families.h"
#include "Graphics/Graphics_Bitmap32.h"
#include "Graphics_API/GR_Surface.h"
#include "Platform/MemoryManager.h"

namespace {

// A registered built-in called as scripts call it; its number result.
double Call(const char* name, std::vector<RValue> args) {
    int id = -1;
    if (!Function_Find(name, &id)) return -1;
    RValue result = RValue_MakeUndefined();
    Function_Entry(id)->function(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    const double v = RValue_Kind(&result) == VALUE_REAL ? result.val : -1;
    RValue_Free(&result);
    return v;
}

void BM_Snapshot(benchmark::State& state) {
    rig::EngineRig r(GR_Backend::OpenGL);
    if (!r.Open(384, 216)) return state.SkipWithError("no OpenGL device");
    Function_FreeAll();
    Function_Resource_Init();
    Background_Init();
    GR_D3D_BeginFrame();
    const int surface = GR_Surface_Create(384, 216, -1);
    GR_Surface_SetTarget(0, surface);
    GR_D3D_Clear(0xFF3060C0u, 1, 0, 7);
    GR_Surface_ResetTarget();
    auto snapshot = [&] {
        return static_cast<int>(Call("background_create_from_surface",
                                     {RValue_MakeReal(surface), RValue_MakeReal(0), RValue_MakeReal(0), RValue_MakeReal(384),
                                      RValue_MakeReal(216), RValue_MakeReal(0), RValue_MakeReal(0)}));
    };
    // Reference: the background holds the surface's pixels.
    const int ref = snapshot();
    uint32_t* expected = GR_Surface_GrabPixels(surface, 0, 0, 384, 216);
    const CBackground* b = Background_Find(ref);
    const bool same = expected && b && b->bitmap && b->bitmap->GetWidth() == 384 && b->bitmap->GetHeight() == 216 &&
                      std::equal(expected, expected + 384 * 216, b->bitmap->GetPixels());
    MM_Free(expected);
    Call("background_delete", {RValue_MakeReal(ref)});
    if (!same) return state.SkipWithError("the snapshot differs from the surface");
    for (auto _ : state) {
        const int back = snapshot();
        Call("background_delete", {RValue_MakeReal(back)});
    }
    GR_D3D_EndFrame(false);
    Background_Free();
    Function_FreeAll();
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMillisecond);

}  // namespace
