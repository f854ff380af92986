// The throwers in sections built by the level controller: the throw rhythm of each member by the
// runner's alarm counts, what each throw writes on its shot, the facing, the jumps (hop, high jump
// through a block row, the drop through the row stood on), the wait for footing and the heavy
// thrower's landing thump.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "HazardKit.h"

namespace ZK_UNITY_ID {

using hazardkit::HazardTest;

struct Member {
    const char* name;
    char cell;
    int object, shot, normal, pose;
    double spawnX, launch;
    bool mirrors;          // the shot's image_xscale is the facing
    bool sounds;           // snd_hammer with each throw
    std::vector<int> poseFrom;   // the steps the pose starts in
    std::vector<int> throws;     // the steps a shot is made in
};

// Steps counted from the build; the runner counts a lower alarm's arming in the same step, so a
// 25-step pose armed by alarm 2 ends after 24, and a rest armed by alarm 3 restarts a step early.
const Member kMembers[] = {
    {"hammer", 'H', R::obj_hammerzenk, R::obj_zenkhammer, R::spr_hammerzenk, R::spr_hammerzenk_throw, 8, 1.5, false, true,
     {25, 124, 223}, {49, 148, 247}},
    {"fire", 'F', R::obj_firezenk, R::obj_zenkfire, R::spr_firezenk, R::spr_firezenk_spit, 8, 3, true, false,
     {25, 124, 223}, {25, 124, 223}},
    // The wind-up at 149 comes a step before the jump at 150, so the throw at 173 leaves in the air.
    {"boomerang", 'B', R::obj_boomerangzenk, R::obj_boomerang, R::spr_boomerangzenk, R::spr_boomerangzenk_throw, 0, 1.5,
     false, true, {25, 149}, {49, 173}},
    {"brunt", 'U', R::obj_bruntzenk, R::obj_zenkhammer, R::spr_bruntzenk, R::spr_bruntzenk_throw, 0, 1.5, false, true,
     {25, 124, 223}, {49, 148, 247}},
};

class ThrowerRhythm : public HazardTest, public ::testing::WithParamInterface<Member> {};

// On open ground with the player to the right: the rhythm, the shot at its spawn point with its
// speed (and mirror), one snd_hammer per throw, and the pose for 24 steps.
TEST_P(ThrowerRhythm, ThrowsOnTheRunnersBeat) {
    const Member& m = GetParam();
    std::vector<std::string> rows = enemykit::Flat(30);
    rows[11][10] = m.cell;
    rows[11][26] = 'P';
    ASSERT_NE(BuildHazards(rows), nullptr);
    ASSERT_EQ(rig.Instances(m.object).size(), 1u);
    CInstance* t = rig.Instances(m.object)[0];
    const size_t from = rig.Log().size();

    std::set<int> seen;
    for (CInstance* s : rig.Instances(m.shot)) seen.insert(s->id);
    std::vector<int> throws, poseFrom, poseLengths;
    std::string failures;
    int last = -1, run = 0;
    for (int k = 1; k <= 250; ++k) {
        const double x = t->x, y = t->y;
        rig.Step();
        const bool pose = t->sprite_index == m.pose;
        if (pose && last != m.pose) poseFrom.push_back(k);
        if (pose) ++run;
        if (!pose && run > 0) poseLengths.push_back(std::exchange(run, 0));
        if (!pose && t->sprite_index != m.normal) failures += "step " + std::to_string(k) + ": a third sprite\n";
        last = t->sprite_index;
        for (CInstance* s : rig.Instances(m.shot)) {
            if (!seen.insert(s->id).second) continue;
            throws.push_back(k);
            EXPECT_EQ(rig.Num(s, "xstart"), static_cast<float>(x + m.spawnX)) << "step " << k;
            EXPECT_EQ(rig.Num(s, "ystart"), y) << "step " << k;
            EXPECT_EQ(rig.Num(s, "hspeed"), m.launch) << "facing right at step " << k;
            EXPECT_EQ(s->image_xscale, 1) << "step " << k;
        }
    }
    EXPECT_EQ(failures, "");
    EXPECT_EQ(throws, m.throws);
    EXPECT_EQ(poseFrom, m.poseFrom);
    // Each pose lasts 24 steps (the last may still be on at the end).
    EXPECT_EQ(poseLengths, std::vector<int>(m.poseFrom.size() - (run > 0 ? 1 : 0), 24));
    std::vector<int> hammer = PlaySteps("snd_hammer", from);
    for (int& s : hammer) s -= built;
    EXPECT_EQ(hammer, m.sounds ? m.throws : std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(Members, ThrowerRhythm, ::testing::ValuesIn(kMembers),
                         [](const ::testing::TestParamInfo<Member>& i) { return std::string(i.param.name); });

// The facing follows the player (equal x counts as right), stays as it was without one, and the
// shot takes the facing of the moment it leaves, not the walk's way nor the wind-up's facing.
TEST_F(HazardTest, ThrowerFacesThePlayerAndThrowsThatWay) {
    std::vector<std::string> rows = enemykit::Flat(30);
    rows[11][10] = 'H';
    rows[11][26] = 'P';
    ASSERT_NE(BuildHazards(rows), nullptr);
    ASSERT_NE(player, nullptr);
    CInstance* t = rig.Instances(R::obj_hammerzenk).at(0);
    rig.Step();
    EXPECT_EQ(rig.Num(t, "direct"), 1) << "the player to the right";
    EXPECT_EQ(rig.Num(t, "hspeed"), -0.5) << "walking left all the same";

    // Left of it, then on its x exactly.
    rig.Set(player, "x", t->x - 40);
    rig.Step();
    EXPECT_EQ(rig.Num(t, "direct"), -1);
    rig.Set(player, "x", t->x);
    rig.Step();
    EXPECT_EQ(rig.Num(t, "direct"), 1) << "equal x";

    // Wound up facing left at 25, turned right before the throw at 49.
    rig.Set(player, "x", t->x - 40);
    rig.Step(25 - Now());
    ASSERT_EQ(t->sprite_index, R::spr_hammerzenk_throw);
    EXPECT_EQ(rig.Num(t, "direct"), -1);
    rig.Step(10);
    rig.Set(player, "x", t->x + 60);
    const int mark = enemykit::Mark(rig);
    rig.Step(49 - Now());
    const auto shots = enemykit::Of(enemykit::Inventory(rig, mark), "obj_zenkhammer");
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].hspeed, 1.5);
    EXPECT_LT(rig.Num(t, "hspeed"), 0) << "still walking left";

    // Without a player the last facing stays; one made with no player keeps its start, left.
    rig.Step();
    ASSERT_EQ(rig.Num(t, "direct"), 1);
    for (CInstance* p : rig.Instances(R::obj_vorlo)) kit::Call(B::instance_destroy, p, p);
    CInstance* alone = enemykit::Spawn(rig, R::obj_hammerzenk, 64, 176);
    rig.Step(5);
    EXPECT_EQ(rig.Num(t, "direct"), 1);
    EXPECT_EQ(rig.Num(alone, "direct"), -1);
}

// The sprites' origin is their left edge, so a thrower facing left is drawn mirrored from
// round(x) + 16 over the same 16 columns; the heavy one, centred, from round(x) either way.
TEST_F(HazardTest, ThrowersDrawOverTheirOwnColumns) {
    std::vector<std::string> rows = enemykit::Flat(30);
    rows[11][6] = 'H';
    rows[11][14] = 'U';
    rows[11][26] = 'P';
    ASSERT_NE(BuildHazards(rows), nullptr);
    rig.LogCalls({"draw_sprite_ext"});
    rig.Step();
    struct Row {
        int object;
        double direct;
        const char* args;  // x, y, xscale, yscale, angle as the call shows them
    };
    const Row table[] = {
        {R::obj_hammerzenk, 1, ", 100, 150.25, 1, 1, 0,"},
        {R::obj_hammerzenk, -1, ", 116, 150.25, -1, 1, 0,"},
        {R::obj_bruntzenk, 1, ", 100, 150.25, 1, 1, 0,"},
        {R::obj_bruntzenk, -1, ", 100, 150.25, -1, 1, 0,"},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(::testing::Message() << r.object << " facing " << r.direct);
        CInstance* t = rig.Instances(r.object).at(0);
        rig.Set(t, "x", 100.4);
        rig.Set(t, "y", 150.25);
        rig.Set(t, "direct", r.direct);
        const size_t from = rig.Log().size();
        enemykit::Perform(t, t, 8 /* draw */, 0);
        size_t calls = 0;
        for (size_t k = from; k < rig.Log().size(); ++k)
            if (rig.Log()[k].find("call draw_sprite_ext(") != std::string::npos) {
                ++calls;
                EXPECT_NE(rig.Log()[k].find(r.args), std::string::npos) << rig.Log()[k];
            }
        EXPECT_EQ(calls, 1u);
    }
}

// The jumps, 150 steps after the build: a hop on open ground that never passes a floor; the high
// jump under a block row 55 px over the feet, floors ignored from the next step to 14 steps later;
// the hop from a block row, then the drop through it from 27 steps after the jump to 43, the fall
// held to the cap (the runner adds gravity after the Step's cut), onto the floor below.
TEST_F(HazardTest, JumpsHopThroughAndDown) {
    struct Row {
        const char* what;
        char cell;
        int standRow;        // the row the thrower's feet are on
        int blocksRow;       // -1 none
        double vspeed;       // after the jump step (the runner's gravity added)
        int passFrom, passTo;  // steps after the jump with throughsolid 1 (0 0: never)
        double endY;         // standing at the end
    };
    const Row rows[] = {
        {"hop", 'H', 11, -1, -3.75, 0, 0, 176},
        {"high jump", 'H', 11, 8, -6.75, 1, 14, 112},
        {"brunt's high jump", 'U', 11, 8, -6.75, 1, 14, 96},
        {"drop", 'H', 6, 7, -3.75, 27, 43, 176},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::string> map = enemykit::Flat(24);
        map[row.standRow][10] = row.cell;
        map[11][22] = 'P';
        if (row.blocksRow >= 0)
            for (int c = 3; c <= 15; ++c) map[row.blocksRow][c] = 'x';
        ASSERT_NE(BuildHazards(map), nullptr);
        const int object = row.cell == 'U' ? R::obj_bruntzenk : R::obj_hammerzenk;
        ASSERT_EQ(rig.Instances(object).size(), 1u);
        CInstance* t = rig.Instances(object)[0];
        enemykit::Trace trace{{t}, {"y", "vspeed", "gravity", "throughsolid"}};
        trace.Step(rig, 149 - Now());
        const float before = t->y;
        ASSERT_EQ(rig.Num(t, "gravity"), 0) << trace.Table();
        trace.Step(rig);
        EXPECT_EQ(rig.Num(t, "vspeed"), row.vspeed) << trace.Table();
        EXPECT_EQ(rig.Num(t, "gravity"), 0.25) << trace.Table();
        EXPECT_EQ(t->y, static_cast<float>(before - 1 + row.vspeed)) << trace.Table();
        std::vector<int> passing;
        double lowest = t->y, fastest = 0;
        for (int after = 1; after <= 70; ++after) {
            trace.Step(rig);
            if (rig.Num(t, "throughsolid") == 1) {
                passing.push_back(after);
                fastest = std::max(fastest, rig.Num(t, "vspeed"));
            }
            lowest = std::max<double>(lowest, t->y);
        }
        if (row.passFrom == 0) {
            EXPECT_TRUE(passing.empty()) << trace.Table();
            EXPECT_LE(lowest, row.endY) << "never below its floor\n" << trace.Table();
        } else {
            ASSERT_FALSE(passing.empty()) << trace.Table();
            EXPECT_EQ(passing.front(), row.passFrom) << trace.Table();
            EXPECT_EQ(passing.back(), row.passTo) << trace.Table();
            EXPECT_EQ(passing.size(), static_cast<size_t>(row.passTo - row.passFrom + 1)) << trace.Table();
            // The drop reaches the cap and no more: 4 after the Step, 4.25 once the runner adds gravity.
            if (row.passFrom > 1) {
                EXPECT_EQ(fastest, 4.25) << trace.Table();
            } else {
                EXPECT_LE(fastest, 4.25) << trace.Table();
            }
        }
        EXPECT_EQ(t->y, row.endY) << trace.Table();
        EXPECT_EQ(rig.Num(t, "gravity"), 0) << trace.Table();
    }
}

// A thrower kept in the air when its throw is due asks every step and starts the throw (the fire
// thrower throws, the others wind up) in the first step after the one that set it down.
TEST_F(HazardTest, ThrowWaitsForFooting) {
    for (const char cell : {'H', 'F'}) {
        SCOPED_TRACE(cell);
        std::vector<std::string> map = enemykit::Flat(24);
        map[11][10] = cell;
        map[11][22] = 'P';
        ASSERT_NE(BuildHazards(map), nullptr);
        const int object = cell == 'H' ? R::obj_hammerzenk : R::obj_firezenk;
        const int pose = cell == 'H' ? R::spr_hammerzenk_throw : R::spr_firezenk_spit;
        CInstance* t = rig.Instances(object).at(0);
        const int mark = enemykit::Mark(rig);
        while (Now() < 40) {
            rig.Set(t, "y", 120);
            rig.Set(t, "vspeed", 0);
            rig.Step();
            ASSERT_NE(t->sprite_index, pose) << "step " << Now();
        }
        int landed = -1;
        while (landed < 0 && Now() < 100) {
            rig.Step();
            if (rig.Num(t, "gravity") == 0) landed = Now();
            else ASSERT_NE(t->sprite_index, pose) << "step " << Now();
        }
        ASSERT_GT(landed, 0);
        EXPECT_EQ(t->y, 176);
        EXPECT_NE(t->sprite_index, pose) << "not in the step that set it down";
        rig.Step();
        EXPECT_EQ(t->sprite_index, pose);
        EXPECT_EQ(enemykit::Of(enemykit::Inventory(rig, mark), cell == 'F' ? "obj_zenkfire" : "obj_zenkhammer").size(),
                  cell == 'F' ? 1u : 0u);
    }
}

// The heavy thrower thumps once for each landing after a jump, in the step it lands, and not for
// a walk off a ledge.
TEST_F(HazardTest, BruntThumpsOnlyAfterItsJumps) {
    std::vector<std::string> map = enemykit::Flat(24);
    for (int c = 5; c <= 9; ++c) map[8][c] = '#';
    map[7][5] = 'U';  // its box half over the ledge's left end: it walks off within a few steps
    map[11][22] = 'P';
    ASSERT_NE(BuildHazards(map), nullptr);
    CInstance* t = rig.Instances(R::obj_bruntzenk).at(0);
    const size_t from = rig.Log().size();
    std::vector<int> landings;
    double gravity = 0;
    bool fell = false;
    for (int k = 1; k <= 340; ++k) {
        rig.Step();
        const double g = rig.Num(t, "gravity");
        if (g == 0 && gravity != 0 && k > 150) landings.push_back(k);
        if (t->y == 160 && k < 150) fell = true;
        gravity = g;
    }
    ASSERT_TRUE(fell) << "down on the floor before the first jump";
    std::vector<int> thumps = PlaySteps("snd_krumpf", from);
    for (int& s : thumps) s -= built;
    EXPECT_EQ(landings.size(), 2u);
    EXPECT_EQ(thumps, landings);
}

}  // namespace
