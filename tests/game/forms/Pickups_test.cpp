// The pickups: what each grants when the player touches it, the way they set off when they appear,
// the star's invincibility and bounce, the poison mushroom under the player's forms, the leaf's
// flight and the propeller and wall-jump shrooms' moves.
#include <cmath>

#include "forms/FormsTest.h"

namespace formstest {
namespace {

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
            EXPECT_EQ(PlayedSince(mark), g.sounds);
            EXPECT_EQ(Num(player, "invincible"), g.flash ? 1 : 0);
            EXPECT_EQ(Num(player, "alarm", 3), g.flash ? 120 : -1);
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
            EXPECT_EQ(Num(p, "hspeed"), f.faces ? side : 0) << "object " << f.object << " player x " << px;
            EXPECT_FLOAT_EQ(Num(p, "image_speed"), f.imageSpeed) << "object " << f.object;
            Kill(p);
        }
    }
    Kill(player);
    for (const Facing& f : pickups) {
        CInstance* p = Make(f.object, 100, 40);
        EXPECT_EQ(Num(p, "hspeed"), f.faces ? -1 : 0) << "object " << f.object << " with no player";
        Kill(p);
    }
}

}  // namespace
}  // namespace formstest
