// Coins collected by touch, and the coins that count themselves as they hop out of a block or of
// a knocked-out spot.
#include "blocks/BlocksTest.h"

namespace blockstest {
namespace ZK_UNITY_ID {

class CoinsTest : public BlocksTest {};

// The order of a touch: sound, count, popup, sparkle, gone. An invisible P-coin is not there.
TEST_F(CoinsTest, TouchingACoinCountsItOnceWithItsPopupAndSparkle) {
    struct Case {
        int object;
        bool visible, collected;
    };
    const Case cases[] = {{R::obj_coin, true, true}, {R::obj_pcoin, true, true}, {R::obj_pcoin, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object == R::obj_coin ? "coin" : c.visible ? "shown P-coin" : "hidden P-coin");
        CInstance* coin = Make(c.object, 96, 160);
        Set(coin, "visible", c.visible ? 1 : 0);
        EXPECT_FLOAT_EQ(rig.Num(coin, "image_speed"), 0.15);
        Silence();
        SetGlobal(V::coins, 7);
        const double score = rig.Num(player, "score");
        const size_t mark = rig.Log().size();
        Collide(coin, player, R::obj_vorlo);
        EXPECT_EQ(Alive(coin, c.object), !c.collected);
        EXPECT_EQ(rig.PlayedSince(mark), c.collected ? std::vector<std::string>{"snd_coin"} : std::vector<std::string>{});
        EXPECT_EQ(Global(V::coins), c.collected ? 8 : 7);
        EXPECT_EQ(rig.Num(player, "score") - score, c.collected ? 100 : 0);
        std::vector<std::vector<double>> sparkles;
        for (CInstance* s : rig.Instances(R::obj_sparkletrail)) sparkles.push_back({rig.Num(s, "x"), rig.Num(s, "y")});
        const std::vector<std::vector<double>> at = {{104, 152}};
        EXPECT_EQ(sparkles, c.collected ? at : std::vector<std::vector<double>>());
        for (int o : {R::obj_sparkletrail, R::obj_score, c.object})
            for (CInstance* i : rig.Instances(o)) Kill(i);
    }
}

// A coin met in the step's collision phase, and one a pixel out of reach; the hundredth coin is a life.
TEST_F(CoinsTest, TheStepCollectsACoinThePlayerOverlapsOnly) {
    rig.Step();
    const double left = rig.Num(player, "bbox_left"), top = rig.Num(player, "bbox_top");
    CInstance* near = Make(R::obj_coin, left - 14, top);   // its box's last column on the player's first
    CInstance* far = Make(R::obj_coin, left - 15, top);
    SetGlobal(V::coins, 99);
    const double lives = rig.Num(player, "lives");
    rig.Step();
    EXPECT_FALSE(Alive(near, R::obj_coin));
    EXPECT_TRUE(Alive(far, R::obj_coin));
    EXPECT_EQ(Global(V::coins), 0) << "the hundredth coin turns into a life at the end of its step";
    EXPECT_EQ(rig.Num(player, "lives"), lives + 1);
}

// Both hop at -4 with 0.125 of pull and count at creation; the block coin finishes falling 16 px
// above its start, the veggie coin once below its start.
TEST_F(CoinsTest, AHoppingCoinCountsAtOnceAndFinishesWhereItsKindSays) {
    struct Case {
        int object;
        double popupDy, sparkleDy;   // from the start
    };
    const Case cases[] = {{R::obj_blockcoin, -16, -24}, {R::obj_veggiecoin, 0, -8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object == R::obj_blockcoin ? "block coin" : "veggie coin");
        Silence();
        SetGlobal(V::coins, 0);
        const double score = rig.Num(player, "score");
        const size_t mark = rig.Log().size();
        CInstance* coin = Make(c.object, 120, 100);
        EXPECT_EQ(Global(V::coins), 1);
        EXPECT_EQ(rig.PlayedSince(mark), std::vector<std::string>{"snd_coin"});
        EXPECT_EQ(rig.Num(coin, "vspeed"), -4);
        EXPECT_EQ(rig.Num(coin, "gravity"), 0.125);
        int steps = 0;
        double lastY = 100, beforeY = 100;   // its y at the last two step events
        while (Alive(coin, c.object) && steps < 200) {
            beforeY = lastY;
            lastY = rig.Num(coin, "y");
            rig.Step();
            ++steps;
        }
        ASSERT_FALSE(Alive(coin, c.object));
        EXPECT_GT(steps, 32) << "it rose and fell back first";
        EXPECT_GT(lastY - 100, c.popupDy) << "it finished on its way down past its mark";
        EXPECT_LE(beforeY - 100, c.popupDy) << "the first step past it";
        EXPECT_EQ(rig.Num(player, "score") - score, 100);
        const std::vector<CInstance*> popups = rig.Instances(R::obj_score);
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(rig.Num(popups[0], "xstart"), 120);
        EXPECT_EQ(rig.Num(popups[0], "ystart"), 100 + c.popupDy);
        const std::vector<CInstance*> sparkles = rig.Instances(R::obj_sparkletrail);
        ASSERT_EQ(sparkles.size(), 1u);
        EXPECT_EQ(rig.Num(sparkles[0], "xstart"), 128);
        EXPECT_EQ(rig.Num(sparkles[0], "ystart"), 100 + c.sparkleDy);
        EXPECT_EQ(Global(V::coins), 1) << "counted once";
        for (int o : {R::obj_sparkletrail, R::obj_score}) for (CInstance* i : rig.Instances(o)) Kill(i);
    }
}

}  // namespace
}  // namespace blockstest
