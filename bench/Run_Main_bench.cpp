// The frame step and the frame pacing.
// BM_StepFrame/N: N instances of 10 objects whose compiled begin-step, step and end-step handlers
// run, the step handler moving its instance, animated by image_speed, through StepFrame and the
// real dispatch, no drawing: ns per instance per step. BM_StepFrameEmpty/10000: the same with empty
// handlers; target under 1 ms per step. Both are checked once outside the timed loop (positions,
// image_index, handler counts).
// BM_Pacing: 600 frames of an empty room of speed 60 through RunFrame on the real clock, headless:
// mean and deviation of the frame interval and the process CPU share; targets: mean within 1 % of
// 16,667 µs, CPU under 5 % of wall time.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Code/Code_CallStack.h"
#include "Code/Code_CompiledModule.h"
#include "Code/Code_Main.h"
#include "Object/Event_Class.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_EventLists.h"
#include "Object/Object_Main.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Main.h"
#include "Services/RunSettings.h"
#include "Runner/Runner_Globals.h"
#include "Runner/Runner_Main.h"
#include "Services/Options.h"
#include "Runner/Runner_StartUp.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"
#include "Support/Support_Timer.h"

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

int64_t g_begins = 0, g_steps = 0, g_ends = 0;

void BeginStep(CInstance*, CInstance*) { ++g_begins; }
void Step(CInstance* self, CInstance*) {
    ++g_steps;
    self->SetPosition(self->x + 1, self->y);
}
void EndStep(CInstance*, CInstance*) { ++g_ends; }
void Empty(CInstance*, CInstance*) {}

CompiledFunction g_functions[] = {{"qvl_begin", BeginStep}, {"qvl_step", Step}, {"qvl_end", EndStep}, {"qvl_empty", Empty}};
CompiledVariable* g_noVariables[] = {nullptr};
CompiledBuiltin* g_noBuiltins[] = {nullptr};

void Describe(CompiledModuleDescriptor* d) {
    *d = CompiledModuleDescriptor{};
    d->functionCount = 4;
    d->functions = g_functions;
    d->variables = g_noVariables;
    d->builtins = g_noBuiltins;
    d->callStackHead = &g_CallStackHead;
}

constexpr int kObjects = 10;
constexpr int kFrames = 4;

// Code k of the module for step event `number` (0 step, 1 begin, 2 end) of the object.
void Handle(CObject* o, int number, int code) {
    auto& list = o->events[3];
    if (list.size() <= static_cast<size_t>(number)) list.resize(static_cast<size_t>(number) + 1, nullptr);
    list[static_cast<size_t>(number)] = new CEvent();
    list[static_cast<size_t>(number)]->SetCode(new CCode(code, 0));
}

// Ten objects whose step events run the module's handlers (or the empty one), and n instances of
// them in a fresh room.
void MakeWorld(int n, bool empty) {
    RunWide_Init();
    g_OptHeadless = true;
    g_General.layerMode = false;
    g_RunValues.drawEvents = false;
    if (!CompiledModule_Load(Describe)) Fail("module not loaded");
    auto* sprite = new CSprite();
    sprite->width = sprite->height = 16;
    sprite->frameCount = kFrames;
    sprite->bboxRight = sprite->bboxBottom = 15;
    const int spriteIndex = Sprite_AddRecord(sprite);
    for (int i = 0; i < kObjects; ++i) {
        CObject* o = Object_Construct(i);
        o->spriteIndex = spriteIndex;
        Handle(o, 0, empty ? 3 : 1);
        Handle(o, 1, empty ? 3 : 0);
        Handle(o, 2, empty ? 3 : 2);
        Object_Insert(o);
    }
    Object_LinkParents();
    Object_RebuildEventLists();
    g_RunRoom = new CRoom();
    g_RunRoom->width = g_RunRoom->height = 1 << 20;
    for (int i = 0; i < n; ++i) {
        CInstance* p = Room_CreateInstance(g_RunRoom, static_cast<float>(i % 1000) * 16, static_cast<float>(i / 1000) * 16, i % kObjects);
        p->SetSpriteIndex(spriteIndex);
        p->image_speed = 0.25f;
    }
    g_begins = g_steps = g_ends = 0;
}

// Runs `frames` steps and checks what they did.
void CheckedSteps(int n, int frames, bool empty) {
    std::vector<float> x;
    for (CInstance* p = g_RunRoom->activeInstances.first; p; p = p->next) x.push_back(p->x);
    for (int i = 0; i < frames; ++i) StepFrame();
    size_t k = 0;
    const float index = std::fmod(0.25f * static_cast<float>(frames), static_cast<float>(kFrames));
    for (CInstance* p = g_RunRoom->activeInstances.first; p; p = p->next, ++k) {
        if (p->x != x[k] + (empty ? 0.0f : static_cast<float>(frames))) Fail("a step handler did not move its instance");
        if (p->image_index != index) Fail("image_index did not advance by image_speed");
    }
    const int64_t runs = empty ? 0 : int64_t{n} * frames;
    if (k != static_cast<size_t>(n) || g_begins != runs || g_steps != runs || g_ends != runs) Fail("handler counts differ from N x steps");
}

void StepBenchmark(benchmark::State& state, bool empty) {
    const int n = static_cast<int>(state.range(0));
    MakeWorld(n, empty);
    CheckedSteps(n, 8, empty);
    for (auto _ : state) StepFrame();
    state.counters["ns_per_instance"] = benchmark::Counter(static_cast<double>(state.iterations()) * n / 1e9,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    RunWide_Release();
}

void BM_StepFrame(benchmark::State& state) { StepBenchmark(state, false); }
BENCHMARK(BM_StepFrame)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

void BM_StepFrameEmpty(benchmark::State& state) { StepBenchmark(state, true); }
BENCHMARK(BM_StepFrameEmpty)->Arg(10000)->Unit(benchmark::kMicrosecond);

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_Pacing(benchmark::State& state) {
    constexpr int kPaced = 600;
    MakeWorld(0, true);
    g_OptNoAudio = true;
    g_RunRoom->speed = 60;
    Timer_Init();
    g_RunLoop = RunLoopState{};
    g_RunState = 1;
    std::vector<uint64_t> starts;
    starts.reserve(kPaced + 1);
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        starts.clear();
        g_RunLoop.frameStart = g_RunLoop.secondStart = Timer_GetMicros();
        const double c0 = CpuSeconds();
        const uint64_t w0 = Timer_GetMicros();
        for (int i = 0; i < kPaced; ++i) {
            RunFrame();
            starts.push_back(g_RunLoop.frameStart);
        }
        wall += static_cast<double>(Timer_GetMicros() - w0) / 1e6;
        cpu += CpuSeconds() - c0;
    }
    if (g_RunLoop.roomStepCount < kPaced) Fail("frames ran no step");
    double sum = 0, sq = 0;
    const size_t count = starts.size() - 1;
    for (size_t i = 1; i < starts.size(); ++i) sum += static_cast<double>(starts[i] - starts[i - 1]);
    const double mean = sum / static_cast<double>(count);
    for (size_t i = 1; i < starts.size(); ++i) {
        const double d = static_cast<double>(starts[i] - starts[i - 1]) - mean;
        sq += d * d;
    }
    state.counters["interval_mean_us"] = mean;
    state.counters["interval_dev_us"] = std::sqrt(sq / static_cast<double>(count));
    state.counters["cpu_share"] = wall > 0 ? cpu / wall : 0;
    g_RunState = 0;
    RunWide_Release();
}
BENCHMARK(BM_Pacing)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
