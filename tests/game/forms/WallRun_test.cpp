// The wall run between the four wall triangles of a box: launched by a run into the floor piece, up
// the right wall, along the ceiling, down the left wall and off at the left floor piece; its end
// without the keys, the jumps off, the run past a wall's top, an enemy on the way, and its drawing.
#include <cmath>

#include "forms/PlayerForms.h"

namespace playerforms {
namespace ZK_UNITY_ID {

class WallRun : public FormsPlay {
protected:
    // A runner as a floor triangle makes it, with its facing and direction written right after.
    CInstance* Runner(double x, double y, double direct = 1, double direction = 90) {
        return ByCreator(R::obj_wallrunner, x, y, [&](CInstance* r) {
            if (direct != 1) rig.Set(r, "direct", kit::Value(direct));
            if (direction != 90) rig.Set(r, "direction", kit::Value(direction));
        });
    }
    // The runner's steps at 3 px from (x, y) straight up the right wall's face.
    static constexpr double kUpX = 304, kUpY = 144;
};

// Run right at 3 with Control and Right held into the floor piece: the runner starts at (304, 144),
// climbs 3 px a step with the player 2 px above its place, turns left under the ceiling, down the
// left wall and ends on the left floor piece giving the player its speed to the right.
TEST_F(WallRun, AroundTheBoxWithTheKeys) {
    Play(WallBox(), kWallTriangles);
    CInstance* runner = RunIntoTheBox();
    ASSERT_NE(runner, nullptr);
    const enemykit::Ref ref(runner);
    EXPECT_EQ(Num(runner, "xstart"), 304);
    EXPECT_EQ(Num(runner, "ystart"), 144);
    enemykit::Trace trace{{runner, player}, {"x", "y", "direction", "speed"}};
    std::vector<double> directions;
    double lastY = Num(runner, "y");
    int climbed = 0;
    double speed = 0;
    for (int k = 0; k < 300 && Alive(ref); ++k) {
        const double rx = Num(runner, "x"), ry = Num(runner, "y");
        const double direction = Num(runner, "direction");
        if (directions.empty() || directions.back() != direction) directions.push_back(direction);
        speed = Num(runner, "speed");
        trace.Step(rig);
        if (!Alive(ref)) break;
        EXPECT_EQ(P("x"), rx) << trace.Table();
        EXPECT_NEAR(P("y"), ry - 2, 0.5) << trace.Table();
        EXPECT_EQ(P("visible"), 0);
        if (directions.size() == 1 && Num(runner, "direction") == 90) {
            EXPECT_EQ(Num(runner, "y"), lastY - 3) << trace.Table();
            ++climbed;
        }
        lastY = Num(runner, "y");
    }
    EXPECT_FALSE(Alive(ref)) << trace.Table();
    EXPECT_GT(climbed, 20);
    EXPECT_EQ(directions, (std::vector<double>{90, 180, 270})) << trace.Table();
    EXPECT_NEAR(P("hspeed"), speed, 1e-5) << "off to the right at the runner's speed";
    EXPECT_LT(std::fabs(P("x") - 80), 8) << "on the left floor piece";
    EXPECT_EQ(PlayerFlags(), (Flags{1, 0, 0}));
    EXPECT_EQ(P("direct"), -1) << "facing away from the wall it came down";
    rig.Release(kControl);
    rig.Release(kRight);
    EXPECT_EQ(Dialogs(), 0u);
}

// Without the keys the speed falls by 0.05 a step from 3: still 1.6 after 28 steps, below it in the
// 29th, when the player gets the runner's speed upward.
TEST_F(WallRun, WithoutTheKeysItGivesUpInStep29) {
    Play(WallBox(), kWallTriangles);
    float s = 3;
    int steps = 0;
    while (!(s < 1.6f && std::fabs(s - 1.6f) > 1e-5f)) {
        s = static_cast<float>(static_cast<double>(s) - 0.05);
        ++steps;
    }
    ASSERT_EQ(steps, 29);
    CInstance* runner = Runner(kUpX, kUpY);
    ASSERT_NE(runner, nullptr);
    const enemykit::Ref ref(runner);
    // The step it was made in ran its first Step.
    for (int k = 2; k <= 28; ++k) rig.Step();
    ASSERT_TRUE(Alive(ref));
    EXPECT_NEAR(Num(runner, "speed"), 1.6000013, 1e-6);
    rig.Step();
    EXPECT_FALSE(Alive(ref));
    EXPECT_NEAR(s, 1.5500014, 1e-6);
    // The player's own fall adds at most its gravity in the same step's motion.
    EXPECT_NEAR(P("vspeed"), -s, 0.3);
    EXPECT_NEAR(P("hspeed"), 0, 1e-5);
    EXPECT_EQ(PlayerFlags(), (Flags{1, 0, 0}));
}

// Shift: off the up wall the player springs away from it (hspeed -3) with the runner's upward
// speed; off the ceiling it drops at 3 with the runner's speed along it; the jump sound once.
TEST_F(WallRun, JumpingOff) {
    Play(WallBox(), kWallTriangles);
    struct Row {
        const char* what;
        double x, y, direction;
        bool up;
    };
    const Row table[] = {{"up the wall", kUpX, kUpY, 90, true}, {"along the ceiling", 200, 32, 180, false}};
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        CInstance* runner = Runner(r.x, r.y, 1, r.direction);
        ASSERT_NE(runner, nullptr);
        const enemykit::Ref ref(runner);
        rig.Step(2);
        ASSERT_TRUE(Alive(ref));
        const size_t log = rig.Log().size();
        const double h = Num(runner, "hspeed"), v = Num(runner, "vspeed");
        rig.Press(kShift);
        rig.Step();
        rig.Release(kShift);
        EXPECT_FALSE(Alive(ref));
        EXPECT_EQ(Played(log, "snd_jump"), 1u);
        // Then the same step's motion adds the player's own gravity.
        EXPECT_NEAR(P("hspeed"), r.up ? -3 : h, 1e-6);
        EXPECT_NEAR(P("vspeed"), static_cast<float>((r.up ? v : 3) + P("gravity")), 1e-6) << "gravity " << P("gravity");
        EXPECT_EQ(PlayerFlags(), (Flags{1, 0, 0}));
        rig.Step(40);
    }
}

// Up the short wall's left face (x 192): past its top the upward speed becomes the player's speed
// toward the wall's side, so it lands on top.
TEST_F(WallRun, PastTheTopOfAWall) {
    Play(WallBox(), kWallTriangles);
    CInstance* runner = Runner(176, 144);
    ASSERT_NE(runner, nullptr);
    const enemykit::Ref ref(runner);
    rig.Press(kControl);
    rig.Press(kRight);
    double speed = 0;
    for (int k = 0; k < 40 && Alive(ref); ++k) {
        speed = Num(runner, "speed");
        rig.Step();
    }
    rig.Release(kControl);
    rig.Release(kRight);
    ASSERT_FALSE(Alive(ref));
    // The step's gain of 0.1 (the keys held) comes before the run-off.
    EXPECT_NEAR(P("hspeed"), static_cast<float>(speed + 0.1), 1e-6);
    EXPECT_GT(P("hspeed"), 2.9);
    EXPECT_LT(P("y"), 112) << "above the wall's top";
}

// An enemy touching the player on the wall hurts it, and the run goes on.
TEST_F(WallRun, AnEnemyOnTheWayHurtsThePlayer) {
    Play(WallBox(), kWallTriangles);
    PowerUp(2);
    CInstance* runner = Runner(kUpX, kUpY);
    ASSERT_NE(runner, nullptr);
    const enemykit::Ref ref(runner);
    rig.Press(kControl);
    rig.Press(kRight);
    rig.Step();
    CInstance* enemy = rig.Create(R::obj_pudro, P("x") - 8, P("y") - 8);
    Put(enemy, "hspeed", 0);
    rig.Step(2);
    EXPECT_NE(kit::GetGlobal(V::powerup).Real(), 2) << "hurt";
    EXPECT_TRUE(Alive(ref));
    rig.Release(kControl);
    rig.Release(kRight);
}

// The picture turned by facing and direction, feet on the surface, mirrored for a left runner,
// from the rounded place, at the player's alpha.
TEST_F(WallRun, DrawsTurnedAgainstTheWall) {
    Play(WallBox(), kWallTriangles);
    CInstance* runner = Runner(kUpX, kUpY);
    ASSERT_NE(runner, nullptr);
    rig.LogCalls({"draw_sprite_ext"});
    rig.Step();   // the rig watches the calls from a step on
    Put(player, "image_alpha", 0.5);
    struct Row {
        double direct, direction;
        int dx, dy, xscale, angle;
    };
    const Row table[] = {{1, 90, -16, 16, 1, 90},  {1, 180, 0, 32, 1, 180},  {1, 270, 16, 16, 1, 270},
                         {-1, 90, 16, 16, -1, 270}, {-1, 0, 0, 32, -1, 180}, {-1, 270, -16, 16, -1, 90}};
    for (const Row& r : table) {
        Put(runner, "direct", r.direct);
        Put(runner, "direction", r.direction);
        Put(runner, "x", 100.4);
        Put(runner, "y", 50.6);
        const size_t log = rig.Log().size();
        enemykit::Perform(runner, runner, 8, 0);
        ASSERT_EQ(rig.Log().size(), log + 1);
        char want[160];
        std::snprintf(want, sizeof want, ", %d, %d, %d, 1, %d, 1.67772e+07, 0.5) obj_wallrunner", 100 + r.dx, 51 + r.dy,
                      r.xscale, r.angle);
        EXPECT_NE(rig.Log().back().find(want), std::string::npos) << rig.Log().back() << " wanted " << want;
    }
    rig.LogCalls({});
}

}  // namespace
}  // namespace playerforms
