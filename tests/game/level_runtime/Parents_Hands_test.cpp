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

}  // namespace
