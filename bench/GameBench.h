#pragma once
// The game's benchmarks in the headless rig (recording device): a scene that is not as built stops
// the program, and the game starts once for the whole program.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <sys/resource.h>
#include <memory>
#include <string>
#include <utility>

#include "GameRig.h"
#include "Host/Gpu/GpuRecording.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace gamebench {

// Stops the program: a timing of a scene that is not the one asked for means nothing.
[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// How the program's one game starts.
struct Start {
    int room = -1;                 // the room to start in (-1: the game's first)
    bool levelGlobals = false;     // set the globals a level needs, as the title does
    CompiledModuleDescribeFn describe = CompiledModule_Describe;   // the module the program links
};

// The game, started on the first call as `how` says; later calls return the same rig.
inline gamerig::GameRig& Rig(const Start& how = {}) {
    static std::unique_ptr<gamerig::GameRig> rig = [&] {
        // The shipped program serves small blocks from the allocator's pools (the rig leaves them off
        // for its sanitizer runs); a frame's cost is timed with the allocator the game runs on.
#ifndef ZK_SANITIZE
        MemoryManager::EnablePools();
#endif
        auto r = std::make_unique<gamerig::GameRig>(gamerig::Options{how.describe});
        if (!r->Start(how.room)) Fail("the game did not start");
        if (how.levelGlobals) r->LevelGlobals();
        kit::g_EventObserver = nullptr;   // the rig notes every user event for its tests, not for a frame's cost
        // The recording device logs every call and copies every draw's vertices for the tests; a frame's
        // cost is the engine's work up to the device, not that log.
        if (gpu::RecordingDevice* d = r->Recording()) {
            d->keepDrawBytes(false);
            d->keepCalls(false);
        }
        return r;
    }();
    return *rig;
}

// The longest of a run's steps, which a frame's budget has to hold as well as the mean: "worst_ms"
// on the wall clock, "worst_cpu_ms" in the thread's own CPU time (which another program on the same
// core does not inflate, so a busy machine still shows what a step itself costs). "most_faults": the
// most page faults one step took (read outside the timed span), which a virtual machine charges
// dearly: a step that takes fresh memory shows here whatever the other work on the core.
class WorstStep {
public:
    void Begin() {
        faults_ = ThreadFaults();
        wall_ = std::chrono::steady_clock::now();
        cpu_ = ThreadCpu();
    }
    void End() {
        const double cpu = ThreadCpu() - cpu_;
        wallWorst_ = std::max(wallWorst_, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall_).count());
        cpuWorst_ = std::max(cpuWorst_, cpu);
        faultsMost_ = std::max(faultsMost_, ThreadFaults() - faults_);
    }
    void Report(benchmark::State& state) const {
        state.counters["worst_ms"] = wallWorst_;
        state.counters["worst_cpu_ms"] = cpuWorst_;
        state.counters["most_faults"] = static_cast<double>(faultsMost_);
    }

private:
    static double ThreadCpu() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    }
    static long ThreadFaults() {
        rusage u{};
        getrusage(RUSAGE_THREAD, &u);
        return u.ru_minflt + u.ru_majflt;
    }
    std::chrono::steady_clock::time_point wall_;
    double cpu_ = 0, wallWorst_ = 0, cpuWorst_ = 0;
    long faults_ = 0, faultsMost_ = 0;
};

// One rig step an iteration, each timed on its own for the worst step.
inline void Steps(benchmark::State& state, gamerig::GameRig& rig) {
    WorstStep worst;
    for (auto _ : state) {
        worst.Begin();
        rig.Step();
        worst.End();
    }
    worst.Report(state);
}

// A section `w` cells wide and `h` rows high with nothing placed, reading the characters of `legend`.
inline gamerig::LevelSection EmptySection(int w, int h, std::map<char, std::string> legend) {
    gamerig::LevelSection s;
    s.rows.assign(h, std::string(w, ' '));
    s.legend = std::move(legend);
    return s;
}

// The live instances of `object`.
inline size_t Count(gamerig::GameRig& rig, int object) { return rig.Instances(object).size(); }

// A solid `cellsWide` x `cellsHigh` cells with its top left at (x, y).
inline CInstance* Solid(gamerig::GameRig& rig, double x, double y, double cellsWide, double cellsHigh) {
    CInstance* s = rig.Create(R::obj_solid, x, y);
    rig.Set(s, "image_xscale", kit::Value(cellsWide));
    rig.Set(s, "image_yscale", kit::Value(cellsHigh));
    return s;
}

// A level of one section `cells` wide and 14 rows high, the player standing at column 5 of
// `playerRow`, and one floor solid `floorWidth` pixels wide and two cells high from x 0, top at
// 192, under everything.
inline void FloorScene(gamerig::GameRig& rig, int cells, int playerRow, double floorWidth) {
    gamerig::LevelSection s;
    s.rows.assign(14, std::string(cells, ' '));
    s.rows[playerRow][5] = 'V';
    s.legend = {{'V', "OBJECTS=VORLO"}};
    if (!rig.StartLevel(gamerig::LevelText({s}))) Fail("the level did not start");
    Solid(rig, 0, 192, floorWidth / 16, 2);
}

// The room `width` px wide and view 0 over all of it, no longer following anything, so that nothing
// in the room sleeps.
inline void WideView(gamerig::GameRig& rig, double width) {
    if (g_RunRoom) g_RunRoom->width = static_cast<int>(width);
    rig.Set(nullptr, "view_object", kit::Value(-1), 0);
    rig.Set(nullptr, "view_xview", kit::Value(0), 0);
    rig.Set(nullptr, "view_wview", kit::Value(width), 0);
}

// The timed loop of a section build: each iteration puts the level `text` in place (untimed) and
// times the play room's start, which builds the section.
inline void TimeSectionBuilds(benchmark::State& state, gamerig::GameRig& rig, const std::string& text) {
    for (auto _ : state) {
        state.PauseTiming();
        rig.LevelGlobals();
        rig.PutLevelData(text);
        state.ResumeTiming();
        rig.GoTo(R::rm_template);
    }
}

}  // namespace gamebench
