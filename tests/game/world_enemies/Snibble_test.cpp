// The hopping plant: it faces the player (left when level with it) and leaps straight up, -6 and
// 1 px lifted, when it stands and the player is strictly within 20 px to either side and strictly
// higher. In the air it falls at 0.35 in place of the parents' 0.25 and cannot leap; it takes its
// standing look back in the step it lands. With no player it neither turns nor leaps.
#include "LandEnemies.h"

namespace ZK_UNITY_ID {

using SnibbleTest = landtest::LandTest;

constexpr double kFloorY = 176;  // a snibble standing on the floor

bool Leaping(gamerig::GameRig& rig, CInstance* s) { return rig.Num(s, "sprite_index") == R::spr_snibble_jump; }

// The edge table in one step, the player held in the air above them at x 192: 20 px to either side
// is out of reach, 19 in; right under the player it leaps and faces left.
TEST_F(SnibbleTest, LeapsOnlyWithThePlayerCloseAndHigher) {
    ASSERT_NE(Build(worldtest::Floor({{1, 'P'}})), nullptr);
    ASSERT_NE(player, nullptr);
    rig.Set(player, "invincible", -1);
    constexpr double kX = 192;
    struct Row {
        double dx;
        bool leaps;
        double direct;
    };
    const Row rows[] = {{-20, false, 1}, {20, false, -1}, {-19, true, 1}, {19, true, -1}, {0, true, -1}};
    std::vector<CInstance*> plants;
    for (const Row& r : rows) plants.push_back(enemykit::Spawn(rig, R::obj_snibble, kX + r.dx, kFloorY));
    rig.Step(3);
    for (CInstance* s : plants) ASSERT_EQ(rig.Num(s, "gravity"), 0) << "standing";
    PlayerAt(kX, 100);
    rig.Step();
    for (size_t k = 0; k < plants.size(); ++k) {
        SCOPED_TRACE(rows[k].dx);
        EXPECT_EQ(Leaping(rig, plants[k]), rows[k].leaps);
        EXPECT_EQ(plants[k]->y < kFloorY, rows[k].leaps);
        EXPECT_EQ(rig.Num(plants[k], "direct"), rows[k].direct);
    }
}

// A player standing level with a plant on a block beside it is not higher: no leap. A pixel higher
// it is.
TEST_F(SnibbleTest, APlayerLevelWithItIsNotHigher) {
    ASSERT_NE(Build(worldtest::Floor({{10, 'P'}})), nullptr);
    ASSERT_NE(player, nullptr);
    rig.Set(player, "invincible", -1);
    rig.Step(3);
    const double py = player->y, px = player->x;
    rig.Create(R::obj_solid, px + 4, py + 16);
    CInstance* s = enemykit::Spawn(rig, R::obj_snibble, px + 12, py);
    rig.Step(3);
    ASSERT_EQ(rig.Num(s, "gravity"), 0) << "standing on the block";
    ASSERT_EQ(s->y, player->y);
    rig.Step(5);
    EXPECT_FALSE(Leaping(rig, s));
    EXPECT_EQ(s->y, py);
    rig.Set(s, "y", py + 1);  // the plant a pixel lower: the player is higher
    rig.Create(R::obj_solid, px + 4, py + 17);
    rig.Step();
    EXPECT_TRUE(Leaping(rig, s));
}

// The leap against the replay: -6 from 1 px up, then 0.35 a step; about 50 px high, its top in
// about 17 steps, and down where it started, standing again in the step it lands. The player
// stays above it until it has taken off, then goes far away.
TEST_F(SnibbleTest, TheLeapRisesAbout50PxUnderItsOwnGravity) {
    ASSERT_NE(Build(worldtest::Floor({{1, 'P'}})), nullptr);
    rig.Set(player, "invincible", -1);
    CInstance* s = enemykit::Spawn(rig, R::obj_snibble, 200, kFloorY);
    rig.Step(3);
    PlayerAt(200, 60);
    rig.Step();
    ASSERT_TRUE(Leaping(rig, s));
    PlayerAt(24, 60);
    rig.Set(player, "x", 24);
    landtest::Leap leap(200, kFloorY, 0, -6, 0.35f);
    EXPECT_EQ(s->y, leap.m.y);
    enemykit::Trace trace{{s}, {"y", "vspeed", "gravity", "sprite_index"}};
    float top = leap.m.y;
    int topStep = 0, landed = 0;
    for (int k = 1; k < 60 && !landed; ++k) {
        trace.Step(rig);
        leap.Step();
        if (rig.Num(s, "gravity") == 0) {
            landed = k;
            break;
        }
        ASSERT_EQ(s->y, leap.m.y) << k << trace.Table();
        ASSERT_TRUE(Leaping(rig, s)) << k;
        if (s->y < top) top = s->y, topStep = k;
    }
    EXPECT_NEAR(kFloorY - top, 50, 6) << "about 50 px: 55.45 with the lift and the first step's full speed";
    EXPECT_NEAR(topStep + 1, 17, 1);
    ASSERT_GT(landed, 0);
    EXPECT_EQ(s->y, kFloorY);
    EXPECT_EQ(s->x, 200) << "straight up";
    rig.Step();
    EXPECT_EQ(rig.Num(s, "sprite_index"), R::spr_snibble) << trace.Table();
}

// Put in mid-air right under the player it falls at 0.35 and keeps the look it had; it leaps only
// once it stands.
TEST_F(SnibbleTest, FallingItCannotLeap) {
    ASSERT_NE(Build(worldtest::Floor({{1, 'P'}})), nullptr);
    rig.Set(player, "invincible", -1);
    CInstance* s = enemykit::Spawn(rig, R::obj_snibble, 200, 80);
    enemykit::Trace trace{{s}, {"y", "vspeed", "gravity", "sprite_index"}};
    gamerig::Float32Motion fall;
    fall.y = 80;
    bool stood = false;
    for (int k = 1; k < 60 && !stood; ++k) {
        PlayerAt(200, 20);
        trace.Step(rig);
        stood = rig.Num(s, "vspeed") < 0;
        if (stood) break;
        if (fall.vspeed > 4) fall.SetV(4);
        fall.gravity = 0.35f;
        fall.Step();
        ASSERT_EQ(rig.Num(s, "sprite_index"), R::spr_snibble) << trace.Table();
        if (fall.y + 16 + fall.vspeed + 1 < 192) {  // the landing itself is the physics parent's
            ASSERT_EQ(s->y, fall.y) << k << trace.Table();
        }
    }
    EXPECT_TRUE(stood) << "it leaps once standing" << trace.Table();
}

// With no player it keeps its facing and stays on the ground.
TEST_F(SnibbleTest, WithNoPlayerItNeitherTurnsNorLeaps) {
    ASSERT_NE(Build(worldtest::Floor({{1, 'P'}, {12, 'S'}})), nullptr);
    CInstance* s = One(R::obj_snibble);
    ASSERT_NE(s, nullptr);
    PlayerAt(s->x + 30, 60);
    rig.Step();
    ASSERT_EQ(rig.Num(s, "direct"), 1) << "turned to the player";
    NoPlayer();
    for (int k = 0; k < 300; ++k) {
        rig.Step();
        ASSERT_EQ(rig.Num(s, "direct"), 1) << k;
        ASSERT_EQ(s->y, kFloorY) << k;
        ASSERT_EQ(rig.Num(s, "sprite_index"), R::spr_snibble) << k;
    }
}

}  // namespace
