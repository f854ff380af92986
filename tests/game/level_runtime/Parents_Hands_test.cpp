// A thrown carryable against the enemies under it, with the overlay's test children.
#include "ParentsTest.h"

using namespace parentstest;

namespace {

class HandsTest : public ParentsTest {};

// Falling onto an enemy it scores one combo step, halves its speed and bounces up; rising through
// one, or onto a hard one, nothing happens.
TEST_F(HandsTest, AThrownCarryableKillsWhatItFallsOn) {
    Flat();
    struct Case {
        const char* what;
        double vspeed, hardness;
        bool hits;
    };
    const Case cases[] = {{"falling", 2, 0, true}, {"rising", -2, 0, false}, {"falling on a hard one", 2, 99, false}};
    for (const Case& c : cases) {
        CInstance* enemy = Make(R::obj_test_enemy, 100, 176);
        Set(enemy, "hardness", c.hardness);
        CInstance* item = Make(R::obj_test_carry, 100, 166);
        SetAll(item, {{"held", 1}, {"hspeed", 2}, {"vspeed", c.vspeed}, {"gravity", 0}});
        const size_t scores = Count(R::obj_score);
        rig.Step();
        EXPECT_EQ(Count(R::obj_score), scores + (c.hits ? 1 : 0)) << c.what;
        EXPECT_EQ(Num(item, "hitpoint"), c.hits ? 1 : 0) << c.what;
        EXPECT_EQ(Num(item, "hspeed"), c.hits ? 1 : 2) << c.what;
        EXPECT_EQ(Num(item, "vspeed"), c.hits ? -3 : c.vspeed) << c.what;
        Kill(item);
        if (Alive(enemy, R::obj_test_enemy)) Kill(enemy);
        rig.Step();
    }
}

// What is in the hands at a section change comes back in the next room's hands: a carryable over
// the head, a hold object held in front.
TEST_F(HandsTest, ASectionChangeKeepsWhatIsInTheHands) {
    struct Case {
        int object;
        double held, holding;
    };
    for (const Case& c : {Case{R::obj_test_carry, 0, 1}, Case{R::obj_test_hold, 1, 2}}) {
        Flat(24, true);
        CInstance* item = Make(c.object, 88, 176);
        Set(item, "held", c.held);
        Set(item, "sprite_index", R::spr_qblock);
        if (c.holding == 2) rig.Press('Z');   // the control key keeps a hold object held (and would throw a carryable)
        rig.Step();
        ASSERT_EQ(Num(Player(), "holding"), c.holding) << c.object;
        rig.GoTo(R::rm_template);
        rig.Step();
        const std::vector<CInstance*> again = rig.Instances(c.object);
        ASSERT_EQ(again.size(), 1u) << c.object;
        EXPECT_EQ(Num(again[0], "sprite_index"), R::spr_qblock) << c.object;
        EXPECT_EQ(Num(again[0], "held"), c.held) << c.object;
        ASSERT_NE(Player(), nullptr);
        EXPECT_EQ(Num(Player(), "holding"), c.holding) << c.object;
        rig.Release('Z');
        rig.Step();
    }
}

}  // namespace
