// The bouncing grass coin, made in a creator's alarm as the grass makes it: its hop, its landing and
// walls, the touch that takes it, and its blinking away.
#include "StageTest.h"

namespace ZK_UNITY_ID {

using gamerig::Float32Motion;

class GrassCoinTest : public stagetest::StageTest {
protected:
    // 20 × 14 cells with a floor whose top is at 208 and the player far left.
    void SetUp() override {
        StageTest::SetUp();
        std::vector<std::string> map(14, "");
        map[12] = " P";
        map[13] = std::string(20, '#');
        Level(map);
        rig.Step();
        player = Player();
        ASSERT_NE(player, nullptr);
    }
    CInstance* Make(double x, double y, double hspeed = 0) {
        return CreateInStep(R::obj_multiveggiecoin, x, y, [&](CInstance* i) { Set(i, "hspeed", hspeed); });
    }
    bool Alive(CInstance* coin) const {
        const std::vector<CInstance*> all = rig.Instances(R::obj_multiveggiecoin);
        return std::find(all.begin(), all.end(), coin) != all.end();
    }
    CInstance* player = nullptr;
};

// In the air it falls by its own pull of 0.125 (the parent's 0.25 replaced), replayed in single
// precision with the parent's cap of 4, until it lands on the floor and stops dead.
TEST_F(GrassCoinTest, HopsFallsAtHalfPullAndStopsOnLanding) {
    CInstance* coin = Make(160, 150, 0.75);
    ASSERT_NE(coin, nullptr);
    // Made in the alarm phase, its step and motion ran in the making step already.
    Float32Motion m;
    m.x = 160;
    m.y = 150;
    m.SetH(0.75);
    m.SetV(-4);
    m.gravity = 0.125f;
    m.Step();
    ASSERT_EQ(static_cast<float>(rig.Num(coin, "y")), m.y);
    int s = 0;
    for (; s < 200 && rig.Num(coin, "gravity") != 0; ++s) {
        EXPECT_EQ(rig.Num(coin, "gravity"), 0.125) << "step " << s;
        rig.Step();
        if (m.vspeed > 4) m.SetV(4);   // the parent's cap on the fall, before the motion
        m.Step();
        if (rig.Num(coin, "gravity") == 0) break;
        ASSERT_EQ(static_cast<float>(rig.Num(coin, "x")), m.x) << "step " << s;
        ASSERT_EQ(static_cast<float>(rig.Num(coin, "y")), m.y) << "step " << s;
        ASSERT_EQ(static_cast<float>(rig.Num(coin, "vspeed")), m.vspeed) << "step " << s;
    }
    ASSERT_LT(s, 200) << "it landed";
    EXPECT_EQ(rig.Num(coin, "bbox_bottom"), 207);
    EXPECT_EQ(rig.Num(coin, "hspeed"), 0);
    const double x = rig.Num(coin, "x");
    rig.Step(10);
    EXPECT_EQ(rig.Num(coin, "x"), x) << "no sliding";
    EXPECT_EQ(rig.Num(coin, "bbox_bottom"), 207);
}

// A wall met in the air sends it back; a block rising under a resting coin throws it up.
TEST_F(GrassCoinTest, BouncesOffWallsAndIsThrownUpByABumpedBlock) {
    std::vector<CInstance*> wall;
    for (double y = 0; y < 208; y += 16) wall.push_back(rig.Create(R::obj_solid, 192, y));
    CInstance* coin = Make(170, 120, 1);
    ASSERT_NE(coin, nullptr);
    double least = 1;
    for (int s = 0; s < 30; ++s) {
        rig.Step();
        least = std::min(least, rig.Num(coin, "hspeed"));
        EXPECT_LE(rig.Num(coin, "bbox_right"), 192) << "step " << s;
    }
    EXPECT_EQ(least, -1) << "turned back by the wall";
    for (CInstance* w : wall) Instance_Destroy(w);
    Instance_Destroy(coin);

    CInstance* block = rig.Create(R::obj_test_block, 96, 176);
    coin = Make(96, 160);
    ASSERT_NE(coin, nullptr);
    rig.Step(100);
    ASSERT_EQ(rig.Num(coin, "gravity"), 0) << "resting on the block";
    ASSERT_EQ(rig.Num(coin, "bbox_bottom"), 175);
    Set(block, "vspeed", -2);
    rig.Step();
    EXPECT_EQ(rig.Num(coin, "vspeed"), -4);
}

// The touch: not while rising (by more than the comparison's epsilon), otherwise one coin, 100
// points, the coin sound and a sparkle, and the coin is gone.
TEST_F(GrassCoinTest, TakenOnlyOnceItNoLongerRises) {
    struct Case {
        double vspeed;
        bool taken;
    };
    const Case cases[] = {{-0.5, false}, {-0.001, false}, {-0.000001, true}, {0, true}, {2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vspeed);
        CInstance* coin = Make(200, 100);
        ASSERT_NE(coin, nullptr);
        Set(coin, "vspeed", c.vspeed);
        kit::SetGlobal(V::coins, 5);
        const double score = rig.Num(player, "score");
        const size_t mark = rig.Log().size();
        const double x = rig.Num(coin, "x"), y = rig.Num(coin, "y");
        kit::EventPerform(coin, player, 4, R::obj_vorlo);
        EXPECT_EQ(Alive(coin), !c.taken);
        EXPECT_EQ(kit::GetGlobal(V::coins).Real(), c.taken ? 6 : 5);
        EXPECT_EQ(rig.Num(player, "score") - score, c.taken ? 100 : 0);
        const std::vector<std::string> log = LogSince(mark);
        EXPECT_EQ(std::count(log.begin(), log.end(), "play snd_coin"), c.taken ? 1 : 0);
        std::vector<std::pair<double, double>> sparkles;
        for (CInstance* s : rig.Instances(R::obj_sparkletrail)) sparkles.push_back({rig.Num(s, "xstart"), rig.Num(s, "ystart")});
        using Cells = std::vector<std::pair<double, double>>;
        const Cells at = {{x + 8, y - 8}};
        EXPECT_EQ(sparkles, c.taken ? at : Cells{});
        KillAll(R::obj_multiveggiecoin);
        KillAll(R::obj_sparkletrail);
        KillAll(R::obj_score);
        rig.Step();
    }
}

// Untouched: alpha 0.6 from step 100 for 3 steps and 1 for 4, ten times (alarm 1, set in alarm 0,
// counts in the same step), then gone at step 170 with one puff of smoke where it rests.
TEST_F(GrassCoinTest, BlinksTenTimesAndGoesInSmokeAtStep170) {
    CInstance* coin = Make(240, 192);
    ASSERT_NE(coin, nullptr);
    for (int s = 1; s < 170; ++s) {
        rig.Step();
        ASSERT_TRUE(Alive(coin)) << "step " << s;
        const bool faded = s >= 100 && (s - 100) % 7 < 3;
        ASSERT_FLOAT_EQ(rig.Num(coin, "image_alpha"), faded ? 0.6 : 1) << "step " << s;
    }
    const double x = rig.Num(coin, "x"), y = rig.Num(coin, "y");
    EXPECT_EQ(Count(R::obj_smoke), 0u);
    rig.Step();
    EXPECT_FALSE(Alive(coin));
    const std::vector<CInstance*> smoke = rig.Instances(R::obj_smoke);
    ASSERT_EQ(smoke.size(), 1u);
    EXPECT_EQ(rig.Num(smoke[0], "xstart"), x);
    EXPECT_EQ(rig.Num(smoke[0], "ystart"), y);
}

}  // namespace
