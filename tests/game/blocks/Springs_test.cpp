// Springs and the propeller block in the player's hands, and the 3UP moon.
#include "blocks/BlocksTest.h"

namespace blockstest {
namespace ZK_UNITY_ID {

constexpr int kShift = 16, kControl = 17;

class SpringsTest : public BlocksTest {
protected:
    static constexpr double kFloorY = 176;

    // The player comes down onto (or, rising, up through) the top of `item`.
    void Over(CInstance* item, double gap, double vspeed) {
        const double foot = rig.Num(player, "bbox_bottom") - rig.Num(player, "y");
        const double half = (rig.Num(player, "bbox_right") - rig.Num(player, "bbox_left")) / 2 + rig.Num(player, "bbox_left") - rig.Num(player, "x");
        SetAll(player, {{"x", rig.Num(item, "x") + 8 - half}, {"y", rig.Num(item, "bbox_top") - 1 - gap - foot}, {"state", 2},
                        {"vspeed", vspeed}, {"hspeed", 0}});
    }
    std::vector<std::string> Sounds(size_t mark) const {
        std::vector<std::string> out;
        for (const std::string& s : rig.PlayedSince(mark))
            if (s.rfind("snd_music", 0) != 0) out.push_back(s);
        return out;
    }
};

// The throw at once, by kind and jump key; the bounce plays 8 steps and ends on the first picture.
TEST_F(SpringsTest, ASpringThrowsByItsKindAndTheJumpKeyAndBouncesEightSteps) {
    struct Case {
        const char* name;
        int object;
        bool shift;
        double vspeed;
        std::vector<std::string> sounds;
    };
    const Case cases[] = {
        {"spring", R::obj_spring, false, -5.2, {"snd_spring"}},
        {"spring with Shift", R::obj_spring, true, -5.2, {"snd_spring"}},
        {"timed spring with Shift", R::obj_spring_timed, true, -5.2, {"snd_spring"}},
        {"super spring", R::obj_spring_super, false, -5.2, {"snd_spring"}},
        {"super spring with Shift", R::obj_spring_super, true, -6.7, {"snd_superspring", "snd_hoohoo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* spring = Make(c.object, kX, kFloorY);
        if (c.shift) rig.Press(kShift);
        rig.Step();
        Silence();
        const size_t mark = rig.Log().size();
        kit::EventUser(spring, player, 1);
        EXPECT_FLOAT_EQ(rig.Num(player, "vspeed"), c.vspeed);
        EXPECT_EQ(rig.Num(player, "state"), 2);
        EXPECT_EQ(rig.Num(player, "jumpnow"), c.shift ? 1 : 2);
        EXPECT_EQ(Sounds(mark), c.sounds);
        if (c.shift) rig.Release(kShift);
        rig.Step(7);
        EXPECT_FLOAT_EQ(rig.Num(spring, "image_speed"), 0.5);
        rig.Step();
        EXPECT_EQ(rig.Num(spring, "image_speed"), 0);
        EXPECT_EQ(rig.Num(spring, "image_index"), 0);
        Kill(spring);
        for (CInstance* i : rig.Instances(R::obj_smoke)) Kill(i);
        Away();
        rig.Step(2);
    }
}

// Only a player coming down on a spring that lies free sets it off, in the landing step.
TEST_F(SpringsTest, OnlyAPlayerFallingOntoAFreeSpringSetsItOff) {
    struct Case {
        const char* name;
        double gap, vspeed;
        bool held, thrown;
    };
    const Case cases[] = {
        {"falling onto it", 0, 2, false, true},
        {"rising up through its top", -6, -2, false, false},
        {"falling onto it while it is held", 0, 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* spring = Make(R::obj_spring, kX, kFloorY);
        rig.Step();
        if (c.held) {
            rig.Press(kControl);
            Set(spring, "held", 1);
        }
        Over(spring, c.gap, c.vspeed);
        rig.Step();
        EXPECT_EQ(rig.Num(spring, "image_speed"), c.thrown ? 0.5 : 0);
        EXPECT_EQ(rig.Num(player, "vspeed") < -5, c.thrown) << "vspeed " << rig.Num(player, "vspeed");
        if (c.held) rig.Release(kControl);
        Kill(spring);
        Away();
        rig.Step(2);
    }
    // Standing on the floor against its side.
    CInstance* spring = Make(R::obj_spring, kX, kFloorY);
    const double right = rig.Num(player, "bbox_right") - rig.Num(player, "x");
    SetAll(player, {{"x", kX - right}, {"y", 160}, {"state", 0}, {"vspeed", 0}});
    rig.Step(3);
    EXPECT_EQ(rig.Num(spring, "image_speed"), 0);
}

// Picked up at p and put down at once: dim from p + 400 for 3 steps, bright for 4, and so on; at
// p + 500 it is gone, with the bump sound while in view, and a fresh one is back where it started.
TEST_F(SpringsTest, ATimedSpringBlinksThenComesBackFreshAtItsStart) {
    for (bool inView : {true, false}) {
        SCOPED_TRACE(inView ? "in view" : "outside the view");
        // Each row has its own start: a timed spring once made never leaves for good.
        const double startX = inView ? kX : kX + 64;
        CInstance* spring = Make(R::obj_spring_timed, startX, kFloorY);
        rig.Step();
        Away();
        rig.Step();
        Set(spring, "held", 1);
        rig.Step();   // p: picked up, and kicked away at the end of the step with no key held
        EXPECT_EQ(rig.Num(spring, "held"), 0);
        EXPECT_EQ(rig.Num(spring, "timed"), 1);
        std::string alphas;
        rig.Step(398);
        for (int k = 399; k <= 411; ++k) {
            rig.Step();
            alphas += rig.Num(spring, "image_alpha") == 1 ? 'B' : 'd';
        }
        EXPECT_EQ(alphas, "BdddBBBBdddBB") << "p + 399 to p + 411";
        rig.Step(88);
        if (!inView) SetAll(spring, {{"x", -200}, {"y", -200}, {"vspeed", 0}, {"hspeed", 0}});
        Silence();
        const size_t mark = rig.Log().size();
        for (CInstance* i : rig.Instances(R::obj_smoke)) Kill(i);
        rig.Step();   // p + 500
        EXPECT_FALSE(Alive(spring, R::obj_spring_timed));
        const std::vector<std::string> sounds = Sounds(mark);
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "snd_bump"), inView ? 1 : 0);
        std::vector<CInstance*> fresh;
        for (CInstance* i : rig.Instances(R::obj_spring_timed))
            if (rig.Num(i, "xstart") == startX) fresh.push_back(i);
        ASSERT_EQ(fresh.size(), 1u);
        EXPECT_EQ(rig.Num(fresh[0], "x"), startX);
        EXPECT_EQ(rig.Num(fresh[0], "ystart"), kFloorY);
        EXPECT_EQ(rig.Num(fresh[0], "timed"), 0);
        EXPECT_EQ(rig.Num(fresh[0], "image_alpha"), 1);
        const std::vector<CInstance*> smoke = rig.Instances(R::obj_smoke);
        ASSERT_EQ(smoke.size(), 1u);
        EXPECT_EQ(rig.Num(smoke[0], "xstart"), startX);
        EXPECT_EQ(rig.Num(smoke[0], "ystart"), kFloorY);
    }
}

// Destroyed any way, even each step because its start lies below the room: always exactly one.
TEST_F(SpringsTest, ATimedSpringDestroyedAnyWayComesBackOnce) {
    CInstance* spring = Make(R::obj_spring_timed, kX, kFloorY);
    Kill(spring);
    std::vector<CInstance*> now = rig.Instances(R::obj_spring_timed);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(rig.Num(now[0], "x"), kX);
    EXPECT_EQ(Count(R::obj_smoke), 1u);

    const double below = rig.Num(ctrl, "room_height") + 32;
    CInstance* last = Make(R::obj_spring_timed, 40, below);
    for (int k = 0; k < 10; ++k) {
        rig.Step();
        std::vector<CInstance*> fallen;
        for (CInstance* i : rig.Instances(R::obj_spring_timed))
            if (rig.Num(i, "ystart") == below) fallen.push_back(i);
        ASSERT_EQ(fallen.size(), 1u) << "step " << k;
        EXPECT_NE(fallen[0], last) << "fell out and came back, step " << k;
        last = fallen[0];
        EXPECT_EQ(Count(R::obj_spring_timed), 2u);
    }
}

// A held spring goes along into the next section; a held timed spring stays behind.
TEST_F(SpringsTest, OnlyTheTimedSpringStaysBehindWhenTheSectionChanges) {
    for (int object : {R::obj_spring, R::obj_spring_timed, R::obj_spring_super, R::obj_propellerblock}) {
        SCOPED_TRACE(object);
        CInstance* item = Make(object, kX, kFloorY);
        Set(item, "held", 1);
        SetGlobal(V::carrieditem, -1);
        kit::EventPerform(item, item, 7, 5);
        EXPECT_EQ(Global(V::carrieditem), object == R::obj_spring_timed ? -1 : object);
        Set(item, "held", 0);
        Kill(item);
    }
}

// Held in the air the propeller halves the pull on the player; on the ground or not held it stands still.
TEST_F(SpringsTest, APropellerBlockHeldInTheAirHalvesThePull) {
    CInstance* block = Make(R::obj_propellerblock, kX, kFloorY);
    rig.Press(kControl);
    rig.Step();
    for (double powerup : {0, 1}) {
        SetGlobal(V::powerup, powerup);
        double gain[2] = {};
        for (bool held : {false, true}) {
            SCOPED_TRACE(std::string(held ? "held" : "free") + ", power-up " + std::to_string(powerup));
            Set(block, "held", held ? 1 : 0);
            SetAll(player, {{"x", 88}, {"y", 40}, {"state", 2}, {"vspeed", 0}, {"hspeed", 0}});
            if (!held) SetAll(block, {{"x", kX}, {"y", kFloorY}});
            rig.Step(2);
            const double v0 = rig.Num(player, "vspeed");
            rig.Step(4);
            gain[held] = (rig.Num(player, "vspeed") - v0) / 4;
            if (held) EXPECT_FLOAT_EQ(rig.Num(block, "image_speed"), 0.15);
            else EXPECT_EQ(rig.Num(block, "image_index"), 0);
        }
        EXPECT_GT(gain[0], 0);
        EXPECT_NEAR(gain[1], gain[0] / 2, 1e-9);
    }
    // Held on the ground: no turning, and the player's speed is its own.
    Set(block, "held", 1);
    Away();
    rig.Step(3);
    EXPECT_EQ(rig.Num(block, "image_index"), 0);
    EXPECT_EQ(rig.Num(player, "vspeed"), 0);
    rig.Release(kControl);
}

// Touched from the side, from below or while invincible: three lives, one popup, the form unchanged.
TEST_F(SpringsTest, TheMoonGivesThreeLivesAndLeavesTheFormAlone) {
    struct Case {
        const char* name;
        double dx, dy;   // the moon from the player's box
        double invincible;
    };
    const Case cases[] = {{"side", 1, 0, 0}, {"below", 0, -1, 0}, {"invincible", -1, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Away();
        rig.Step();
        Set(player, "invincible", c.invincible);
        SetGlobal(V::powerup, 1);
        const double lives = rig.Num(player, "lives");
        const double x = c.dx > 0 ? rig.Num(player, "bbox_right") - 4 : c.dx < 0 ? rig.Num(player, "bbox_left") - 11 : rig.Num(player, "x");
        const double y = c.dy < 0 ? rig.Num(player, "bbox_top") - 12 : rig.Num(player, "bbox_bottom") - 15;
        CInstance* moon = Make(R::obj_3upmoon, x, y);
        EXPECT_FLOAT_EQ(rig.Num(moon, "image_speed"), 0.15);
        for (CInstance* s : rig.Instances(R::obj_score)) Kill(s);
        rig.Step();
        EXPECT_FALSE(Alive(moon, R::obj_3upmoon));
        EXPECT_EQ(rig.Num(player, "lives"), lives + 3);
        EXPECT_EQ(Global(V::powerup), 1);
        const std::vector<CInstance*> popups = rig.Instances(R::obj_score);
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(rig.Num(popups[0], "xstart"), x);
        EXPECT_EQ(rig.Num(popups[0], "sprite_index"), R::spr_3uppts);
        Set(player, "invincible", 0);
    }
}

}  // namespace
}  // namespace blockstest
