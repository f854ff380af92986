// The mini bomb: its lob under a light pull with the physics parent's fall cap, stopping dead where
// it lands, rebounding off a wall, and its fuse: an explosion after 150 steps wherever it is, which
// hurts the player and spares the hardest enemies.
#include <algorithm>

#include "CellMap.h"
#include "forms/ShotsTest.h"

namespace shotstest {
namespace ZK_UNITY_ID {

// The bomb in the air: -2 from its Create, a pull of 0.1 a step, falls capped at 4 before the pull.
struct Lob {
    gamerig::Float32Motion m;
    Lob(double x, double y, double hspeed) {
        m.x = static_cast<float>(x);
        m.y = static_cast<float>(y);
        m.SetH(hspeed);
        m.SetV(-2);
        m.gravity = 0.1f;
    }
    void Step() {
        if (m.vspeed > 4) m.SetV(4);
        m.Step();
    }
};

using MiniBombTest = ShotsTest;

// Thrown low or from high up, standing or running: it flies as the replay while well clear of the
// floor, keeping its speed and never falling faster than 4 before the step's pull, then stops dead
// on the floor (top 192) and stays there.
TEST_F(MiniBombTest, LobbedUnderALightPullItStopsDeadWhereItLands) {
    PinView();
    struct Case {
        const char* name;
        double x, y, hspeed;
    };
    for (const Case& c : {Case{"low, standing", 100, 150, 1.5}, Case{"high, running", 20, 30, 3}}) {
        SCOPED_TRACE(c.name);
        Clean();
        CInstance* bomb = Throw(R::obj_minibomb, c.x, c.y, c.hspeed);
        Lob replay(c.x, c.y, c.hspeed);
        replay.Step();
        double fastest = 0, fastestReplay = 0;
        int steps = 0;
        while (rig.Num(bomb, "bbox_bottom") < 180 && steps < 200) {
            ASSERT_EQ(rig.Num(bomb, "x"), replay.m.x) << steps;
            ASSERT_EQ(rig.Num(bomb, "y"), replay.m.y) << steps;
            ASSERT_EQ(rig.Num(bomb, "hspeed"), c.hspeed);
            fastest = std::max(fastest, rig.Num(bomb, "vspeed"));
            fastestReplay = std::max(fastestReplay, static_cast<double>(replay.m.vspeed));
            rig.Step();
            replay.Step();
            ++steps;
        }
        EXPECT_EQ(fastest, fastestReplay);
        EXPECT_LE(fastest, 4.1 + 1e-6);
        for (int k = 0; k < 6 && rig.Num(bomb, "gravity") != 0; ++k) rig.Step();
        ASSERT_EQ(rig.Num(bomb, "gravity"), 0) << "landed";
        EXPECT_EQ(rig.Num(bomb, "hspeed"), 0);
        EXPECT_EQ(rig.Num(bomb, "bbox_bottom"), 191);
        const double x = rig.Num(bomb, "x"), y = rig.Num(bomb, "y");
        rig.Step(10);
        EXPECT_EQ(rig.Num(bomb, "x"), x);
        EXPECT_EQ(rig.Num(bomb, "y"), y);
    }
}

// Thrown at a wall 5 px ahead, it turns back and lands behind where it was thrown from.
TEST_F(MiniBombTest, ReboundsOffANearWall) {
    std::vector<std::string> rows(9, "");
    for (int k = 0; k < 3; ++k) rows.push_back("      #");   // the face at x 96
    rows.push_back(std::string(24, '#'));
    rows.push_back(std::string(24, '#'));
    Level(rows);
    CInstance* bomb = Throw(R::obj_minibomb, 84, 176, 1.5);
    bool turned = false;
    for (int k = 0; k < 80 && rig.Num(bomb, "gravity") != 0; ++k) {
        turned |= rig.Num(bomb, "hspeed") == -1.5;
        rig.Step();
    }
    EXPECT_TRUE(turned);
    EXPECT_EQ(rig.Num(bomb, "gravity"), 0);
    EXPECT_LT(rig.Num(bomb, "x"), 84) << "behind the thrower";
}

// The fuse: 149 steps after the one it was made in it is still there, in the 150th an explosion at
// its (x + 4, y + 3) with its sound, whether it rests on the floor or has been lifted into the air.
TEST_F(MiniBombTest, ExplodesAfter150StepsWhereverItIs) {
    PinView();
    for (bool lifted : {false, true}) {
        SCOPED_TRACE(lifted ? "in the air" : "on the floor");
        Clean();
        const int mark = Mark();
        CInstance* bomb = Throw(R::obj_minibomb, 100, 176, 0);
        rig.Step(140);
        if (lifted) Set(bomb, "y", 100);
        rig.Step(9);
        ASSERT_TRUE(Alive(bomb, R::obj_minibomb));
        const double x = rig.Num(bomb, "x"), y = rig.Num(bomb, "y");
        EXPECT_EQ(y < 150, lifted);
        const size_t log = rig.Log().size();
        rig.Step();
        EXPECT_FALSE(Alive(bomb, R::obj_minibomb));
        const std::vector<CInstance*> blasts = Since(R::obj_explosion, mark);
        ASSERT_EQ(blasts.size(), 1u);
        EXPECT_EQ(rig.Num(blasts[0], "x"), x + 4);
        EXPECT_EQ(rig.Num(blasts[0], "y"), y + 3);
        EXPECT_EQ(Sounds(log, "snd_explode").size(), 1u);
    }
}

// The player standing in the explosion is hurt; of three doubles in it the soft one is defeated,
// those of hardness 99 and 100 survive.
TEST_F(MiniBombTest, TheExplosionHurtsThePlayerAndSparesTheHardest) {
    Flat(24, true);
    CInstance* player = Player();
    ASSERT_NE(player, nullptr);
    SetGlobal(V::powerup, 2);
    const int soft = Enemy(96, 176, 0)->id, hard = Enemy(112, 176, 99)->id, hardest = Enemy(104, 160, 100)->id;
    Throw(R::obj_minibomb, rig.Num(player, "x") + 12, 181, 0);
    rig.ClearUserEvents();
    rig.Step(160);
    EXPECT_GE(UserEventsOf(player->id, 0), 1) << "hurt";
    EXPECT_TRUE(Defeated(soft));
    EXPECT_FALSE(Defeated(hard));
    EXPECT_FALSE(Defeated(hardest));
    EXPECT_EQ(Count(R::obj_test_enemy), 2u);
}

// Carried out of the view by the view's move it is gone in that step without exploding.
TEST_F(MiniBombTest, OutOfViewItVanishesWithoutExploding) {
    PinView();
    const int mark = Mark();
    CInstance* bomb = Throw(R::obj_minibomb, 100, 176, 0);
    rig.Step(20);
    PinView(200, 0);   // the bomb's box 92 px left of the view
    rig.Step();
    EXPECT_FALSE(Alive(bomb, R::obj_minibomb));
    rig.Step(150);
    EXPECT_TRUE(Since(R::obj_explosion, mark).empty());
}

}  // namespace
}  // namespace shotstest
