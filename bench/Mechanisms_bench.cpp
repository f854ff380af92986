// Movers among markers, with the game and its test objects in the headless rig. BM_MarkerPairs:
// N moving platforms and M obj_right markers in one section, one step per iteration (target at most
// 0.5 ms at 100 movers and 500 markers). Markers stand every fourth cell along rows two cells apart;
// each mover starts on one. Before the timed loop the scene runs a few steps and the first mover is
// checked against the single-precision replay of its drift.
// BM_WaterfallRoomStart: N waterfall cells in columns of 20, the room start the level controller
// performs on each of them (each looks for a piece above it among all the pieces; target at most
// 10 ms at 500). The looks of the built section are checked once before the timed loop.
// BM_MechanismLevel/S: a 27-row section at least 1000 cells wide built by the level controller and
// stocked by scale S with 8 S groups of stage pieces (an expanding platform, a spinning platform, an air pipe, a flipper
// gate, a wall triangle and a falling spike) and 8 S groups of movers (a touch-started, a falling and
// a timed platform, a plain and a red donut, an arrow platform, a flezzer, a bouncer and a left and a
// right belt cell), the player at its left, one step per iteration with the frame (target at most
// 2 ms at S = 5, per member within 1.5 times a pudro's), and 8 S groups of lifts and trains (a moving
// pipe, a plain and a touch-started rope lift, a moving saw, a row of three skull rafts on lava and a
// waiting block train). Before the timed loop the section is checked as built, every expanding
// platform in its unfolded rest, the movers that nobody touched at their places and each flezzer
// flown or waiting as its distance from the view says.
// BM_RopeDraw/N: one rope lift whose text gives it a rope of N cells, one step with the frame per
// iteration: only the pieces in the view are drawn, so the cost stays flat in N.
// BM_RaftRoomStart: 20 rows of 30 skull rafts on lava, the room start of every raft (each finds its
// neighbours; each row's front measures its row, linear in the row).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CellMap.h"
#include "GameBench.h"
#include "GameRig.h"
#include "Object/Instance.h"
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr int kPerRow = 25;   // markers per row, 64 px apart
constexpr double kDrift = 0.0324;

using gamebench::Fail;
using gamebench::Rig;

// The drift of a mover starting at the left of a marker row: every marker its 48-px box meets after
// the move adds to hspeed, in single precision.
gamerig::Float32Motion Replay(int steps, int markersInRow) {
    gamerig::Float32Motion m;
    for (int s = 0; s < steps; ++s) {
        m.Move();
        const double left = std::nearbyint(m.x);
        for (int j = 0; j < markersInRow; ++j)
            if (left <= 64.0 * j + 15 && left + 47 >= 64.0 * j) m.AddH(kDrift);
    }
    return m;
}

void BM_MarkerPairs(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int movers = static_cast<int>(state.range(0)), markers = static_cast<int>(state.range(1));
    const int rows = (markers + kPerRow - 1) / kPerRow;
    gamerig::CellMap empty;
    empty.rows.assign(static_cast<size_t>(rows * 2 + 2), std::string(kPerRow * 4, ' '));
    if (!rig.StartLevel(empty.LevelText())) Fail("the level did not start");
    for (int k = 0; k < markers; ++k) rig.Create(R::obj_right, 64.0 * (k % kPerRow), 32.0 * (k / kPerRow));
    std::vector<CInstance*> made;
    for (int k = 0; k < movers; ++k) made.push_back(rig.Create(R::obj_platform_moving, 64.0 * (k % kPerRow), 32.0 * (k / kPerRow)));

    constexpr int kWarm = 40;
    rig.Step(kWarm);
    const gamerig::Float32Motion expected = Replay(kWarm, std::min(markers, kPerRow));
    if (static_cast<float>(rig.Get(made[0], "x").Real()) != expected.x ||
        static_cast<float>(rig.Get(made[0], "hspeed").Real()) != expected.hspeed)
        Fail("the first mover does not follow the replay");
    if (rig.Instances(R::obj_platform_moving).size() != static_cast<size_t>(movers) ||
        rig.Instances(R::obj_right).size() != static_cast<size_t>(markers))
        Fail("the scene is not as built");

    gamebench::Steps(state, rig);
    state.counters["pairs"] = static_cast<double>(movers) * markers;
}
BENCHMARK(BM_MarkerPairs)->ArgsProduct({{20, 100}, {100, 500}})->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_WaterfallRoomStart(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    constexpr int kColumn = 20;
    const int cells = static_cast<int>(state.range(0));
    const int columns = (cells + kColumn - 1) / kColumn;
    gamerig::CellMap map;
    map.rows.assign(kColumn + 2, std::string(static_cast<size_t>(columns * 2), ' '));
    for (int k = 0; k < cells; ++k) map.rows[static_cast<size_t>(1 + k % kColumn)][static_cast<size_t>(2 * (k / kColumn))] = 'f';
    if (!rig.StartLevel(map.LevelText())) Fail("the level did not start");
    const std::vector<CInstance*> falls = rig.Instances(R::obj_wfalltop);
    if (falls.size() != static_cast<size_t>(cells)) Fail("the waterfall is not as built");
    for (CInstance* f : falls) {
        const bool top = rig.Get(f, "y").Real() == 16;
        if (rig.Get(f, "sprite_index").Real() != (top ? R::spr_wfalltop : R::spr_wfall)) Fail("a waterfall piece has the wrong look");
    }
    constexpr int kRoomStart = 4, kOther = 7;
    for (auto _ : state)
        for (CInstance* f : falls) kit::EventPerform(f, f, kOther, kRoomStart);
    state.counters["cells"] = cells;
}
BENCHMARK(BM_WaterfallRoomStart)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

// Groups in slots of 12 × 9 cells (the movers' 6 × 9), three bands of slots down the section, each
// band's last row floor.
void BM_MechanismLevel(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int groups = 8 * static_cast<int>(state.range(0));
    // The pieces' slots (12 cells), then the movers' (6), then the lifts' (9), a column of each per
    // three groups: the section is as wide as they need, at least 1000 cells.
    const int perBand = (groups + 2) / 3;
    const int moversLeft = 4 + 12 * perBand;
    const int liftsLeft = moversLeft + 6 * perBand;
    const size_t width = static_cast<size_t>(std::max(1000, liftsLeft + 9 * perBand + 4));
    gamerig::CellMap map;
    map.rows.assign(27, std::string(width, ' '));
    for (int band = 0; band < 3; ++band) map.rows[static_cast<size_t>(9 * band + 8)] = std::string(width, '#');
    map.rows[25][1] = 'P';
    map.legend['Y'] = {"HV EXPAND PLATFORM", "", "", ""};
    map.legend['O'] = {"SPINNING PLATFORM", "", "", ""};
    map.legend['T'] = {"TOP BLOWPIPE", "", "", ""};
    map.legend['t'] = {"TOP FLIPPERS", "", "", ""};
    map.legend['A'] = {"RIGHT WALL TRIANGLE", "", "", ""};
    map.legend['F'] = {"FALLING SPIKE", "", "", ""};
    struct Piece {
        char c;
        int col, row;
    };
    map.legend['M'] = {"TOUCH-START MOVING PLATFORM", "", "", ""};
    map.legend['V'] = {"FALLING PLATFORM", "", "", ""};
    map.legend['D'] = {"DONUT", "", "", ""};
    map.legend['R'] = {"RED DONUT", "", "", ""};
    map.legend['I'] = {"TIMED PLATFORM", "", "", ""};
    map.legend['K'] = {"ARROW PLATFORM", "", "", ""};
    map.legend['Z'] = {"FLEZZER", "", "", ""};
    map.legend['B'] = {"BOUNCER", "", "", ""};
    map.legend['{'] = {"LEFT CONVEYOR BELT", "", "", ""};
    map.legend['}'] = {"RIGHT CONVEYOR BELT", "", "", ""};
    const Piece slot[] = {{'Y', 2, 2}, {'O', 6, 2}, {'T', 1, 7}, {'t', 6, 6}, {'A', 4, 7}, {'F', 10, 1}};
    // The movers' slots, 6 cells wide, follow the pieces'; the belt cells lie in the band's floor.
    const Piece movers[] = {{'M', 0, 1}, {'V', 3, 1}, {'D', 0, 3}, {'R', 1, 3}, {'I', 3, 3},
                            {'K', 0, 5}, {'Z', 4, 5}, {'B', 3, 7}, {'{', 1, 8}, {'}', 4, 8}};
    // The lifts' slots, 9 cells wide, follow the movers': the pipe's body reaches down through the
    // bands below, the rafts float on the lava under them, the train lies waiting.
    map.legend['p'] = {"MOVING PIPE", "", "", ""};
    map.legend['r'] = {"MOVING ROPE", "", "", ""};
    map.legend['u'] = {"TOUCH-START MOVING ROPE", "", "", ""};
    map.legend['s'] = {"MOVING SAW", "", "", ""};
    map.legend['k'] = {"SKULL RAFT", "", "", ""};
    map.legend['n'] = {"BLOCK TRAIN", "", "", ""};
    const Piece lifts[] = {{'p', 0, 1}, {'r', 3, 1}, {'u', 5, 1}, {'s', 7, 2}, {'n', 0, 4},
                           {'k', 0, 6}, {'k', 1, 6}, {'k', 2, 6}, {'L', 0, 7}, {'L', 1, 7}, {'L', 2, 7}};
    for (int k = 0; k < groups; ++k) {
        const int top = 9 * (k % 3);
        for (const Piece& p : slot) map.rows[static_cast<size_t>(top + p.row)][static_cast<size_t>(4 + 12 * (k / 3) + p.col)] = p.c;
        for (const Piece& p : movers)
            map.rows[static_cast<size_t>(top + p.row)][static_cast<size_t>(moversLeft + 6 * (k / 3) + p.col)] = p.c;
        for (const Piece& p : lifts)
            map.rows[static_cast<size_t>(top + p.row)][static_cast<size_t>(liftsLeft + 9 * (k / 3) + p.col)] = p.c;
    }
    if (!rig.StartLevel(map.LevelText(), {.introCard = false})) Fail("the level did not start");
    for (int object : {R::obj_platform_touch, R::obj_platform_falling, R::obj_donut, R::obj_donut_red, R::obj_platformtimed,
                       R::obj_arrowplatform, R::obj_flezzer, R::obj_bouncer, R::obj_conveyor_left, R::obj_conveyor_right})
        if (rig.Instances(object).size() != static_cast<size_t>(groups)) Fail("the movers are not as built");
    for (int object : {R::obj_movingpipe, R::obj_movingrope, R::obj_movingrope_touch, R::obj_movingsaw, R::obj_blocktrain})
        if (rig.Instances(object).size() != static_cast<size_t>(groups)) Fail("the lifts are not as built");
    if (rig.Instances(R::obj_skullraft).size() != 3u * groups) Fail("the rafts are not as built");
    std::vector<std::pair<CInstance*, double>> flezzers;
    for (CInstance* z : rig.Instances(R::obj_flezzer)) flezzers.push_back({z, rig.Get(z, "x").Real()});
    const std::vector<CInstance*> platforms = rig.Instances(R::obj_expandplatform_hv);
    if (platforms.size() != static_cast<size_t>(groups) || rig.Instances(R::obj_flippers_top).size() != platforms.size() ||
        rig.Instances(R::obj_expandplatblock).size() != 4 * platforms.size())
        Fail("the section is not as built");
    rig.Step(100);   // unfolded sideways from step 91 to step 150
    for (CInstance* p : platforms)
        for (const char* name : {"myblock1", "myblock2", "myblock3", "myblock4"}) {
            const int id = rig.Get(p, name).Int();
            double dx = -1;
            for (CInstance* b : rig.Instances(R::obj_expandplatblock))
                if (b->id == id) dx = std::fabs(b->x - p->x);
            if (dx != 16 && dx != 32) Fail("an expanding platform is not unfolded");
        }
    // Untouched, the platforms and donuts rest where they were built; a flezzer flies left at half a
    // pixel a step only while it is within 16 px of the view.
    const auto inCell = [&](int object) {
        for (CInstance* i : rig.Instances(object))
            if (std::fmod(i->x, 16) != 0 || std::fmod(i->y, 16) != 0 || rig.Get(i, "speed").Real() != 0) return false;
        return true;
    };
    for (int object : {R::obj_platform_touch, R::obj_platform_falling, R::obj_donut, R::obj_donut_red, R::obj_platformtimed,
                       R::obj_movingpipe, R::obj_movingrope, R::obj_movingrope_touch, R::obj_movingsaw})
        if (!inCell(object)) Fail("an untouched mover moved");
    // Afloat, 4 px below the top of their cells.
    for (CInstance* r : rig.Instances(R::obj_skullraft))
        if (std::fmod(r->y, 16) != 4 || rig.Get(r, "hspeed").Real() != 0) Fail("a raft is not afloat at rest");
    const double viewRight = rig.Get(rig.Instances(R::obj_vorlo)[0], "view_xview", 0).Real() +
                             rig.Get(rig.Instances(R::obj_vorlo)[0], "view_wview", 0).Real();
    for (const auto& [z, x] : flezzers) {
        const double now = rig.Get(z, "x").Real();
        if ((x > viewRight + 16 && now != x - 0.5) || (x < viewRight - 32 && now > x - 45)) Fail("a flezzer is not where its view says");
    }
    gamebench::Steps(state, rig);
    state.counters["pieces"] = 6.0 * groups;
    state.counters["movers"] = 10.0 * groups;
    state.counters["lifts"] = 8.0 * groups;
}
BENCHMARK(BM_MechanismLevel)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_RopeDraw(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const long length = state.range(0);
    gamerig::CellMap map;
    map.rows.assign(13, std::string(24, ' '));
    map.rows[12] = std::string(24, '#');
    map.rows[11][1] = 'P';
    map.legend['r'] = {"MOVING ROPE", "", "", "TEXT:" + std::to_string(length)};
    map.rows[2][10] = 'r';
    if (!rig.StartLevel(map.LevelText(), {.introCard = false})) Fail("the level did not start");
    rig.Step(2);
    const std::vector<CInstance*> lifts = rig.Instances(R::obj_movingrope);
    if (lifts.size() != 1 || rig.Get(lifts[0], "ropelength").Real() != static_cast<double>(length))
        Fail("the rope is not as long as its text");
    gamebench::Steps(state, rig);
    state.counters["cells"] = static_cast<double>(length);
}
BENCHMARK(BM_RopeDraw)->Arg(1)->Arg(100)->Arg(65535)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_RaftRoomStart(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    constexpr int kRows = 20, kPerRaftRow = 30;
    gamerig::CellMap map;
    map.rows.assign(2 * kRows + 2, std::string(kPerRaftRow + 4, ' '));
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kPerRaftRow; ++c) {
            map.rows[static_cast<size_t>(2 * r + 1)][static_cast<size_t>(2 + c)] = 'k';
            map.rows[static_cast<size_t>(2 * r + 2)][static_cast<size_t>(2 + c)] = 'L';
        }
    map.legend['k'] = {"SKULL RAFT", "", "", ""};
    if (!rig.StartLevel(map.LevelText())) Fail("the level did not start");
    const std::vector<CInstance*> rafts = rig.Instances(R::obj_skullraft);
    if (rafts.size() != static_cast<size_t>(kRows * kPerRaftRow)) Fail("the rafts are not as built");
    int fronts = 0;
    for (CInstance* r : rafts)
        if (rig.Get(r, "myright").Real() == -4) {
            ++fronts;
            if (rig.Get(r, "length").Real() != 16.0 * (kPerRaftRow - 1)) Fail("a front raft measured its row wrong");
        }
    if (fronts != kRows) Fail("not one front raft per row");
    constexpr int kRoomStart = 4, kOther = 7;
    for (auto _ : state)
        for (CInstance* r : rafts) {
            rig.Set(r, "length", 0);
            kit::EventPerform(r, r, kOther, kRoomStart);
        }
    state.counters["rafts"] = static_cast<double>(rafts.size());
}
BENCHMARK(BM_RaftRoomStart)->Unit(benchmark::kMillisecond);

}  // namespace
