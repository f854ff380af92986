// The particle built-ins: their registration, the answers for missing indices, and the game's own
// calls (switching a system's automatic update, where a system that does not exist is ignored).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "Code/Code_Function.h"
#include "Function/Function_Families.h"
#include "Particle/Particle_Main.h"
#include "Runner/Runner_Globals.h"

namespace ZK_UNITY_ID {

using namespace builtin;

namespace {

class ParticleBuiltins : public ::testing::Test {
protected:
    // The function table is emptied before the particle built-ins register, so it holds only their
    // rows; the registration test walks the whole table and relies on this.
    void SetUp() override {
        RunWide_Init();
        Function_FreeAll();
        Function_Particle_Init();
        // Particle state is reset for each test and shut down in TearDown before the table and the
        // run-wide state are released.
        Particle_Reset();
    }
    void TearDown() override {
        Particle_Shutdown();
        Function_FreeAll();
        RunWide_Release();
    }
};

TEST_F(ParticleBuiltins, AutomaticUpdateSwitchesAnExistingSystemAndIgnoresAMissingOne) {
    // A newly created system starts with automatic update on.
    const int a = Particle_SystemCreate(), b = Particle_SystemCreate();
    EXPECT_TRUE(Particle_SystemGetAutomaticUpdate(b));
    // The result is ignored: only the effect on the system is checked.
    Number("part_system_automatic_update", {N(b), N(0)});
    EXPECT_FALSE(Particle_SystemGetAutomaticUpdate(b));
    // Switching system b leaves system a as it was.
    EXPECT_TRUE(Particle_SystemGetAutomaticUpdate(a));
    Number("part_system_automatic_update", {N(b), N(1)});
    EXPECT_TRUE(Particle_SystemGetAutomaticUpdate(b));
    // The game's own calls: system 1 off and on when no system exists, and a destroyed one.
    Particle_SystemDestroy(b);
    // Calls on ids that hold no system are ignored: no failure, and no change to system a or to
    // destroyed b.
    for (double id : {1.0, -1.0, 99.0}) {
        Number("part_system_automatic_update", {N(id), N(0)});
        Number("part_system_automatic_update", {N(id), N(1)});
    }
    // A destroyed system reads back false for automatic update and does not exist.
    EXPECT_FALSE(Particle_SystemGetAutomaticUpdate(b));
    EXPECT_FALSE(Particle_SystemExists(b));
    EXPECT_TRUE(Particle_SystemGetAutomaticUpdate(a));
}

// Each row is a name and its argument count, and " 1" is appended for the flag; the lists are
// compared whole, so order, count and flag must all match.
TEST_F(ParticleBuiltins, The64RowsRegisterInOrderWithFlagOne) {
    static const char* const kRows[] = {
        "part_type_create 0", "part_type_destroy 1", "part_type_exists 1", "part_type_clear 1",
        "part_type_shape 2", "part_type_sprite 5", "part_type_size 5", "part_type_scale 3", "part_type_life 3",
        "part_type_step 3", "part_type_death 3", "part_type_speed 5", "part_type_direction 5",
        "part_type_orientation 6", "part_type_gravity 3", "part_type_color_mix 3", "part_type_color_rgb 7",
        "part_type_color_hsv 7", "part_type_color1 2", "part_type_color2 3", "part_type_color3 4",
        "part_type_color 4", "part_type_colour_mix 3", "part_type_colour_rgb 7", "part_type_colour_hsv 7",
        "part_type_colour1 2", "part_type_colour2 3", "part_type_colour3 4", "part_type_colour 4",
        "part_type_alpha1 2", "part_type_alpha2 3", "part_type_alpha3 4", "part_type_alpha 4",
        "part_type_blend 2", "part_system_create 0", "part_system_destroy 1", "part_system_exists 1",
        "part_system_clear 1", "part_system_draw_order 2", "part_system_depth 2", "part_system_position 3",
        "part_system_automatic_update 2", "part_system_automatic_draw 2", "part_system_update 1",
        "part_system_drawit 1", "part_system_create_layer 2", "part_system_get_layer 1", "part_system_layer 2",
        "part_particles_create 5", "part_particles_create_color 6", "part_particles_create_colour 6",
        "part_particles_clear 1", "part_particles_count 1", "part_emitter_create 1", "part_emitter_destroy 2",
        "part_emitter_destroy_all 1", "part_emitter_exists 2", "part_emitter_clear 2", "part_emitter_region 8",
        "part_emitter_burst 4", "part_emitter_stream 4", "effect_create_below 5", "effect_create_above 5",
        "effect_clear 0"};
    std::vector<std::string> want, got;
    for (const char* r : kRows) want.push_back(std::string(r) + " 1");
    // Because SetUp emptied the table first, every entry here comes from Function_Particle_Init.
    for (int i = 0; i < Function_Count(); ++i) {
        const FunctionEntry* e = Function_Entry(i);
        got.push_back(std::string(e->name) + " " + std::to_string(e->argc) + " " + std::to_string(e->flag));
    }
    EXPECT_EQ(got, want);
}

TEST_F(ParticleBuiltins, TypesSystemsAndEmittersThroughTheScripts) {
    const double t = Number("part_type_create", {});
    // alpha2 with start 1 and end 0 stores the start in alpha1, the end in alpha3 and their
    // midpoint 0.5 in alpha2.
    Number("part_type_alpha2", {N(t), N(1), N(0)});
    const CParticleType* type = Particle_TypeFind(static_cast<int>(t));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->alpha1, 1.0f);
    EXPECT_EQ(type->alpha2, 0.5f);
    EXPECT_EQ(type->alpha3, 0.0f);
    // Setting a shape drops the sprite to -1, but setting a sprite afterwards leaves the shape as
    // it is.
    Number("part_type_sprite", {N(t), N(3), N(0), N(1), N(1)});
    Number("part_type_shape", {N(t), N(4)});
    EXPECT_EQ(type->sprite, -1) << "a shape drops the sprite";
    EXPECT_EQ(type->shape, 4);
    Number("part_type_sprite", {N(t), N(3), N(0), N(1), N(1)});
    EXPECT_EQ(type->shape, 4) << "a sprite keeps the shape";
    // For ids -1 and 99 the queries answer 0, while emitter creation and the layer lookup answer
    // -1.
    for (double missing : {-1.0, 99.0}) {
        EXPECT_EQ(Number("part_type_exists", {N(missing)}), 0);
        EXPECT_EQ(Number("part_system_exists", {N(missing)}), 0);
        EXPECT_EQ(Number("part_particles_count", {N(missing)}), 0);
        EXPECT_EQ(Number("part_emitter_create", {N(missing)}), -1);
        EXPECT_EQ(Number("part_system_get_layer", {N(missing)}), -1);
    }
    const double s = Number("part_system_create", {});
    EXPECT_EQ(Number("part_system_exists", {N(s)}), 1);
    Number("part_type_life", {N(t), N(5), N(5)});
    // Four particles are created in system s, so the count below reads 4.
    Number("part_particles_create", {N(s), N(0), N(0), N(t), N(4)});
    EXPECT_EQ(Number("part_particles_count", {N(s)}), 4);
    const double e = Number("part_emitter_create", {N(s)});
    Number("part_emitter_region", {N(s), N(e), N(0), N(10), N(0), N(10), N(0), N(0)});
    // A burst of 6 from the emitter adds to the 4 already there: 10 in all.
    Number("part_emitter_burst", {N(s), N(e), N(t), N(6)});
    EXPECT_EQ(Number("part_particles_count", {N(s)}), 10);
    // With no layers, both layer calls answer -1; a layer name that does not exist also answers
    // -1.
    EXPECT_EQ(Number("part_system_layer", {N(s), N(0)}), -1);
    EXPECT_EQ(Number("part_system_create_layer", {S("missing"), N(1)}), -1);
    // Destroying the system and then the type makes both exists queries answer 0.
    Number("part_system_destroy", {N(s)});
    EXPECT_EQ(Number("part_system_exists", {N(s)}), 0);
    Number("part_type_destroy", {N(t)});
    EXPECT_EQ(Number("part_type_exists", {N(t)}), 0);
}

}  // namespace

}  // namespace ZK_UNITY_ID
