// The POW: carried it never goes off; thrown it goes off at its first floor, wall or enemy with the
// thud, the squash puff and one killer over view 0. The killer: which enemies it defeats, its combo
// up to an extra life, a survivor hit again in the next step, and its two-step life.
#include "ThrowTest.h"

namespace ZK_UNITY_ID {

using enemykit::Ref;
using throwtest::kControl;

constexpr double kFloorY = 176;

class Pow : public throwtest::ThrowTest {
protected:
    CInstance* Carry() {
        CInstance* pow = Pulled(R::obj_powblock, rig.Num(player, "x") + 24, kFloorY, R::obj_pow);
        if (pow) Step();
        return pow;
    }
    std::vector<double> View() const { return {rig.Num(ctrl, "view_xview", 0), rig.Num(ctrl, "view_yview", 0)}; }
    // A POW that goes off in the alarm pass of the next step, so its killer is there for that step's
    // collisions.
    void GoOffInStep(double x, double y) {
        CreateInStep(R::obj_pow, x, y, [](CInstance* pow) { enemykit::PerformUser(pow, pow, 15); });
    }
};

// Carried, with an enemy in it all along, it stays a POW in the hands.
TEST_F(Pow, ACarriedPowNeverGoesOff) {
    Section(enemykit::Flat(24), 6);
    CInstance* pow = Carry();
    ASSERT_NE(pow, nullptr);
    EXPECT_NEAR(rig.Num(pow, "image_speed"), 0.15, 1e-6);
    EXPECT_EQ(rig.Num(pow, "image_yscale"), -1);
    Enemy(rig.Num(pow, "x"), rig.Num(pow, "bbox_top"));
    const size_t line = rig.Log().size();
    Step(100);
    EXPECT_EQ(rig.Instances(R::obj_pow).size(), 1u);
    EXPECT_TRUE(rig.Instances(R::obj_powkiller).empty());
    const std::vector<std::string> sounds = Sounds(line);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "snd_krumpf"), 0);
    EXPECT_EQ(rig.Num(player, "holding"), 1);
}

// Thrown, it goes off on landing, at a wall in mid-air, or on an enemy it can harm (a hard one it
// passes, landing beyond): the thud, one killer at view 0's corner, the squash puff 16 px above it.
TEST_F(Pow, AThrownPowGoesOffAtItsFirstFloorWallOrEnemy) {
    Section(enemykit::Flat(40), 6);
    Controls();
    enemykit::PlaceView(rig, 32, 8);
    const StopCase cases[] = {{"floor", kFloor, -1}, {"wall", kWall, -1}, {"enemy", kEnemy, 0}, {"hard enemy", kFloor, 100}};
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Ref> walls = PutInTheWay(c, kFloorY);
        CInstance* pow = Carry();
        ASSERT_NE(pow, nullptr);
        Throw(pow);
        const int mark = enemykit::Mark(rig);
        const size_t line = rig.Log().size();
        const auto [x, y, v] = FollowToItsEnd(pow);
        const std::vector<std::string> sounds = Sounds(line);
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "snd_krumpf"), 1);
        const std::vector<enemykit::Made> killers = MadeSince(mark, "obj_powkiller");
        ASSERT_EQ(killers.size(), 1u);
        EXPECT_EQ((std::vector<double>{rig.Num(killers[0].instance, "xstart"), rig.Num(killers[0].instance, "ystart")}), View());
        const std::vector<enemykit::Made> puffs = MadeSince(mark, "obj_smoke");
        ASSERT_EQ(puffs.size(), 1u);
        EXPECT_EQ(puffs[0].sprite, R::spr_powsquish);
        const double sx = rig.Num(puffs[0].instance, "xstart"), sy = rig.Num(puffs[0].instance, "ystart");
        switch (c.stop) {
            case kFloor:   // set down on the floor (drawn upside down above its origin)
                EXPECT_EQ(sx, x);
                EXPECT_EQ(sy, kFloorY);
                break;
            case kWall:
                EXPECT_EQ(sx, x);
                EXPECT_EQ(sy, y - 16);
                EXPECT_LT(sy, kFloorY);
                break;
            case kEnemy:
                EXPECT_FLOAT_EQ(sx, static_cast<float>(x + 2));
                EXPECT_FLOAT_EQ(sy, static_cast<float>(y + static_cast<float>(v + 0.25)) - 16);
                break;
        }
        Step();   // a killer made in the collision phase meets the enemies from the next step
        EXPECT_EQ(rig.Instances(R::obj_test_enemy).size(), c.hardness >= 99 ? 1u : 0u);
        for (const Ref& w : walls) Remove(w);
        Clear();
        Step();
    }
}

// The killer covers view 0 exactly: enemies overlapping it that can be harmed are defeated; those
// beyond its edges (by one pixel) and the hard ones are not.
TEST_F(Pow, TheKillerDefeatsWhatOverlapsTheViewAndIsNotHard) {
    Section(enemykit::Flat(60), 20);
    const double vx = 96, vy = 0;
    enemykit::PlaceView(rig, vx, vy);
    struct Row {
        const char* name;
        double x, hardness;
        bool defeated;
    };
    const Row rows[] = {
        {"inside", vx + 100, 0, true},          {"one column in on the left", vx - 15, 0, true},
        {"just off the left", vx - 16, 0, false}, {"one column in on the right", vx + 383, 0, true},
        {"just off the right", vx + 384, 0, false}, {"hardness 98", vx + 140, 98, true},
        {"hardness 99", vx + 180, 99, false},   {"hardness 100", vx + 220, 100, false},
    };
    std::vector<Ref> enemies;
    for (const Row& r : rows) enemies.push_back(Ref(Enemy(r.x, kFloorY, r.hardness)));
    Step();
    GoOffInStep(vx + 50, 100);
    Step(2);
    for (size_t k = 0; k < enemies.size(); ++k) EXPECT_EQ(Alive(enemies[k]), !rows[k].defeated) << rows[k].name;
    EXPECT_TRUE(rig.Instances(R::obj_powkiller).empty());
}

// Eight enemies of one object under one killer: 100, 200, 400, 800, 1000, 2000, 4000 points and an
// extra life, each with its note.
TEST_F(Pow, EightEnemiesClimbTheComboToAnExtraLife) {
    Section(enemykit::Flat(24), 1);
    for (int k = 0; k < 8; ++k) Enemy(64 + 32 * k, kFloorY);
    Step();
    const double score = Score(), lives = rig.Num(ctrl, "lives");
    const size_t line = rig.Log().size();
    GoOffInStep(100, 100);
    EXPECT_TRUE(rig.Instances(R::obj_test_enemy).empty());
    EXPECT_EQ(Score() - score, 100 + 200 + 400 + 800 + 1000 + 2000 + 4000);
    EXPECT_EQ(rig.Num(ctrl, "lives") - lives, 1);
    std::vector<std::string> notes;
    for (const std::string& s : Sounds(line))
        if (s.rfind("snd_kick", 0) == 0) notes.push_back(s);
    EXPECT_EQ(notes, (std::vector<std::string>{"snd_kick", "snd_kick2", "snd_kick3", "snd_kick4", "snd_kick5", "snd_kick6",
                                               "snd_kick7", "snd_kick7"}));
}

// An enemy that survives its defeat is hit again by the same killer in the next step, one combo step
// higher; after its second animation advance the killer is gone.
TEST_F(Pow, ASurvivorIsHitAgainNextStepThenTheKillerIsGone) {
    Section(enemykit::Flat(24), 1);
    CInstance* boss = rig.Create(R::obj_test_boss, 200, kFloorY);
    rig.Set(boss, "hitpoints", 5);
    Step();
    const double score = Score();
    GoOffInStep(100, 100);
    ASSERT_EQ(rig.Instances(R::obj_powkiller).size(), 1u);
    EXPECT_EQ(rig.Num(boss, "hitpoints"), 4);
    EXPECT_EQ(Score() - score, 100);
    Step();
    ASSERT_EQ(rig.Instances(R::obj_powkiller).size(), 1u);
    EXPECT_EQ(rig.Num(boss, "hitpoints"), 3);
    EXPECT_EQ(Score() - score, 100 + 200);
    Step();
    EXPECT_TRUE(rig.Instances(R::obj_powkiller).empty());
    EXPECT_EQ(rig.Num(boss, "hitpoints"), 3);
    Step();
    EXPECT_EQ(rig.Num(boss, "hitpoints"), 3);
}

}  // namespace
