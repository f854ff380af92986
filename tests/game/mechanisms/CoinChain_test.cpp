// The coin chain's head, made in a creator's alarm as its block makes it: its cells, the steering,
// its ends and its bricks.
#include "StageTest.h"

namespace ZK_UNITY_ID {

using stagetest::kDown;
using stagetest::kLeft;
using stagetest::kRight;
using stagetest::kUp;
using Cells = std::vector<std::pair<double, double>>;

constexpr double kBx = 160, kBy = 160;   // the block the head comes out of

class CoinChainTest : public stagetest::StageTest {
protected:
    // 20 × 14 cells: a floor, the player far left, the block's cell solid at (160, 160).
    void Start(int rows = 14, double blockY = kBy) {
        std::vector<std::string> map(rows, "");
        map[rows - 2] = " P";
        map[rows - 1] = std::string(20, '#');
        std::string& block = map[static_cast<size_t>(blockY / 16)];
        block.resize(std::max<size_t>(block.size(), 11), ' ');
        block[10] = '#';
        Level(map);
        rig.Step();
    }
    CInstance* Head() const { return First(R::obj_coinchain); }
    CInstance* Make(double y = kBy) { return CreateInStep(R::obj_coinchain, kBx, y); }
};

// Out of the block: a sprout sound, behind the blocks while it comes out, its first cell 16 steps
// after its making just above the block, the coin turning with it.
TEST_F(CoinChainTest, FirstCellAfterSixteenStepsAboveTheBlock) {
    Start();
    const size_t mark = rig.Log().size();
    CInstance* head = Make();
    ASSERT_NE(head, nullptr);
    const std::vector<std::string> log = LogSince(mark);
    EXPECT_EQ(std::count(log.begin(), log.end(), "play snd_sprout"), 1);
    // Made in the creator's alarm 0, its alarm 1 already counts in that step (the runner walks the
    // alarms number by number): it comes out in front one step before its first cell.
    for (int s = 1; s < 16; ++s) {
        ASSERT_EQ(rig.Num(head, "depth"), 2) << "step " << s;
        rig.Step();
        ASSERT_EQ(Count(R::obj_coin), 0u) << "step " << s;
    }
    EXPECT_EQ(rig.Num(head, "depth"), -2);
    rig.Step();
    EXPECT_EQ(Places(R::obj_coin), (Cells{{kBx, kBy - 16}}));
    EXPECT_EQ(rig.Num(head, "depth"), -2);
    EXPECT_EQ(rig.Num(head, "y"), kBy - 17) << "snapped to the cell, then moved on";
    EXPECT_FLOAT_EQ(rig.Num(First(R::obj_coin), "image_index"), rig.Num(head, "image_index"));
    EXPECT_EQ(rig.Num(head, "sprite_index"), R::spr_coin);
}

// Keys pressed at steps after the making, and what lies around: the coins laid and the step the head
// ends at (0: still going).
TEST_F(CoinChainTest, SteeringAndTheWaysItStops) {
    Start();
    struct Press {
        int step;
        std::vector<int> keys;
    };
    struct Piece {
        int object;
        double x, y;
    };
    struct Case {
        const char* what;
        std::vector<Press> presses;
        std::vector<Piece> around;
        int steps;
        Cells coins;
        int endsAt;
    };
    const Case cases[] = {
        {"straight up", {}, {}, 64, {{160, 96}, {160, 112}, {160, 128}, {160, 144}}, 0},
        {"right between two cells turns at the next", {{20, {kRight}}}, {}, 64,
         {{160, 128}, {160, 144}, {176, 128}, {192, 128}}, 0},
        {"a later press replaces it", {{20, {kRight}}, {25, {kLeft}}}, {}, 64,
         {{128, 128}, {144, 128}, {160, 128}, {160, 144}}, 0},
        {"up wins over right", {{20, {kUp, kRight}}}, {}, 64, {{160, 96}, {160, 112}, {160, 128}, {160, 144}}, 0},
        {"down wins over left: back over its coins, stopped above the block", {{20, {kLeft, kDown}}}, {}, 64,
         {{160, 128}, {160, 144}}, 48},
        {"down onto a top-solid platform", {{20, {kRight}}, {36, {kDown}}}, {{R::obj_platform_moving, 176, 144}}, 64,
         {{160, 128}, {160, 144}, {176, 128}}, 48},
        {"sideways a top-solid platform does not stop it", {{20, {kRight}}}, {{R::obj_platform_moving, 192, 128}}, 64,
         {{160, 128}, {160, 144}, {176, 128}, {192, 128}}, 0},
        {"steered into a wall", {{20, {kRight}}}, {{R::obj_solid, 176, 128}}, 64, {{160, 128}, {160, 144}}, 32},
        {"a slope in its way", {}, {{R::obj_slope_sr, 160, 96}}, 64, {{160, 112}, {160, 128}, {160, 144}}, 48},
        {"out through the room's top", {}, {}, 200,
         {{160, 0}, {160, 16}, {160, 32}, {160, 48}, {160, 64}, {160, 80}, {160, 96}, {160, 112}, {160, 128}, {160, 144}},
         175},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CInstance*> around;
        for (const Piece& p : c.around) around.push_back(rig.Create(p.object, p.x, p.y));
        ASSERT_NE(Make(), nullptr);
        int endedAt = 0;
        for (int s = 1; s <= c.steps; ++s) {
            std::vector<int> held;
            for (const Press& p : c.presses)
                if (p.step == s) held = p.keys;
            for (int k : held) rig.Press(k);
            rig.Step();
            for (int k : held) rig.Release(k);
            if (!endedAt && !Head()) endedAt = s;
        }
        EXPECT_EQ(Places(R::obj_coin), c.coins);
        EXPECT_EQ(endedAt, c.endsAt);
        KillAll(R::obj_coin);
        KillAll(R::obj_coinchain);
        for (CInstance* i : around) Instance_Destroy(i);
        rig.Step();
    }
}

// In a room tall enough the head's lifetime ends it: its alarm 2 of 513 counts from the making step
// (made in an alarm 0), so it goes at step 512 after 31 cells, the 32nd due in that same step's
// alarm 0 having run first.
TEST_F(CoinChainTest, LifetimeEndsItAfterAtMostThirtyTwoCells) {
    Start(42, 640);
    CInstance* head = Make(640);
    ASSERT_NE(head, nullptr);
    rig.Step(511);
    ASSERT_EQ(Head(), head);
    EXPECT_EQ(Count(R::obj_coin), 31u);
    rig.Step();
    EXPECT_EQ(Head(), nullptr);
    EXPECT_EQ(Count(R::obj_coin), 32u);
    EXPECT_EQ(Places(R::obj_coin).front(), (std::pair<double, double>(kBx, 640 - 512)));
}

// The controller's switchon read as the look: a number 1 is a brick, anything else a coin. Bricks
// stack in a cell that has one, coins do not.
TEST_F(CoinChainTest, BricksWhileTheSwitchIsOn) {
    Start();
    CInstance* ctrl = First(R::obj_levelmanager);
    ASSERT_NE(ctrl, nullptr);
    struct Case {
        kit::Value switchon;
        bool brick;
    };
    const Case cases[] = {{kit::Value(0), false}, {kit::Value(1), true}, {kit::Value("1"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brick ? "brick" : "coin");
        Set(ctrl, "switchon", c.switchon);
        const int piece = c.brick ? R::obj_brick : R::obj_coin;
        rig.Create(piece, kBx, kBy - 16);
        CInstance* head = Make();
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(rig.Num(head, "sprite_index"), c.brick ? R::spr_brick : R::spr_coin);
        rig.Step(16);
        const Cells one = {{kBx, kBy - 16}}, two = {{kBx, kBy - 16}, {kBx, kBy - 16}};
        EXPECT_EQ(Places(piece), c.brick ? two : one);
        EXPECT_EQ(Count(c.brick ? R::obj_coin : R::obj_brick), 0u);
        if (c.brick) { EXPECT_FLOAT_EQ(rig.Num(rig.Instances(piece).back(), "image_index"), rig.Num(head, "image_index")); }
        Set(ctrl, "switchon", 0);
        rig.Step();
        EXPECT_EQ(rig.Num(head, "sprite_index"), R::spr_coin) << "a coin again at the next end step";
        KillAll(R::obj_coinchain);
        KillAll(piece);
        rig.Step();
    }
}

// Without a level controller the head is a coin, and reading the missing controller reports nothing.
TEST_F(CoinChainTest, NoControllerShowsACoin) {
    Direct(std::vector<std::string>(12, std::string(20, ' ')));
    const size_t quiet = rig.ConsoleLines().size();
    CInstance* head = Make();
    ASSERT_NE(head, nullptr);
    rig.Step(20);
    EXPECT_EQ(rig.Num(head, "sprite_index"), R::spr_coin);
    EXPECT_EQ(Places(R::obj_coin), (Cells{{kBx, kBy - 16}}));
    EXPECT_TRUE(ConsoleQuiet(quiet));
}

}  // namespace
