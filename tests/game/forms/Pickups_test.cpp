// The pickups: what each grants when the player touches it, the way they set off when they appear,
// the star's invincibility and bounce, the poison mushroom under the player's forms, the leaf's
// flight and the propeller and wall-jump shrooms' moves.
#include <cmath>

#include "forms/FormsTest.h"

namespace formstest {
namespace ZK_UNITY_ID {

using PickupsTest = FormsTest;

struct Pickup {
    int object;
    double constant;   // what it makes global.powerup when the power-up parent grants it
};
// The power-ups in the order of their numbers.
const Pickup kPowerUps[] = {
    {R::obj_fireflower, 2},   {R::obj_hammersuit, 3},       {R::obj_leaf, 4},          {R::obj_brakkasuit, 5},
    {R::obj_frogsuit, 6},     {R::obj_bombshroom, 7},       {R::obj_iceflower, 8},     {R::obj_superflower, 9},
    {R::obj_carrot, 10},      {R::obj_ninjasuit, 11},       {R::obj_beeshroom, 12},    {R::obj_blueshell, 13},
    {R::obj_penguinsuit, 14}, {R::obj_propellershroom, 15}, {R::obj_boomerangflower, 16}, {R::obj_walljumpshroom, 17},
    {R::obj_acorn, 18},       {R::obj_cloudflower, 19},     {R::obj_rockshroom, 20},   {R::obj_pyreflower, 21},
    {R::obj_flintaksuit, 22}, {R::obj_karatesuit, 23},      {R::obj_regalcrown, 24},
};

// Every pickup dropped on the standing player, from health 2 and from 3, with the fire flower
// (2) as the form held before: the fire flower row is collecting the form the player already has.
TEST_F(PickupsTest, EachPickupGrantsItsOwnWayOnTouchAndGoes) {
    struct Grant {
        int object;
        double powerup;                      // after; from 2
        int health;                          // change, within 1..3
        double score, lives;                 // changes
        std::vector<std::string> sounds;
        bool flash;                          // the player's user event 6
    };
    std::vector<Grant> grants;
    for (const Pickup& p : kPowerUps) grants.push_back({p.object, p.constant, +1, 100, 0, {"snd_powerup", "snd_gotcha"}, true});
    grants.push_back({R::obj_mushroom, 2, +1, 100, 0, {"snd_powerup", "snd_jwin"}, true});
    grants.push_back({R::obj_1up, 2, 0, 0, 1, {"snd_1up", "snd_lucky"}, false});
    grants.push_back({R::obj_poison, 1, -1, 0, 0, {"snd_warp", "snd_ow"}, true});
    grants.push_back({R::obj_star, 2, 0, 0, 0, {"snd_glimmon", "snd_letsgo", "snd_powerup"}, false});
    ASSERT_EQ(grants.size(), 27u);

    for (const Grant& g : grants) {
        for (double health : {2.0, 3.0}) {
            SCOPED_TRACE("object " + std::to_string(g.object) + " from health " + std::to_string(static_cast<int>(health)));
            SetAll(player, {{"invincible", 0}, {"isflashing", 0}});
            Set(player, "alarm", -1, 1);
            Set(player, "alarm", -1, 3);
            SetGlobal(V::powerup, 2);
            SetBuiltin("health", health);
            SetBuiltin("score", 0);
            SetBuiltin("lives", 3);
            Silence();
            Make(g.object, 80, kOnFloor);
            const size_t mark = rig.Log().size();
            rig.Step();
            EXPECT_EQ(Count(g.object), 0u) << "collected";
            EXPECT_EQ(Global(V::powerup), g.powerup);
            EXPECT_EQ(Builtin("health"), std::clamp(health + g.health, 1.0, 3.0));
            EXPECT_EQ(Builtin("score"), g.score);
            EXPECT_EQ(Builtin("lives"), 3 + g.lives);
            EXPECT_EQ(rig.PlayedSince(mark), g.sounds);
            EXPECT_EQ(rig.Num(player, "invincible"), g.flash ? 1 : 0);
            EXPECT_EQ(rig.Num(player, "alarm", 3), g.flash ? 120 : -1);
            for (CInstance* i : rig.Instances(R::obj_invincibility)) Kill(i);
        }
    }
}

// The facing pickups and the star set off towards the player's side of their middle (x + 8 at
// x 100), equal within the comparison tolerance counting as right; the others only animate as the
// power-up parent makes them, while an own Create keeps the engine's image speed.
TEST_F(PickupsTest, PickupsSetOffTowardThePlayerFromTheirMiddle) {
    struct Facing {
        int object;
        bool faces;
        double imageSpeed;
    };
    const Facing pickups[] = {
        {R::obj_1up, true, 1},        {R::obj_poison, true, 1},      {R::obj_mushroom, true, 1},
        {R::obj_bombshroom, true, 1}, {R::obj_beeshroom, true, 1},   {R::obj_walljumpshroom, true, 1},
        {R::obj_acorn, true, 1},      {R::obj_rockshroom, true, 1},  {R::obj_star, true, 0.3},
        {R::obj_fireflower, false, 0.15}, {R::obj_propellershroom, false, 1},
    };
    // Player x and the side: 107.999995 is stored as 107.9999924, within the tolerance of 108.
    const std::pair<double, double> sides[] = {{108, 1}, {107.999995, 1}, {107.9999, -1}, {90, -1}, {200, 1}};
    for (const auto& [px, side] : sides) {
        Set(player, "x", px);
        for (const Facing& f : pickups) {
            CInstance* p = Make(f.object, 100, 40);
            EXPECT_EQ(rig.Num(p, "hspeed"), f.faces ? side : 0) << "object " << f.object << " player x " << px;
            EXPECT_FLOAT_EQ(rig.Num(p, "image_speed"), f.imageSpeed) << "object " << f.object;
            Kill(p);
        }
    }
    Kill(player);
    for (const Facing& f : pickups) {
        CInstance* p = Make(f.object, 100, 40);
        EXPECT_EQ(rig.Num(p, "hspeed"), f.faces ? -1 : 0) << "object " << f.object << " with no player";
        Kill(p);
    }
}

}  // namespace
}  // namespace formstest

namespace formstest {
namespace ZK_UNITY_ID {

// The first star starts the invincibility with its music (not over a P-switch's) and has the
// controller stop the level music; a star while it runs only sets its count back to the full 1000.
TEST_F(PickupsTest, TheStarStartsOneInvincibilityAndALaterStarRestartsItsCount) {
    rig.LogCalls({"audio_play_sound"});
    SetGlobal(V::powerup, 2);
    SetBuiltin("health", 2);
    SetBuiltin("score", 0);
    Set(ctrl, "switchon", 0);
    const auto touch = [&](std::vector<std::string> sounds) {
        Silence();
        Make(R::obj_star, 80, kOnFloor);
        const size_t mark = rig.Log().size();
        rig.Step();
        EXPECT_EQ(Count(R::obj_star), 0u);
        EXPECT_EQ(rig.PlayedSince(mark), sounds);
        std::vector<std::string> calls;
        for (size_t k = mark; k < rig.Log().size(); ++k)
            if (rig.Log()[k].find("call audio_play_sound(" + std::to_string(R::snd_glimmon) + ",") != std::string::npos)
                calls.push_back(rig.Log()[k].substr(rig.Log()[k].find("call ")));
        return calls;
    };
    const std::string music = "call audio_play_sound(" + std::to_string(R::snd_glimmon) + ", 99, 1) obj_star";
    EXPECT_EQ(touch({"snd_glimmon", "snd_letsgo", "snd_powerup"}), std::vector<std::string>{music});
    std::vector<CInstance*> running = rig.Instances(R::obj_invincibility);
    ASSERT_EQ(running.size(), 1u);
    // Standing, the star leapt from a pixel higher and moved once before the touch.
    EXPECT_EQ(rig.Num(running[0], "x"), 81);
    EXPECT_EQ(rig.Num(running[0], "y"), kOnFloor - 1 - 4);
    EXPECT_EQ(rig.Num(running[0], "alarm", 0), 1000);
    EXPECT_EQ(rig.Num(running[0], "alarm", 1), 1);
    EXPECT_EQ(rig.Num(running[0], "alarm", 2), 4);
    EXPECT_EQ(rig.Num(ctrl, "alarm", 1), 1) << "the level music stops in the next step";
    EXPECT_EQ(Global(V::powerup), 2);
    EXPECT_EQ(Builtin("health"), 2);
    EXPECT_EQ(Builtin("score"), 0);

    rig.Step(100);
    ASSERT_EQ(rig.Num(running[0], "alarm", 0), 900);
    EXPECT_TRUE(touch({"snd_gotcha", "snd_powerup"}).empty());
    EXPECT_EQ(rig.Instances(R::obj_invincibility), running);
    EXPECT_EQ(rig.Num(running[0], "alarm", 0), 1000);

    // During a P-switch its music plays on; the level music is still stopped.
    Kill(running[0]);
    Set(ctrl, "switchon", 1);
    rig.Step();
    ASSERT_EQ(rig.Num(ctrl, "alarm", 1), -1);
    EXPECT_TRUE(touch({"snd_letsgo", "snd_powerup"}).empty());
    EXPECT_EQ(Count(R::obj_invincibility), 1u);
    EXPECT_EQ(rig.Num(ctrl, "alarm", 1), 1);

    // Its end: the star music stops, the level music comes back a step later, and the player keeps
    // the short blinking invincibility.
    CInstance* star = rig.Instances(R::obj_invincibility)[0];
    Set(ctrl, "switchon", 0);
    rig.Step();
    Silence();
    kit::Call(B::audio_play_sound, ctrl, ctrl, R::snd_glimmon, 99, 1);
    SetAll(player, {{"isflashing", 1}, {"invincible", 0}});
    Set(star, "alarm", 1, 0);
    const int step = rig.StepNumber();
    rig.Step();
    EXPECT_EQ(Count(R::obj_invincibility), 0u);
    // A looping sound only ends when it is stopped.
    EXPECT_EQ(CountLog("stop snd_glimmon", step) + CountLog("end snd_glimmon", step), 1) << "the star music stopped";
    EXPECT_EQ(rig.Num(player, "isflashing"), 0);
    EXPECT_EQ(rig.Num(player, "invincible"), 1);
    EXPECT_EQ(rig.Num(player, "alarm", 3), 119) << "set to 120 in the alarm phase, before the player's alarms tick";
    EXPECT_EQ(rig.Num(ctrl, "alarm", 0), 1);
    rig.Step();
    EXPECT_EQ(CountLog("play snd_music", step), 1) << "the level music again";
}

// On a flat floor the star leaps again from a pixel higher at every landing, under half the usual
// gravity in the air: the same arc over and over.
TEST_F(PickupsTest, TheStarBouncesAlongInFlatArcs) {
    CInstance* star = Make(R::obj_star, 120, kOnFloor);
    Set(star, "hspeed", 1);
    gamerig::Float32Motion m;
    m.x = 120;
    m.y = kOnFloor;
    m.SetH(1);
    int leaps = 0;
    for (int k = 1; k <= 200; ++k) {
        // The move that would take its bottom (y + 15) into the floor lands it instead, and it leaps.
        if (m.y + 15 + m.vspeed >= kFloor || (m.vspeed == 0 && m.y == kOnFloor)) {
            m.y = kOnFloor - 1;
            m.SetV(-4);
            m.gravity = 0;
            ++leaps;
        } else {
            m.gravity = 0.125f;
        }
        m.Step();
        rig.Step();
        ASSERT_EQ(rig.Num(star, "x"), m.x) << "step " << k;
        ASSERT_EQ(rig.Num(star, "y"), m.y) << "step " << k;
        ASSERT_EQ(rig.Num(star, "vspeed"), m.vspeed) << "step " << k;
        ASSERT_EQ(rig.Num(star, "gravity"), m.gravity) << "step " << k;
    }
    EXPECT_GE(leaps, 3);
}

// Under a tail spin the poison mushroom goes up in smoke; while a statue stands it stays and its
// touch is a damage event the statue's invincibility turns away; otherwise the player is hurt.
TEST_F(PickupsTest, ThePoisonMushroomHurtsUnlessTheSpinOrTheStatueStandsInTheWay) {
    SetGlobal(V::powerup, 4);   // the spin lasts only while its suit does
    SetBuiltin("health", 3);
    CInstance* spinner = Make(R::obj_spinner, 0, 0);
    Make(R::obj_poison, 80, kOnFloor);
    rig.Step();
    EXPECT_EQ(Count(R::obj_poison), 0u);
    const std::vector<CInstance*> smoke = rig.Instances(R::obj_smoke);
    ASSERT_EQ(smoke.size(), 1u);
    EXPECT_EQ(rig.Num(smoke[0], "x"), 81) << "where the poison stood after its move";
    EXPECT_EQ(rig.Num(smoke[0], "y"), kOnFloor);
    EXPECT_EQ(Builtin("health"), 3);
    EXPECT_EQ(rig.Num(player, "invincible"), 0);
    Kill(spinner);

    // The statue stands while Control and Down are held.
    SetGlobal(V::powerup, 2);
    rig.Press(17);
    rig.Press(40);
    CInstance* statue = Make(R::obj_statue, 0, 0);
    Set(player, "invincible", 1);
    CInstance* poison = Make(R::obj_poison, 80, kOnFloor);
    Set(poison, "hspeed", 0);
    rig.ClearUserEvents();
    rig.Step(60);
    EXPECT_TRUE(Alive(poison, R::obj_poison));
    int hits = 0;
    for (const std::string& l : rig.UserEvents()) hits += l.find("ue 0 obj_vorlo") != std::string::npos;
    EXPECT_EQ(hits, 60) << "a damage event at every step it touches";
    EXPECT_EQ(Builtin("health"), 3);
    EXPECT_EQ(Global(V::powerup), 2);
    Kill(statue);
    Kill(poison);
    rig.Release(17);
    rig.Release(40);

    Set(player, "invincible", 0);
    Make(R::obj_poison, 80, kOnFloor);
    rig.Step();
    EXPECT_EQ(Count(R::obj_poison), 0u);
    EXPECT_EQ(Builtin("health"), 2);
    EXPECT_EQ(Global(V::powerup), 1);
}

// The leaf rises out of its block, then sways down its path from where it stopped, one pixel of
// path a step, sinking 32 px a pass and facing the way it drifted, until it leaves the room.
TEST_F(PickupsTest, TheLeafRisesThenSwaysDownItsPathUntilItLeavesTheRoom) {
    const double bx = 200, by = 96;
    CInstance* leaf = MadeByCreator(R::obj_leaf, bx, by);
    ASSERT_NE(leaf, nullptr);
    for (int k = 1; k <= 16; ++k) {
        EXPECT_EQ(rig.Num(leaf, "y"), by - 3 * k) << "rising, step " << k;
        EXPECT_EQ(rig.Num(leaf, "x"), bx);
        EXPECT_EQ(rig.Num(leaf, "image_index"), 2);
        EXPECT_EQ(rig.Num(leaf, "depth"), 2);
        rig.Step();
    }
    const double sx = bx, sy = by - 48;   // where it stopped
    EXPECT_EQ(rig.Num(leaf, "depth"), 0);
    EXPECT_EQ(rig.Num(leaf, "path_index"), R::pth_leafpath);
    struct Row {
        double x, y, pos, image;
    };
    std::vector<Row> rows;
    const double roomHeight = rig.Num(ctrl, "room_height");
    int above = 0;
    while (Alive(leaf, R::obj_leaf) && rows.size() < 5000) {
        rows.push_back({rig.Num(leaf, "x"), rig.Num(leaf, "y"), rig.Num(leaf, "path_position"), rig.Num(leaf, "image_index")});
        above = rig.Num(leaf, "bbox_top") > roomHeight ? above + 1 : 0;
        rig.Step();
    }
    ASSERT_FALSE(Alive(leaf, R::obj_leaf));
    EXPECT_EQ(above, 1) << "gone in the first step that begins with its top below the room";
    ASSERT_GT(rows.size(), 200u);
    // Relative: the path starts where the leaf stopped.
    EXPECT_NEAR(rows[0].x, sx, 1.0);
    EXPECT_NEAR(rows[0].y, sy, 1.0);
    // A pass ends where the path position starts again.
    size_t pass = 0;
    for (size_t k = 1; k < rows.size() && pass == 0; ++k)
        if (rows[k].pos < rows[k - 1].pos) pass = k;
    ASSERT_GT(pass, 50u);
    double travelled = 0;
    for (size_t k = 1; k <= pass; ++k) {
        const double d = std::hypot(rows[k].x - rows[k - 1].x, rows[k].y - rows[k - 1].y);
        EXPECT_LE(d, 1.001) << "one pixel of path a step, step " << k;
        travelled += d;
    }
    EXPECT_GT(travelled, 0.95 * static_cast<double>(pass));
    // The next pass runs 32 px lower (within the pixel of path left over from the pass before).
    for (size_t k = 0; k + pass < rows.size() && k < pass; ++k) {
        ASSERT_NEAR(rows[k + pass].x, rows[k].x, 1.0) << k;
        ASSERT_NEAR(rows[k + pass].y, rows[k].y + 32, 1.0) << k;
    }
    // In a step it faces the drift between the two positions before that step.
    int right = 0, left = 0;
    for (size_t k = 2; k < rows.size(); ++k) {
        const double expected = rows[k - 1].x > rows[k - 2].x + 0.00001 ? 2 : 1;
        EXPECT_EQ(rows[k].image, expected) << "step " << k;
        (expected == 2 ? right : left)++;
    }
    EXPECT_GT(right, 0);
    EXPECT_GT(left, 0);
}

// The propeller shroom rises from its start and floats down under a very light pull, its propeller
// turning with its vertical speed until it rests.
TEST_F(PickupsTest, ThePropellerShroomFloatsWithItsPropellerTurningByItsVerticalSpeed) {
    CInstance* shroom = Make(R::obj_propellershroom, 200, kOnFloor);
    gamerig::Float32Motion m;
    m.x = 200;
    m.y = kOnFloor;
    m.SetV(-1.5);
    for (int k = 1; k <= 250; ++k) {
        m.gravity = k == 1 ? 0 : 0.01f;   // standing in the first step
        const float spin = static_cast<float>(static_cast<double>(m.vspeed) * 0.15);
        m.Step();
        rig.Step();
        ASSERT_EQ(rig.Num(shroom, "y"), m.y) << "step " << k;
        ASSERT_EQ(rig.Num(shroom, "vspeed"), m.vspeed) << "step " << k;
        ASSERT_EQ(rig.Num(shroom, "image_speed"), spin) << "step " << k;
    }
    EXPECT_GT(rig.Num(shroom, "vspeed"), 0) << "falling by now";
    for (int k = 0; k < 400 && !(rig.Num(shroom, "gravity") == 0 && rig.Num(shroom, "vspeed") == 0); ++k) rig.Step();
    rig.Step();
    EXPECT_EQ(rig.Num(shroom, "y"), kOnFloor);
    EXPECT_EQ(rig.Num(shroom, "image_speed"), 0);
}

// The wall-jump shroom hops at every wall that turns it, in the air too, and never otherwise.
TEST_F(PickupsTest, TheWallJumpShroomHopsAtEveryTurn) {
    // A shaft two cells wide up to the room's top, and open floor beside it. Hopping at each wall
    // it climbs the shaft, its later turns in the air.
    for (double y = kOnFloor; y >= 0; y -= 16) {
        Make(R::obj_solid, 160, y);
        Make(R::obj_solid, 208, y);
    }
    CInstance* shaft = Make(R::obj_walljumpshroom, 184, kOnFloor);
    CInstance* open = Make(R::obj_walljumpshroom, 240, kOnFloor);
    Set(shaft, "hspeed", 1);
    Set(open, "hspeed", 1);
    double h = 1, v = 0, gravity = 0;
    int turns = 0, inAir = 0;
    for (int k = 1; k <= 50; ++k) {
        rig.Step();
        const bool turned = rig.Num(shaft, "hspeed") != h;
        // Without a hop no upward speed grows: the pull adds, landings and the fall cap only cut a
        // downward speed.
        const bool hopped = rig.Num(shaft, "vspeed") < std::min(v, 0.0);
        ASSERT_EQ(turned, hopped) << "step " << k;
        turns += turned;
        inAir += turned && gravity != 0;
        h = rig.Num(shaft, "hspeed");
        v = rig.Num(shaft, "vspeed");
        gravity = rig.Num(shaft, "gravity");
        ASSERT_EQ(rig.Num(open, "vspeed"), 0) << "no wall, no hop; step " << k;
    }
    EXPECT_GE(turns, 3);
    EXPECT_GE(inAir, 2);
    for (int k = 51; k <= 120; ++k) {   // still on the floor by then
        rig.Step();
        ASSERT_EQ(rig.Num(open, "vspeed"), 0) << "no wall, no hop; step " << k;
    }
}

}  // namespace
}  // namespace formstest
