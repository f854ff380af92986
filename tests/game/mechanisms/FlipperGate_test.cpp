// The flipper gates in a built section: each gate's bands, frames, block and sounds through a press
// from the closed side, an opening, a stay in the passage and the closing; and the block that waits
// for a player who dropped through and jumped straight back into it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StagePieces.h"

namespace ZK_UNITY_ID {

const std::map<char, gamerig::Cell> kCells = {{'t', {"TOP FLIPPERS", "", "", ""}},
                                               {'u', {"BOTTOM FLIPPERS", "", "", ""}},
                                               {'{', {"LEFT FLIPPERS", "", "", ""}},
                                               {'}', {"RIGHT FLIPPERS", "", "", ""}}};

class FlipperGate : public enemykit::SectionTest {
protected:
    // The player's box with its top-left corner at (left, top), at rest.
    void PlaceBox(double left, double top) { pieces::PlaceBox(rig, player, left, top); }
    double Height() const { return pieces::BoxHeight(rig, player); }
    // The gate's block, or null while it has none.
    CInstance* Block(CInstance* gate) const { return pieces::Kept(rig, gate, "mysolid", R::obj_solid); }
    bool Overlaps(CInstance* block) const {
        return rig.Num(player, "bbox_right") >= rig.Num(block, "bbox_left") &&
               rig.Num(player, "bbox_left") <= rig.Num(block, "bbox_right") &&
               rig.Num(player, "bbox_bottom") >= rig.Num(block, "bbox_top") &&
               rig.Num(player, "bbox_top") <= rig.Num(block, "bbox_bottom");
    }
};

// Per gate, the player held at chosen places: pressing against the closed side shows frame 3 and
// bumps once (the top gate silently) while the block stays; leaving ends the press; the open side's
// band opens it with a kick, the block gone in that very step, frame 1 two steps later and frame 2
// four steps later; the passage keeps it open; once the player has left, frame 1 after two steps and,
// four steps after, frame 0 with the block back in that step.
TEST_F(FlipperGate, EachGateOpensOneWayAndShutsBehind) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[3][1] = 't';
    rows[3][7] = 'u';
    rows[2][14] = '{';
    rows[2][19] = '}';
    rows[11][22] = 'P';
    ASSERT_NE(Build(rows, kCells), nullptr);
    ASSERT_NE(player, nullptr);
    const double h = Height();
    struct Row {
        const char* name;
        int object;
        bool horizontal, bumps;
        double openL, openT, closedL, closedT;  // box corners from the gate's (x, y)
    };
    const Row table[] = {
        {"top", R::obj_flippers_top, true, false, 27, -h, 27, 16},
        {"bottom", R::obj_flippers_bottom, true, true, 27, 16, 27, -h},
        {"left", R::obj_flippers_left, false, true, -10, 20, 16, 20},
        {"right", R::obj_flippers_right, false, true, 16, 20, -10, 20},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(rig.Instances(r.object).size(), 1u);
        CInstance* gate = rig.Instances(r.object)[0];
        const double gx = gate->x, gy = gate->y;
        CInstance* block = Block(gate);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(rig.Num(block, "bbox_left"), gx);
        EXPECT_EQ(rig.Num(block, "bbox_top"), gy);
        EXPECT_EQ(rig.Num(block, "bbox_right"), gx + (r.horizontal ? 63 : 15));
        EXPECT_EQ(rig.Num(block, "bbox_bottom"), gy + (r.horizontal ? 15 : 63));
        enemykit::Trace trace{{gate}, {"ready", "image_index", "issolid"}};
        // Held at a place for one step.
        const auto at = [&](double l, double t) {
            PlaceBox(l, t);
            trace.Step(rig);
        };
        const auto away = [&] { at(330, 150); };
        const auto frame = [&] { return rig.Num(gate, "image_index"); };
        away();
        EXPECT_EQ(frame(), 0);
        EXPECT_EQ(rig.Num(gate, "ready"), 0);

        size_t mark = rig.Log().size();
        for (int k = 0; k < 3; ++k) {
            at(gx + r.closedL, gy + r.closedT);
            EXPECT_EQ(frame(), 3) << trace.Table();
            EXPECT_EQ(rig.Num(gate, "ready"), 1);
            EXPECT_NE(Block(gate), nullptr);
        }
        EXPECT_EQ(enemykit::Count(rig.PlayedSince(mark), "snd_bump"), r.bumps ? 1u : 0u);
        away();
        EXPECT_EQ(frame(), 0) << trace.Table();
        EXPECT_EQ(rig.Num(gate, "ready"), 0);

        mark = rig.Log().size();
        at(gx + r.openL, gy + r.openT);
        EXPECT_EQ(Block(gate), nullptr) << "gone in the opening step\n" << trace.Table();
        EXPECT_EQ(rig.Num(gate, "ready"), 2);
        EXPECT_EQ(frame(), 0);
        EXPECT_EQ(enemykit::Count(rig.PlayedSince(mark), "snd_kick"), 1u);
        // In the passage (the closed side's band no longer counts once open).
        const double frames[] = {0, 1, 1, 2, 2, 2, 2, 2};
        for (double f : frames) {
            at(gx + r.closedL, gy + r.closedT);
            EXPECT_EQ(frame(), f) << trace.Table();
            EXPECT_EQ(rig.Num(gate, "ready"), 2);
            EXPECT_EQ(Block(gate), nullptr);
        }
        EXPECT_EQ(enemykit::Count(rig.PlayedSince(mark), "snd_kick"), 1u);
        EXPECT_EQ(enemykit::Count(rig.PlayedSince(mark), "snd_bump"), 0u);

        away();
        EXPECT_EQ(rig.Num(gate, "ready"), 3) << trace.Table();
        const double closing[] = {2, 1, 1};
        for (double f : closing) {
            away();
            EXPECT_EQ(frame(), f) << trace.Table();
            EXPECT_EQ(Block(gate), nullptr) << trace.Table();
        }
        away();
        EXPECT_EQ(frame(), 0) << trace.Table();
        EXPECT_EQ(rig.Num(gate, "ready"), 0);
        ASSERT_NE(Block(gate), nullptr) << "back in the step alarm 2 fires\n" << trace.Table();
        EXPECT_EQ(rig.Num(Block(gate), "bbox_right"), gx + (r.horizontal ? 63 : 15));
    }
}

// A player drops through a top gate onto a floor just below the passage, and jumps straight back up
// while the gate shuts: when the gate comes back to shut, the player is inside its block's box but
// clear of the open side's band. The block waits; it appears in the first step after the player has
// left its box, and never holds the player.
TEST_F(FlipperGate, BlockWaitsForAPlayerInsideItsBox) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[4][6] = 't';
    rows[3][8] = 'P';
    ASSERT_NE(Build(rows, kCells), nullptr);
    ASSERT_NE(player, nullptr);
    CInstance* gate = rig.Instances(R::obj_flippers_top).at(0);
    const double gx = gate->x, gy = gate->y;  // 96, 64
    // A floor on which a standing player's box has its top 2 rows below the passage.
    const double floorTop = gy + 18 + Height();
    for (double x = gx; x < gx + 64; x += 16) rig.Create(R::obj_solid, x, floorTop);
    rig.Set(player, "x", gx + 32);
    // The gate's `ready` goes in `log`; a trace row reads every name on every instance.
    enemykit::Trace trace{{player, gate}, {"y", "vspeed", "image_index"}};
    std::string log;
    int shut = -1, steps = 0;
    bool jumped = false, wasInside = false;
    std::vector<bool> inside;  // the player's box in the block's box, after each step
    CInstance* appeared = nullptr;
    int appearedAt = -1;
    const auto inBox = [&] {
        return rig.Num(player, "bbox_right") >= gx && rig.Num(player, "bbox_left") <= gx + 63 &&
               rig.Num(player, "bbox_bottom") >= gy && rig.Num(player, "bbox_top") <= gy + 15;
    };
    for (; steps < 120 && !appeared; ++steps) {
        const double readyBefore = rig.Num(gate, "ready");
        trace.Step(rig);
        log += " " + std::to_string(static_cast<int>(rig.Num(gate, "ready")));
        // Landed on the floor below: jump straight back up.
        if (!jumped && rig.Num(player, "bbox_bottom") == floorTop - 1) {
            rig.Set(player, "vspeed", -2.5);
            rig.Set(player, "state", 2);
            rig.Set(player, "jumpnow", 2);
            jumped = true;
        }
        if (readyBefore == 3 && rig.Num(gate, "ready") < 3) {
            shut = steps;
            wasInside = inBox();
        }
        inside.push_back(inBox());
        if (CInstance* b = Block(gate)) {
            appeared = b;
            appearedAt = steps;
        }
    }
    SCOPED_TRACE("ready by step:" + log);
    ASSERT_TRUE(jumped) << trace.Table();
    ASSERT_GE(shut, 0) << "the gate shut\n" << trace.Table();
    ASSERT_TRUE(wasInside) << "the player was inside the block's box when the gate shut\n" << trace.Table();
    ASSERT_NE(appeared, nullptr) << trace.Table();
    EXPECT_GT(appearedAt, shut) << trace.Table();
    EXPECT_FALSE(inside[static_cast<size_t>(appearedAt)]) << trace.Table();
    EXPECT_FALSE(Overlaps(appeared)) << trace.Table();
    // The first step after leaving: the player was still inside at the end of the step before the
    // one that left, and the block came in the step after that.
    EXPECT_FALSE(inside[static_cast<size_t>(appearedAt) - 1]) << trace.Table();
    EXPECT_TRUE(inside[static_cast<size_t>(appearedAt) - 2]) << trace.Table();
    // It never holds the player afterwards either.
    for (int k = 0; k < 30; ++k) {
        trace.Step(rig);
        ASSERT_NE(Block(gate), nullptr);
        EXPECT_FALSE(Overlaps(Block(gate))) << trace.Table();
    }
}

}  // namespace
