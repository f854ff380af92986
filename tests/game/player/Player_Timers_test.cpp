// The player's alarms and user events 6 and 7 in a running level: the blink of the short
// invulnerability, the action key's throws and form changes, a spin jump's two throws, the skid dust
// and the bubbles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "PlayerTest.h"

namespace ZK_UNITY_ID {

using namespace playertest;

class TimersTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        ASSERT_NE(StartFlat(), nullptr);
        SetGlobal(V::powerup, 1);
    }

    void Put(const char* name, double v, int index = ARRAY_INDEX_NONE) { PlayerTest::Set(player, name, v, index); }
    void Clear(int object) {
        for (CInstance* i : rig.Instances(object)) kit::Call(B::instance_destroy, i, i);
    }
    // Lets the player settle on the floor.
    void Settle() {
        rig.Step(5);
        ASSERT_EQ(Num("state"), 0);
    }
};

// User event 6 starts the blink in the next step: 0.4 for three steps, opaque for four, until the
// invulnerability ends 120 steps after the event; the Alarm 2 after that leaves the player opaque.
// Firing it again during the invulnerability starts the count again.
TEST_F(TimersTest, TheShortInvulnerabilityBlinksAndEnds) {
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "fired again at +50" : "fired once");
        Put("invincible", 0);
        rig.Step(200);
        ASSERT_EQ(Num("invincible"), 0);
        ASSERT_NEAR(Num("image_alpha"), 1, 1e-6);
        kit::EventUser(player, player, 6);
        EXPECT_EQ(Num("invincible"), 1);
        const int end = again ? 170 : 120;
        for (int k = 1; k <= 200; ++k) {
            if (again && k == 51) kit::EventUser(player, player, 6);
            rig.Step();
            // Alarm 1 fades every 7 steps from the step after the latest event; the Alarm 2 that
            // follows it re-arms it only while the invulnerability lasts.
            const int anchor = again && k > 50 ? 51 : 1;
            int lastFade = anchor;
            while (lastFade + 3 <= end) lastFade += 7;
            const bool faded = (k - anchor) % 7 < 3 && k <= lastFade + 2;
            EXPECT_NEAR(Num("image_alpha"), faded ? 0.4 : 1, 1e-6) << "step " << k;
            EXPECT_EQ(Num("invincible"), k < end ? 1 : 0) << "step " << k;
        }
    }
}

TEST_F(TimersTest, TheStarsInvincibilityIgnoresTheShortOne) {
    Put("invincible", -1);
    kit::EventUser(player, player, 6);
    for (int k = 0; k < 130; ++k) {
        rig.Step();
        ASSERT_EQ(Num("invincible"), -1);
        ASSERT_NEAR(Num("image_alpha"), 1, 1e-6);
    }
}

// Short poses and flags end on their alarms: the held item, the net punch, and the kick pose that
// user event 7 starts for 10 steps.
TEST_F(TimersTest, PosesEndOnTheirAlarms) {
    struct Case {
        const char* flag;
        int alarm;
        int steps;
    };
    for (const Case c : {Case{"holding", 0, 2}, Case{"netsmack", 4, 2}, Case{"iamkicking", 6, 10}}) {
        SCOPED_TRACE(c.flag);
        Put(c.flag, 1);
        if (c.alarm == 6) kit::EventUser(player, player, 7);
        else Put("alarm", c.steps, c.alarm);
        EXPECT_EQ(Num("alarm", c.alarm), c.steps);
        rig.Step(c.steps - 1);
        EXPECT_EQ(Num(c.flag), 1);
        rig.Step();
        EXPECT_EQ(Num(c.flag), 0);
    }
}

// The action key over form × (ducking, projectiles of the kind alive): what is created, where, at
// what speed, and whether the throwing pose starts.
TEST_F(TimersTest, TheActionKeyThrowsOrChangesFormByTheTable) {
    const int kinds[] = {R::obj_fireball, R::obj_hammer,   R::obj_minibomb, R::obj_iceball,    R::obj_superball,
                         R::obj_shuriken, R::obj_boomerang_b, R::obj_pyreball, R::obj_spinner, R::obj_statue,
                         R::obj_rockroller, R::obj_karateattack};
    struct Case {
        const char* what;
        double powerup;
        int duck, alive;           // isduck; instances of `made` (or `alivekind`) before the key
        double direct, hspeed;
        int made;                  // the object created, -1 none
        double dx, dy, speed;      // its point relative to the player, and its hspeed
        bool pose;                 // firing 9
        bool down = false, swim = false;
        int alivekind = -1;        // another kind alive instead of `made`
        const char* block = nullptr;  // a flag set to 1 that stops everything
    };
    const Case cases[] = {
        {"fire", 2, 0, 0, 1, 0, R::obj_fireball, 0, 16, 3, true},
        {"fire, one alive", 2, 0, 1, -1, 0, R::obj_fireball, 0, 16, -3, true},
        {"fire, two alive", 2, 0, 2, 1, 0, -1, 0, 0, 0, false, false, false, R::obj_fireball},
        {"fire ducking", 2, 1, 0, 1, 0, -1, 0, 0, 0, false},
        {"fire, controls off", 2, 0, 0, 1, 0, -1, 0, 0, 0, false, false, false, -1, "disablecontrols"},
        {"fire, hands full", 2, 0, 0, 1, 0, -1, 0, 0, 0, false, false, false, -1, "holding"},
        {"fire, spinning", 2, 0, 0, 1, 0, -1, 0, 0, 0, false, false, false, -1, "stompstyle"},
        {"hammer running", 3, 0, 0, 1, 3, R::obj_hammer, 0, 16, 4.5, true},
        {"hammer left", 3, 0, 1, -1, -2, R::obj_hammer, 0, 16, -3.5, true},
        {"leaf", 4, 0, 0, 1, 2, R::obj_spinner, 0, 0, 0, false},
        {"leaf, spinner alive", 4, 0, 1, 1, 0, -1, 0, 0, 0, false, false, false, R::obj_spinner},
        {"brakka", 5, 0, 0, 1, 0, R::obj_spinner, 0, 0, 0, false},
        {"brakka ducking", 5, 1, 0, 1, 0, -1, 0, 0, 0, false},
        {"brakka ducking, down", 5, 1, 0, 1, 0, R::obj_statue, 0, 0, 0, false, true},
        {"brakka, down", 5, 0, 0, -1, 0, R::obj_statue, 0, 0, 0, false, true},
        {"brakka, down, spinner alive", 5, 0, 1, 1, 0, -1, 0, 0, 0, false, true, false, R::obj_spinner},
        {"frog", 6, 0, 0, 1, 0, -1, 0, 0, 0, false},
        {"bomb", 7, 0, 0, 1, 1, R::obj_minibomb, -4, 16, 2.5, true},
        {"bomb, one alive", 7, 0, 1, 1, 0, -1, 0, 0, 0, false, false, false, R::obj_minibomb},
        {"ice", 8, 0, 0, -1, 2, R::obj_iceball, 0, 16, -3, true},
        {"ice, one alive", 8, 0, 1, 1, 0, -1, 0, 0, 0, false, false, false, R::obj_iceball},
        {"super, one alive", 9, 0, 1, 1, 2, R::obj_superball, 0, 16, 2, true},
        {"carrot", 10, 0, 0, 1, 0, -1, 0, 0, 0, false},
        {"ninja", 11, 0, 0, -1, 0, R::obj_shuriken, 0, 20, -5, true},
        {"penguin on land", 14, 0, 0, 1, 0, R::obj_iceball, 0, 16, 3, true},
        {"penguin swimming", 14, 0, 0, 1, 0, -1, 0, 0, 0, false, false, true},
        {"boomerang", 16, 0, 1, 1, 2, R::obj_boomerang_b, -8, 16, 1.5, true},
        {"rock", 20, 0, 0, 1, 0, R::obj_rockroller, 0, 10, 0, false},
        {"rock, one alive", 20, 0, 1, 1, 0, -1, 0, 0, 0, false, false, false, R::obj_rockroller},
        {"pyre, one alive", 21, 0, 1, -1, 0, R::obj_pyreball, 0, 16, -3, true},
        {"karate", 23, 0, 0, 1, 0, R::obj_karateattack, 0, 0, 0, false},
        {"karate, one alive", 23, 0, 1, 1, 0, -1, 0, 0, 0, false, false, false, R::obj_karateattack},
        {"crown", 24, 0, 0, 1, 0, -1, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int k : kinds) Clear(k);
        if (c.down) rig.Press(kDown);
        rig.Step();
        const int alivekind = c.alivekind >= 0 ? c.alivekind : c.made;
        for (int n = 0; n < c.alive; ++n) rig.Create(alivekind, 1000, 500);
        SetGlobal(V::powerup, c.powerup);
        for (const char* flag : {"disablecontrols", "holding", "stompstyle"}) Put(flag, 0);
        if (c.block) Put(c.block, 1);
        Put("isduck", c.duck);
        Put("isswim", c.swim ? 1 : 0);
        Put("direct", c.direct);
        Put("hspeed", c.hspeed);
        Put("x", 100.5);
        Put("y", 40);
        Put("firing", 4);
        std::vector<size_t> before;
        for (int k : kinds) before.push_back(rig.Instances(k).size());
        qvl_Object_obj_vorlo_Alarm_10(player, player);
        EXPECT_EQ(Num("firing"), c.pose ? 9 : 4);
        for (size_t i = 0; i < std::size(kinds); ++i) {
            const std::vector<CInstance*> now = rig.Instances(kinds[i]);
            EXPECT_EQ(now.size(), before[i] + (kinds[i] == c.made ? 1 : 0)) << "object " << kinds[i];
        }
        if (c.made >= 0) {
            CInstance* made = nullptr;
            for (CInstance* i : rig.Instances(c.made))
                if (!made || rig.Num(i, "id") > rig.Num(made, "id")) made = i;
            ASSERT_NE(made, nullptr);
            EXPECT_NEAR(rig.Num(made, "x"), 100.5 + c.dx, 1e-5);
            EXPECT_NEAR(rig.Num(made, "y"), 40 + c.dy, 1e-5);
            EXPECT_NEAR(rig.Num(made, "hspeed"), c.speed, 1e-5);
        }
        if (c.down) rig.Release(kDown);
    }
}

// The action key (Z) arms the action for the next step: the fire flower throws then, and the
// throwing pose shows from that step's end on.
TEST_F(TimersTest, TheActionKeyActsInTheNextStep) {
    SetGlobal(V::powerup, 2);
    Settle();
    const double x = Num("x"), y = Num("y");
    rig.Press(kRunKey);
    rig.Step();
    EXPECT_TRUE(rig.Instances(R::obj_fireball).empty());
    rig.Release(kRunKey);
    rig.Step();
    ASSERT_EQ(rig.Instances(R::obj_fireball).size(), 1u);
    CInstance* ball = rig.Instances(R::obj_fireball)[0];
    EXPECT_EQ(rig.Num(ball, "hspeed"), 3);
    EXPECT_EQ(rig.Num(ball, "x"), x + 3) << "made in the alarm phase, moved with the step";
    EXPECT_EQ(rig.Num(ball, "y"), y + 16 + 0.25) << "made at y + 16 in the air, pulled down with the step";
    EXPECT_EQ(Num("firing"), 8);
    EXPECT_EQ(Num("sprite_index"), R::spr_vorlo_fire_shoot);
}

// A real spin jump (up and X) in the fire form throws forward 10 steps after the jump and backward
// 9 steps after that.
TEST_F(TimersTest, ASpinJumpThrowsAfterTenAndNineteenSteps) {
    SetGlobal(V::powerup, 2);
    Settle();
    Put("direct", -1);
    rig.Press(kUp);
    rig.Press(kJump);
    rig.Step();
    ASSERT_EQ(Num("stompstyle"), 1);
    rig.Release(kUp);
    std::vector<int> thrown;
    std::vector<double> speeds;
    for (int k = 1; k <= 25; ++k) {
        const size_t n = rig.Instances(R::obj_fireball).size();
        rig.Step();
        if (rig.Instances(R::obj_fireball).size() > n) {
            thrown.push_back(k);
            speeds.push_back(rig.Num(rig.Instances(R::obj_fireball).back(), "hspeed"));
        }
    }
    rig.Release(kJump);
    EXPECT_EQ(thrown, (std::vector<int>{10, 19}));
    EXPECT_EQ(speeds, (std::vector<double>{-3, 3}));
}

// A spin jump's throws: forward 10 steps after the jump, backward 9 steps after that, each only
// while fewer than two fireballs fly.
TEST_F(TimersTest, ASpinJumpThrowsForwardThenBackward) {
    SetGlobal(V::powerup, 2);
    struct Case {
        int alive;
        std::vector<int> throws;  // steps after the jump
    };
    for (const Case& c : {Case{0, {10, 19}}, Case{1, {10}}, Case{2, {}}}) {
        SCOPED_TRACE(c.alive);
        Clear(R::obj_fireball);
        // Balls bouncing in place at the player's feet, inside the view, for the whole case.
        for (int n = 0; n < c.alive; ++n) rig.Create(R::obj_fireball, Num("x"), Num("y") + 16);
        Put("direct", -1);
        Put("alarm", 10, 7);
        std::vector<int> thrown;
        std::vector<double> speeds;
        size_t count = rig.Instances(R::obj_fireball).size();
        for (int k = 1; k <= 30; ++k) {
            rig.Step();
            const std::vector<CInstance*> now = rig.Instances(R::obj_fireball);
            if (now.size() > count) {
                thrown.push_back(k);
                speeds.push_back(rig.Num(now.back(), "hspeed"));
            }
            count = now.size();
        }
        EXPECT_EQ(thrown, c.throws);
        if (!speeds.empty()) { EXPECT_EQ(speeds[0], -3); }
        if (speeds.size() > 1) { EXPECT_EQ(speeds[1], 3); }
    }
}

// The spin throws of each form: the same limits as the action key, but no pose, no check of the
// hands, the duck or the water, and never the player's own speed. Alarm 8 follows in every case.
TEST_F(TimersTest, SpinThrowsByForm) {
    struct Case {
        double powerup;
        int made;
        double dy, factor;
        size_t count;  // the ice ball allows one at a time, so the backward throw is refused
    };
    const Case cases[] = {{1, -1, 0, 0, 0},  {2, R::obj_fireball, 16, 3, 2},    {3, R::obj_hammer, 16, 1.5, 2},
                          {7, -1, 0, 0, 0},  {8, R::obj_iceball, 16, 3, 1},     {9, R::obj_superball, 16, 2, 2},
                          {11, R::obj_shuriken, 20, 5, 2}, {14, R::obj_iceball, 16, 3, 1}, {16, -1, 0, 0, 0},
                          {21, R::obj_pyreball, 16, 3, 2}};
    const int kinds[] = {R::obj_fireball, R::obj_hammer, R::obj_minibomb, R::obj_iceball, R::obj_superball,
                         R::obj_shuriken, R::obj_boomerang_b, R::obj_pyreball};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.powerup);
        for (int k : kinds) Clear(k);
        SetGlobal(V::powerup, c.powerup);
        for (const char* flag : {"disablecontrols", "holding", "stompstyle", "isduck", "isswim"}) Put(flag, 1);
        Put("direct", -1);
        Put("hspeed", 2);
        Put("x", 60);
        Put("y", 30);
        Put("firing", 0);
        Put("alarm", -1, 8);
        qvl_Object_obj_vorlo_Alarm_7(player, player);
        EXPECT_EQ(Num("alarm", 8), 10);
        qvl_Object_obj_vorlo_Alarm_8(player, player);
        size_t total = 0;
        for (int k : kinds) total += rig.Instances(k).size();
        EXPECT_EQ(total, c.count);
        if (c.made >= 0) {
            const std::vector<CInstance*> made = rig.Instances(c.made);
            ASSERT_EQ(made.size(), c.count);
            std::vector<double> speeds;
            for (CInstance* m : made) {
                speeds.push_back(rig.Num(m, "hspeed"));
                EXPECT_EQ(rig.Num(m, "x"), 60);
                EXPECT_EQ(rig.Num(m, "y"), 30 + c.dy);
            }
            std::sort(speeds.begin(), speeds.end());
            // Forward is to the left here; backward to the right.
            EXPECT_NEAR(speeds[0], -c.factor, 1e-6);
            if (c.count == 2) { EXPECT_NEAR(speeds[1], c.factor, 1e-6); }
        }
        EXPECT_EQ(Num("firing"), 0);
    }
}

// Skid dust every 8 steps while the skid sound plays, 24 below the player, ahead of it (x + 1
// facing right, x - 8 facing left) or behind it on a wall.
TEST_F(TimersTest, SkidDustComesEveryEightStepsOnTheFacingSide) {
    struct Case {
        double direct, state;
        double dx;
    };
    for (const Case c : {Case{1, 1, 1}, Case{-1, 1, -8}, Case{1, 4, -8}, Case{-1, 4, 1}}) {
        SCOPED_TRACE(std::to_string(c.direct) + " in state " + std::to_string(c.state));
        Clear(R::obj_smoke);
        Put("skidnow", 1);
        Put("direct", c.direct);
        Put("state", c.state);
        const double x = Num("x"), y = Num("y");
        qvl_Object_obj_vorlo_Alarm_5(player, player);
        ASSERT_EQ(rig.Instances(R::obj_smoke).size(), 1u);
        CInstance* puff = rig.Instances(R::obj_smoke)[0];
        EXPECT_EQ(rig.Num(puff, "x"), x + c.dx);
        EXPECT_EQ(rig.Num(puff, "y"), y + 24);
        EXPECT_EQ(rig.Num(puff, "sprite_index"), R::spr_skidsmoke);
        EXPECT_EQ(rig.Num(puff, "depth"), -6);
        EXPECT_EQ(Num("alarm", 5), 8);
    }
    Clear(R::obj_smoke);
    Put("skidnow", 0);
    Put("alarm", -1, 5);
    qvl_Object_obj_vorlo_Alarm_5(player, player);
    EXPECT_TRUE(rig.Instances(R::obj_smoke).empty());
    EXPECT_EQ(Num("alarm", 5), 8) << "the emitter runs on without a skid";

    // In a run: facing right while sliding left shows the skid and keeps the sound, and the puffs
    // come at steps 8, 16 and 24 at the player's place before each step's move.
    rig.Step();
    Clear(R::obj_smoke);
    Put("state", 1);
    Put("direct", 1);
    Put("hspeed", -2.5);
    Put("alarm", 8, 5);
    std::vector<int> at;
    double lastX = Num("x"), lastY = Num("y");
    for (int k = 1; k <= 24; ++k) {
        const size_t n = rig.Instances(R::obj_smoke).size();
        rig.Step();
        const std::vector<CInstance*> now = rig.Instances(R::obj_smoke);
        if (now.size() > n) {
            at.push_back(k);
            EXPECT_NEAR(rig.Num(now.back(), "x"), lastX + 1, 1e-4);
            EXPECT_NEAR(rig.Num(now.back(), "y"), lastY + 24, 1e-4);
        }
        lastX = Num("x");
        lastY = Num("y");
    }
    EXPECT_EQ(at, (std::vector<int>{8, 16, 24}));
}

// Bubbles only under water, in front of the face, 24 to 120 steps apart.
TEST_F(TimersTest, BubblesRiseOnlyWhileSwimming) {
    SetGlobal(V::powerup, 1);
    Put("isswim", 1);
    Put("direct", -1);
    const double x = Num("x"), y = Num("y");
    qvl_Object_obj_vorlo_Step_2(player, player);  // the big mask
    qvl_Object_obj_vorlo_Alarm_9(player, player);
    ASSERT_EQ(rig.Instances(R::obj_bubble).size(), 1u);
    EXPECT_EQ(rig.Num(rig.Instances(R::obj_bubble)[0], "x"), x - 8);
    EXPECT_EQ(rig.Num(rig.Instances(R::obj_bubble)[0], "y"), y + 5 + 7) << "7 below the big mask's top";
    const double next = Num("alarm", 9);
    EXPECT_GE(next, 24);
    EXPECT_LE(next, 120);
    Clear(R::obj_bubble);

    // Over a long swim the gaps stay in range and vary; out of the water nothing comes. A bubble
    // made here, with no water, is gone in its first step: the bubbles made are counted.
    const std::string made = "call instance_create(";
    const std::string bubble = ", " + std::to_string(R::obj_bubble) + ") obj_vorlo";
    const auto bubblesMade = [&] {
        size_t n = 0;
        for (const std::string& l : rig.Log())
            n += l.find(made) != std::string::npos && l.find(bubble) != std::string::npos;
        return n;
    };
    rig.LogCalls({"instance_create"});
    std::vector<int> at;
    for (int k = 1; k <= 700; ++k) {
        const size_t n = bubblesMade();
        Put("isswim", 1);
        rig.Step();
        if (bubblesMade() > n) at.push_back(k);
        Clear(R::obj_bubble);
    }
    ASSERT_GE(at.size(), 5u) << "at most 120 steps apart";
    std::vector<int> gaps;
    for (size_t i = 1; i < at.size(); ++i) gaps.push_back(at[i] - at[i - 1]);
    for (int g : gaps) {
        EXPECT_GE(g, 24);
        EXPECT_LE(g, 120);
    }
    EXPECT_NE(*std::min_element(gaps.begin(), gaps.end()), *std::max_element(gaps.begin(), gaps.end()));
    Put("isswim", 0);
    const size_t dry = bubblesMade();
    for (int k = 1; k <= 150; ++k) {
        rig.Step();
        ASSERT_EQ(bubblesMade(), dry) << "step " << k;
    }
}

}  // namespace
