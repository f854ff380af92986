// Bubbles: they wait outside the view, drift toward the player (or the level controller) once it
// reaches them, stop when they leave it and aim again when it comes back; what pops them, and what
// a coin bubble and an item bubble leave and draw.
#include <cmath>

#include "blocks/BlocksTest.h"

namespace blockstest {
namespace ZK_UNITY_ID {

constexpr double kMoveTolerance = 1e-4, kAngleTolerance = 0.01;

double Direction(double x1, double y1, double x2, double y2) {
    double d = std::atan2(-(y2 - y1), x2 - x1) * 180 / M_PI;
    return d < 0 ? d + 360 : d;
}

class BubblesTest : public parentstest::ParentsTest {
protected:
    // A long floor with the player at its left end, the camera on it.
    void Long() {
        std::vector<std::string> rows(11, "");
        rows.back() = "     V";
        rows.push_back("");
        rows.push_back(std::string(160, '#'));
        rows.push_back(std::string(160, '#'));
        Level(rows);
        player = Player();
        ASSERT_NE(player, nullptr);
        rig.Step();
    }
    // Steps until the bubble has a speed (at most `limit`); the step's number, -1 when it never did.
    // `aimX`, `aimY` get the bubble's position at the aiming step and the player's then.
    int UntilMoving(CInstance* b, int limit, double* from, double* to) {
        for (int k = 0; k < limit; ++k) {
            const double bx = rig.Num(b, "x"), by = rig.Num(b, "y");
            rig.Step();
            if (rig.Num(b, "speed") != 0) {
                from[0] = bx, from[1] = by;
                to[0] = rig.Num(player, "x"), to[1] = rig.Num(player, "y");
                return k;
            }
        }
        return -1;
    }
    void Teleport(double x) { SetAll(player, {{"x", x}, {"xprevious", x}, {"hspeed", 0}}); }

    CInstance* player = nullptr;
};

// Beyond the view it keeps still however long; once in view it sets off toward the player at 0.5
// px a step and keeps its course; out of view it stops, and back in view it aims at where the
// player is now. (The bubble is carried in and out of the view: the view is the camera's.)
TEST_F(BubblesTest, ABubbleWaitsForTheViewAndAimsAtThePlayerEachTimeItComesIn) {
    Long();
    CInstance* b = Make(R::obj_bubble_coin, 1600, 100);
    rig.Step(300);
    EXPECT_EQ(rig.Num(b, "speed"), 0);
    EXPECT_EQ(rig.Num(b, "x"), 1600);
    EXPECT_EQ(rig.Num(b, "y"), 100);

    double from[2], to[2];
    SetAll(b, {{"x", 300}, {"y", 40}});
    ASSERT_EQ(UntilMoving(b, 1, from, to), 0);
    EXPECT_FLOAT_EQ(rig.Num(b, "speed"), 0.5);
    EXPECT_NEAR(rig.Num(b, "direction"), Direction(300, 40, to[0], to[1]), kAngleTolerance);
    const double x0 = rig.Num(b, "x"), y0 = rig.Num(b, "y"), dir = rig.Num(b, "direction");
    Teleport(120);
    rig.Step(10);
    EXPECT_NEAR(std::hypot(rig.Num(b, "x") - x0, rig.Num(b, "y") - y0), 5, 10 * kMoveTolerance) << "straight on at 0.5 a step";
    EXPECT_EQ(rig.Num(b, "direction"), dir) << "no new aim while in view";

    SetAll(b, {{"x", 1600}, {"y", 40}});
    rig.Step();
    EXPECT_EQ(rig.Num(b, "speed"), 0) << "out of view it stops";
    rig.Step(20);
    EXPECT_EQ(rig.Num(b, "x"), 1600);
    EXPECT_EQ(rig.Num(b, "y"), 40);

    SetAll(b, {{"x", 40}, {"y", 40}});
    ASSERT_EQ(UntilMoving(b, 1, from, to), 0);
    EXPECT_EQ(to[0], 120);
    EXPECT_NEAR(rig.Num(b, "direction"), Direction(40, 40, 120, to[1]), kAngleTolerance);
}

// No player: the bubble heads for the level controller; two steps after its creation it aims again.
TEST_F(BubblesTest, WithoutAPlayerItHeadsForTheLevelController) {
    Long();
    Kill(player);
    player = ctrl;   // the aim's target for UntilMoving
    SetAll(ctrl, {{"x", 40}, {"y", 20}});
    CInstance* b = Make(R::obj_bubble_coin, 100, 60);
    double from[2], to[2];
    ASSERT_EQ(UntilMoving(b, 5, from, to), 0);
    EXPECT_NEAR(rig.Num(b, "direction"), Direction(100, 60, 40, 20), kAngleTolerance);
    SetAll(ctrl, {{"x", 300}, {"y", 60}});
    const double bx = rig.Num(b, "x"), by = rig.Num(b, "y");
    rig.Step();   // alarm 10: aims again
    EXPECT_NEAR(rig.Num(b, "direction"), Direction(bx, by, 300, 60), kAngleTolerance);
}

// What pops a bubble when it touches it, by the bubble's own motion.
TEST_F(BubblesTest, WhatPopsABubble) {
    Long();
    struct Case {
        const char* what;
        int object;
        double by, vspeed;   // the bubble's y against the other's at y 100, its vertical speed
        bool pops;
    };
    const Case cases[] = {
        {"solid", R::obj_solid, -20, -3, true},
        {"player", R::obj_vorlo, -20, -3, true},
        {"pow shock", R::obj_powkiller, -20, -3, true},
        {"slope, sinking", R::obj_slopeparent, -20, 0.3, true},
        {"slope, rising slowly", R::obj_slopeparent, -20, -0.7, true},
        {"slope, rising fast", R::obj_slopeparent, -20, -0.9, false},
        {"one-way, coming down from above", R::obj_solidtop, -28, 0.5, true},
        {"one-way, coming down from lower", R::obj_solidtop, -27, 0.5, false},
        {"one-way, rising from above", R::obj_solidtop, -28, -0.5, false},
        {"one-way, still", R::obj_solidtop, -28, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Silence();
        CInstance* target = c.object == R::obj_vorlo ? player : Make(c.object, 400, 100);
        if (c.object == R::obj_vorlo) SetAll(player, {{"x", 400}, {"y", 100}});
        CInstance* b = Make(R::obj_bubble_coin, 400, 100 + c.by);
        Set(b, "vspeed", c.vspeed);
        const size_t coins = Count(R::obj_coin), mark = rig.Log().size();
        Collide(b, target, c.object);
        EXPECT_EQ(Alive(b, R::obj_bubble_coin), !c.pops);
        EXPECT_EQ(Count(R::obj_coin), coins + (c.pops ? 1 : 0));
        EXPECT_EQ(rig.PlayedSince(mark), c.pops ? std::vector<std::string>{"snd_pop"} : std::vector<std::string>{});
        if (Alive(b, R::obj_bubble_coin)) Kill(b);
        if (target != player) Kill(target);
    }
}

// Through the step: a bubble rising into a one-way platform passes it, one sinking onto it pops;
// one sinking onto a solid from high enough for both its solid and its one-way handler pops once.
TEST_F(BubblesTest, OneWayPlatformsPopOnlyFromAboveAndASolidPopsOnce) {
    std::vector<std::string> rows(4, "");
    rows.push_back("          ---------- ###");
    rows.resize(11, "");
    rows.push_back("     V");
    rows.push_back(std::string(60, '#'));
    Level(rows);
    player = Player();
    ASSERT_NE(player, nullptr);
    const double platform = 64;   // the one-way row's top

    CInstance* rising = Make(R::obj_bubble_coin, 168, platform + 8);
    Set(rising, "alarm", -1, 10);
    SetAll(rising, {{"direction", 90}, {"speed", 0.5}});
    int steps = 0;
    while (Alive(rising, R::obj_bubble_coin) && rig.Num(rising, "y") > platform - 40 && steps++ < 200) rig.Step();
    EXPECT_TRUE(Alive(rising, R::obj_bubble_coin)) << "rose through the platform";
    Kill(rising);

    CInstance* sinking = Make(R::obj_bubble_coin, 200, platform - 34);
    Set(sinking, "alarm", -1, 10);
    SetAll(sinking, {{"direction", 270}, {"speed", 0.5}});
    steps = 0;
    while (Alive(sinking, R::obj_bubble_coin) && steps++ < 200) rig.Step();
    EXPECT_FALSE(Alive(sinking, R::obj_bubble_coin)) << "popped on the platform's top";

    const size_t coins = Count(R::obj_coin), mark = rig.Log().size();
    CInstance* walled = Make(R::obj_bubble_coin, 340, platform - 30);
    Set(walled, "alarm", -1, 10);
    SetAll(walled, {{"direction", 270}, {"speed", 0.5}});
    rig.Step();
    EXPECT_FALSE(Alive(walled, R::obj_bubble_coin));
    EXPECT_EQ(Count(R::obj_coin), coins + 1);
    EXPECT_EQ(rig.PlayedSince(mark), std::vector<std::string>{"snd_pop"});
}

// The coin bubble leaves a coin in its middle turning with the level's first coin; the item
// bubble leaves its item there, or nothing when empty.
TEST_F(BubblesTest, APopLeavesTheContentInTheBubblesMiddle) {
    Long();
    CInstance* first = Make(R::obj_coin, 16, 16);
    Set(first, "image_index", 2);
    CInstance* b = Make(R::obj_bubble_coin, 300, 40);
    UserEvent(b, 0);
    const std::vector<CInstance*> coins = rig.Instances(R::obj_coin);
    ASSERT_EQ(coins.size(), 2u);
    EXPECT_EQ(rig.Num(coins[1], "x"), 308);
    EXPECT_EQ(rig.Num(coins[1], "y"), 48);
    EXPECT_EQ(rig.Num(coins[1], "image_index"), 2);

    CInstance* empty = Make(R::obj_bubble_item, 300, 40);
    EXPECT_EQ(rig.Num(empty, "item"), -1);
    EXPECT_EQ(rig.Num(empty, "sprite"), 0);
    EXPECT_EQ(rig.Num(empty, "image_speed"), 0.15f);
    EXPECT_EQ(rig.Num(empty, "alarm", 10), 2);
    const size_t before = Count(R::obj_mushroom) + Count(R::obj_star) + Count(R::obj_coin);
    const size_t mark = rig.Log().size();
    UserEvent(empty, 0);
    EXPECT_FALSE(Alive(empty, R::obj_bubble_item));
    EXPECT_EQ(Count(R::obj_mushroom) + Count(R::obj_star) + Count(R::obj_coin), before);
    EXPECT_EQ(rig.PlayedSince(mark), std::vector<std::string>{"snd_pop"});

    CInstance* star = Make(R::obj_bubble_item, 300, 40);
    SetAll(star, {{"item", -21}, {"sprite", R::spr_star}});
    UserEvent(star, 0);
    const std::vector<CInstance*> stars = rig.Instances(R::obj_star);
    ASSERT_EQ(stars.size(), 1u);
    EXPECT_EQ(rig.Num(stars[0], "x"), 308);
    EXPECT_EQ(rig.Num(stars[0], "y"), 48);
}

// The content under the bubble in its middle: a still sprite at its first frame, any other at the
// bubble's frame; an empty bubble draws itself only.
TEST_F(BubblesTest, AnItemBubbleDrawsItsContentUnderItself) {
    Long();
    rig.LogCalls({"draw_sprite"});
    rig.Step();   // the log takes the calls from the next step on
    struct Case {
        double item;
        int sprite;
        const char* frame;   // of the content; null: no content drawn
    };
    const Case cases[] = {{-23, R::spr_spring, "0"}, {-22, R::spr_key, "0"}, {-21, R::spr_star, "1"}, {-1, 0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        CInstance* b = Make(R::obj_bubble_item, 300, 40);
        SetAll(b, {{"item", c.item}, {"sprite", c.sprite}, {"image_index", 1}});
        const size_t mark = rig.Log().size();
        kit::EventPerform(b, b, 8, 0);
        std::vector<std::string> calls;
        for (size_t k = mark; k < rig.Log().size(); ++k) calls.push_back(rig.Log()[k].substr(rig.Log()[k].find("call ")));
        std::vector<std::string> expected;
        if (c.frame) expected.push_back("call draw_sprite(" + std::to_string(c.sprite) + ", " + c.frame + ", 308, 48) obj_bubble_item");
        expected.push_back("call draw_sprite(" + std::to_string(R::spr_bubbleitem) + ", 1, 300, 40) obj_bubble_item");
        EXPECT_EQ(calls, expected);
        Kill(b);
    }
}

// Built with the section, a bubble aims on the room's first step and again in the second (its
// alarm 10), from where it has got to then.
TEST_F(BubblesTest, ABubbleBuiltWithTheSectionAimsInItsFirstTwoSteps) {
    gamerig::LevelSection s;
    s.rows = std::vector<std::string>(3, "");
    s.rows.push_back("            b");
    s.rows.resize(10, "");
    s.rows.push_back("     V");
    s.rows.push_back("");
    s.rows.push_back(std::string(30, '#'));
    s.legend = {{'#', parentstest::kSolid}, {'V', "OBJECTS=VORLO"}, {'b', "OBJECTS=BUBBLE COIN"}};
    ctrl = rig.StartLevel(gamerig::LevelText({s}));
    ASSERT_NE(ctrl, nullptr);
    player = Player();
    ASSERT_NE(player, nullptr);
    const std::vector<CInstance*> all = rig.Instances(R::obj_bubble_coin);
    ASSERT_EQ(all.size(), 1u);
    CInstance* b = all[0];
    int first = -1;
    for (const std::string& l : rig.Log())
        if (l.find(": room rm_template") != std::string::npos || l.find(": restart rm_template") != std::string::npos) first = std::stoi(l);
    ASSERT_GE(first, 0);
    ASSERT_EQ(rig.StepNumber(), first) << "no step of the room has run yet";
    double from[2], to[2];
    ASSERT_EQ(UntilMoving(b, 1, from, to), 0) << "aims in the room's first step";
    EXPECT_NEAR(rig.Num(b, "direction"), Direction(from[0], from[1], to[0], to[1]), kAngleTolerance);
    EXPECT_EQ(rig.Num(b, "alarm", 10), 1);
    Teleport(rig.Num(player, "x") + 48);
    const double bx = rig.Num(b, "x"), by = rig.Num(b, "y");
    rig.Step();
    EXPECT_EQ(rig.Num(b, "alarm", 10), 0) << "fired in the second step";
    EXPECT_NEAR(rig.Num(b, "direction"), Direction(bx, by, rig.Num(player, "x"), rig.Num(player, "y")), kAngleTolerance);
    EXPECT_FLOAT_EQ(rig.Num(b, "speed"), 0.5);
}

// Item modifiers on the cells of item bubbles built with the section: each is read in the room's
// first step and goes; the bubble carries and shows a star, but a leaf or a beanstalk cannot ride in
// one, so that bubble stays empty.
TEST_F(BubblesTest, AnItemModifierFillsTheBubbleOnItsCellUnlessItCannotRideInOne) {
    struct Case {
        const char* modifier;
        int col;
        double item, sprite;
    };
    const Case cases[] = {{"STAR", 8, -21, R::spr_star}, {"LEAF", 12, -1, 0}, {"BEANSTALK", 16, -1, 0}};
    gamerig::LevelSection s;
    s.rows.assign(12, "");
    s.rows[10] = "     V";
    s.rows.push_back(std::string(30, '#'));
    s.legend = {{'#', parentstest::kSolid}, {'V', "OBJECTS=VORLO"}};
    std::string objects, modifiers;
    for (const Case& c : cases) {
        const std::string cell = "\"" + std::to_string(c.col) + ",3\":";
        objects += (objects.empty() ? "" : ",") + cell + "\"BUBBLE ITEM\"";
        modifiers += (modifiers.empty() ? "" : ",") + cell + "\"" + c.modifier + "\"";
    }
    s.keys["OBJECTS"] = "{" + objects + "}";
    s.keys["MODIFIERS"] = "{" + modifiers + "}";
    ctrl = rig.StartLevel(gamerig::LevelText({s}));
    ASSERT_NE(ctrl, nullptr);
    ASSERT_EQ(Count(R::obj_cc_modifier), 3u);
    const std::vector<CInstance*> bubbles = rig.Instances(R::obj_bubble_item);
    ASSERT_EQ(bubbles.size(), 3u);
    rig.Step();
    EXPECT_EQ(Count(R::obj_cc_modifier), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modifier);
        CInstance* b = nullptr;
        for (CInstance* i : bubbles)
            if (rig.Num(i, "xstart") == c.col * 16) b = i;
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(rig.Num(b, "item"), c.item);
        EXPECT_EQ(rig.Num(b, "sprite"), c.sprite);
    }
}

}  // namespace
}  // namespace blockstest
