// The block ghost: its changes of form with the player's x and facing written every step, the guard
// around the block, the player standing on it, leaving the view while chasing, and never more than
// one solid of its own, however it turned back into a block.
#include "WorldEnemies.h"

#include <cmath>

namespace ZK_UNITY_ID {

using worldtest::Floor;
using BlockGhostTest = worldtest::WorldTest;

// The obj_solid instances made since `mark` (the ghost's), the level's own ground not counted.
std::vector<CInstance*> SolidsSince(const gamerig::GameRig& rig, int mark) {
    std::vector<CInstance*> out;
    for (CInstance* s : rig.Instances(R::obj_solid))
        if (s->id > mark) out.push_back(s);
    return out;
}

// The player's back turned to a ghost on its left: facing right.
constexpr double kAway = 1, kLooks = -1;

// Block, the player turns away: frame 1 for 4 steps with the solid still there, then frame 2, the
// solid gone and speed 1 toward the player; the player looks at it: frame 1 and speed 0 for 4 steps,
// then frame 0 with a new solid at its own, off-grid place. Each change leaves it deaf to the
// player (ready 0) for 8 steps from its start.
TEST_F(BlockGhostTest, ChangesFormAsThePlayerTurns) {
    ASSERT_NE(Build(Floor({{18, 'P'}})), nullptr);
    ASSERT_NE(player, nullptr);
    const int mark = enemykit::Mark(rig);
    CInstance* ghost = enemykit::Spawn(rig, R::obj_blocksprook, 160, 96);
    ASSERT_EQ(SolidsSince(rig, mark).size(), 1u);
    EXPECT_EQ(SolidsSince(rig, mark)[0]->x, 160);
    EXPECT_EQ(SolidsSince(rig, mark)[0]->y, 96);
    const int start = rig.StepNumber();
    const int ready = enemykit::AlarmStep(start, 8, enemykit::Armed::Later);
    const int away = ready + 3, looks = away + 12;  // the player turns away, then looks back
    const int ghostAt = enemykit::AlarmStep(away, 4, enemykit::Armed::Later);
    const int blockAt = enemykit::AlarmStep(looks, 4, enemykit::Armed::Later);
    enemykit::Trace trace{{ghost}, {"x", "y", "image_index", "speed", "direction", "ready", "movenow"}};
    for (int step = start + 1; step <= looks + 12; ++step) {
        SCOPED_TRACE(step);
        rig.Set(player, "direct", step >= away && step < looks ? kAway : kLooks);
        rig.Set(player, "x", 296);
        const double aim = worldtest::Direction(ghost->x, ghost->y, player->x, player->y);
        trace.Step(rig);
        double frame = 0, speed = 0;
        bool notReady = step < ready;
        if (step >= away && step < ghostAt) frame = 1;
        else if (step >= ghostAt && step < looks) frame = 2, speed = 1;
        else if (step >= looks && step < blockAt) frame = 1;
        if ((step >= away && step < away + 8) || (step >= looks && step < looks + 8)) notReady = true;
        ASSERT_EQ(rig.Num(ghost, "image_index"), frame) << trace.Table();
        ASSERT_EQ(rig.Num(ghost, "speed"), speed) << trace.Table();
        ASSERT_EQ(rig.Num(ghost, "ready"), notReady ? 0 : 1) << trace.Table();
        const std::vector<CInstance*> solids = SolidsSince(rig, mark);
        ASSERT_EQ(solids.size(), frame == 2 || (step >= looks && step < blockAt) ? 0u : 1u) << trace.Table();
        if (step == ghostAt) {
            EXPECT_NEAR(worldtest::Apart(rig.Num(ghost, "direction"), aim), 0, 1e-3) << "at the player" << trace.Table();
            EXPECT_EQ(rig.Num(ghost, "direct"), 1);
        }
        if (step >= blockAt) {
            ASSERT_EQ(solids[0]->x, ghost->x) << "where it stopped";
            ASSERT_EQ(solids[0]->y, ghost->y);
        }
    }
    EXPECT_NE(std::fmod(ghost->x, 16), 0) << "off the grid";
    EXPECT_GT(ghost->x, 160 + 4) << "it moved toward the player";
}

// On the block (inside the guard) with its back turned the player keeps it a block; stepping out of
// the guard starts the change. Back on it during the half-change, the player stands until the
// solid goes and then falls through.
TEST_F(BlockGhostTest, APlayerOnTheBlockKeepsItAndFallsThroughDuringTheChange) {
    std::vector<std::string> map = Floor({});
    map[9][10] = 'O';
    map[8][10] = 'P';
    ASSERT_NE(Build(map), nullptr);
    ASSERT_NE(player, nullptr);
    CInstance* ghost = One(R::obj_blocksprook);
    ASSERT_NE(ghost, nullptr);
    rig.Set(player, "invincible", -1);  // no contact while it falls through the ghost
    enemykit::Trace trace{{ghost, player}, {"x", "y", "image_index", "bbox_bottom", "vspeed"}};
    for (int k = 0; k < 20; ++k) {
        rig.Set(player, "x", 172);
        rig.Set(player, "direct", kAway);
        trace.Step(rig);
        ASSERT_EQ(rig.Num(ghost, "image_index"), 0) << trace.Table();
        ASSERT_EQ(rig.Num(player, "bbox_bottom"), 143) << "standing on it" << trace.Table();
    }
    ASSERT_EQ(rig.Num(ghost, "ready"), 1);
    rig.Set(player, "x", 260);
    rig.Set(player, "y", 160);
    trace.Step(rig);
    const int began = rig.StepNumber();
    ASSERT_EQ(rig.Num(ghost, "image_index"), 1) << "out of the guard: the change begins" << trace.Table();
    rig.Set(player, "x", 172);
    rig.Set(player, "y", 112);
    rig.Set(player, "vspeed", 0);
    const int gone = enemykit::AlarmStep(began, 4, enemykit::Armed::Later);
    while (rig.StepNumber() < gone - 1) {
        trace.Step(rig);
        ASSERT_EQ(rig.Num(player, "bbox_bottom"), 143) << "on the half-changed block" << trace.Table();
    }
    trace.Step(rig, 6);
    EXPECT_EQ(rig.Num(ghost, "image_index"), 2) << trace.Table();
    EXPECT_GT(rig.Num(player, "bbox_bottom"), 145) << "falling through" << trace.Table();
}

// Chasing, it leaves the view (20 px beyond the left edge, still awake): 4 steps later it is a block
// out there and stays one. Back in view, with its back-turned memory still set, the player looking
// at it starts a second change to block form: its one solid is made again, never a second one.
// Turned to chase again it leaves no solid in its old place, and killed as a block it leaves none.
TEST_F(BlockGhostTest, NeverLeavesASecondSolidBehind) {
    ASSERT_NE(Build(Floor({{18, 'P'}}, 40)), nullptr);
    ASSERT_NE(player, nullptr);
    enemykit::PlaceView(rig, 0, 0);
    rig.Set(player, "direct", kAway);
    const int mark = enemykit::Mark(rig);
    CInstance* ghost = enemykit::Spawn(rig, R::obj_blocksprook, 32, 48, [&](CInstance* i) {
        rig.Set(i, "ready", 1);
        rig.Set(i, "alarm", -1, 0);
    });
    const enemykit::Ref ref(ghost);
    enemykit::Trace trace{{ghost}, {"x", "y", "image_index", "speed", "ready", "movenow"}};
    const auto stepChecked = [&](int n) {
        for (int k = 0; k < n; ++k) {
            trace.Step(rig);
            ASSERT_LE(SolidsSince(rig, mark).size(), 1u) << trace.Table();
        }
    };
    stepChecked(10);
    ASSERT_EQ(rig.Num(ghost, "image_index"), 2) << "chasing" << trace.Table();
    ASSERT_EQ(rig.Num(ghost, "ready"), 1) << trace.Table();

    enemykit::PlaceView(rig, rig.Num(ghost, "bbox_right") + 20, 0);
    stepChecked(1);
    ASSERT_EQ(rig.Num(ghost, "image_index"), 1) << "turning back" << trace.Table();
    const double outX = ghost->x, outY = ghost->y;
    stepChecked(4);
    ASSERT_EQ(rig.Num(ghost, "image_index"), 0) << trace.Table();
    ASSERT_EQ(SolidsSince(rig, mark).size(), 1u);
    EXPECT_EQ(SolidsSince(rig, mark)[0]->x, outX);
    stepChecked(30);
    ASSERT_EQ(rig.Num(ghost, "image_index"), 0) << "a block while out of view" << trace.Table();
    EXPECT_EQ(ghost->x, outX);
    EXPECT_EQ(ghost->y, outY);
    ASSERT_EQ(rig.Num(ghost, "movenow"), 1);

    enemykit::PlaceView(rig, 0, 0);
    rig.Set(player, "direct", kLooks);
    stepChecked(1);
    ASSERT_EQ(rig.Num(ghost, "image_index"), 1) << "the second change" << trace.Table();
    stepChecked(12);
    ASSERT_EQ(rig.Num(ghost, "image_index"), 0) << trace.Table();
    ASSERT_EQ(SolidsSince(rig, mark).size(), 1u);

    rig.Set(player, "direct", kAway);
    stepChecked(14);
    ASSERT_EQ(rig.Num(ghost, "image_index"), 2) << trace.Table();
    EXPECT_TRUE(SolidsSince(rig, mark).empty()) << "nothing left in its old place";
    EXPECT_EQ(kit::Call(B::instance_position, ghost, ghost, outX + 8, outY + 8, R::obj_solid).Real(), kit::kNoone);

    rig.Set(player, "direct", kLooks);
    stepChecked(12);
    ASSERT_EQ(rig.Num(ghost, "image_index"), 0) << trace.Table();
    ASSERT_EQ(SolidsSince(rig, mark).size(), 1u);
    const int made = enemykit::Mark(rig);
    enemykit::PerformUser(ghost, ghost, 0);
    EXPECT_FALSE(Alive(ref));
    EXPECT_TRUE(SolidsSince(rig, mark).empty()) << "killed as a block, it leaves no solid";
    EXPECT_EQ(enemykit::Of(enemykit::Inventory(rig, made), "obj_enemy_dead").size(), 1u);
}

}  // namespace
