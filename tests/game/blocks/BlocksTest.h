#pragma once
// What the block and coin tests share: a floor, the player, a question block at (200, 128) with the
// player's head on the row under it, and the steps of a bump.
#include "level_runtime/ParentsTest.h"

namespace blockstest {

class BlocksTest : public parentstest::ParentsTest {
protected:
    static constexpr double kX = 200, kY = 128;

    void SetUp() override {
        ParentsTest::SetUp();
        Flat(24, true);
        player = Player();
        ASSERT_NE(player, nullptr);
        head = Num(player, "bbox_top") - Num(player, "y");
    }
    void UnderTheBlock(double state, double vspeed) {
        SetAll(player, {{"x", kX + 8}, {"y", 144 - head}, {"state", state}, {"vspeed", vspeed}});
    }
    // Standing on the floor far from the block, so nothing more touches it.
    void Away() { SetAll(player, {{"x", 40}, {"y", 160}, {"state", 0}, {"vspeed", 0}, {"hspeed", 0}}); }
    // Under the block in the air and rising, then one step: the bump step s when the block is at rest.
    void JumpInto(double vspeed = -3) {
        UnderTheBlock(2, vspeed);
        rig.Step();
        Away();
    }

    CInstance* player = nullptr;
    double head = 0;
};

}  // namespace blockstest
