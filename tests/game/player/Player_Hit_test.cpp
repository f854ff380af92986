// The player's hit and stomp bounce, fired as the objects that touch it fire them.
#include "PlayerTest.h"

using namespace playertest;

namespace ZK_UNITY_ID {

class HitTest : public PlayerTest {
protected:
    // Runs the player's user event with the player as both instance arguments. The hit cases fire
    // event 0 and the stomp-bounce case fires event 1.
    void Fire(int event) { kit::EventUser(player, player, event); }
};

TEST_F(HitTest, AHitCostsTheMountTheShoeOrAHitPoint) {
    // The first five doubles are what a case sets before the hit. powerup, healthAfter, dies and
    // sounds are what the hit must leave behind.
    struct Case {
        const char* what;
        double invincible, pallik, health, keep, daredevil;
        // What follows.
        double powerup, healthAfter;
        bool dies;
        std::vector<std::string> sounds;
    };
    // Every case starts at power-up 5. A drop to 1 shows the form was lost. Staying at 5 shows
    // something else took the hit: the section's keep flag, the mount, the shoe or invincibility.
    // Daredevil 1 and 1.9 both kill at health 3, while 0.9 only costs a hit point (3 to 2).
    const Case cases[] = {
        {"on foot, three hit points", 0, 0, 3, 0, 0, 1, 2, false, {"play snd_warp", "play snd_ow"}},
        {"the section keeps the form", 0, 0, 3, 1, 0, 5, 2, false, {"play snd_warp", "play snd_ow"}},
        {"one hit kills at full health", 0, 0, 3, 0, 1, 1, 0, true, {"play snd_dead", "play snd_mamamia"}},
        {"one hit kills, 1.9 truncated", 0, 0, 3, 0, 1.9, 1, 0, true, {"play snd_dead", "play snd_mamamia"}},
        {"daredevil 0.9 is no one-hit kill", 0, 0, 3, 0, 0.9, 1, 2, false, {"play snd_warp", "play snd_ow"}},
        {"the last hit point", 0, 0, 1, 0, 0, 1, 0, true, {"play snd_dead", "play snd_mamamia"}},
        {"riding: the mount runs off", 0, 1, 3, 0, 0, 5, 3, false, {"play snd_losepallik", "play snd_pallik_hurt"}},
        {"in the shoe: the shoe is gone", 0, 2, 3, 0, 0, 5, 3, false, {"play snd_magic", "play snd_ow"}},
        {"short invulnerability", 1, 0, 3, 0, 0, 5, 3, false, {}},
        {"the star", -1, 0, 3, 0, 0, 5, 3, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartFlat();
        ASSERT_NE(player, nullptr);
        SetGlobal(V::powerup, 5);
        SetGlobal(V::pallik, c.pallik);
        // Health 3 leaves room for a hit point to be lost without dying. Health 1 makes the same
        // hit fatal.
        Set("health", c.health);
        rig.Set(ctrl, "keeppowerup", kit::Value(c.keep));
        rig.Set(ctrl, "daredevil", kit::Value(c.daredevil));
        // visible 0 and stompstyle 1 are preset so the checks can see whether the hit wrote them.
        // The place 120, 150 is where the dead body must appear.
        SetAll({{"invincible", c.invincible}, {"visible", 0}, {"stompstyle", 1}, {"x", 120}, {"y", 150}});
        // The mount stands at 60, 170 so the runaway can be told apart from the player by its
        // place.
        CInstance* mount = c.pallik == 1 ? rig.Create(R::obj_pallik, 60, 170) : nullptr;
        // Two shoes, one far away, make the count at the end prove that every shoe goes, not only
        // the one under the player. The smoke takes the first shoe's place.
        if (c.pallik == 2) {
            rig.Create(R::obj_pellodshoe, 120, 166);
            rig.Create(R::obj_pellodshoe, 300, 166);
        }
        (void)mount;
        // Marks the log so that only the sounds of this hit are compared.
        const size_t before = rig.Log().size();
        Fire(0);
        EXPECT_EQ(Global(V::powerup), c.powerup);
        EXPECT_EQ(rig.Num(ctrl, "health"), c.healthAfter);
        EXPECT_EQ(PlayedSince(before), c.sounds);
        // A death replaces the player: no obj_vorlo is left, and one obj_deadvorlo stands where it
        // was.
        EXPECT_EQ(Count(R::obj_vorlo), c.dies ? 0u : 1u);
        const std::vector<CInstance*> dead = rig.Instances(R::obj_deadvorlo);
        ASSERT_EQ(dead.size(), c.dies ? 1u : 0u);
        if (c.dies) {
            EXPECT_EQ(rig.Num(dead[0], "x"), 120);
            EXPECT_EQ(rig.Num(dead[0], "y"), 150);
            // Nothing of the player is left to check.
            continue;
        }
        // Invincible 1 (short) and -1 (the star) both count as shielded. Only the value 0 lets the
        // hit reach the mount or shoe flag.
        const bool shielded = c.invincible != 0;
        EXPECT_EQ(Global(V::pallik), shielded ? c.pallik : 0);
        // Only a mount or shoe hit goes on past the form to show the player again.
        EXPECT_EQ(Num("visible"), c.pallik > 0 && !shielded ? 1 : 0);
        if (c.pallik == 1) {
            EXPECT_EQ(Count(R::obj_pallik), 0u);
            const std::vector<CInstance*> away = rig.Instances(R::obj_pallik_runaway);
            ASSERT_EQ(away.size(), 1u);
            EXPECT_EQ(rig.Num(away[0], "x"), 60);
            EXPECT_EQ(rig.Num(away[0], "y"), 170);
        }
        if (c.pallik == 2) {
            EXPECT_EQ(Count(R::obj_pellodshoe), 0u) << "every shoe";
            const std::vector<CInstance*> smoke = rig.Instances(R::obj_statuesmoke);
            ASSERT_EQ(smoke.size(), 1u);
            EXPECT_EQ(rig.Num(smoke[0], "x"), 120);
            EXPECT_EQ(rig.Num(smoke[0], "y"), 166);
            // Only the shoe hit clears the spin flag. The checks above the else show it stays 1 in
            // every other surviving case.
            EXPECT_EQ(Num("stompstyle"), 0);
        } else {
            EXPECT_EQ(Num("stompstyle"), 1);
        }
    }
}

// The riding flag can outlive its mount (a mount destroyed by something else): a hit then only ends
// the ride; there is no mount to run off, and reading its place must not stop the game.
TEST_F(HitTest, ARideWhoseMountIsGoneEndsWithoutARunaway) {
    StartFlat();
    ASSERT_NE(player, nullptr);
    SetGlobal(V::pallik, 1);
    SetAll({{"invincible", 0}, {"visible", 0}});
    Fire(0);
    EXPECT_EQ(Global(V::pallik), 0);
    EXPECT_EQ(Num("visible"), 1);
    EXPECT_EQ(Count(R::obj_pallik_runaway), 0u);
    EXPECT_EQ(Count(R::obj_vorlo), 1u);
    // One more frame shows that the player still exists after the hit, once its next events have
    // run.
    rig.Step();
    EXPECT_EQ(Count(R::obj_vorlo), 1u);
}

TEST_F(HitTest, TheStompBounceIsHigherWithTheJumpKeyHeld) {
    StartFlat();
    ASSERT_NE(player, nullptr);
    for (bool held : {true, false}) {
        if (held) {
            Set("disablecontrols", 1);   // X held without jumping
            rig.Press(kJump);
            // A step makes the press count as held by the time the event reads it.
            rig.Step();
        }
        // The player is falling (vspeed 2) with the propel flag on, so the bounce must turn both
        // around.
        SetAll({{"y", 150}, {"state", 0}, {"vspeed", 2}, {"jumpnow", 0}, {"squirrelpropel", 1}});
        Fire(1);
        // The bounce sets jumpnow to 1 with the key held and 2 without. Both set state 2, vspeed
        // -4 and lift y from 150 to 149.
        EXPECT_EQ(Num("jumpnow"), held ? 1 : 2);
        EXPECT_EQ(Num("state"), 2);
        EXPECT_EQ(Num("vspeed"), -4);
        EXPECT_EQ(Num("y"), 149) << "lifted off the stomped top";
        EXPECT_EQ(Num("squirrelpropel"), 0);
        if (held) {
            // The key is let go and a frame run, so the second pass starts with it up and controls
            // back on.
            rig.Release(kJump);
            rig.Step();
            Set("disablecontrols", 0);
        }
    }
}

}  // namespace
