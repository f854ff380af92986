// The stalking ghosts: the back-turned test at the centre line, the chase (its sound once, speed 1,
// at most 8 degrees of turn a step, facing the player), the cool-down after each hide, stopping
// out of view, the contacts and the mirrored draw of every ghost.
#include "WorldEnemies.h"

#include <cmath>

namespace ZK_UNITY_ID {

using worldtest::Apart;
using worldtest::Direction;
using worldtest::Floor;
using GhostTest = worldtest::WorldTest;

struct Ghost {
    const char* name;
    int object;
    double h;
    const char* sound;
};
const Ghost kGhosts[] = {{"small", R::obj_sprook, 8, "snd_sprook"}, {"big", R::obj_bigsprook, 32, "snd_sprook2"}};

// A ghost made ready (its first cool-down skipped) at (x, y).
CInstance* ReadyGhost(gamerig::GameRig& rig, int object, double x, double y) {
    return enemykit::Spawn(rig, object, x, y, [&](CInstance* i) {
        rig.Set(i, "ready", 1);
        rig.Set(i, "alarm", -1, 0);
    });
}

size_t Played(const std::vector<std::string>& sounds, const char* name) { return std::count(sounds.begin(), sounds.end(), name); }

// The player 1 px left of, on and 1 px right of the centre line, facing each way: the ghost chases
// only a player right of the line facing right or left of it facing left, and then with its sound,
// speed 1, facing the player's side of its centre and aimed from its top-left corner.
TEST_F(GhostTest, ChasesOnlyAPlayerWithItsBackTurned) {
    ASSERT_NE(Build(Floor({{12, 'P'}})), nullptr);
    ASSERT_NE(player, nullptr);
    for (const Ghost& g : kGhosts)
        for (double dx : {-1.0, 0.0, 1.0})
            for (double facing : {-1.0, 1.0}) {
                SCOPED_TRACE(std::string(g.name) + " dx " + std::to_string(dx) + " facing " + std::to_string(facing));
                rig.Set(player, "direct", facing);
                const double px = player->x, py = player->y;
                CInstance* ghost = ReadyGhost(rig, g.object, px - g.h - dx, 40);
                const double gx = ghost->x, gy = ghost->y;
                const enemykit::Ref ref(ghost);
                const size_t line = rig.Log().size();
                rig.Step();
                ASSERT_EQ(rig.Num(player, "direct"), facing);
                const bool chases = (dx > 0 && facing > 0) || (dx < 0 && facing < 0);
                EXPECT_EQ(rig.Num(ghost, "image_index"), chases ? 1 : 0);
                EXPECT_EQ(rig.Num(ghost, "speed"), chases ? 1 : 0);
                EXPECT_EQ(Played(rig.PlayedSince(line), g.sound), chases ? 1u : 0u);
                if (chases) {
                    EXPECT_EQ(rig.Num(ghost, "direct"), dx > 0 ? 1 : -1);
                    EXPECT_NEAR(rig.Num(ghost, "direction"), Direction(gx, gy, px, py), 1e-3);
                }
                Remove(ref);
            }
}

// A long chase sounds once, keeps speed 1, faces the player and never turns more than 8 degrees in
// a step, also when the aim swings across 0 degrees (the ghost moved to below the player's line).
TEST_F(GhostTest, ALongChaseTurnsAtMost8DegreesAStep) {
    ASSERT_NE(Build(Floor({{18, 'P'}})), nullptr);
    ASSERT_NE(player, nullptr);
    rig.Set(player, "direct", 1);  // its back to the ghosts on its left
    for (const Ghost& g : kGhosts) {
        SCOPED_TRACE(g.name);
        CInstance* ghost = ReadyGhost(rig, g.object, 20, 10);
        const enemykit::Ref ref(ghost);
        enemykit::Trace trace{{ghost}, {"x", "y", "speed", "direction", "direct", "image_index"}};
        const size_t line = rig.Log().size();
        trace.Step(rig);
        ASSERT_EQ(rig.Num(ghost, "image_index"), 1) << trace.Table();
        bool swung = false;
        for (int k = 0; k < 40; ++k) {
            if (k == 10) {
                rig.Set(ghost, "y", 200 - g.h);  // the aim now slightly up instead of down
                swung = true;
            }
            const double before = rig.Num(ghost, "direction"), x = ghost->x;
            const double aim = Direction(ghost->x, ghost->y, player->x, player->y);
            trace.Step(rig);
            ASSERT_EQ(rig.Num(ghost, "speed"), 1) << trace.Table();
            ASSERT_LE(Apart(rig.Num(ghost, "direction"), before), 8 + 1e-9) << trace.Table();
            if (Apart(before, aim) > 8) ASSERT_NEAR(Apart(rig.Num(ghost, "direction"), before), 8, 1e-9) << trace.Table();
            else ASSERT_NEAR(Apart(rig.Num(ghost, "direction"), aim), 0, 1e-3) << trace.Table();
            ASSERT_EQ(rig.Num(ghost, "direct"), player->x > x + g.h ? 1 : -1) << trace.Table();
        }
        EXPECT_TRUE(swung);
        EXPECT_EQ(Played(rig.PlayedSince(line), g.sound), 1u);
        Remove(ref);
    }
}

// The player turning round every step: each hide starts a cool-down, and the next chase starts on
// the first step with the player's back turned once alarm 0 has made the ghost ready again; every
// chase start sounds once.
TEST_F(GhostTest, AfterEachHideItIgnoresThePlayerFor8Steps) {
    ASSERT_NE(Build(Floor({{18, 'P'}})), nullptr);
    ASSERT_NE(player, nullptr);
    for (const Ghost& g : kGhosts) {
        SCOPED_TRACE(g.name);
        CInstance* ghost = ReadyGhost(rig, g.object, 40, 20);
        const enemykit::Ref ref(ghost);
        enemykit::Trace trace{{ghost}, {"image_index", "ready", "speed"}};
        const size_t line = rig.Log().size();
        int readyAt = rig.StepNumber() + 1, starts = 0, hides = 0;
        double frame = 0;
        for (int k = 0; k < 60; ++k) {
            const int step = rig.StepNumber() + 1;
            const bool away = step % 2 == 0;
            rig.Set(player, "direct", away ? 1 : -1);
            trace.Step(rig);
            const double now = rig.Num(ghost, "image_index");
            const bool expectChase = step >= readyAt && away;
            ASSERT_EQ(now, expectChase ? 1 : 0) << trace.Table();
            if (now == 1 && frame == 0) ++starts;
            if (now == 0 && frame == 1) {
                ++hides;
                ASSERT_EQ(rig.Num(ghost, "ready"), 0) << trace.Table();
                readyAt = enemykit::AlarmStep(step, 8, enemykit::Armed::Later);
            }
            frame = now;
        }
        EXPECT_GE(hides, 4);
        EXPECT_EQ(Played(rig.PlayedSince(line), g.sound), static_cast<size_t>(starts));
        Remove(ref);
    }
}

// A chasing ghost 20 px beyond the view's right edge (still awake: the culling keeps 32 px) stops
// in that step with its face covered and no cool-down; brought back into view with the player's
// back still turned it chases again at once, with its sound.
TEST_F(GhostTest, OutOfViewItStopsAndBackInViewItChasesAtOnce) {
    ASSERT_NE(Build(Floor({{10, 'P'}}, 40)), nullptr);
    ASSERT_NE(player, nullptr);
    rig.Set(player, "direct", -1);
    for (const Ghost& g : kGhosts) {
        SCOPED_TRACE(g.name);
        enemykit::PlaceView(rig, 64, 0);
        CInstance* ghost = ReadyGhost(rig, g.object, 405, 40);
        const enemykit::Ref ref(ghost);
        rig.Step();
        ASSERT_EQ(rig.Num(ghost, "image_index"), 1);
        enemykit::PlaceView(rig, rig.Num(ghost, "bbox_left") - 20 - 384, 0);
        const double x = ghost->x, y = ghost->y;
        for (int k = 0; k < 12; ++k) {
            rig.Step();
            ASSERT_TRUE(Alive(ref)) << "awake in the band";
            ASSERT_EQ(rig.Num(ghost, "image_index"), 0);
            ASSERT_EQ(rig.Num(ghost, "speed"), 0);
            ASSERT_EQ(rig.Num(ghost, "ready"), 1) << "no cool-down";
        }
        EXPECT_EQ(ghost->x, x);
        EXPECT_EQ(ghost->y, y);
        enemykit::PlaceView(rig, 64, 0);
        const size_t line = rig.Log().size();
        rig.Step();
        EXPECT_EQ(rig.Num(ghost, "image_index"), 1);
        EXPECT_EQ(rig.Num(ghost, "speed"), 1);
        EXPECT_EQ(Played(rig.PlayedSince(line), g.sound), 1u);
        Remove(ref);
    }
}

// The contacts with every ghost: a spin jump from above bounces the player off and the ghost stays,
// a plain one does nothing, a touch from the side hurts the player; a block bumped from below kills
// it into the falling body; an ice ball freezes the small ghosts and bursts on the big one.
TEST_F(GhostTest, ContactsFollowTheUnstompableClass) {
    ASSERT_NE(Build(Floor({{18, 'P'}})), nullptr);
    ASSERT_NE(player, nullptr);
    enum What { kSpin, kPlain, kSide, kBump, kIce };
    struct Row {
        int object;
        What what;
        bool dies;
        const char* leaves;    // object created in its place, or null
        size_t hurt, bounce;   // the player's user events 0 and 1
    };
    const Row rows[] = {
        {R::obj_sprook, kSpin, false, nullptr, 0, 1},           {R::obj_bigsprook, kSpin, false, nullptr, 0, 1},
        {R::obj_blocksprook, kSpin, false, nullptr, 0, 1},      {R::obj_sprook, kPlain, false, nullptr, 0, 0},
        {R::obj_bigsprook, kPlain, false, nullptr, 0, 0},       {R::obj_sprook, kSide, false, nullptr, 1, 0},
        {R::obj_bigsprook, kSide, false, nullptr, 1, 0},        {R::obj_sprook, kBump, true, "obj_enemy_dead", 0, 0},
        {R::obj_bigsprook, kBump, true, "obj_enemy_dead", 0, 0}, {R::obj_sprook, kIce, true, "obj_enemy_frozen", 0, 0},
        {R::obj_blocksprook, kIce, true, "obj_enemy_frozen", 0, 0}, {R::obj_bigsprook, kIce, false, nullptr, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.object) + " " + std::to_string(r.what));
        CInstance* ghost = enemykit::Spawn(rig, r.object, 200, 100);
        const enemykit::Ref ref(ghost);
        const double top = rig.Num(ghost, "bbox_top");
        rig.ClearUserEvents();
        const int mark = enemykit::Mark(rig);
        if (r.what == kSpin || r.what == kPlain) {
            rig.Set(player, "x", 208);
            rig.Set(player, "y", top - 30);
            rig.Set(player, "vspeed", 3);
            rig.Set(player, "stompstyle", r.what == kSpin ? 1 : 0);
            enemykit::PerformCollision(ghost, player);
        } else if (r.what == kSide) {
            rig.Set(player, "x", 190);
            rig.Set(player, "y", top);
            rig.Set(player, "vspeed", 0);
            rig.Set(player, "stompstyle", 0);
            rig.Set(player, "invincible", 1);  // the hurt is logged, the player keeps its health
            enemykit::PerformCollision(ghost, player);
        } else if (r.what == kBump) {
            CInstance* block = rig.Create(R::obj_block, 200, rig.Num(ghost, "bbox_bottom") + 1);
            rig.Set(block, "vspeed", -2);
            enemykit::PerformCollision(ghost, block);
        } else {
            CInstance* ball = enemykit::Spawn(rig, R::obj_iceball, 190, top + 2, [&](CInstance* i) { rig.Set(i, "hspeed", 3); });
            const enemykit::Ref b(ball);
            enemykit::PerformCollision(ball, ghost);
            EXPECT_FALSE(Alive(b)) << "the ball is spent";
        }
        const auto made = enemykit::Inventory(rig, mark);
        EXPECT_EQ(Alive(ref), !r.dies);
        if (r.leaves) {
            EXPECT_EQ(enemykit::Of(made, r.leaves).size(), 1u);
        }
        EXPECT_TRUE(enemykit::Of(made, "obj_spinsmoke").empty());
        EXPECT_TRUE(enemykit::Of(made, "obj_enemy_stomped").empty());
        EXPECT_EQ(UserEvents("ue 0 " + PlayerTag()), r.hurt);
        EXPECT_EQ(UserEvents("ue 1 " + PlayerTag()), r.bounce);
        Remove(ref);
        rig.Set(player, "stompstyle", 0);
        rig.Set(player, "invincible", 0);
    }
}

// The mirrored draw: the frame at (round(x) + h - h * direct, y), mirrored facing left, so the
// picture covers the same pixels either way; x rounds half to even, y is drawn as it is.
TEST_F(GhostTest, MirroredDrawCoversTheSamePixelsEitherWay) {
    ASSERT_NE(Build(Floor({{2, 'P'}})), nullptr);
    rig.LogCalls({"draw_sprite_ext"});
    rig.Step();
    struct Kind {
        int object, sprite;
        double h, frame;
    };
    const Kind kinds[] = {{R::obj_sprook, R::spr_sprook, 8, 1},
                          {R::obj_bigsprook, R::spr_bigsprook, 32, 1},
                          {R::obj_blocksprook, R::spr_blocksprook, 8, 2}};
    for (const Kind& k : kinds) {
        CInstance* ghost = enemykit::Spawn(rig, k.object, 100, 100.25);
        rig.Set(ghost, "image_index", k.frame);
        const double xs[][2] = {{10, 10}, {10.5, 10}, {11.5, 12}};
        for (const auto& [x, rounded] : xs)
            for (double direct : {1.0, -1.0}) {
                SCOPED_TRACE(std::to_string(k.object) + " x " + std::to_string(x) + " direct " + std::to_string(direct));
                rig.Set(ghost, "x", x);
                rig.Set(ghost, "direct", direct);
                const size_t from = rig.Log().size();
                enemykit::Perform(ghost, ghost, 8 /* draw */, 0);
                const double left = direct > 0 ? rounded : rounded + 2 * k.h;
                EXPECT_EQ(DrawnOnce(from), (std::vector<double>{static_cast<double>(k.sprite), k.frame, left, 100.25, direct, 1, 0,
                                                                0xFFFFFF, 1}));
            }
        Remove(enemykit::Ref(ghost));
    }
}

}  // namespace
