// A boss fight's frames in the headless rig (recording device, seeded). BM_BossFrame/casters: the
// seven casting mini-bosses awake in one view, chasing, hopping and casting at a player perched out
// of their reach; BM_BossFrame/wheel: two platform wheels with their formations; BM_BossFrame/dream:
// the egg spitter and the bomb thrower pacing, hopping and attacking, each struck by an explosion
// twice (set between two timed steps; each strike must take one hit point). The bomb thrower's own
// bombs land near it and may hurt it too, so the dream bosses start with hit points enough to last
// the fight. Each runs a fight of 1,200 steps, one step an iteration; "busiest_ms" is the mean step
// of its busiest second (the 60 steps in a row that took longest), "worst_ms" its longest step.
// Target: under 0.5 ms. Each scene is checked once outside the timed loop: every boss there and
// awake, and the first shots made.
// BM_BossCrowd/N: N dream bosses, egg spitters and bomb throwers in turn 32 px apart on one floor,
// each with the one-way top riding on its head, all awake under a view widened over the whole
// room, pacing, hopping together (they woke together) and spitting and throwing for 1,200 steps,
// one an iteration; "active" counts the bosses left at the end. Targets at N = 200: under 2 ms a
// step, the longest step ("worst_cpu_ms") within 4 ms; at N = 400 the longest step within 2.5 times
// that at 200.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "GameBench.h"
#include "GameRig.h"
#include "Object/Instance.h"
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

using gamebench::Fail;
using gamebench::Rig;

constexpr int kFight = 1200;
constexpr int kSecond = 60;

const int kCasters[] = {R::obj_trimbo, R::obj_havrel, R::obj_lisquet, R::obj_nozek, R::obj_galk, R::obj_wobrin, R::obj_ambrisk};

// 24 × 13 cells, one view: the floor on row 12, the player on a ledge high in the middle, the seven
// casters spread over the floor (or two wheels in the air).
void CastersScene(gamerig::GameRig& rig) {
    std::vector<std::string> rows = enemykit::Flat(24);
    rows[3][11] = rows[3][12] = rows[3][13] = '#';
    rows[2][12] = 'P';
    const char letters[] = "thlngwa";
    const char* names[] = {"TRIMBO KRENNO", "HAVREL KRENNO", "LISQUET KRENNO", "NOZEK KRENNO", "GALK KRENNO", "WOBRIN KRENNO", "AMBRISK VON KRENNO"};
    std::map<char, gamerig::Cell> cells;
    for (int k = 0; k < 7; ++k) {
        rows[11][2 + 3 * k] = letters[k];
        cells[letters[k]] = {names[k], "", "", "", 1};
    }
    if (!enemykit::BuildSection(rig, rows, cells)) Fail("the casters' level did not start");
}

void WheelScene(gamerig::GameRig& rig) {
    std::vector<std::string> rows = enemykit::Flat(24);
    rows[11][1] = 'P';
    rows[5][7] = rows[5][17] = 'M';
    if (!enemykit::BuildSection(rig, rows, {{'M', {"MALGRIX", "", "", "", 0}}})) Fail("the wheels' level did not start");
}

void DreamScene(gamerig::GameRig& rig) {
    std::vector<std::string> rows = enemykit::Flat(24);
    rows[3][11] = rows[3][12] = rows[3][13] = '#';
    rows[2][12] = 'P';
    rows[11][8] = 'Q';
    rows[11][20] = 'V';
    if (!enemykit::BuildSection(rig, rows, {{'Q', {"QUENNA", "", "", "", 1}}, {'V', {"VINTROB", "", "", "", 1}}}))
        Fail("the dream bosses' level did not start");
}

// The steps of the fight an explosion strikes a dream boss at, and whom.
struct Strike {
    size_t step;
    int boss;
};
const Strike kStrikes[] = {{200, R::obj_quenna}, {300, R::obj_vintrob}, {600, R::obj_quenna}, {700, R::obj_vintrob}};
// More than the strikes and every bomb the thrower could land on itself in the fight take.
constexpr double kDreamHitPoints = 20;

// The player stays where it is and nothing hurts it, so the fight runs its whole length.
void Shield(gamerig::GameRig& rig) {
    for (CInstance* p : rig.Instances(R::obj_vorlo)) {
        rig.Set(p, "disablecontrols", kit::Value(1));
        rig.Set(p, "invincible", kit::Value(-1));
        rig.Set(p, "alarm", kit::Value(-1), 3);
    }
}

enum class Scene { casters, wheel, dream };

void BM_BossFrame(benchmark::State& state, Scene scene) {
    const bool casters = scene == Scene::casters;
    gamerig::GameRig& rig = Rig();
    rig.Seed(11);
    if (casters) CastersScene(rig);
    else if (scene == Scene::wheel) WheelScene(rig);
    else DreamScene(rig);
    Shield(rig);
    enemykit::PlaceView(rig, 0, 0);
    // Checked once: everything there; the bosses awake and their first shots out.
    rig.Step(scene == Scene::dream ? 70 : 40);
    if (scene == Scene::dream) {
        for (int object : {R::obj_quenna, R::obj_vintrob})
            if (rig.Instances(object).size() != 1 || rig.Num(rig.Instances(object)[0], "hardness") != 2)
                Fail("a dream boss is missing or asleep");
        if (rig.Instances(R::obj_quenna_egg).size() != 1 || rig.Instances(R::obj_vintrob_thrownbomb).size() != 1)
            Fail("the first egg and bomb are not out");
        for (int object : {R::obj_quenna, R::obj_vintrob}) rig.Set(rig.Instances(object)[0], "hitpoints", kit::Value(kDreamHitPoints));
    } else if (casters) {
        for (int object : kCasters)
            if (rig.Instances(object).size() != 1 || rig.Num(rig.Instances(object)[0], "hardness") != 2)
                Fail("a caster is missing or asleep");
        if (rig.Instances(R::obj_magiccircle).empty() || rig.Instances(R::obj_magicring).size() != 1 ||
            rig.Instances(R::obj_magicball).size() != 1)
            Fail("the first shots are not out");
    } else if (rig.Instances(R::obj_malgrix).size() != 2 || rig.Instances(R::obj_malgrix_platform).size() != 8 ||
               rig.Instances(R::obj_malgrix_enemy).size() != 8) {
        Fail("the wheels are not set out");
    }
    std::vector<double> ms;
    ms.reserve(kFight);
    gamebench::WorstStep worst;
    int struck = -1;        // the boss of this step's strike
    double before = 0;      // its hit points before the strike
    size_t strikes = 0;     // the strikes that took one hit point
    for (auto _ : state) {
        struck = -1;
        if (scene == Scene::dream)
            for (const Strike& s : kStrikes)
                if (s.step == ms.size())
                    for (CInstance* b : rig.Instances(s.boss)) {
                        rig.Create(R::obj_explosion, b->x - 8, b->y + 8);
                        struck = s.boss;
                        before = rig.Num(b, "hitpoints");
                    }
        const auto start = std::chrono::steady_clock::now();
        worst.Begin();
        rig.Step();
        worst.End();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (struck >= 0 && rig.Instances(struck).size() == 1 && rig.Num(rig.Instances(struck)[0], "hitpoints") == before - 1) ++strikes;
    }
    double busiest = 0, window = 0;
    for (size_t i = 0; i < ms.size(); ++i) {
        window += ms[i];
        if (i >= kSecond) window -= ms[i - kSecond];
        if (i + 1 >= kSecond) busiest = std::max(busiest, window / kSecond);
    }
    state.counters["busiest_ms"] = busiest;
    worst.Report(state);
    if (scene == Scene::dream) {
        if (strikes != std::size(kStrikes)) Fail("the explosions did not take one hit point each");
        for (int object : {R::obj_quenna, R::obj_vintrob})
            if (rig.Instances(object).size() != 1 || rig.Num(rig.Instances(object)[0], "hitpoints") > kDreamHitPoints - 2)
                Fail("a dream boss did not fight to the end");
    }
    if (casters)
        state.counters["shots"] = static_cast<double>(rig.Instances(R::obj_magiccircle).size() + rig.Instances(R::obj_magicring).size() +
                                                      rig.Instances(R::obj_magicball).size());
}
BENCHMARK_CAPTURE(BM_BossFrame, casters, Scene::casters)->Unit(benchmark::kMillisecond)->Iterations(kFight);
BENCHMARK_CAPTURE(BM_BossFrame, wheel, Scene::wheel)->Unit(benchmark::kMillisecond)->Iterations(kFight);
BENCHMARK_CAPTURE(BM_BossFrame, dream, Scene::dream)->Unit(benchmark::kMillisecond)->Iterations(kFight);

// Hit points enough for the whole run: a hit makes a boss immune for 30 steps, so it can take no more
// than one hit in 30 steps.
constexpr double kCrowdHitPoints = kFight / 30 + 10;

void BM_BossCrowd(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    rig.Seed(11);
    const int n = static_cast<int>(state.range(0));
    const double width = 32.0 * n + 400;
    gamebench::FloorScene(rig, 24, 11, width);
    gamebench::WideView(rig, width);
    const int kinds[] = {R::obj_quenna, R::obj_vintrob};
    for (int k = 0; k < n; ++k) rig.Create(kinds[k % 2], 400 + 32.0 * k, 160);   // two cells tall, their tops at 160
    Shield(rig);
    // Checked once: every boss there and awake, and each one's first egg or bomb out.
    rig.Step(70);
    for (int object : kinds) {
        const std::vector<CInstance*> bosses = rig.Instances(object);
        if (bosses.size() != static_cast<size_t>(n / 2)) Fail("the crowd of dream bosses is not as built");
        for (CInstance* b : bosses) {
            if (rig.Num(b, "hardness") != 2) Fail("a dream boss of the crowd is asleep");
            rig.Set(b, "hitpoints", kit::Value(kCrowdHitPoints));
        }
    }
    // A bomb lands (a solid under it) some steps after its throw.
    if (rig.Instances(R::obj_quenna_egg).size() != static_cast<size_t>(n / 2) ||
        rig.Instances(R::obj_vintrob_thrownbomb).size() + rig.Instances(R::obj_vintrob_bomb).size() != static_cast<size_t>(n / 2))
        Fail("the crowd's first eggs and bombs are not out");
    gamebench::Steps(state, rig);
    // A boss hopping up under a landed bomb's solid is pushed down into the floor, then out of it
    // sideways a pixel a pass, and falls out of the room: the crowd is counted again at the end.
    state.counters["active"] = static_cast<double>(rig.Instances(R::obj_quenna).size() + rig.Instances(R::obj_vintrob).size());
}
BENCHMARK(BM_BossCrowd)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(kFight);

}  // namespace
