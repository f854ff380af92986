// The player's mounts and carried things in a level frame, in the headless rig beside the enemies'
// frames: a floor the whole width of the section, the view over all of it so nothing sleeps, the
// player at (88, 160) behind a wall two cells high at x 240 unless it runs.
// BM_MountFrame/0: 200 pudros walking (the baseline of the mount row); /1: the same with the player
// riding a green mount that licks without pause (the mount's and the tongue's own cost is the
// difference, against one pudro's share of /0); /2: 200 runaway mounts running between two walls.
// BM_PowerFrame/0: 200 stunned round pudros sliding (kicked off again every 20 frames outside the
// timing); /1: 200 shoe pickups lying; /2: a star player running right through 200 pudros, each kill
// a popup and a note, with the 95th percentile of its frames reported. Targets: every row under
// 2 ms a frame (the star row at the 95th percentile); the per-instance costs within 1.5 times a
// pudro's in BM_EnemyFrame/0/200. Each row runs its frames once outside the timing first, and the
// positions after the timed frames must be the same.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "GameBench.h"
#include "GameRig.h"
#include "Object/Instance.h"
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

using gamebench::Fail;
using gamebench::Solid;

constexpr int kFrames = 600, kKickEvery = 20, kCount = 200;
constexpr int kRunKey = 'Z', kControl = 17, kRight = 39;
constexpr double kFloorTop = 192, kWidth = 40.0 * kCount + 800;

enum Kind { kPudros, kRider, kRunaways, kSliding, kShoes, kStar };

int Object(Kind kind) {
    switch (kind) {
        case kRider:
        case kPudros:
        case kStar: return R::obj_pudro;
        case kRunaways: return R::obj_pallik_runaway;
        case kSliding: return R::obj_roundpudro_hold;
        case kShoes: return R::obj_getshoe;
    }
    return -1;
}

CInstance* Player(gamerig::GameRig& rig) {
    const std::vector<CInstance*> players = rig.Instances(R::obj_vorlo);
    return players.size() == 1 ? players[0] : nullptr;
}

void Kick(gamerig::GameRig& rig, int frame) {
    const double way = (frame / kKickEvery) % 2 ? -1.5 : 1.5;
    for (CInstance* b : rig.Instances(R::obj_roundpudro_hold)) rig.Set(b, "hspeed", kit::Value(way));
}

// The section of `kind`, seeded, with its row of 200 from x 400 (the star's pudros from x 200, in
// its path), settled for a few frames. Stops the program when the scene is not as built. The
// rider's mount, or null.
CInstance* Build(gamerig::GameRig& rig, Kind kind) {
    for (int key : {kRunKey, kControl, kRight}) rig.Release(key);
    gamerig::LevelSection s;
    s.rows.assign(14, std::string(24, ' '));
    s.rows[10][5] = 'V';   // standing on the floor at (88, 160)
    s.legend = {{'V', "OBJECTS=VORLO"}};
    CInstance* ctrl = rig.StartLevel(gamerig::LevelText({s}), {.introCard = false});
    if (!ctrl) Fail("the level did not start");
    rig.LiftStartBarrier(ctrl);
    rig.Seed(1);
    Solid(rig, 0, kFloorTop, kWidth / 16, 2);
    if (kind != kStar) Solid(rig, 240, kFloorTop - 32, 1, 2);   // beyond the reach of the tongue
    if (kind == kRunaways) Solid(rig, kWidth - 64, kFloorTop - 32, 1, 2);
    gamebench::WideView(rig, kWidth);
    kit::SetGlobal(V::ycolor, 0);
    const double first = kind == kStar ? 200 : 400;
    for (int k = 0; k < kCount; ++k) {
        const double x = first + 40.0 * k;
        // The runaway's mask is the player's small one: centred on x, its feet 32 px under y.
        CInstance* i = kind == kRunaways ? rig.Create(Object(kind), x, kFloorTop - 32)
                                         : rig.Create(Object(kind), x - 8, kFloorTop - 16);
        if (kind == kPudros || kind == kRider || kind == kStar)
            rig.Set(i, "hspeed", kit::Value(k % 2 ? 0.5 : -0.5));
        if (kind == kShoes) rig.Set(i, "sprite_index", kit::Value(R::spr_pellodshoe));
        if (kind == kRunaways && k % 2) rig.Set(i, "hspeed", kit::Value(-rig.Num(i, "hspeed")));
    }
    CInstance* player = Player(rig);
    if (!player || player->x != 88 || player->y != 160) Fail("no player standing in the section");
    if (kind == kRider) rig.Create(R::obj_pallik, 0, 0);
    if (kind == kSliding) Kick(rig, 0);
    if (kind == kStar) {
        rig.Create(R::obj_invincibility, player->x, player->y);
        rig.Press(kRunKey);
        rig.Press(kRight);
    }
    rig.Step(3);
    if (rig.Instances(Object(kind)).size() != kCount) Fail("the row is not as built");
    if (kind == kStar && rig.Num(player, "invincible") != -1) Fail("the player has no star power");
    if (kind != kRider) return nullptr;
    const std::vector<CInstance*> mounts = rig.Instances(R::obj_pallik);
    if (mounts.size() != 1 || mounts[0]->x != player->x || kit::Cond(rig.Get(player, "visible")))
        Fail("the player does not ride");
    return mounts[0];
}

// One frame of the row. The rider licks again as soon as a lick is over; the sliding bodies are
// kicked off again every 20 frames, outside the timing when `state` times it.
void Frame(gamerig::GameRig& rig, Kind kind, CInstance* mount, int frame, benchmark::State* state,
           gamebench::WorstStep* worst = nullptr) {
    if (kind == kSliding && frame > 0 && frame % kKickEvery == 0) {
        if (state) state->PauseTiming();
        Kick(rig, frame);
        if (state) state->ResumeTiming();
    }
    const bool lick = mount && rig.Num(mount, "licking") == 0;
    if (lick) rig.Press(kControl);
    if (worst) worst->Begin();
    rig.Step();
    if (worst) worst->End();
    if (lick) rig.Release(kControl);
}

// What the row leaves: how many of it, where they are, and where the player and the mount stand.
std::vector<double> Positions(gamerig::GameRig& rig, Kind kind) {
    std::vector<double> out;
    for (CInstance* i : rig.Instances(Object(kind))) {
        out.push_back(i->x);
        out.push_back(i->y);
    }
    for (int object : {R::obj_vorlo, R::obj_pallik, R::obj_tongue})
        for (CInstance* i : rig.Instances(object)) {
            out.push_back(i->x);
            out.push_back(i->y);
        }
    return out;
}

void Row(benchmark::State& state, Kind kind) {
    gamerig::GameRig& rig = gamebench::Rig();
    CInstance* mount = Build(rig, kind);
    for (int f = 0; f < kFrames; ++f) Frame(rig, kind, mount, f, nullptr);
    const std::vector<double> expected = Positions(rig, kind);
    const size_t left = rig.Instances(Object(kind)).size();
    if (kind == kStar && left > kCount - 20) Fail("the star player killed too few pudros");
    if (kind != kStar && left != kCount) Fail("the row lost some of its own");
    if (kind == kRider && rig.Instances(R::obj_pallik).size() != 1) Fail("the mount is gone");

    mount = Build(rig, kind);
    std::vector<double> times;
    times.reserve(kFrames);
    int f = 0;
    gamebench::WorstStep worst;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        Frame(rig, kind, mount, f++, &state, &worst);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    if (f != kFrames || Positions(rig, kind) != expected) Fail("the timed frames did not run as the untimed ones");
    std::sort(times.begin(), times.end());
    state.counters["active"] = static_cast<double>(left);
    state.counters["p95_ms"] = times[times.size() * 95 / 100];
    worst.Report(state);
    for (int key : {kRunKey, kRight}) rig.Release(key);
}

void BM_MountFrame(benchmark::State& state) {
    const Kind kinds[] = {kPudros, kRider, kRunaways};
    Row(state, kinds[state.range(0)]);
}
BENCHMARK(BM_MountFrame)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond)->Iterations(kFrames);

void BM_PowerFrame(benchmark::State& state) {
    const Kind kinds[] = {kSliding, kShoes, kStar};
    Row(state, kinds[state.range(0)]);
}
BENCHMARK(BM_PowerFrame)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond)->Iterations(kFrames);

}  // namespace
