// Ice blocks: slippery terrain until fire melts them (their user event 0), then what was frozen
// inside is back in the cell.
#include "blocks/BlocksTest.h"

namespace blockstest {
namespace ZK_UNITY_ID {

class IceBlocksTest : public parentstest::ParentsTest {
protected:
    // The player standing on an ice coin and against an ice gnarvel, on a floor whose top is 192.
    void Scene() {
        gamerig::LevelSection s;
        s.rows = std::vector<std::string>(9, "");
        s.rows.push_back("     V");
        s.rows.push_back("");
        s.rows.push_back("     cg");
        s.rows.push_back(std::string(24, '#'));
        s.rows.push_back(std::string(24, '#'));
        s.legend = {{'#', parentstest::kSolid}, {'V', "OBJECTS=VORLO"}, {'c', "OBJECTS=ICE COIN"}, {'g', "OBJECTS=ICE GNARVEL"}};
        ctrl = rig.StartLevel(gamerig::LevelText({s}));
        ASSERT_NE(ctrl, nullptr);
        player = Player();
        ASSERT_NE(player, nullptr);
    }
    bool SolidAt(double x, double y) {
        return kit::Ne(kit::Call(B::collision_rectangle, ctrl, ctrl, x, y, x + 15, y + 15, R::obj_solid, 0, 0), kit::kNoone);
    }
    CInstance* player = nullptr;
};

// Touching or standing on ice melts nothing; it is slippery ground.
TEST_F(IceBlocksTest, IceIsSlipperyGroundThatTouchDoesNotMelt) {
    Scene();
    rig.Step(30);
    ASSERT_EQ(Count(R::obj_icecoin), 1u);
    ASSERT_EQ(Count(R::obj_icegnarvel), 1u);
    EXPECT_EQ(rig.Num(player, "bbox_bottom") + 1, 176) << "standing on the ice coin";
    EXPECT_EQ(rig.Num(player, "isslip"), 1);
    EXPECT_EQ(Count(R::obj_coin) + Count(R::obj_gnarvel) + Count(R::obj_smoke), 0u);
}

// A melt leaves what was frozen in the cell, turning in step with the first of its kind, a puff,
// and the ice's solid gone in the same step (a freed gnarvel is a solid of its own).
TEST_F(IceBlocksTest, AMeltFreesWhatWasFrozenInTheCell) {
    struct Case {
        int ice, freed, look;   // look: the freed thing's sprite, -1 its own
        bool freedIsSolid;
    };
    const Case cases[] = {{R::obj_icecoin, R::obj_coin, -1, false},
                          {R::obj_icegnarvel, R::obj_gnarvel, R::spr_gnarvel_b, true}};
    Scene();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ice);
        CInstance* first = Make(c.freed, 16, 16);
        Set(first, "image_index", 3);
        CInstance* ice = Make(c.ice, 320, 96);
        ASSERT_TRUE(SolidAt(320, 96));
        const size_t smoke = Count(R::obj_smoke);
        UserEvent(ice, 0);
        EXPECT_FALSE(Alive(ice, c.ice));
        const std::vector<CInstance*> freed = rig.Instances(c.freed);
        const kit::Value solid = kit::Call(B::collision_rectangle, ctrl, ctrl, 320, 96, 335, 111, R::obj_solid, 0, 0);
        EXPECT_EQ(solid.Real(), c.freedIsSolid && freed.size() == 2 ? rig.Num(freed[1], "id") : kit::kNoone);
        ASSERT_EQ(freed.size(), 2u);
        EXPECT_EQ(rig.Num(freed[1], "x"), 320);
        EXPECT_EQ(rig.Num(freed[1], "y"), 96);
        EXPECT_EQ(rig.Num(freed[1], "image_index"), 3);
        if (c.look >= 0) { EXPECT_EQ(rig.Num(freed[1], "sprite_index"), c.look); }
        EXPECT_EQ(Count(R::obj_smoke), smoke + 1);
        for (CInstance* f : freed) Kill(f);
    }
}

}  // namespace
}  // namespace blockstest
