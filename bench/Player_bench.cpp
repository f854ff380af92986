// The player's frame with the real game module in the headless rig: BM_PlayerStep times its Step
// (which fires the movement controller, user event 2), the engine's motion of it and its End Step,
// running with Z held on a section with a slope and walls, turning every 120 frames (target under
// 50 µs a frame). BM_PlayerSwim does the same in water over the whole section (user event 3), and
// BM_PlayerClimb climbs a vine up and down, 60 frames each way (user event 4), with the same target.
// The keys change through real frames outside the timing; the scene is checked once.
// BM_PlayerForm/<form>: a whole level frame of a 192 x 27 section with one of the forms that take the
// player's place running (0 the spin, 1 the statue, 2 the rock roll, 3 karate, 4 the wall run round a
// box of wall triangles, 5 the shell slide through a section of 200 pudros). Targets: the form's own
// cost (its frame less an empty section's frame, BM_PlayerForm/-1) within 1.5 times one pudro's share
// of BM_EnemyFrame/0/200; the slide's frame under 2 ms. A form that ends is made again by the
// player's keys outside the timing, and the section is built again every 300 frames; each form is
// checked once, on a run outside the timing, to have done what it does.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "GameBench.h"
#include "CellMap.h"
#include "GameRig.h"
#include "kit/Kit.h"
#include "Object/Instance.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr int kRunKey = 'Z', kControl = 17, kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kTurnEvery = 120,
              kClimbEvery = 60;

using gamebench::Fail;

// A floor 40 cells wide between two walls, a slope rising right onto a raised floor in the middle.
CInstance* StartScene(gamerig::GameRig& rig) {
    gamerig::LevelSection s;
    s.rows.assign(14, std::string(40, ' '));
    s.rows[12].assign(40, '#');
    s.rows[13].assign(40, '#');
    for (int r = 6; r < 12; ++r) s.rows[r][1] = s.rows[r][38] = '#';
    s.rows[11][22] = s.rows[11][23] = s.rows[11][24] = '#';
    s.rows[10][12] = 'V';
    s.legend = {{'#', "TILES=8,1"}, {'V', "OBJECTS=VORLO"}};
    rig.StartLevel(gamerig::LevelText({s}));
    rig.Create(R::obj_slope_r, 320, 176);   // from the floor at its left up to the raised floor's top
    const std::vector<CInstance*> players = rig.Instances(R::obj_vorlo);
    return players.empty() ? nullptr : players[0];
}

void Frame(CInstance* p) {
    qvl_Object_obj_vorlo_Step_0(p, p);
    p->ApplyFrictionGravity();
    p->SetPosition(p->x + p->hspeed, p->y + p->vspeed);
    qvl_Object_obj_vorlo_Step_2(p, p);
}

// The timed frames: the player moves with `first` held, swapping to `second` and back every `every`
// frames through a real frame outside the timing. Answers the key held at the end.
int TimeFrames(benchmark::State& state, gamerig::GameRig& rig, CInstance* p, int first, int second, int every) {
    int frames = 0;
    int held = first;
    for (auto _ : state) {
        Frame(p);
        if (++frames % every == 0) {
            state.PauseTiming();
            rig.Release(held);
            held = held == first ? second : first;
            rig.Press(held);
            rig.Step();
            state.ResumeTiming();
        }
    }
    return held;
}

void BM_PlayerStep(benchmark::State& state) {
    gamerig::GameRig rig(gamerig::Options{CompiledModule_Describe});
    if (!rig.Start()) Fail("the game did not start");
    CInstance* p = StartScene(rig);
    if (!p) Fail("no player in the scene");
    rig.Press(kRunKey);
    rig.Press(kRight);
    rig.Step();
    const float startX = p->x;
    for (int k = 0; k < 60; ++k) Frame(p);
    if (!(p->x > startX + 60) || rig.Instances(R::obj_vorlo).size() != 1) Fail("the player did not run");

    const int held = TimeFrames(state, rig, p, kRight, kLeft, kTurnEvery);
    state.counters["x"] = p->x;
    rig.Release(kRunKey);
    rig.Release(held);
}
BENCHMARK(BM_PlayerStep)->Unit(benchmark::kMicrosecond)->Iterations(20000);

// Water over the whole scene: the player swims right and left along the bottom.
void BM_PlayerSwim(benchmark::State& state) {
    gamerig::GameRig rig(gamerig::Options{CompiledModule_Describe});
    if (!rig.Start()) Fail("the game did not start");
    CInstance* p = StartScene(rig);
    if (!p) Fail("no player in the scene");
    CInstance* water = rig.Create(R::obj_swim, 0, 0);
    rig.Set(water, "image_xscale", kit::Value(40));
    rig.Set(water, "image_yscale", kit::Value(12));
    rig.Press(kRight);
    rig.Step(2);
    for (int k = 0; k < 60; ++k) Frame(p);
    if (rig.Instances(R::obj_vorlo).size() != 1) Fail("the player is gone");
    if (!kit::Cond(rig.Get(p, "isswim"))) Fail("the player does not swim");

    const int held = TimeFrames(state, rig, p, kRight, kLeft, kTurnEvery);
    state.counters["x"] = p->x;
    rig.Release(held);
}
BENCHMARK(BM_PlayerSwim)->Unit(benchmark::kMicrosecond)->Iterations(20000);

// A vine from the top of the scene to the floor: the player climbs up and down it.
void BM_PlayerClimb(benchmark::State& state) {
    gamerig::GameRig rig(gamerig::Options{CompiledModule_Describe});
    if (!rig.Start()) Fail("the game did not start");
    CInstance* p = StartScene(rig);
    if (!p) Fail("no player in the scene");
    CInstance* vine = rig.Create(R::obj_climb, p->x - 8, 0);
    rig.Set(vine, "image_yscale", kit::Value(12));
    rig.Step();
    rig.Set(p, "y", kit::Value(90));
    rig.Set(p, "state", kit::Value(3));
    rig.Press(kUp);
    rig.Step();
    if (!kit::Eq(rig.Get(p, "state"), 3)) Fail("the player does not climb");

    const int held = TimeFrames(state, rig, p, kUp, kDown, kClimbEvery);
    if (!kit::Eq(rig.Get(p, "state"), 3)) Fail("the player let go of the vine");
    state.counters["y"] = p->y;
    rig.Release(held);
}
BENCHMARK(BM_PlayerClimb)->Unit(benchmark::kMicrosecond)->Iterations(20000);

// The forms' section: 192 x 27 cells, the floor on rows 25 and 26 (its top at y 400), the player at
// column 5. The wall run's box stands on the floor: walls at columns 3 and 20, the ceiling on row 14,
// a wall triangle in each inner corner; the player starts inside it.
enum Form { kNone = -1, kSpin, kStatue, kRock, kKarate, kWallRun, kSlide };

struct FormScene {
    Form form;
    CInstance* player = nullptr;
    int object = -1;   // the form's object
};

gamerig::CellMap FormMap(Form form) {
    gamerig::CellMap map;
    map.rows.assign(27, std::string(192, '.'));
    map.rows[25].assign(192, '#');
    map.rows[26].assign(192, '#');
    map.rows[24][5] = 'P';
    if (form == kWallRun) {
        for (int c = 3; c <= 20; ++c) map.rows[14][c] = '#';
        for (int r = 14; r <= 24; ++r) map.rows[r][3] = map.rows[r][20] = '#';
        map.rows[24][19] = 'A';
        map.rows[15][19] = 'C';
        map.rows[15][4] = 'c';
        map.rows[24][4] = 'a';
        map.rows[24][5] = '.';
        map.rows[24][10] = 'P';
        map.legend['A'] = {"RIGHT WALL TRIANGLE", "", "", ""};
        map.legend['a'] = {"LEFT WALL TRIANGLE", "", "", ""};
        map.legend['C'] = {"INVERTED RIGHT WALL TRIANGLE", "", "", ""};
        map.legend['c'] = {"INVERTED LEFT WALL TRIANGLE", "", "", ""};
    }
    return map;
}

double PowerUpOf(Form form) {
    switch (form) {
        case kSpin: return 4;
        case kStatue: return 5;
        case kRock: return 20;
        case kKarate: return 23;
        case kSlide: return 13;   // the shell suit
        default: return 1;
    }
}

int ObjectOf(Form form) {
    switch (form) {
        case kSpin: return R::obj_spinner;
        case kStatue: return R::obj_statue;
        case kRock: return R::obj_rockroller;
        case kKarate: return R::obj_karateattack;
        case kWallRun: return R::obj_wallrunner;
        case kSlide: return R::obj_slider;
        default: return -1;
    }
}

// The section built again with the player free, for the slide with its 200 pudros on the floor, one
// every 13 px from x 220 (just ahead of the player's run-up; the level controller wakes those near
// the view).
bool Build(gamerig::GameRig& rig, FormScene& scene) {
    for (int key : {kRunKey, kControl, kLeft, kRight, kDown}) rig.Release(key);
    CInstance* ctrl = rig.StartLevel(FormMap(scene.form).LevelText(), {.introCard = false});
    if (!ctrl) return false;
    rig.LiftStartBarrier(ctrl);
    const std::vector<CInstance*> players = rig.Instances(R::obj_vorlo);
    if (players.size() != 1) return false;
    scene.player = players[0];
    if (scene.form == kSlide)
        for (int k = 0; k < 200; ++k) rig.Create(R::obj_pudro, 220 + 13 * k, 384);
    kit::SetGlobal(V::powerup, PowerUpOf(scene.form));
    rig.Step(3);
    return true;
}

bool Running(gamerig::GameRig& rig, const FormScene& scene) { return !rig.Instances(scene.object).empty(); }

// The form made by the player's keys, as a player makes it: Control (with Down for the statue,
// held); running right into the box's floor triangle with Control held for the wall run; running
// right in the shell suit and pressing Down for the slide.
bool Make(gamerig::GameRig& rig, FormScene& scene) {
    switch (scene.form) {
        case kNone: return true;
        case kStatue:
            rig.Release(kControl);
            rig.Release(kDown);
            rig.Step();
            rig.Press(kDown);
            rig.Press(kControl);
            rig.Step(2);
            break;
        case kWallRun:
            rig.Set(scene.player, "x", kit::Value(240));
            rig.Press(kControl);
            rig.Press(kRight);
            for (int k = 0; k < 60 && !Running(rig, scene); ++k) {
                rig.Set(scene.player, "hspeed", kit::Value(3));
                rig.Step();
            }
            break;
        case kSlide:
            rig.Press(kRunKey);
            rig.Press(kRight);
            rig.Step(40);
            rig.Press(kDown);
            rig.Step();
            rig.Release(kRight);
            break;
        default:
            rig.Press(kControl);
            rig.Step();
            rig.Release(kControl);
            rig.Step();
    }
    return Running(rig, scene);
}

// What the form has done from its making, checked once outside the timing: what it failed to do,
// or null.
const char* DidItsPart(gamerig::GameRig& rig, FormScene& scene) {
    if (!Build(rig, scene)) return "the section was not built";
    if (!Make(rig, scene)) return "the player's keys did not make the form";
    const double score = kit::Get(scene.player, V::score).Real();
    const float x0 = scene.player->x;
    bool hidden = true;
    int frames = 0;
    for (; frames < 300 && Running(rig, scene); ++frames) {
        hidden = hidden && !kit::Cond(rig.Get(scene.player, "visible"));
        rig.Step();
    }
    const bool shown = kit::Cond(rig.Get(scene.player, "visible"));
    bool done = true;
    switch (scene.form) {
        case kSpin: done = frames == 17 && hidden && shown; break;
        case kStatue: done = frames >= 118 && shown; break;
        case kRock: done = frames == 300 && std::fabs(scene.player->x - x0) > 600; break;
        case kKarate: done = frames > 10 && frames < 60 && shown; break;
        case kWallRun: done = frames > 60 && frames < 300 && shown; break;
        case kSlide:
            done = kit::Get(scene.player, V::score).Real() >= score + 100 && scene.player->x > x0 + 100;
            break;
        default: break;
    }
    if (done) return nullptr;
    std::fprintf(stderr, "form %d: %d frames, the player from x %g to %g\n", scene.form, frames, x0, scene.player->x);
    return "the form did not do its part";
}

void BM_PlayerForm(benchmark::State& state) {
    // A rig of this run's own, as the other rows have: the rows' runs are interleaved, and a rig kept
    // alive past its row would have the next row's rig start a game over a running one.
    gamerig::GameRig rig(gamerig::Options{CompiledModule_Describe});
    if (!rig.Start()) Fail("the game did not start");
    kit::g_EventObserver = nullptr;   // the rig notes every user event for its tests, not for a frame's cost
    FormScene scene{static_cast<Form>(state.range(0))};
    scene.object = ObjectOf(scene.form);
    if (scene.form != kNone)
        if (const char* failed = DidItsPart(rig, scene)) Fail(failed);
    if (!Build(rig, scene) || !Make(rig, scene)) Fail("the form was not made");
    int frames = 0;
    for (auto _ : state) {
        if (++frames % 300 == 0 || (scene.form != kNone && !Running(rig, scene))) {
            state.PauseTiming();
            if (frames % 300 == 0 || scene.form == kSlide || scene.form == kRock) {
                if (!Build(rig, scene)) Fail("the section was not built again");
            }
            if (!Make(rig, scene)) Fail("the form was not made again");
            state.ResumeTiming();
        }
        rig.Step();
    }
}
BENCHMARK(BM_PlayerForm)->DenseRange(-1, 5)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace
