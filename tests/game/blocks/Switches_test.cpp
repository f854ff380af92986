// The P-switch, the E-switches and the P-platform with the level controller that runs the switch
// time: when the swap comes, how long the time lasts, and what a second press does.
#include <set>

#include "blocks/BlocksTest.h"

namespace blockstest {
namespace ZK_UNITY_ID {

using Cells = std::set<std::pair<double, double>>;

class SwitchesTest : public BlocksTest {
protected:
    static constexpr double kFloorY = 176;
    const Cells bricks = {{48, 96}, {64, 96}, {80, 96}};
    const Cells coins = {{128, 96}, {144, 96}};

    void SetUp() override {
        BlocksTest::SetUp();
        for (const auto& [x, y] : bricks) Make(R::obj_brick, x, y);
        for (const auto& [x, y] : coins) Make(R::obj_coin, x, y);
        pcoin = Make(R::obj_pcoin, 160, 96);
        platform = Make(R::obj_pplatform, 240, 96);
        rig.Step();
        solids = Count(R::obj_solid);
    }
    Cells At(int object) const {
        Cells out;
        for (CInstance* i : rig.Instances(object)) out.insert({rig.Num(i, "x"), rig.Num(i, "y")});
        return out;
    }
    // The player comes down on the top of `item` standing on the floor.
    void LandOn(CInstance* item) {
        const double foot = rig.Num(player, "bbox_bottom") - rig.Num(player, "y");
        const double half = (rig.Num(player, "bbox_right") - rig.Num(player, "bbox_left")) / 2 + rig.Num(player, "bbox_left") - rig.Num(player, "x");
        SetAll(player, {{"x", rig.Num(item, "x") + 8 - half}, {"y", rig.Num(item, "bbox_top") - 1 - foot}, {"state", 2}, {"vspeed", 2}});
        rig.Step();
    }
    // The switch time is on: swapped cells, the P-coin shown, the platform solid.
    void ExpectOn(bool on) {
        EXPECT_EQ(rig.Num(ctrl, "switchon"), on ? 1 : 0);
        EXPECT_EQ(At(R::obj_coin), on ? bricks : coins);
        EXPECT_EQ(At(R::obj_brick), on ? coins : bricks);
        EXPECT_EQ(Count(R::obj_coinchange), 0u);
        EXPECT_EQ(rig.Num(pcoin, "visible"), on ? 1 : 0);
        EXPECT_EQ(rig.Num(platform, "sprite_index"), on ? R::spr_pplatform : R::spr_poutline);
        // The platform's solid, and one solid for each brick (the swap trades three bricks for two).
        const size_t swapped = on ? 1 + coins.size() - bricks.size() : 0;
        EXPECT_EQ(Count(R::obj_solid), solids + swapped);
    }
    int Krumpfs(size_t mark) const {
        const std::vector<std::string> played = rig.PlayedSince(mark);
        return static_cast<int>(std::count(played.begin(), played.end(), "snd_krumpf"));
    }

    CInstance* pcoin = nullptr;
    CInstance* platform = nullptr;
    size_t solids = 0;
};

// Landed on at k, the switch swaps at k + 4 and the time ends 799 steps after that step; a second
// switch 500 steps on swaps nothing more and carries the end to 799 steps after its own press ends.
TEST_F(SwitchesTest, APSwitchStartsTheTimeWhenItsPressEndsAndASecondOneOnlyProlongsIt) {
    CInstance* sw = Make(R::obj_pswitch, kX, kFloorY);
    EXPECT_FLOAT_EQ(rig.Num(sw, "image_speed"), 0.15);
    rig.Step(10);   // the idle animation has ended at least once and changed nothing
    ExpectOn(false);
    Silence();
    const size_t mark = rig.Log().size();
    LandOn(sw);   // step k
    EXPECT_EQ(rig.Num(sw, "sprite_index"), R::spr_pswitch_press);
    EXPECT_EQ(Krumpfs(mark), 1);
    rig.Step(3);
    ASSERT_TRUE(Alive(sw, R::obj_pswitch));
    ExpectOn(false);
    rig.Step();   // k + 4
    EXPECT_FALSE(Alive(sw, R::obj_pswitch));
    EXPECT_EQ(Count(R::obj_pswitch), 0u);
    EXPECT_EQ(Count(R::obj_smoke), 1u);
    ExpectOn(true);
    EXPECT_EQ(rig.Num(ctrl, "alarm", 10), 799);

    rig.Step(20);
    Make(R::obj_coin, 192, 96);   // a coin that comes during the time
    rig.Step(475);
    CInstance* second = Make(R::obj_pswitch, 40, 96);
    kit::EventUser(second, player, 1);   // pressed between steps k + 499 and k + 500
    rig.Step(4);
    EXPECT_FALSE(Alive(second, R::obj_pswitch));
    EXPECT_EQ(rig.Num(ctrl, "alarm", 10), 799) << "restarted by the second press";
    EXPECT_EQ(Count(R::obj_coin), bricks.size() + 1) << "no second swap";
    rig.Step(798);
    EXPECT_EQ(rig.Num(ctrl, "switchon"), 1);
    rig.Step();
    EXPECT_EQ(rig.Num(ctrl, "switchon"), 0);
    EXPECT_EQ(At(R::obj_coin), coins);
    Cells all = bricks;
    all.insert({192, 96});
    EXPECT_EQ(At(R::obj_brick), all) << "the coin that came during the time is a brick now";
}

// The E-switch swaps at once, stays down 800 steps of its own even while the time goes on, and a
// press while it is down does nothing.
TEST_F(SwitchesTest, AnESwitchComesUpAfterItsOwnCountWhateverTheTimeDoes) {
    CInstance* sw = Make(R::obj_eswitch, kX, kFloorY);
    rig.Step();
    EXPECT_EQ(rig.Num(sw, "image_speed"), 0);
    Silence();
    size_t mark = rig.Log().size();
    kit::EventUser(sw, player, 1);
    EXPECT_EQ(rig.Num(sw, "image_index"), 1);
    EXPECT_EQ(Krumpfs(mark), 1);
    ExpectOn(true);
    EXPECT_EQ(rig.Num(ctrl, "alarm", 10), 800);
    rig.Step(300);
    mark = rig.Log().size();
    kit::EventUser(sw, player, 1);
    EXPECT_EQ(Krumpfs(mark), 0) << "down already";
    EXPECT_EQ(rig.Num(sw, "alarm", 0), 500);
    CInstance* other = Make(R::obj_eswitch, 40, 96);
    rig.Step();
    kit::EventUser(other, player, 1);   // the time now ends 800 steps from here
    rig.Step(498);
    EXPECT_EQ(rig.Num(sw, "image_index"), 1);
    rig.Step();
    EXPECT_EQ(rig.Num(sw, "image_index"), 0) << "up 800 steps after its press";
    EXPECT_EQ(rig.Num(ctrl, "switchon"), 1);
    mark = rig.Log().size();
    kit::EventUser(sw, player, 1);
    EXPECT_EQ(Krumpfs(mark), 1) << "pressable again";
    EXPECT_EQ(Count(R::obj_coin), bricks.size()) << "still no second swap";
}

// A player landing on a carried E-switch presses it in the collision phase.
TEST_F(SwitchesTest, LandingOnAnESwitchPressesIt) {
    CInstance* sw = Make(R::obj_eswitch, kX, kFloorY);
    rig.Step();
    LandOn(sw);
    EXPECT_EQ(rig.Num(sw, "image_index"), 1);
    ExpectOn(true);
    EXPECT_EQ(rig.Num(sw, "alarm", 0), 800);
}

// The red E-switch only for a player falling from more than 27 px above its y.
TEST_F(SwitchesTest, TheRedESwitchWantsAPlayerFallingFromAbove) {
    struct Case {
        const char* name;
        double dy, vspeed;
        bool pressed;
    };
    const Case cases[] = {
        {"falling from 28 above", -28, 1, true},
        {"falling from 27 above", -27, 1, false},
        {"rising from well above", -40, -1, false},
        {"at rest high above", -40, 0, false},
        {"from the side", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* sw = Make(R::obj_eswitch_red, kX, kFloorY);
        EXPECT_EQ(rig.Num(sw, "image_speed"), 0);
        SetAll(player, {{"y", kFloorY + c.dy}, {"vspeed", c.vspeed}});
        Collide(sw, player, R::obj_vorlo);
        EXPECT_EQ(rig.Num(sw, "image_index"), c.pressed ? 1 : 0);
        EXPECT_EQ(rig.Num(ctrl, "switchon"), c.pressed ? 1 : 0);
        EXPECT_EQ(rig.Num(sw, "alarm", 0), c.pressed ? 800 : -1);
        Kill(sw);
        Set(ctrl, "alarm", 1, 10);
        rig.Step();
        ExpectOn(false);
    }
}

// On makes one solid however often it is called; off takes it away, and off before any on is harmless.
TEST_F(SwitchesTest, APPlatformHasOneSolidWhileOnAndNoneOtherwise) {
    UserEvent(platform, 1);
    EXPECT_EQ(Count(R::obj_solid), solids) << "nothing to take away yet";
    UserEvent(platform, 0);
    UserEvent(platform, 0);
    EXPECT_EQ(Count(R::obj_solid), solids + 1);
    EXPECT_EQ(rig.Num(platform, "sprite_index"), R::spr_pplatform);
    EXPECT_TRUE(kit::Cond(kit::Call(B::place_meeting, player, player, 240, 96 - (rig.Num(player, "bbox_bottom") - rig.Num(player, "y")), R::obj_solid)));
    UserEvent(platform, 1);
    EXPECT_EQ(Count(R::obj_solid), solids);
    EXPECT_EQ(rig.Num(platform, "sprite_index"), R::spr_poutline);
    UserEvent(platform, 1);
    EXPECT_EQ(Count(R::obj_solid), solids);
}

}  // namespace
}  // namespace blockstest
