// Level frames full of hazards in the headless rig (recording device). BM_ThrowerFrame/N: N throwers
// (hammer, fire, boomerang and heavy in turn) on one floor, the view widened over all of them so none
// sleeps; target under 2 ms a step at N = 200, per thrower within 1.5 times a pudro's
// (BM_EnemyFrame/0/200). The shots they throw stand still where they were made until their own
// flight comes, so the frame carries a few hundred of them by the end. BM_FireBars/N: N large fire
// bars (eleven instances each, never culled) spread over a 192 × 27 section with the view at its
// left end; target under 1 ms a step at N = 100, N = 1,000 reported, the cost linear in N.
// BM_AirshipSection/N: N cannons, launchers and walkers (the ten airship kinds in turn) over a
// section 1,000 cells wide, the player at its left end, so most sleep and the terrain cannons hold
// their fire out of sight; target under 1 ms a step at N = 500. BM_AirshipWalkers/N: N wind-up
// walkers and walking bombs in turn on one floor, the view over all; target under 2 ms a step at
// N = 200, per walker within 1.5 times a pudro's (BM_EnemyFrame/0/200). BM_BitersAndHeavies/N: N
// chained biters, fire biters (each with its four flames), sumos and chargers in turn on one floor,
// the view over all, lunging, flying, stomping and charging; target under 2 ms a step at N = 200,
// per member within 1.5 times a pudro's (BM_EnemyFrame/0/200). BM_GeneratorStorm/N: N bullet, N
// storm and N fish generators over a long section, the view held far from the player, 5,000 steps
// run first and the last 1,000 of 6,000 timed; the live bullets, bolts, flames and fish stay bounded
// (no cap but their own ends); target under 2 ms a step at N = 50. BM_CastleHazards/N: N lava balls
// and gold statues in turn bouncing and hopping between a floor and a ceiling, the view over all;
// target under 2 ms a step at N = 200, per member within 1.5 times a pudro's (BM_EnemyFrame/0/200).
// Each scene is checked once outside the timed loop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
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

const int kThrowers[] = {R::obj_hammerzenk, R::obj_firezenk, R::obj_boomerangzenk, R::obj_bruntzenk};

size_t Count(gamerig::GameRig& rig, const int* objects, size_t n) {
    size_t total = 0;
    for (size_t k = 0; k < n; ++k) total += rig.Instances(objects[k]).size();
    return total;
}

void BM_ThrowerFrame(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    const double width = 40.0 * n + 400;
    gamebench::FloorScene(rig, 24, 11, width);
    if (g_RunRoom) g_RunRoom->width = static_cast<int>(width);
    rig.Set(nullptr, "view_object", kit::Value(-1), 0);
    rig.Set(nullptr, "view_xview", kit::Value(0), 0);
    rig.Set(nullptr, "view_wview", kit::Value(width), 0);
    for (int k = 0; k < n; ++k) {
        const int object = kThrowers[k % 4];
        // The heavy one is two cells tall with its origin at its foot's middle.
        if (object == R::obj_bruntzenk) rig.Create(object, 208 + 40.0 * k, 160);
        else rig.Create(object, 200 + 40.0 * k, 176);
    }
    for (CInstance* p : rig.Instances(R::obj_vorlo)) rig.Set(p, "disablecontrols", kit::Value(1));
    // Past the first throws of every member: each has thrown once and all still stand on the floor.
    rig.Step(60);
    if (Count(rig, kThrowers, 4) != static_cast<size_t>(n)) Fail("the throwers are not as built");
    const size_t shots = rig.Instances(R::obj_zenkhammer).size() + rig.Instances(R::obj_zenkfire).size() +
                         rig.Instances(R::obj_boomerang).size();
    if (shots != static_cast<size_t>(n)) Fail("not every thrower threw once");
    for (CInstance* t : rig.Instances(R::obj_hammerzenk))
        if (t->y != 176 || rig.Get(t, "gravity").Real() != 0) Fail("a thrower is off the floor");
    gamebench::Steps(state, rig);
    state.counters["active"] = static_cast<double>(Count(rig, kThrowers, 4));
}
BENCHMARK(BM_ThrowerFrame)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_FireBars(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    const int columns = 192, rows = 27;
    std::vector<std::string> map(rows, std::string(columns, '.'));
    map[rows - 1] = std::string(columns, '#');
    map[rows - 2][2] = 'P';
    // Spread evenly over the cells above the floor, the player's corner left free.
    const int cells = columns * (rows - 3);
    for (int k = 0; k < n; ++k) {
        const int at = static_cast<int>(static_cast<long long>(k) * cells / n);
        map[at / columns][at % columns] = '2';
    }
    if (!enemykit::BuildSection(rig, map, {{'2', {"LARGE FIREBAR", "", "", ""}}})) Fail("the section did not build");
    for (CInstance* p : rig.Instances(R::obj_vorlo)) rig.Set(p, "disablecontrols", kit::Value(1));
    enemykit::PlaceView(rig, 0, 0);
    if (rig.Instances(R::obj_firebar_large).size() != static_cast<size_t>(n) ||
        rig.Instances(R::obj_firebarball).size() != static_cast<size_t>(10 * n))
        Fail("the bars are not as built");
    // Every ball turns, in view or not.
    rig.Step(10);
    for (CInstance* b : rig.Instances(R::obj_firebarball))
        if (b->deactivated || rig.Get(b, "direction").Real() == 0 || rig.Get(b, "direction").Real() == 180)
            Fail("a ball stands still");
    gamebench::Steps(state, rig);
    state.counters["instances"] = static_cast<double>(11 * n);
}
BENCHMARK(BM_FireBars)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(200);

// The ten airship kinds, by their level names, and the row each is placed on (the floor is row 13).
struct AirshipKind {
    char cell;
    const char* name;
    int row, object;
};
const AirshipKind kAirship[] = {
    {'t', "TINKREL", 12, R::obj_tinkrel},
    {'d', "DIAGONAL CANNON", 12, R::obj_diacannon},
    {'l', "BULLET KRABBO", 5, R::obj_bulletkrabbo},
    {'I', "SIDE CANNON", 8, R::obj_sidecannon},
    {'u', "FUSKO", 12, R::obj_fusko},
    {'e', "FUSKO CANNON", 12, R::obj_bombcannon},
    {'i', "SIDE BULLET KRABBO", 5, R::obj_bulletkrabbo_side},
    {'4', "QUAD CANNON", 8, R::obj_quadcannon},
    {'n', "HOMING BULLET KRABBO", 5, R::obj_bulletkrabbo_homing},
    {'Z', "LARGE CANNONBALL", 8, R::obj_largecannon},
};

size_t AirshipCount(gamerig::GameRig& rig) {
    size_t n = 0;
    for (const AirshipKind& k : kAirship) n += rig.Instances(k.object).size();
    return n;
}

void BM_AirshipSection(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    const int columns = 1000;
    std::vector<std::string> map(14, std::string(columns, '.'));
    map[13] = std::string(columns, '#');
    map[12][3] = 'P';
    std::map<char, gamerig::Cell> cells;
    for (const AirshipKind& k : kAirship) cells[k.cell] = {k.name, "", "", ""};
    // From column 40 on, evenly; the two-cell kinds are never next to each other.
    for (int k = 0; k < n; ++k) {
        const AirshipKind& kind = kAirship[k % 10];
        map[kind.row][40 + k * (columns - 50) / n] = kind.cell;
    }
    if (!enemykit::BuildSection(rig, map, cells)) Fail("the section did not build");
    for (CInstance* p : rig.Instances(R::obj_vorlo)) rig.Set(p, "disablecontrols", kit::Value(1));
    if (AirshipCount(rig) != static_cast<size_t>(n)) Fail("the airship is not as built");
    rig.Step(100);
    // Past the first tries: the terrain cannons, never asleep, looked out of sight and held; most
    // of the rest sleep.
    size_t awake = 0;
    for (const AirshipKind& k : kAirship)
        for (CInstance* i : rig.Instances(k.object))
            if (!i->deactivated && k.object != R::obj_diacannon && k.object != R::obj_bombcannon) ++awake;
    if (awake * 10 > static_cast<size_t>(n) || rig.Instances(R::obj_cannonball).size() > 0 ||
        rig.Instances(R::obj_diacannon).size() != static_cast<size_t>(n / 10))
        Fail("the far airship is awake or firing");
    gamebench::Steps(state, rig);
    state.counters["awake"] = static_cast<double>(awake);
}
BENCHMARK(BM_AirshipSection)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_AirshipWalkers(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    // All walk left toward the player; the first is 600 px away, so none reaches it in the run.
    const double width = 40.0 * n + 1000;
    gamebench::FloorScene(rig, 24, 11, width);
    gamebench::WideView(rig, width);
    const int walkers[] = {R::obj_tinkrel, R::obj_fusko};
    for (int k = 0; k < n; ++k) rig.Create(walkers[k % 2], 688 + 40.0 * k, 176);
    for (CInstance* p : rig.Instances(R::obj_vorlo)) rig.Set(p, "disablecontrols", kit::Value(1));
    rig.Step(30);
    if (rig.Instances(R::obj_tinkrel).size() + rig.Instances(R::obj_fusko).size() != static_cast<size_t>(n))
        Fail("the walkers are not as built");
    for (int object : walkers)
        for (CInstance* w : rig.Instances(object))
            if (w->deactivated || w->y != 176 || rig.Get(w, "hspeed").Real() != -0.5) Fail("a walker is not walking on the floor");
    gamebench::Steps(state, rig);
    state.counters["active"] = static_cast<double>(n);
}
BENCHMARK(BM_AirshipWalkers)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(300);

const int kBitersAndHeavies[] = {R::obj_chainmawgrit, R::obj_firemawgrit, R::obj_sumozenk, R::obj_chargingtunbar};

void BM_BitersAndHeavies(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    // From x 400 on, 40 px apart: no charge reaches the player at the left end within the run.
    const double width = 40.0 * n + 800;
    gamebench::FloorScene(rig, 24, 11, width);
    gamebench::WideView(rig, width);
    for (int k = 0; k < n; ++k) {
        const int object = kBitersAndHeavies[k % 4];
        const bool heavy = object == R::obj_sumozenk || object == R::obj_chargingtunbar;
        rig.Create(object, 400 + 40.0 * k, heavy ? 160 : 96);
    }
    for (CInstance* p : rig.Instances(R::obj_vorlo)) rig.Set(p, "disablecontrols", kit::Value(1));
    // Past the first lunges, charges and stomps: every member at work.
    rig.Step(70);
    if (Count(rig, kBitersAndHeavies, 4) != static_cast<size_t>(n) ||
        rig.Instances(R::obj_firemawgrit_tail).size() != rig.Instances(R::obj_firemawgrit).size() * 4)
        Fail("the members are not as built");
    for (CInstance* b : rig.Instances(R::obj_chainmawgrit))
        if (rig.Get(b, "ready").Real() != 1) Fail("a chained biter is not lunging");
    for (CInstance* b : rig.Instances(R::obj_firemawgrit))
        if (rig.Get(b, "speed").Real() != 1) Fail("a fire biter is not flying");
    for (CInstance* s : rig.Instances(R::obj_sumozenk))
        if (s->sprite_index != R::spr_sumozenk_stomp || rig.Get(s, "image_speed").Real() != 0 || s->y != 160)
            Fail("a sumo has not stomped on the floor");
    for (CInstance* c : rig.Instances(R::obj_chargingtunbar))
        if (c->sprite_index != R::spr_chargingtunbar || rig.Get(c, "hspeed").Real() != -1) Fail("a charger is not charging");
    gamebench::Steps(state, rig);
    state.counters["active"] = static_cast<double>(Count(rig, kBitersAndHeavies, 4));
}
BENCHMARK(BM_BitersAndHeavies)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(300);

const int kGeneratorShots[] = {R::obj_cannonball, R::obj_lightning, R::obj_sumoflame, R::obj_generatorfinbo};

void BM_GeneratorStorm(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    const int columns = 3 * n + 200;
    std::vector<std::string> map(14, std::string(static_cast<size_t>(columns), '.'));
    map[13] = std::string(static_cast<size_t>(columns), '#');
    map[12][3] = 'P';
    const char kinds[] = {'%', '~', '@'};
    for (int k = 0; k < 3 * n; ++k) map[2][10 + k] = kinds[k % 3];
    const std::map<char, gamerig::Cell> cells = {{'%', {"BULLET GENERATOR", "", "", ""}},
                                                 {'~', {"STORM GENERATOR", "", "", ""}},
                                                 {'@', {"FINBO FINBO GENERATOR", "", "", ""}}};
    if (!enemykit::BuildSection(rig, map, cells)) Fail("the section did not build");
    for (CInstance* p : rig.Instances(R::obj_vorlo)) rig.Set(p, "disablecontrols", kit::Value(1));
    const int generators[] = {R::obj_bulletgenerator, R::obj_stormgenerator, R::obj_finbogenerator};
    if (Count(rig, generators, 3) != static_cast<size_t>(3 * n)) Fail("the generators are not as built");
    // The view is moved far from where the player started; the level holds the player at the view's
    // margin, inside the storm, so it is kept unhurt throughout.
    enemykit::PlaceView(rig, 16.0 * columns - 800, 0);
    const auto steps = [&](int n) {
        for (CInstance* p : rig.Instances(R::obj_vorlo)) rig.Set(p, "invincible", kit::Value(1e9));
        rig.Step(n);
    };
    steps(3000);
    const size_t early = Count(rig, kGeneratorShots, 4);
    steps(2000);
    const size_t late = Count(rig, kGeneratorShots, 4);
    if (early == 0 || late * 4 > early * 5 + 200) Fail("the shots are not bounded");
    if (rig.Instances(R::obj_vorlo).size() != 1) Fail("the player is gone");
    gamebench::Steps(state, rig);
    state.counters["live"] = static_cast<double>(Count(rig, kGeneratorShots, 4));
    state.counters["live_at_3000"] = static_cast<double>(early);
}
BENCHMARK(BM_GeneratorStorm)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1000);

const int kCastleMembers[] = {R::obj_magmo_bounce, R::obj_grothmarstatue_gold};

void BM_CastleHazards(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    // From x 400 on, 40 px apart, under a ceiling one cell thick; the balls on the grid's half cells,
    // so every one starts left, on rows 4 and 5 in turn.
    const double width = 40.0 * n + 800;
    gamebench::FloorScene(rig, 24, 11, width);
    gamebench::WideView(rig, width);
    gamebench::Solid(rig, 0, 0, width / 16, 1);
    for (int k = 0; k < n; ++k) {
        const double x = 408 + 40.0 * k;
        if (k % 2 == 0) rig.Create(R::obj_magmo_bounce, x, (k / 2) % 2 == 0 ? 64 : 80);
        else rig.Create(R::obj_grothmarstatue_gold, x, 176);
    }
    for (CInstance* p : rig.Instances(R::obj_vorlo)) rig.Set(p, "disablecontrols", kit::Value(1));
    // Past the first hops: every statue in the air or landed, every ball still flying.
    rig.Step(120);
    if (Count(rig, kCastleMembers, 2) != static_cast<size_t>(n)) Fail("the members are not as built");
    for (CInstance* b : rig.Instances(R::obj_magmo_bounce))
        if (b->deactivated || std::abs(rig.Get(b, "hspeed").Real()) != 1 || std::abs(rig.Get(b, "vspeed").Real()) != 1)
            Fail("a lava ball is not flying");
    for (CInstance* g : rig.Instances(R::obj_grothmarstatue_gold))
        if (g->deactivated || g->x == rig.Get(g, "xstart").Real()) Fail("a gold statue has not hopped");
    gamebench::Steps(state, rig);
    state.counters["active"] = static_cast<double>(Count(rig, kCastleMembers, 2));
}
BENCHMARK(BM_CastleHazards)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
