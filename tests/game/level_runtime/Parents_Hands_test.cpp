// What is in the player's hands with the overlay's test children: a thrown carryable against the
// enemies under it, a kicked or knocked hold object, the stand-ins that hold an item while the
// player is away on a passage, and pulling a dream-world enemy up.
#include <cmath>

#include "ParentsTest.h"

using namespace parentstest;

namespace ZK_UNITY_ID {

constexpr int kControl = 17, kUp = 38, kDown = 40;

class HandsTest : public ParentsTest {
protected:
    // A fresh level with only the player, standing at (88, 160) on a floor whose top is at 192 (the
    // player's start is its upper cell; its feet are in the row below), `row11` just above the floor.
    CInstance* Stand(const std::string& row11 = "") {
        std::vector<std::string> rows(10, "");
        rows.push_back("     V");
        rows.push_back(row11);
        rows.push_back(std::string(24, '#'));
        rows.push_back(std::string(24, '#'));
        Level(rows);
        Silence();
        return Player();
    }
    void Tap(int key) {
        rig.Press(key);
        rig.Step();
        rig.Release(key);
    }
};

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
        EXPECT_EQ(rig.Num(item, "hitpoint"), c.hits ? 1 : 0) << c.what;
        EXPECT_EQ(rig.Num(item, "hspeed"), c.hits ? 1 : 2) << c.what;
        EXPECT_EQ(rig.Num(item, "vspeed"), c.hits ? -3 : c.vspeed) << c.what;
        Kill(item);
        if (Alive(enemy, R::obj_test_enemy)) Kill(enemy);
        rig.Step();
    }
}

// Bouncing off the first enemy it falls on, a thrown carryable comes down on the next one a combo
// step higher: 100 then 200, the kick notes rising with it.
TEST_F(HandsTest, AThrownCarryablesSecondEnemyScoresOneComboStepHigher) {
    Flat();
    Silence();
    CInstance* first = Make(R::obj_test_enemy, 100, 176);
    CInstance* item = Make(R::obj_test_carry, 100, 150);
    SetAll(item, {{"held", 1}, {"hspeed", 0}, {"vspeed", 2}, {"gravity", 0.25}});
    const double score = rig.Num(ctrl, "score");
    const size_t mark = rig.Log().size();
    for (int n = 0; n < 10 && rig.Num(item, "hitpoint") == 0; ++n) rig.Step();
    ASSERT_EQ(rig.Num(item, "hitpoint"), 1);
    EXPECT_EQ(rig.Num(ctrl, "score"), score + 100);
    EXPECT_EQ(rig.Num(item, "vspeed"), -3);
    if (Alive(first, R::obj_test_enemy)) Kill(first);
    CInstance* second = Make(R::obj_test_enemy, 100, 176);
    int steps = 0;
    while (rig.Num(item, "hitpoint") == 1 && Alive(item, R::obj_test_carry) && steps < 60) {
        rig.Step();
        ++steps;
    }
    EXPECT_GT(steps, 12) << "it rose and fell again first";
    EXPECT_EQ(rig.Num(item, "hitpoint"), 2);
    EXPECT_EQ(rig.Num(ctrl, "score"), score + 100 + 200);
    std::vector<std::string> notes;
    for (const std::string& played : rig.PlayedSince(mark))
        if (played.rfind("snd_kick", 0) == 0) notes.push_back(played);
    EXPECT_EQ(notes, (std::vector<std::string>{"snd_kick", "snd_kick2"}));
    if (Alive(second, R::obj_test_enemy)) Kill(second);
}

// Kicked with its bottom row in a slope, a hold object is lifted just clear of it; on flat ground it
// stays at the hands' height.
TEST_F(HandsTest, AKickLiftsTheHeldObjectOutOfASlope) {
    for (const bool slope : {false, true}) {
        CInstance* player = Stand(slope ? "      /" : "");
        ASSERT_NE(player, nullptr);
        SetAll(player, {{"direct", 1}, {"hspeed", 0}});
        CInstance* item = Make(R::obj_test_hold, 90, 175);
        Set(item, "held", 1);
        rig.Press(kControl);
        rig.Step();
        ASSERT_EQ(rig.Num(item, "y"), rig.Num(player, "y") + 15) << slope;
        const double held = rig.Num(item, "y");
        const auto inSlope = [&](double y) {
            const double l = rig.Num(item, "bbox_left"), r = rig.Num(item, "bbox_right");
            const double b = rig.Num(item, "bbox_bottom") - rig.Num(item, "y") + y;
            return kit::Ne(kit::Call(B::collision_rectangle, ctrl, ctrl, l, b, r, b, R::obj_slopeparent, 1, 1), kit::kNoone);
        };
        ASSERT_EQ(inSlope(held), slope) << "the hands' height reaches into the slope";
        rig.Release(kControl);
        rig.Step();
        ASSERT_EQ(rig.Num(item, "held"), 0) << slope;
        const double y = rig.Num(item, "y");
        if (!slope) {
            EXPECT_EQ(y, held);
            continue;
        }
        EXPECT_LT(y, held);
        EXPECT_FALSE(inSlope(y)) << "clear of the slope";
        EXPECT_TRUE(inSlope(y + 1)) << "by the least lift";
    }
}

// A block rising into a hold object lying free knocks it up; a block at rest, or a held object,
// is left alone.
TEST_F(HandsTest, ARisingBlockKnocksAFreeHoldObjectUp) {
    Flat();
    struct Case {
        const char* what;
        double blockSpeed, held;
        bool knocked;
    };
    const Case cases[] = {{"rising block", -2, 0, true}, {"block at rest", 0, 0, false}, {"held", -2, 1, false}};
    for (const Case& c : cases) {
        CInstance* item = Make(R::obj_test_hold, 100, 176);
        CInstance* block = Make(R::obj_test_block, 100, 186);
        SetAll(block, {{"vspeed", c.blockSpeed}, {"gravity", 0}});
        Set(item, "held", c.held);
        rig.Step();
        EXPECT_EQ(rig.Num(item, "vspeed") == -4, c.knocked) << c.what << ": " << rig.Num(item, "vspeed");
        Kill(item);
        Kill(block);
        rig.Step();
    }
}

// With nobody in the play the stand-in of a passage holds the item: a pipe ride or a door walker
// hides it and draws its picture, a warp note block and a jump arrival keep it in view. The pipe
// comes first when both are there; with none of them the item falls.
TEST_F(HandsTest, EachStandInHoldsTheItemItsOwnWay) {
    struct Case {
        const char* what;
        int item;
        std::vector<int> holders;   // the first is the one that holds
        double dy;                  // below the holder
        double holding;             // the holder's, -1 when it has none
        bool visible, named;        // the item shows; the holder names its picture
    };
    const Case cases[] = {
        {"carried, pipe", R::obj_test_carry, {R::obj_warpvorlo}, 0, 2, false, true},
        {"carried, door", R::obj_test_carry, {R::obj_doorvorlo}, 16, 2, false, true},
        {"carried, note block", R::obj_test_carry, {R::obj_warpnoteblock}, 11, 1, true, false},
        {"carried, jump", R::obj_test_carry, {R::obj_jumpspawn}, 11, -1, true, false},
        {"carried, pipe before door", R::obj_test_carry, {R::obj_warpvorlo, R::obj_doorvorlo}, 0, 2, false, true},
        {"held, pipe", R::obj_test_hold, {R::obj_warpvorlo}, 16, 2, false, true},
        {"held, door", R::obj_test_hold, {R::obj_doorvorlo}, 16, 2, false, true},
        {"held, note block", R::obj_test_hold, {R::obj_warpnoteblock}, 15, 2, true, false},
        {"held, jump", R::obj_test_hold, {R::obj_jumpspawn}, 15, -1, true, false},
        {"held, door before note block", R::obj_test_hold, {R::obj_doorvorlo, R::obj_warpnoteblock}, 16, 2, false, true},
    };
    SetGlobal(V::powerup, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Flat();
        for (CInstance* p : rig.Instances(R::obj_vorlo)) Kill(p);
        std::vector<CInstance*> holders;
        for (int object : c.holders) {
            CInstance* h = Make(object, 200, 96);
            Set(h, "holding", 0);
            Set(h, "direct", -1);
            holders.push_back(h);
        }
        CInstance* item = Make(c.item, 40, 40);
        Set(item, "held", c.item == R::obj_test_hold ? 1 : 0);
        rig.Step();
        CInstance* h = holders[0];
        const double hx = rig.Num(h, "x"), hy = rig.Num(h, "y");
        double x = hx - 8;   // the carried item centred on it (16 px wide, origin 0), the held one 8 left
        if (c.item == R::obj_test_hold && c.holders[0] == R::obj_warpnoteblock) x = hx - 8 - 10;   // in front, facing left
        if (c.item == R::obj_test_hold && c.holders[0] == R::obj_jumpspawn) x = hx + 2;
        EXPECT_EQ(rig.Num(item, "x"), x);
        EXPECT_EQ(rig.Num(item, "y"), hy + c.dy);
        EXPECT_EQ(rig.Num(item, "held"), c.item == R::obj_test_hold ? 1 : 0) << "not dropped";
        EXPECT_EQ(rig.Num(item, "visible"), c.visible ? 1 : 0);
        if (c.holding >= 0) { EXPECT_EQ(rig.Num(h, "holding"), c.holding); }
        if (c.named) { EXPECT_EQ(rig.Num(h, "myitem"), R::spr_square); }
        for (size_t k = 1; k < holders.size(); ++k) EXPECT_EQ(rig.Num(holders[k], "holding"), 0) << "only the first holds";
        for (CInstance* other : holders) Kill(other);
        rig.Step();
        EXPECT_EQ(rig.Num(item, "held"), c.item == R::obj_test_hold ? 0 : 1) << "nobody left: it drops";
        if (c.item == R::obj_test_carry) { EXPECT_EQ(rig.Num(item, "gravity"), 0.25); }
        Kill(item);
    }
}

// Carried or held into a pipe, through a door or up from the section's bottom edge, the item goes
// with the stand-in and is in the new player's hands after: over its head or in front of it.
TEST_F(HandsTest, AnItemInTheHandsRidesThroughEachPassage) {
    enum Way { Pipe, Door, Jump };
    struct Case {
        const char* what;
        Way way;
        int item;
    };
    const Case cases[] = {{"carried into a pipe", Pipe, R::obj_test_carry}, {"held into a pipe", Pipe, R::obj_test_hold},
                          {"carried through a door", Door, R::obj_test_carry}, {"held through a door", Door, R::obj_test_hold},
                          {"carried up a jump", Jump, R::obj_test_carry},     {"held up a jump", Jump, R::obj_test_hold}};
    SetGlobal(V::powerup, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInstance* player = Stand();
        ASSERT_NE(player, nullptr);
        const bool hold = c.item == R::obj_test_hold;
        CInstance* item = Make(c.item, 88, 176);
        Set(item, "held", hold ? 1 : 0);
        if (hold) rig.Press(kControl);   // held all the way, so it is never kicked
        rig.Step();
        ASSERT_EQ(rig.Num(player, "holding"), hold ? 2 : 1);
        if (c.way == Pipe) {
            Make(R::obj_warptop, 160, 96);   // a mouth in the open: the ride comes out below it
            SetAll(player, {{"x", 176}, {"y", 64}, {"state", 2}, {"vspeed", 0}});
            Tap(kDown);
        } else if (c.way == Door) {
            Make(R::obj_door, 160, 176);
            Set(player, "x", 168);
            Tap(kUp);
        } else {
            Kill(player);
            Make(R::obj_jumpspawn, 88, 120);
            rig.Step();
        }
        const int stand = c.way == Pipe ? R::obj_warpvorlo : c.way == Door ? R::obj_doorvorlo : R::obj_jumpspawn;
        ASSERT_EQ(Count(stand), 1u);
        ASSERT_EQ(Count(R::obj_vorlo), 0u);
        EXPECT_EQ(rig.Num(item, "visible"), c.way == Jump ? 1 : 0);
        if (c.way != Jump) { EXPECT_EQ(rig.Num(rig.Instances(stand)[0], "myitem"), R::spr_square); }
        for (int n = 0; n < 80 && Count(R::obj_vorlo) == 0; ++n) rig.Step();
        ASSERT_EQ(Count(R::obj_vorlo), 1u) << "the player is back";
        rig.Step();
        CInstance* back = Player();
        EXPECT_EQ(rig.Num(back, "holding"), hold ? 2 : 1);
        EXPECT_EQ(rig.Num(item, "held"), hold ? 1 : 0);
        EXPECT_EQ(rig.Num(item, "visible"), 1);
        EXPECT_EQ(rig.Num(item, "y"), rig.Num(back, "y") + (hold ? 15 : 11));
        rig.Release(kControl);
        rig.Step();
    }
}

// Standing on a dream-world enemy, the control key offers the pull: the puller names the enemy and
// times a light pull; when it is over the enemy is the carried form in the hands and its platform
// is gone. Without its platform the enemy offers nothing.
TEST_F(HandsTest, ADreamWorldEnemyIsPulledUpFromUnderThePlayer) {
    for (const bool platform : {true, false}) {
        SCOPED_TRACE(platform ? "with its platform" : "platform destroyed");
        CInstance* player = Stand();
        ASSERT_NE(player, nullptr);
        CInstance* enemy = Make(R::obj_test_drowsk, 84, 176);
        SetAll(enemy, {{"stomp", -1}, {"image_index", 1}});
        const double top = rig.Num(enemy, "mytop");
        if (!platform) kit::Call(B::instance_destroy, ctrl, ctrl, top);
        SetAll(player, {{"x", 88}, {"y", 149}, {"state", 0}, {"vspeed", 0}, {"gravity", 0}, {"invincible", 1000}});
        const size_t mark = rig.Log().size();
        Tap(kControl);
        const std::vector<CInstance*> pullers = rig.Instances(R::obj_puller);
        if (!platform) {
            EXPECT_TRUE(pullers.empty());
            Kill(enemy);
            continue;
        }
        ASSERT_EQ(pullers.size(), 1u);
        EXPECT_EQ(rig.Num(pullers[0], "pulled"), Id(enemy));
        EXPECT_EQ(rig.Num(pullers[0], "alarm", 0), 20) << "the puller's start: a light pull";
        EXPECT_EQ(rig.PlayedSince(mark), std::vector<std::string>{"snd_ya"});
        EXPECT_EQ(rig.Num(player, "disablecontrols"), 1);
        rig.Step(20);
        EXPECT_FALSE(Alive(enemy, R::obj_test_drowsk));
        EXPECT_EQ(kit::Call(B::instance_exists, ctrl, ctrl, top).Real(), 0) << "the platform went with it";
        EXPECT_EQ(Count(R::obj_puller), 0u);
        EXPECT_EQ(rig.Num(player, "holding"), 1);
        const std::vector<CInstance*> carried = rig.Instances(R::obj_vegenemy);
        ASSERT_EQ(carried.size(), 1u);
        EXPECT_EQ(rig.Num(carried[0], "sprite_index"), R::spr_square);
        EXPECT_EQ(rig.Num(carried[0], "image_index"), 1);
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
        ASSERT_EQ(rig.Num(Player(), "holding"), c.holding) << c.object;
        rig.GoTo(R::rm_template);
        rig.Step();
        const std::vector<CInstance*> again = rig.Instances(c.object);
        ASSERT_EQ(again.size(), 1u) << c.object;
        EXPECT_EQ(rig.Num(again[0], "sprite_index"), R::spr_qblock) << c.object;
        EXPECT_EQ(rig.Num(again[0], "held"), c.held) << c.object;
        ASSERT_NE(Player(), nullptr);
        EXPECT_EQ(rig.Num(Player(), "holding"), c.holding) << c.object;
        rig.Release('Z');
        rig.Step();
    }
}

}  // namespace
