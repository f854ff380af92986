// The player's end step: mask, sprite, animation speed and frame by state, flags and form, the
// throwing and tail-wag countdowns, and the skid sound kept in step with the skid sprite.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "PlayerTest.h"
#include "Sprite/Sprite_Registry.h"

namespace ZK_UNITY_ID {

// The value an output had before the end step: the step left it alone.
constexpr double kKept = -1000;
// Reset writes these values before each Look. A case expecting kKept compares against them, so
// finding them unchanged means the step did not write that output.
constexpr double kPresetSpeed = 0.77, kPresetIndex = 2.5;
constexpr const char* kPresetSprite = "spr_vorlo_cloud_goal";

// Each test starts on a flat level with one frame already run. Sounds are logged for the skid
// checks, and Look calls one event directly instead of stepping the rig.
class LookTest : public playertest::PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        ASSERT_NE(StartFlat(), nullptr);
        // Both play and stop calls are logged, so Calls can count the skid sound's start and stop.
        rig.LogCalls({"audio_play_sound", "audio_stop_sound"});
        rig.Step();
    }

    void Put(const char* name, double v) { PlayerTest::Set(player, name, v); }
    // The player's flags as its Create leaves them, standing still on the ground.
    void Reset(double powerup, double state) {
        kit::SetGlobal(V::powerup, powerup);
        for (const char* flag : {"holding", "isduck", "isswim", "stompstyle", "iamkicking", "firing", "wiggle", "skidnow",
                                 "noisy", "swimtype", "isfloating", "squirrelpropel", "powerupfly", "hspeed", "vspeed"})
            Put(flag, 0);
        Put("direct", 1);
        Put("state", state);
        // A meter of 0 keeps the running sprites out unless a case sets 6.
        rig.Set(ctrl, "pmeter", kit::Value(0));
        Put("image_speed", kPresetSpeed);
        Put("image_index", kPresetIndex);
        Put("sprite_index", Sprite_FindByName(kPresetSprite));
    }
    // Runs only qvl_Object_obj_vorlo_Step_2 on the player, so it reads exactly what Reset and the
    // case wrote, with no other event in between.
    void Look() { qvl_Object_obj_vorlo_Step_2(player, player); }
    // Counts log entries from index from onward that contain part. Several matches within one
    // entry still count once.
    int Calls(const std::string& part, size_t from) const {
        int n = 0;
        for (size_t i = from; i < rig.Log().size(); ++i) n += rig.Log()[i].find(part) != std::string::npos;
        return n;
    }
};

// powerup, state and vars are the inputs. mask, sprite, speed and index are the outputs, where
// kKept or a null sprite means unchanged. after lists other variables the step must leave as
// given.
TEST_F(LookTest, MaskSpriteAndAnimationByStateFlagsAndForm) {
    struct Case {
        const char* what;
        double powerup, state;
        std::map<std::string, double> vars;  // set before; "pmeter" is the controller's
        const char* mask;
        const char* sprite;  // nullptr: kept
        double speed, index;
        std::map<std::string, double> after = {};
    };
    const char* big = "spr_bigmask";
    const char* small = "spr_smallmask";
    // On the ground the animation speed is a tenth of the absolute hspeed. For example, walking at
    // 1.2 gives 0.12 and walking left at -1.5 gives 0.15. Moving against direct shows the skid at
    // -0.002 (speed 0.0002) but not at -0.0005, which stays a walk at 0.00005. A full meter of 6
    // at hspeed 3 switches to the run sprite at 0.3.
    const Case cases[] = {
        {"standing", 1, 0, {}, big, "spr_vorlo_big_walk", 0, 0.99},
        {"standing, power-up 0", 0, 0, {}, small, "spr_vorlo_big_walk", 0, 0.99},
        {"power-up 0 never ducks", 0, 0, {{"isduck", 1}}, small, "spr_vorlo_big_walk", 0, 0.99, {{"isduck", 0}}},
        {"the frog never ducks", 6, 0, {{"isduck", 1}}, big, "spr_vorlo_frog_walk", 0, 0.99, {{"isduck", 0}}},
        {"walking", 2, 1, {{"hspeed", 1.2}}, big, "spr_vorlo_fire_walk", 0.12, kKept},
        {"walking left", 2, 1, {{"hspeed", -1.5}, {"direct", -1}}, big, "spr_vorlo_fire_walk", 0.15, kKept},
        {"running at a full meter", 2, 1, {{"hspeed", 3}, {"pmeter", 6}}, big, "spr_vorlo_fire_run", 0.3, kKept},
        {"skidding right", 1, 1, {{"hspeed", -0.002}}, big, "spr_vorlo_big_skid", 0.0002, kKept, {{"skidnow", 1}}},
        {"barely sliding back", 1, 1, {{"hspeed", -0.0005}}, big, "spr_vorlo_big_walk", 0.00005, kKept, {{"skidnow", 0}}},
        {"skidding left", 1, 1, {{"hspeed", 0.002}, {"direct", -1}}, big, "spr_vorlo_big_skid", 0.0002, kKept,
         {{"skidnow", 1}}},
        {"the frog neither skids nor runs", 6, 1, {{"hspeed", -2}, {"pmeter", 6}}, big, "spr_vorlo_frog_walk", 0.2,
         kKept, {{"skidnow", 0}}},
        {"jumping", 3, 2, {{"vspeed", -2}}, big, "spr_vorlo_hammer_jump", kKept, kKept},
        {"jumping at a full meter", 3, 2, {{"vspeed", 2}, {"pmeter", 6}}, big, "spr_vorlo_hammer_runjump", kKept, kKept},
        {"swimming up", 1, 2, {{"isswim", 1}, {"vspeed", -1}}, big, "spr_vorlo_big_swim", 0, 1},
        {"swimming down", 1, 2, {{"isswim", 1}, {"vspeed", 1}}, big, "spr_vorlo_big_swim", 0, 0},
        {"in water, noisy", 1, 2, {{"isswim", 1}, {"noisy", 1}}, big, nullptr, kKept, kKept},
        {"spinning", 2, 2, {{"stompstyle", 1}, {"vspeed", -1}}, big, "spr_vorlo_fire_warp", 0.5, kKept},
        {"propeller spin rising", 15, 2, {{"stompstyle", 1}, {"vspeed", -3}}, big, "spr_vorlo_propeller_fly", -0.3, kKept},
        {"propeller spin at 1", 15, 2, {{"stompstyle", 1}, {"vspeed", 1}}, big, "spr_vorlo_propeller_walk", 0.3, kKept},
        {"propeller spin at 2", 15, 2, {{"stompstyle", 1}, {"vspeed", 2}}, big, "spr_vorlo_propeller_fly", 0.2, kKept},
        {"throwing in the air", 2, 2, {{"firing", 5}}, big, "spr_vorlo_fire_swim", 0, 1, {{"firing", 4}}},
        {"the penguin throwing in the air", 14, 2, {{"firing", 9}}, big, "spr_vorlo_penguin_shoot2", 0, 0,
         {{"firing", 8}}},
        {"a form that never throws", 1, 0, {{"firing", 5}}, big, "spr_vorlo_big_walk", 0, 0.99, {{"firing", 0}}},
        {"carrot floating", 10, 2, {{"isfloating", 1}}, big, "spr_vorlo_carrot_jump", 0.15, kKept},
        {"carrot falling", 10, 2, {{"vspeed", 1}}, big, "spr_vorlo_carrot_jump", kKept, 0},
        {"acorn propelled", 18, 2, {{"squirrelpropel", 1}, {"vspeed", 1}}, big, "spr_vorlo_squirrel_float", 0.15, kKept},
        {"acorn propelled rising", 18, 2, {{"squirrelpropel", 1}, {"vspeed", -1}}, big, "spr_vorlo_squirrel_float",
         kKept, 0},
        {"acorn falling without the key", 18, 2, {{"vspeed", 1}}, big, "spr_vorlo_squirrel_jump", kKept, kKept},
        {"flintak flapping down", 22, 2, {{"powerupfly", 1}, {"vspeed", 1}}, big, "spr_vorlo_flintak_flap", kKept, 0},
        {"flintak flapping up", 22, 2, {{"powerupfly", 1}, {"vspeed", -1}}, big, "spr_vorlo_flintak_flap", kKept, 1},
        {"crown at the top", 24, 2, {}, big, "spr_vorlo_crown_float", 0.15, kKept},
        {"crown falling", 24, 2, {{"vspeed", 0.5}}, big, "spr_vorlo_crown_fall", 0.15, kKept},
        {"crown rising", 24, 2, {{"vspeed", -0.5}}, big, "spr_vorlo_crown_jump", kKept, kKept},
        {"frog paddling up", 6, 2, {{"isswim", 1}, {"noisy", 1}, {"swimtype", 1}}, big, "spr_vorlo_frog_swim2", 0.15,
         kKept},
        {"penguin gliding down", 14, 2, {{"isswim", 1}, {"swimtype", 2}, {"vspeed", -1}}, big, "spr_vorlo_penguin_swim3",
         0, 1},
        {"frog, another swim type", 6, 2, {{"isswim", 1}, {"swimtype", 5}}, big, "spr_vorlo_frog_swim", 0, 0},
        {"carrying, standing", 1, 0, {{"holding", 1}}, big, "spr_vorlo_big_carry", 0, 0.99},
        {"holding, moving", 1, 1, {{"holding", 2}, {"hspeed", -1}}, big, "spr_vorlo_big_hold", 0.1, kKept},
        {"holding in the air", 1, 2, {{"holding", 2}}, big, "spr_vorlo_big_hold", 0, 2},
        {"holding in the air, power-up 0", 0, 2, {{"holding", 1}}, small, "spr_vorlo_big_walk", 0, 1},
        {"climbing still", 4, 3, {}, big, "spr_vorlo_leaf_climb", 0, kKept},
        {"climbing", 4, 3, {{"vspeed", -1}}, big, "spr_vorlo_leaf_climb", 0.15, kKept},
        {"ninja on a wall", 11, 4, {}, big, "spr_vorlo_ninja_wallclimb", 0, kKept},
        {"ninja sliding down a wall", 11, 4, {{"vspeed", 1}}, big, "spr_vorlo_ninja_wallclimb", 0.15, kKept},
        {"on a wall", 17, 4, {}, big, "spr_vorlo_walljump_skid", kKept, kKept, {{"skidnow", 1}}},
        {"the acorn on a wall is silent", 18, 4, {}, big, "spr_vorlo_squirrel_skid", kKept, kKept, {{"skidnow", 0}}},
        {"kicking while climbing", 1, 3, {{"iamkicking", 1}}, big, "spr_vorlo_big_kick", 0, kKept},
        {"kicking on a wall", 11, 4, {{"iamkicking", 1}}, big, "spr_vorlo_ninja_kick", 0, kKept},
        {"ducking", 2, 0, {{"isduck", 1}, {"firing", 5}, {"wiggle", 7}}, small, "spr_vorlo_fire_duck", kKept, kKept,
         {{"firing", 5}, {"wiggle", 7}}},
        {"ducking tail", 4, 2, {{"isduck", 1}, {"wiggle", 7}}, small, "spr_vorlo_leaf_duck", kKept, kKept,
         {{"wiggle", 7}}},
        {"wagging", 5, 2, {{"wiggle", 16}}, big, "spr_vorlo_brakka_jump", kKept, 3, {{"wiggle", 15}}},
        {"a wag ends on the ground", 5, 0, {{"wiggle", 10}}, big, "spr_vorlo_brakka_walk", 0, 0.99, {{"wiggle", 0}}},
        {"a wag ends in a spin", 4, 2, {{"wiggle", 10}, {"stompstyle", 1}}, big, "spr_vorlo_leaf_warp", 0.5, kKept,
         {{"wiggle", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset(c.powerup, c.state);
        for (const auto& [name, v] : c.vars) {
            // The meter is the controller's variable, not the player's.
            if (name == "pmeter") rig.Set(ctrl, "pmeter", kit::Value(v));
            else Put(name.c_str(), v);
        }
        Look();
        EXPECT_EQ(Num("mask_index"), Sprite_FindByName(c.mask));
        // A null sprite means the preset sprite must still be there.
        const char* sprite = c.sprite ? c.sprite : kPresetSprite;
        // A name that finds no sprite fails here instead of being compared.
        ASSERT_GE(Sprite_FindByName(sprite), 0) << sprite;
        EXPECT_EQ(Num("sprite_index"), Sprite_FindByName(sprite)) << "want " << sprite;
        // The speeds are fractions of hspeed, so they are compared within 1e-6.
        EXPECT_NEAR(Num("image_speed"), c.speed == kKept ? kPresetSpeed : c.speed, 1e-6);
        EXPECT_NEAR(Num("image_index"), c.index == kKept ? kPresetIndex : c.index, 1e-6);
        for (const auto& [name, v] : c.after) EXPECT_EQ(Num(name.c_str()), v) << name;
        rig.Set(player, "skidnow", kit::Value(0));
    }
}

// Power-up 0 has no sprites of its own: the small mask and the base walk in every state and pose.
TEST_F(LookTest, PowerUpZeroShowsTheBaseWalkEverywhere) {
    // Poses that would pick another sprite in any other form.
    const std::vector<std::map<std::string, double>> poses = {
        {}, {{"hspeed", -1}}, {{"hspeed", 2}}, {{"holding", 1}}, {{"holding", 2}}, {{"iamkicking", 1}},
        {{"isswim", 1}}, {{"stompstyle", 1}}, {{"firing", 5}}, {{"isduck", 1}}};
    for (double state = 0; state <= 4; ++state) {
        for (const auto& pose : poses) {
            Reset(0, state);
            for (const auto& [name, v] : pose) Put(name.c_str(), v);
            Look();
            // Index 0 is the sprite that the cases above name spr_vorlo_big_walk for power-up 0.
            EXPECT_EQ(Num("sprite_index"), 0) << "state " << state;
            EXPECT_EQ(Num("mask_index"), R::spr_smallmask) << "state " << state;
        }
    }
}

// A throw while standing shows the shoot sprite at frames 0, 0, 0, 1, 1, 0, 0, 0, then the walk.
TEST_F(LookTest, AStandingThrowHoldsTheArmOutInTheMiddle) {
    // Power-up 16 standing with firing 9. Each Look counts firing down by one, as the cases 5 to 4
    // and 9 to 8 show. The eight calls therefore run it down to 1, and the ninth ends the throw at
    // 0 with the walk.
    Reset(16, 0);
    Put("firing", 9);
    const int shoot = Sprite_FindByName("spr_vorlo_boomerang_shoot");
    std::vector<double> frames;
    for (int k = 0; k < 8; ++k) {
        Look();
        EXPECT_EQ(Num("sprite_index"), shoot);
        EXPECT_EQ(Num("image_speed"), 0);
        frames.push_back(Num("image_index"));
    }
    EXPECT_EQ(frames, (std::vector<double>{0, 0, 0, 1, 1, 0, 0, 0}));
    Look();
    EXPECT_EQ(Num("sprite_index"), Sprite_FindByName("spr_vorlo_boomerang_walk"));
    // The walk at frame 0.99 is the same still pose the standing cases expect.
    EXPECT_NEAR(Num("image_index"), 0.99, 1e-6);
    EXPECT_EQ(Num("firing"), 0);
}

// A wag started at 16 shows 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 2, 2, 2, then 1 until it lands.
TEST_F(LookTest, ATailWagRunsDownItsFrames) {
    // Power-up 4 in the air with wiggle 16. Each Look lowers wiggle by one, from 16 to 1 over
    // fifteen calls. It then holds at 1, and the frame stays 1 for the last calls.
    Reset(4, 2);
    Put("wiggle", 16);
    std::vector<double> frames;
    for (int k = 0; k < 18; ++k) {
        Look();
        frames.push_back(Num("image_index"));
    }
    EXPECT_EQ(frames, (std::vector<double>{3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 2, 2, 2, 1, 1, 1, 1}));
    EXPECT_EQ(Num("wiggle"), 1);
}

// The skid sound starts once, looping, and stops in the first frame with another sprite, also when
// the next sprite is a duck.
TEST_F(LookTest, TheSkidSoundLoopsWhileTheSkidShows) {
    // The same skid runs twice: once ended by walking the other way, once by ducking.
    for (const bool duck : {false, true}) {
        SCOPED_TRACE(duck ? "ending in a duck" : "ending in a walk");
        Reset(1, 1);
        const size_t from = rig.Log().size();
        // Moving left while facing right (direct 1 from Reset) shows the skid.
        Put("hspeed", -0.5);
        Look();
        // A second frame of skidding must not start the sound again.
        Look();
        EXPECT_EQ(Calls("play snd_skid", from), 1);
        // The logged arguments are the sound, then 1 and 1, where the last is audio_play_sound's
        // loop flag.
        EXPECT_EQ(Calls("call audio_play_sound(" + std::to_string(R::snd_skid) + ", 1, 1)", from), 1);
        EXPECT_EQ(Num("skidnow"), 1);
        // Ducking, or moving the way the player faces, takes the skid sprite away.
        if (duck) Put("isduck", 1);
        else Put("hspeed", 0.5);
        Look();
        const std::string stop = "call audio_stop_sound(" + std::to_string(R::snd_skid) + ")";
        EXPECT_EQ(Calls(stop, from), 1);
        EXPECT_EQ(Num("skidnow"), 0);
        // The frame after the stop neither stops nor starts the sound again.
        Look();
        EXPECT_EQ(Calls(stop, from), 1);
        EXPECT_EQ(Calls("play snd_skid", from), 1);
    }
}

}  // namespace
