// What the player takes into its hands: whether it may, a carryable over its head and a hold object
// in front of it, on StartFlat's floor with the player at (88, 160). Z is the control key.
#include <cmath>

#include "PlayerTest.h"

using namespace playertest;

namespace ZK_UNITY_ID {

class HandsTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        ASSERT_NE(StartFlat(), nullptr);
        rig.LogCalls({"audio_play_sound"});
        SetGlobal(V::powerup, 1);
    }
    double CanPull() { return rig.CallScript(R::scr_canpull, player).Real(); }
    double CanHold() { return rig.CallScript(R::scr_canhold, player).Real(); }
    void Remove(CInstance* i) { builtin::Number("instance_destroy", {builtin::N(Id(i))}); }
    void SetAll(CInstance* i, std::initializer_list<std::pair<const char*, double>> values) {
        for (const auto& [name, v] : values) Set(i, name, v);
    }
    using PlayerTest::SetAll;
    std::vector<std::string> Sounds(int from, std::initializer_list<const char*> names) const {
        std::vector<std::string> out;
        for (const std::string& l : Played(from))
            for (const char* n : names)
                if (l == std::string("play ") + n) out.push_back(l);
        return out;
    }
};

// A pull needs a fresh press, a hold only the key down; both need free hands, no duck and controls.
TEST_F(HandsTest, EligibilityToPullAndToHold) {
    rig.Step();
    rig.Press(kRunKey);
    std::vector<double> pull, hold;
    for (int k = 0; k < 4; ++k) {
        rig.Step();
        pull.push_back(CanPull());
        hold.push_back(CanHold());
    }
    EXPECT_EQ(pull, (std::vector<double>{1, 0, 0, 0}));
    EXPECT_EQ(hold, (std::vector<double>{1, 1, 1, 1}));
    rig.Release(kRunKey);
    rig.Step();

    struct Case {
        const char* what;
        const char* name;
        double value, pull, hold;
    };
    const Case cases[] = {{"carrying", "holding", 1, 0, 0},        {"holding", "holding", 2, 0, 0},
                          {"ducking", "isduck", 1, 0, 0},          {"controls off", "disablecontrols", 1, 0, 0},
                          {"in the air", "state", 2, 0, 1},        {"climbing", "state", 3, 0, 0},
                          {"spinning", "stompstyle", 1, 1, 0},     {"nothing in the way", "holding", 0, 1, 1}};
    for (const Case& c : cases) {
        rig.Press(kRunKey);
        rig.Step();
        SetAll({{"holding", 0}, {"isduck", 0}, {"disablecontrols", 0}, {"state", 0}, {"stompstyle", 0}});
        Set(c.name, c.value);
        EXPECT_EQ(CanPull(), c.pull) << c.what;
        EXPECT_EQ(CanHold(), c.hold) << c.what;
        SetAll({{"holding", 0}, {"isduck", 0}, {"disablecontrols", 0}, {"state", 0}, {"stompstyle", 0}});
        rig.Release(kRunKey);
        rig.Step();
    }
    rig.Press(kRunKey);
    rig.Step();
    Remove(player);
    EXPECT_EQ(rig.CallScript(R::scr_canpull, ctrl).Real(), 0) << "no player";
    EXPECT_EQ(rig.CallScript(R::scr_canhold, ctrl).Real(), 0) << "no player";
}

// Touched with the key down it is picked up and held in front; letting go kicks it, and the cycle
// repeats. Falling onto it picks nothing up.
TEST_F(HandsTest, HoldAndKick) {
    CInstance* item = rig.Create(R::obj_holdparent, 88, 176);
    rig.Press(kRunKey);
    for (int cycle = 0; cycle < 5; ++cycle) {
        SetAll({{"x", 88}, {"y", 160}, {"hspeed", 0}, {"direct", cycle % 2 ? -1 : 1}});
        Set(item, "x", 88);
        Set(item, "y", 176);
        Set(item, "hspeed", 0);
        rig.Step(2);
        ASSERT_EQ(Num("holding"), 2) << cycle;
        EXPECT_EQ(rig.Num(item, "held"), 1) << cycle;
        EXPECT_EQ(rig.Num(item, "depth"), -4) << cycle;
        EXPECT_EQ(rig.Num(item, "gravity"), 0) << cycle;
        EXPECT_EQ(rig.Num(item, "x"), Num("x") - 8 + 10 * Num("direct")) << cycle;
        EXPECT_EQ(rig.Num(item, "y"), Num("y") + 15) << cycle;
        EXPECT_EQ(rig.Num(item, "direct"), Num("direct")) << cycle;
        const int from = rig.StepNumber();
        rig.Release(kRunKey);
        rig.Step();
        EXPECT_EQ(Sounds(from, {"snd_kick"}).size(), 1u) << cycle;
        EXPECT_EQ(Num("holding"), 0) << cycle;
        EXPECT_EQ(Num("iamkicking"), 1) << cycle;
        EXPECT_EQ(rig.Num(item, "held"), 0) << cycle;
        EXPECT_EQ(rig.Num(item, "depth"), 0) << cycle;
        EXPECT_EQ(rig.Num(item, "hspeed"), 1.5 * Num("direct")) << cycle;
        EXPECT_EQ(rig.Num(item, "vspeed"), -1) << cycle;
        rig.Press(kRunKey);
    }
    rig.Release(kRunKey);
    // Free, it slows by 0.075 per frame.
    rig.Step();
    EXPECT_NEAR(std::fabs(rig.Num(item, "hspeed")), 1.425, 1e-6);
    Set(item, "hspeed", 0.1);
    rig.Step();
    EXPECT_NEAR(rig.Num(item, "hspeed"), 0, 1e-6) << "0.025 is inside the dead band (the rest: the gravity's sideways rounding)";

    // Falling onto it with the key down: no pick-up.
    SetAll({{"x", 88}, {"y", 140}, {"vspeed", 2}, {"gravity", 0.3}, {"state", 2}, {"statedelay", 5}, {"jumpnow", 2}});
    Set(item, "x", 88);
    Set(item, "y", 176);
    rig.Press(kRunKey);
    for (int k = 0; k < 3 && Num("vspeed") > 0; ++k) {
        rig.Step();
        EXPECT_EQ(Num("holding"), 0) << k;
    }
    rig.Release(kRunKey);

    // Destroyed while held, the hands are free at once.
    SetAll({{"x", 88}, {"y", 160}, {"vspeed", 0}, {"gravity", 0}, {"state", 0}});
    Set(item, "x", 88);
    Set(item, "y", 176);
    rig.Press(kRunKey);
    rig.Step(2);
    ASSERT_EQ(Num("holding"), 2);
    Remove(item);
    EXPECT_EQ(Num("holding"), 0);
    rig.Release(kRunKey);
}

// Kicked while inside a solid a hold object gets no hop.
TEST_F(HandsTest, AKickInsideASolidHasNoHop) {
    for (const bool inside : {false, true}) {
        CInstance* item = rig.Create(R::obj_holdparent, 88, 176);
        CInstance* block = inside ? rig.Create(R::obj_solid, 96, 160) : nullptr;
        SetAll({{"x", 88}, {"y", 160}, {"hspeed", 0}, {"direct", 1}, {"holding", 0}});
        rig.Press(kRunKey);
        rig.Step(2);
        ASSERT_EQ(rig.Num(item, "held"), 1) << inside;
        rig.Release(kRunKey);
        rig.Step();
        EXPECT_EQ(rig.Num(item, "held"), 0) << inside;
        EXPECT_NEAR(rig.Num(item, "vspeed"), inside ? 0 : -1, 0.3) << inside << ": the hop, give or take this frame's gravity";
        EXPECT_EQ(rig.Num(item, "vspeed") < -0.5, !inside) << inside;
        Remove(item);
        if (block) Remove(block);
        rig.Step();
    }
}

// Over the head, 11 below the player's y (10 more on the small form); an item drawn upside down
// stays on that point, its flipped picture reaching up from it; one throw per press; a thrown item
// destroyed leaves the hands alone, a carried one frees them.
TEST_F(HandsTest, CarryAndThrow) {
    struct Place {
        double powerup, yscale;
    };
    for (const Place& p : {Place{1, 1}, Place{0, 1}, Place{1, -1}, Place{0, -1}}) {
        SetGlobal(V::powerup, p.powerup);
        CInstance* item = rig.Create(R::obj_carryparent, 0, 0);
        Set(item, "image_yscale", p.yscale);
        rig.Step();
        EXPECT_EQ(Num("holding"), 1);
        EXPECT_EQ(rig.Num(item, "x"), Num("x") - rig.Num(item, "sprite_width") / 2 + rig.Num(item, "sprite_xoffset"));
        const double expected = Num("y") + 11 + (p.powerup == 0 ? 10 : 0);
        EXPECT_EQ(rig.Num(item, "y"), expected) << p.powerup << " " << p.yscale;
        const double height = std::fabs(rig.Num(item, "sprite_height"));
        if (p.yscale == -1) {
            EXPECT_LT(rig.Num(item, "bbox_bottom"), expected) << "drawn from the carry point up";
            EXPECT_GE(rig.Num(item, "bbox_top"), expected - height);
        }
        Remove(item);
        EXPECT_EQ(Num("holding"), 0) << "destroyed in the hands";
    }
    SetGlobal(V::powerup, 1);

    CInstance* item = rig.Create(R::obj_carryparent, 0, 0);
    rig.Step();
    Set("disablecontrols", 1);
    rig.Press(kRunKey);
    rig.Step();
    rig.Release(kRunKey);
    EXPECT_EQ(rig.Num(item, "held"), 0) << "no throw with controls off";
    Set("disablecontrols", 0);
    rig.Step();

    SetAll({{"hspeed", 1}, {"direct", -1}});
    const int from = rig.StepNumber();
    rig.Press(kRunKey);
    rig.Step();
    EXPECT_EQ(rig.Num(item, "held"), 1);
    EXPECT_EQ(Sounds(from, {"snd_hah", "snd_throw"}), (std::vector<std::string>{"play snd_hah", "play snd_throw"}));
    EXPECT_EQ(rig.Num(item, "gravity"), 0.25);
    EXPECT_EQ(rig.Num(item, "hspeed"), F(Num("hspeed") - 2)) << "the player's speed when it threw, minus 2";
    EXPECT_EQ(Num("holding"), 1);
    rig.Step();
    EXPECT_EQ(Num("holding"), 1);
    rig.Step();
    EXPECT_EQ(Num("holding"), 0) << "two steps after the throw";
    rig.Release(kRunKey);
    EXPECT_EQ(Sounds(from, {"snd_throw"}).size(), 1u) << "the held key throws once";
    Set("holding", 1);
    Remove(item);
    EXPECT_EQ(Num("holding"), 1) << "a thrown item leaves the hands alone";

    // Nobody to carry it: it drops.
    item = rig.Create(R::obj_carryparent, 40, 40);
    Remove(player);
    rig.Step();
    EXPECT_EQ(rig.Num(item, "held"), 1);
    EXPECT_EQ(rig.Num(item, "gravity"), 0.25);
}

}  // namespace

namespace ZK_UNITY_ID {

// Standing above a tuft and pressing the control key hands the pull to a puller naming the tuft: a
// tall tuft needs the player more than 26 px above its y, a flat one (under 10 px) 10.
TEST_F(HandsTest, PullingFromTheGround) {
    struct Case {
        const char* what;
        double yscale, oy;
        bool pulls;
    };
    const Case cases[] = {{"tall, player 32 above", 1, 192, true},   {"tall, 27 above", 1, 187, true},
                          {"tall, exactly 26 above", 1, 186, false}, {"tall, beside it at its height", 1, 171, false},
                          {"flat, 11 above", 0.5, 171, true},        {"flat, exactly 10 above", 0.5, 170, false}};
    for (const Case& c : cases) {
        CInstance* tuft = rig.Create(R::obj_pullparent, 88, c.oy);
        Set(tuft, "sprite_index", R::spr_mblock);   // 16 px tall from its y (the grass tuft is flat)
        Set(tuft, "image_yscale", c.yscale);
        SetAll({{"x", 88}, {"y", 160}, {"state", 0}, {"holding", 0}});
        rig.Press(kRunKey);
        rig.Step();
        rig.Release(kRunKey);
        const std::vector<CInstance*> pullers = rig.Instances(R::obj_puller);
        EXPECT_EQ(pullers.size(), c.pulls ? 1u : 0u) << c.what;
        if (!pullers.empty()) { EXPECT_EQ(rig.Num(pullers[0], "pulled"), Id(tuft)) << c.what; }
        for (CInstance* p : pullers) Remove(p);
        Remove(tuft);
        rig.Step();
    }
    CInstance* tuft = rig.Create(R::obj_pullparent, 88, 192);
    SetAll({{"x", 88}, {"y", 160}, {"state", 2}, {"statedelay", 5}, {"gravity", 0.3}, {"vspeed", 0}});
    rig.Press(kRunKey);
    rig.Step();
    rig.Release(kRunKey);
    EXPECT_EQ(Count(R::obj_puller), 0u) << "in the air";

    const size_t small = Count(R::obj_vegetable_small);
    kit::EventUser(tuft, tuft, 7);
    EXPECT_EQ(Count(R::obj_pullparent), 0u) << "the tuft is gone";
    EXPECT_EQ(Num("holding"), 1);
    ASSERT_EQ(Count(R::obj_vegetable_small), small + 1);
    CInstance* veg = rig.Instances(R::obj_vegetable_small).back();
    EXPECT_EQ(rig.Num(veg, "x"), Num("x") - 8);
    EXPECT_EQ(rig.Num(veg, "y"), Num("y") - 5);
}

// A dream-world enemy on the floor carries a platform on its top; a player standing on its top band
// more than 26 px above it is set onto it and rides along; picked up, it becomes the carried form.
TEST_F(HandsTest, DreamWorldEnemies) {
    for (const double py : {150.0, 149.0}) {
        CInstance* enemy = rig.Create(R::obj_drowskenemyparent, 84, 176);
        Set(enemy, "stomp", -1);   // the children ride, they are not stomped
        Set(enemy, "hspeed", 1);
        const double top = rig.Num(enemy, "mytop");
        SetAll({{"x", 88}, {"y", py}, {"state", 0}, {"vspeed", 0}, {"gravity", 0}, {"invincible", 1000}});
        rig.Step();
        EXPECT_EQ(rig.Num(rig.Instances(R::obj_solidtop).back(), "x"), rig.Num(enemy, "bbox_left"));
        if (py == 150) {
            EXPECT_EQ(Num("x"), 88) << "exactly 26 above: not set onto it";
        } else {
            EXPECT_EQ(Num("y"), std::ceil(rig.Num(enemy, "bbox_top") - 32));
            EXPECT_EQ(rig.Num(enemy, "hspeed"), 1);
            EXPECT_EQ(Num("x"), 89) << "carried by the enemy's speed";
        }
        Remove(enemy);
        EXPECT_EQ(builtin::Number("instance_exists", {builtin::N(top)}), 0) << "the platform goes with it";
        rig.Step();
    }
    // A wall just right of the rider stops the ride; the enemy walks on. With its platform destroyed
    // by other code the enemy neither sets the player onto it nor carries it.
    for (const bool wall : {true, false}) {
        CInstance* e = rig.Create(R::obj_drowskenemyparent, 84, 176);
        SetAll(e, {{"stomp", -1}, {"hspeed", 1}});
        CInstance* block = wall ? rig.Create(R::obj_solid, 93, 150) : nullptr;
        if (!wall) builtin::Number("instance_destroy", {builtin::N(rig.Num(e, "mytop"))});
        SetAll({{"x", 88}, {"y", 149}, {"state", 0}, {"vspeed", 0}, {"gravity", 0}, {"hspeed", 0}, {"invincible", 1000}});
        rig.Step();
        EXPECT_EQ(Num("x"), 88) << wall;
        EXPECT_EQ(Num("y") == std::ceil(rig.Num(e, "bbox_top") - 32), wall) << wall;
        Remove(e);
        if (block) Remove(block);
        rig.Step();
    }

    CInstance* enemy = rig.Create(R::obj_drowskenemyparent, 84, 176);
    Set(enemy, "image_index", 2);
    SetAll({{"holding", 0}});
    kit::EventUser(enemy, enemy, 7);
    EXPECT_EQ(Count(R::obj_drowskenemyparent), 0u);
    EXPECT_EQ(Num("holding"), 1);
    const std::vector<CInstance*> carried = rig.Instances(R::obj_vegenemy);
    ASSERT_EQ(carried.size(), 1u);
    EXPECT_EQ(rig.Num(carried[0], "x"), Num("x"));
    EXPECT_EQ(rig.Num(carried[0], "y"), Num("y") + 11);
    EXPECT_EQ(rig.Num(carried[0], "sprite_index"), R::spr_mushroom);
    EXPECT_EQ(rig.Num(carried[0], "image_index"), 2);
}

}  // namespace
