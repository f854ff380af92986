// The expanding platforms in built sections: the clock of each variant as the runner counts it, the
// blocks' places at every arrival, the rider taken up by the last block that snaps it, and the push
// of the fast blocks without any sideways carry.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "StagePieces.h"

namespace ZK_UNITY_ID {

using enemykit::AlarmStep;
using enemykit::Armed;
using ExpandPlatformTest = enemykit::SectionTest;

const std::map<char, gamerig::Cell> kCells = {{'H', {"H EXPAND PLATFORM", "", "", ""}},
                                               {'V', {"V EXPAND PLATFORM", "", "", ""}},
                                               {'Y', {"HV EXPAND PLATFORM", "", "", ""}}};

// Phases 0-3 move sideways, 4-7 up and down: unfold, unfolded, fold, folded.
struct Change {
    int step, phase;
    bool operator==(const Change&) const = default;
};

// The steps at which a clock of `count` phases from phase `first` changes, through step `until`:
// 60 steps after the build, then 32 and 60 in turn. An alarm armed by a lower-numbered alarm ticks
// in the same step's pass, so every link up the alarm numbers comes a step early; the link back to
// alarm 0 does not.
std::vector<Change> Clock(int first, int count, int until) {
    std::vector<Change> out;
    int step = AlarmStep(0, 60, Armed::Later), alarm = 0;
    while (step <= until) {
        out.push_back({step, first + alarm});
        const int next = (alarm + 1) % count;
        step = AlarmStep(step, alarm % 2 == 0 ? 32 : 60, next > alarm ? Armed::ThisStep : Armed::Later);
        alarm = next;
    }
    return out;
}

struct Blocks {
    CInstance* b[4];  // myblock1 to myblock4
};

class Expand : public ExpandPlatformTest {
protected:
    // Builds the map; steps are counted from the build on.
    void Section(const std::vector<std::string>& rows) {
        ASSERT_NE(Build(rows, kCells), nullptr);
        base = rig.StepNumber();
    }
    int Now() const { return rig.StepNumber() - base; }
    // Steps until step `k` has run.
    void RunTo(int k, enemykit::Trace& trace) {
        while (Now() < k) trace.Step(rig);
    }
    Blocks BlocksOf(CInstance* platform) {
        Blocks out{};
        const char* names[] = {"myblock1", "myblock2", "myblock3", "myblock4"};
        for (int k = 0; k < 4; ++k) out.b[k] = pieces::Kept(rig, platform, names[k], R::obj_expandplatblock);
        return out;
    }
    int base = 0;
};

// Over two whole cycles of the longest clock: every change of the blocks' speeds is a phase of the
// clock at the step the runner's alarm pass gives it (181 steps a cycle for the one-axis variants,
// 361 for the two-axis one, where the unrounded counts would be 184 and 368), and every arrival puts
// each block exactly on its place, the platform never moving.
TEST_F(Expand, EachVariantRunsItsClockAndArrivesExactly) {
    std::vector<std::string> rows = enemykit::Flat(30);
    rows[4][5] = 'H';
    rows[4][14] = 'V';
    rows[4][23] = 'Y';
    rows[11][1] = 'P';
    Section(rows);
    const int kUntil = 2 * 361 + 70;
    struct Variant {
        int object, first, count;
    };
    const Variant variants[] = {{R::obj_expandplatform_h, 0, 4}, {R::obj_expandplatform_v, 4, 4}, {R::obj_expandplatform_hv, 0, 8}};
    CInstance* platforms[3];
    Blocks blocks[3];
    std::vector<Change> seen[3];
    double last[3][8] = {};
    int phase[3] = {7, 7, 7};
    for (int v = 0; v < 3; ++v) {
        ASSERT_EQ(rig.Instances(variants[v].object).size(), 1u);
        platforms[v] = rig.Instances(variants[v].object)[0];
        blocks[v] = BlocksOf(platforms[v]);
        for (CInstance* b : blocks[v].b) {
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->x, platforms[v]->x);
            EXPECT_EQ(b->y, platforms[v]->y);
        }
    }
    ASSERT_EQ(rig.Instances(R::obj_expandplatblock).size(), 12u);
    while (Now() < kUntil) {
        rig.Step();
        const int step = Now();
        for (int v = 0; v < 3; ++v) {
            SCOPED_TRACE("variant " + std::to_string(v) + " step " + std::to_string(step));
            double now[8];
            for (int k = 0; k < 4; ++k) {
                now[2 * k] = rig.Num(blocks[v].b[k], "hspeed");
                now[2 * k + 1] = rig.Num(blocks[v].b[k], "vspeed");
            }
            if (!std::equal(now, now + 8, last[v])) {
                const double fast = now[4] != 0 ? now[4] : now[5];  // myblock3 leads outwards
                if (fast != 0) phase[v] = (now[5] != 0 ? 4 : 0) + (fast > 0 ? 0 : 2);
                else phase[v] = (phase[v] + 1) % 8;
                seen[v].push_back({step, phase[v]});
                if (fast == 0) {
                    // An arrival: unfolded at ±16 (slow) and ±32 (fast) along its axis, or folded.
                    const bool unfolded = phase[v] % 4 == 1;
                    const double offsets[4] = {16, -16, 32, -32};
                    for (int k = 0; k < 4; ++k) {
                        const double d = unfolded ? offsets[k] : 0;
                        const bool vertical = phase[v] >= 4;
                        EXPECT_EQ(blocks[v].b[k]->x, platforms[v]->x + (vertical ? 0 : d)) << "block " << k + 1;
                        EXPECT_EQ(blocks[v].b[k]->y, platforms[v]->y + (vertical ? d : 0)) << "block " << k + 1;
                    }
                }
                std::copy(now, now + 8, last[v]);
            }
        }
    }
    EXPECT_EQ(seen[0], Clock(0, 4, kUntil));
    EXPECT_EQ(seen[1], Clock(4, 4, kUntil));
    EXPECT_EQ(seen[2], Clock(0, 8, kUntil));
    // The measured cycles.
    EXPECT_EQ(seen[0].at(4).step - seen[0].at(0).step, 181);
    EXPECT_EQ(seen[2].at(8).step - seen[2].at(0).step, 361);
    for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(platforms[v]->x, (v == 0 ? 5 : v == 1 ? 14 : 23) * 16);
        EXPECT_EQ(platforms[v]->y, 64);
    }
}

// A player standing on a folded vertical platform: when it unfolds, the block going down snaps the
// player first and the block going up (made after it) snaps it last, so the player rides up on
// myblock4 to the column's top; when the column folds the player is lowered with that block.
TEST_F(Expand, RiderGoesUpAndDownWithTheLastSnappingBlock) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[8][10] = 'V';
    rows[7][10] = 'P';
    Section(rows);
    ASSERT_NE(player, nullptr);
    CInstance* platform = rig.Instances(R::obj_expandplatform_v).at(0);
    const Blocks b = BlocksOf(platform);
    CInstance* top = b.b[3];
    rig.Set(player, "x", 168);
    const std::vector<Change> clock = Clock(4, 4, 400);
    enemykit::Trace trace{{player, top, b.b[2]}, {"y", "vspeed"}};
    RunTo(clock[0].step - 1, trace);
    ASSERT_EQ(rig.Num(player, "y"), 128 - 32) << "standing on the folded platform\n" << trace.Table();
    // Unfolding: the player's feet stay on myblock4's top in every step, up to the column's top.
    while (Now() < clock[1].step) {
        trace.Step(rig);
        ASSERT_EQ(rig.Num(player, "bbox_bottom"), rig.Num(top, "bbox_top") - 1) << "step " << Now() << "\n" << trace.Table();
    }
    EXPECT_EQ(rig.Num(top, "y"), 128 - 32);
    EXPECT_EQ(rig.Num(player, "y"), 128 - 64) << trace.Table();
    // Resting unfolded, then folding: lowered with it, back onto the platform's cell.
    RunTo(clock[2].step - 1, trace);
    while (Now() < clock[3].step) {
        trace.Step(rig);
        ASSERT_EQ(rig.Num(player, "bbox_bottom"), rig.Num(top, "bbox_top") - 1) << "step " << Now() << "\n" << trace.Table();
    }
    EXPECT_EQ(rig.Num(player, "y"), 128 - 32) << trace.Table();
    EXPECT_EQ(rig.Num(player, "x"), 168) << "nothing moves the rider sideways";
}

// A player standing on the floor right against a folded sideways platform is pushed out by the fast
// block a pixel a step until it arrives; folding back pulls nobody along. A player standing on the
// platform when it unfolds stays where it is while the blocks slide out under it.
TEST_F(Expand, FastBlockPushesAndNothingCarriesSideways) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[11][10] = 'H';
    rows[11][12] = 'P';
    Section(rows);
    ASSERT_NE(player, nullptr);
    CInstance* platform = rig.Instances(R::obj_expandplatform_h).at(0);
    const Blocks b = BlocksOf(platform);
    // Right against the platform's right edge (x 160 to 175).
    rig.Set(player, "x", 181);
    const std::vector<Change> clock = Clock(0, 4, 500);
    enemykit::Trace trace{{player, b.b[2]}, {"x", "hspeed"}};
    RunTo(clock[0].step - 1, trace);
    ASSERT_EQ(rig.Num(player, "bbox_left"), 176) << trace.Table();
    ASSERT_EQ(rig.Num(player, "y"), 160) << trace.Table();
    while (Now() < clock[1].step - 1) {
        const double before = rig.Num(player, "x");
        trace.Step(rig);
        ASSERT_EQ(rig.Num(player, "x"), before + 1) << "step " << Now() << "\n" << trace.Table();
    }
    // The runner's clock lets the block travel 31 steps; its arrival puts it on its place, one
    // column into the still player, who gets out of it by its own wall rule once it walks that way.
    trace.Step(rig);
    EXPECT_EQ(rig.Num(b.b[2], "bbox_right"), 160 + 47);
    const double pushed = rig.Num(player, "x");
    EXPECT_EQ(pushed - 181, 31) << trace.Table();
    EXPECT_EQ(rig.Num(player, "bbox_left"), 160 + 47) << trace.Table();
    RunTo(clock[3].step + 5, trace);
    EXPECT_EQ(rig.Num(player, "x"), pushed) << "folding pulls nobody\n" << trace.Table();

    // On top of the folded platform when it unfolds again.
    rig.Set(player, "x", 168);
    rig.Set(player, "y", 176 - 32);
    RunTo(clock[4].step - 1, trace);
    ASSERT_EQ(rig.Num(player, "y"), 144) << trace.Table();
    while (Now() < clock[5].step) {
        trace.Step(rig);
        ASSERT_EQ(rig.Num(player, "x"), 168) << "step " << Now() << "\n" << trace.Table();
        ASSERT_EQ(rig.Num(player, "y"), 144) << "step " << Now() << "\n" << trace.Table();
    }
}

}  // namespace
