// A level frame full of the game's own ground enemies in the headless rig (recording device,
// seeded), the view widened over the whole floor so that none of them sleeps. BM_EnemyFrame/kind/N:
// kind 0 N pudros, kind 1 N walkers mixing pudros with green, red and hyper krennos, kind 2 N pipe
// plants in the floor going through their cycle. Targets: the krenno mix at N = 200 under 2 ms a
// step; 100 pipe plants cheaper than 100 pudros. Each scene is checked once outside the timed loop.
// Kind 3 N walkers, pudros and round pudros in turn, in the enemy kit's bare scene (no level
// controller, so none of them sleeps), kind 4 N of them in a section the level controller built
// and culls: targets kind 3 at N = 200 under 2 ms a step, N = 1000 within 5.5 times that; both
// report the collision_rectangle calls a step ("rects", about 11 a walker). Kind 5 N fire-spitting
// plants in the floor going through their cycle and spitting, kind 6 N shoe pudros standing,
// crouching and leaping: targets at N = 200 under 2 ms a step, within 1.5 times the pudros' cost.
// Kind 7 N tolvic beetles and queneks in turn walking in a section the level controller built and
// culls (as kind 4), kind 8 N fluvreks circling on their markers over a wide section, never culled
// (as kind 3, where none sleeps): targets at N = 200 under 2 ms a step, each within 1.5 times the
// cost of the pudros of its counterpart.
// Kind 9 N crawmels (each a head and four segments, 60 px apart) and kind 10 N spikes walking and
// throwing, all awake under the widened view: targets the spikes at N = 200 under 2 ms a step, the
// crawmels' cost per instance (reported per head and per instance) within 1.5 times a pudro's, and
// the crawmels' longest step at N = 400 within 2.5 times that at 200.
// Kind 11 N finbos swimming on their line in one wide pool, kind 12 N varnoxes each going round its
// own block (as kind 0, where none sleeps): targets at N = 200 under 2 ms a step, within 1.5 times
// the cost of kind 0's pudros.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "GameBench.h"
#include "GameRig.h"
#include "Object/Instance.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

using gamebench::Fail;
using gamebench::Rig;

// The play room with the player standing at (88, 160), one floor solid from x 0 to `width` (top at
// 192) and the view over all of it.
void Scene(gamerig::GameRig& rig, double width) {
    gamebench::FloorScene(rig, 24, 11, width);
    gamebench::WideView(rig, width);
}

size_t Active(gamerig::GameRig& rig, const std::vector<int>& objects) {
    size_t n = 0;
    for (int o : objects) n += rig.Instances(o).size();
    return n;
}

// Walkers from x 400 on, 40 px apart, each 24 px clear of the next; the player at (80, 176) behind
// a wall two cells high, so no walker reaches it. Checked: every walker there, and the first one's
// x over ten steps against the replay. The first walker (a pudro at 400); null when the scene fails.
CInstance* WalkerScene(gamerig::GameRig& rig, int kind, int n) {
    const int columns = 25 + 3 * n + 25;
    std::vector<std::string> rows(14, std::string(static_cast<size_t>(columns), '.'));
    rows[11][5] = 'P';
    rows[10][7] = rows[11][7] = '#';
    const int walkers[] = {R::obj_pudro, R::obj_roundpudro};
    CInstance* first = nullptr;
    enemykit::EnemyFall replay;
    replay.airborne = false;
    replay.m.x = 400;
    replay.m.y = 176;
    if (kind == 3) {
        enemykit::Bare bare = enemykit::BuildBare(rig, rows);
        if (!bare.anchor) return nullptr;
        enemykit::RoomStart(bare);
        CInstance* floor = rig.Create(R::obj_solid, 0, 192);
        rig.Set(floor, "image_xscale", kit::Value(columns));
        rig.Set(floor, "image_yscale", kit::Value(2));
        enemykit::PlaceView(rig, 0, 0);
        for (int k = 0; k < n; ++k) {
            // The round pudro's origin is its middle: both boxes start 40 px after the last.
            const int object = walkers[k % 2];
            CInstance* w = enemykit::Spawn(rig, object, 400 + 40.0 * k + (k % 2) * 8, 176, [&](CInstance* i) {
                rig.Set(i, "hspeed", kit::Value(k % 2 ? -0.5 : 0.5));
            });
            if (!first) first = w;
        }
        replay.m.SetH(0.5);
    } else {
        for (int k = 0; k < n; ++k) rows[11][25 + 3 * k] = k % 2 ? 'r' : 'p';
        rows[12] = rows[13] = std::string(static_cast<size_t>(columns), '#');
        if (!enemykit::BuildSection(rig, rows)) return nullptr;
        for (CInstance* p : rig.Instances(R::obj_pudro))
            if (p->x == 400) first = p;
    }
    for (CInstance* p : rig.Instances(R::obj_vorlo)) rig.Set(p, "disablecontrols", kit::Value(1));
    if (!first || first->x != 400) return nullptr;
    // The section's first walker starts toward the player when its alarm says.
    const int walks = enemykit::AlarmStep(rig.StepNumber(), 2, enemykit::Armed::Later);
    for (int k = 0; k < 10; ++k) {
        rig.Step();
        if (kind == 4 && rig.StepNumber() == walks) replay.m.SetH(-0.5);
        replay.Step();
        if (first->x != replay.m.x) return nullptr;
    }
    // Every walker is there (the section's asleep too: the view widened over all for a step).
    if (kind == 4) {
        enemykit::PlaceView(rig, 0, 0);
        rig.Set(nullptr, "view_wview", kit::Value(16.0 * columns), 0);
        rig.Step();
        rig.Set(nullptr, "view_wview", kit::Value(384), 0);
        rig.Set(nullptr, "view_object", kit::Value(R::obj_vorlo), 0);
    }
    if (rig.Instances(R::obj_pudro).size() + rig.Instances(R::obj_roundpudro).size() != static_cast<size_t>(n) ||
        rig.Instances(R::obj_vorlo).size() != 1)
        return nullptr;
    return first;
}

void WalkerFrame(benchmark::State& state, gamerig::GameRig& rig, int kind, int n) {
    if (!WalkerScene(rig, kind, n)) Fail("the walkers' scene is not as built");
    rig.Step(20);
    const size_t from = rig.Log().size();
    rig.LogCalls({"collision_rectangle"});
    rig.Step(10);
    rig.LogCalls({});
    const double rects = static_cast<double>(rig.Log().size() - from) / 10;
    gamebench::Steps(state, rig);
    const double active = static_cast<double>(rig.Instances(R::obj_pudro).size() + rig.Instances(R::obj_roundpudro).size());
    state.counters["active"] = active;
    state.counters["rects"] = rects;
}

// Kind 7: the walkers from column 25 on, three cells apart, the player behind a wall as in the
// walkers' scene; kind 8: each fluvrek on its own clockwise marker from column 25 on, three cells
// apart on row 2, circling down to row 10. Checked: every one of them there (the view widened over
// all for a step), and the fluvreks on their circle at one pixel a step. The objects counted.
std::vector<int> MarkerScene(gamerig::GameRig& rig, int kind, int n) {
    const int columns = 25 + 3 * n + 25;
    std::vector<std::string> rows(14, std::string(static_cast<size_t>(columns), '.'));
    rows[11][5] = 'P';
    rows[10][7] = rows[11][7] = '#';
    rows[12] = rows[13] = std::string(static_cast<size_t>(columns), '#');
    for (int k = 0; k < n; ++k) {
        if (kind == 7) rows[11][25 + 3 * k] = k % 2 ? 'q' : 't';
        else rows[2][25 + 3 * k] = 'c';
    }
    const std::map<char, gamerig::Cell> cells = {
        {'t', {"TOLVIC BEETLE", "", "", ""}},
        {'q', {"QUENK", "", "", ""}},
        {'c', {"FLUVREK", "CLOCKWISE", "", ""}},
    };
    if (!enemykit::BuildSection(rig, rows, cells)) return {};
    for (CInstance* p : rig.Instances(R::obj_vorlo)) rig.Set(p, "disablecontrols", kit::Value(1));
    const std::vector<int> objects = kind == 7 ? std::vector<int>{R::obj_tolvicbeetle, R::obj_quenek} : std::vector<int>{R::obj_fluvrek};
    rig.Step(10);
    enemykit::PlaceView(rig, 0, 0);
    rig.Set(nullptr, "view_wview", kit::Value(16.0 * columns), 0);
    rig.Step();
    const size_t all = Active(rig, objects);
    rig.Set(nullptr, "view_wview", kit::Value(384), 0);
    rig.Set(nullptr, "view_object", kit::Value(R::obj_vorlo), 0);
    if (all != static_cast<size_t>(n) || rig.Instances(R::obj_vorlo).size() != 1) return {};
    if (kind == 8)
        for (CInstance* f : rig.Instances(R::obj_fluvrek))
            if (std::abs(rig.Num(f, "speed") - 1) > 1e-6 || rig.Num(f, "type") != 1) return {};
    return objects;
}

void MarkerFrame(benchmark::State& state, gamerig::GameRig& rig, int kind, int n) {
    const std::vector<int> objects = MarkerScene(rig, kind, n);
    if (objects.empty()) Fail("the scene is not as built");
    rig.Step(20);
    gamebench::Steps(state, rig);
    state.counters["active"] = static_cast<double>(Active(rig, objects));
}

// Kind 11: one pool three cells deep over the floor, its top at y 144, the finbos on that line 40 px
// apart (the player on the floor is never 32 px above them, so none leaps); kind 12: 3 x 2 blocks
// 80 px apart, a varnox starting on top of each. Checked after 30 steps: every one there, the finbos
// still on their line, each varnox still beside its block. The object counted.
int CrawlerScene(gamerig::GameRig& rig, int kind, int n) {
    const double width = 80.0 * n + 400;
    Scene(rig, width);
    if (kind == 11) {
        CInstance* pool = rig.Create(R::obj_swim, 0, 144);
        rig.Set(pool, "image_xscale", kit::Value(width / 16));
        rig.Set(pool, "image_yscale", kit::Value(3));
    }
    std::vector<CInstance*> made;
    for (int k = 0; k < n; ++k) {
        if (kind == 11) {
            CInstance* fish = rig.Create(R::obj_finbofinbo, 200 + 40.0 * k, 144);
            rig.Set(fish, "hspeed", kit::Value(k % 2 ? 0.5 : -0.5));
            made.push_back(fish);
            continue;
        }
        const double x = 200 + 80.0 * k;
        CInstance* block = rig.Create(R::obj_solid, x, 96);
        rig.Set(block, "image_xscale", kit::Value(3));
        rig.Set(block, "image_yscale", kit::Value(2));
        made.push_back(rig.Create(R::obj_varnox, x + 24, 80));
    }
    const int object = kind == 11 ? R::obj_finbofinbo : R::obj_varnox;
    rig.Step(30);
    if (Active(rig, {object}) != static_cast<size_t>(n) || rig.Instances(R::obj_vorlo).size() != 1) return -1;
    for (int k = 0; k < n; ++k) {
        CInstance* e = made[static_cast<size_t>(k)];
        if (kind == 11 && e->y != 144) return -1;
        if (kind == 12 && (std::abs(e->x - (224 + 80.0 * k)) > 40 || e->y < 64 || e->y > 128)) return -1;
    }
    return object;
}

void CrawlerFrame(benchmark::State& state, gamerig::GameRig& rig, int kind, int n) {
    const int object = CrawlerScene(rig, kind, n);
    if (object < 0) Fail("the scene is not as built");
    gamebench::Steps(state, rig);
    state.counters["active"] = static_cast<double>(Active(rig, {object}));
}

void BM_EnemyFrame(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int kind = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    if (kind == 3 || kind == 4) return WalkerFrame(state, rig, kind, n);
    if (kind == 7 || kind == 8) return MarkerFrame(state, rig, kind, n);
    if (kind == 11 || kind == 12) return CrawlerFrame(state, rig, kind, n);
    const double gap = kind == 9 ? 60 : 40;  // a crawmel's segments trail 34 px behind its head
    Scene(rig, gap * n + 400);
    const std::vector<int> walkers = {R::obj_pudro, R::obj_krenno, R::obj_krenno_red, R::obj_krenno_hyper};
    std::vector<int> objects;
    for (int k = 0; k < n; ++k) {
        const double x = 200 + gap * k;
        if (kind == 9 || kind == 10) {
            rig.Create(kind == 9 ? R::obj_crawmel : R::obj_spike, x, 176);
            continue;
        }
        if (kind == 2 || kind == 5) {
            rig.Create(kind == 2 ? R::obj_morvashplant : R::obj_firemorvash, x, 192);
            continue;
        }
        if (kind == 6) {
            rig.Create(R::obj_shoepudro, x - 8, 176);
            continue;
        }
        const int object = kind == 0 ? R::obj_pudro : walkers[k % walkers.size()];
        // The pudro's box is the cell from its corner, the krennos' the cell around their x.
        CInstance* e = rig.Create(object, object == R::obj_pudro ? x - 8 : x, 176);
        if (object != R::obj_krenno_hyper) rig.Set(e, "hspeed", kit::Value(k % 2 ? 0.5 : -0.5));
    }
    if (kind == 2) objects = {R::obj_morvashplant};
    else if (kind == 5) objects = {R::obj_firemorvash};
    else if (kind == 6) objects = {R::obj_shoepudro};
    else if (kind == 0) objects = {R::obj_pudro};
    else if (kind == 9) objects = {R::obj_crawmel, R::obj_crawmel_body};
    else if (kind == 10) objects = {R::obj_spike};
    else objects = walkers;
    const size_t each = kind == 9 ? 5 : 1;
    rig.Step(30);
    if (Active(rig, objects) != each * static_cast<size_t>(n) || rig.Instances(R::obj_vorlo).size() != 1)
        Fail("the scene is not as built");
    gamebench::Steps(state, rig);
    state.counters["active"] = static_cast<double>(Active(rig, objects));
    if (kind == 9) {
        const auto per = benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert;
        state.counters["per_head"] = benchmark::Counter(n, per);
        state.counters["per_instance"] = benchmark::Counter(static_cast<double>(each) * n, per);
    }
}
BENCHMARK(BM_EnemyFrame)
    ->Args({0, 200})
    ->Args({1, 200})
    ->Args({0, 100})
    ->Args({2, 100})
    ->Args({3, 50})
    ->Args({3, 200})
    ->Args({3, 1000})
    ->Args({4, 200})
    ->Args({5, 200})
    ->Args({6, 200})
    ->Args({7, 200})
    ->Args({8, 200})
    ->Args({9, 200})
    ->Args({9, 400})
    ->Args({10, 200})
    ->Args({11, 200})
    ->Args({12, 200})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

}  // namespace
