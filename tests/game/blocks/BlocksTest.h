#pragma once
// What the block and coin tests share: a floor, the player, a question block at (200, 128) with the
// player's head on the row under it, and the steps of a bump.
#include "level_runtime/ParentsTest.h"

namespace blockstest {

class BlocksTest : public parentstest::ParentsTest {
protected:
    using ParentsTest::ParentsTest;

    static constexpr double kX = 200, kY = 128;

    void SetUp() override {
        ParentsTest::SetUp();
        Flat(24, true);
        player = Player();
        ASSERT_NE(player, nullptr);
        head = rig.Num(player, "bbox_top") - rig.Num(player, "y");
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

    // How often user event n ran on an instance of `object` since the rig's user events were cleared.
    int UserEventsOn(const std::string& object, int n) const {
        int count = 0;
        for (const std::string& l : rig.UserEvents())
            if (l.find(": ue " + std::to_string(n) + " " + object + "#") != std::string::npos) ++count;
        return count;
    }
    // The player's box with its top-left corner at (left, top), and its size.
    void PlaceBox(double left, double top) {
        Set(player, "x", left - (rig.Num(player, "bbox_left") - rig.Num(player, "x")));
        Set(player, "y", top - (rig.Num(player, "bbox_top") - rig.Num(player, "y")));
    }
    double Width() const { return rig.Num(player, "bbox_right") - rig.Num(player, "bbox_left") + 1; }
    double Height() const { return rig.Num(player, "bbox_bottom") - rig.Num(player, "bbox_top") + 1; }

    CInstance* player = nullptr;
    double head = 0;
};

}  // namespace blockstest
