// The physics built-ins as the table holds them: names, argument counts and flags in order, and
// the particle rows' answers until particles exist.
#include "PhysicsTestSupport.h"

using namespace phystest;

namespace {

// Adds nothing to PhysicsTest; it only gives these tests their own suite name.
class PhysicsRegistrationTest : public PhysicsTest {};

// The table is checked by index, so registration order is part of what is tested: adding, removing
// or moving one built-in shifts every later row, and the index printed with the failure shows
// where the shift starts.
TEST_F(PhysicsRegistrationTest, NinetyEightNamesWithTheirCountsAndFlagsInOrder) {
    // argc is the argument count a built-in is registered with; flag is compared as a plain
    // number, 1 or 0 in every row here.
    struct Row { const char* name; int argc; int flag; };
    const Row rows[] = {
        {"physics_world_create", 1, 1}, {"physics_world_gravity", 2, 1}, {"physics_world_update_speed", 1, 1},
        {"physics_world_update_iterations", 1, 1}, {"physics_world_draw_debug", 1, 1}, {"physics_pause_enable", 1, 1},
        {"physics_fixture_create", 0, 1}, {"physics_fixture_set_kinematic", 1, 1}, {"physics_fixture_set_awake", 2, 1},
        {"physics_fixture_set_density", 2, 1}, {"physics_fixture_set_restitution", 2, 1},
        {"physics_fixture_set_friction", 2, 1}, {"physics_fixture_set_collision_group", 2, 1},
        {"physics_fixture_set_sensor", 2, 1}, {"physics_fixture_set_linear_damping", 2, 1},
        {"physics_fixture_set_angular_damping", 2, 1}, {"physics_fixture_set_circle_shape", 2, 1},
        {"physics_fixture_set_box_shape", 3, 1}, {"physics_fixture_set_edge_shape", 5, 1},
        {"physics_fixture_set_polygon_shape", 1, 1}, {"physics_fixture_set_chain_shape", 2, 1},
        {"physics_fixture_add_point", 3, 1}, {"physics_fixture_bind", 2, 1}, {"physics_fixture_bind_ext", 4, 1},
        {"physics_fixture_delete", 1, 1}, {"physics_apply_force", 4, 1}, {"physics_apply_impulse", 4, 1},
        {"physics_apply_angular_impulse", 1, 1}, {"physics_apply_local_force", 4, 1},
        {"physics_apply_local_impulse", 4, 1}, {"physics_apply_torque", 1, 1}, {"physics_mass_properties", 4, 1},
        {"physics_draw_debug", 0, 1}, {"physics_test_overlap", 4, 1}, {"physics_remove_fixture", 2, 1},
        {"physics_get_friction", 1, 1}, {"physics_get_density", 1, 1}, {"physics_get_restitution", 1, 1},
        {"physics_set_friction", 2, 1}, {"physics_set_density", 2, 1}, {"physics_set_restitution", 2, 1},
        {"physics_joint_distance_create", 7, 1}, {"physics_joint_rope_create", 8, 1},
        {"physics_joint_revolute_create", 11, 1}, {"physics_joint_prismatic_create", 13, 1},
        {"physics_joint_pulley_create", 12, 1}, {"physics_joint_wheel_create", 12, 1},
        {"physics_joint_gear_create", 5, 1}, {"physics_joint_weld_create", 8, 1},
        {"physics_joint_friction_create", 7, 0}, {"physics_joint_enable_motor", 2, 1},
        {"physics_joint_get_value", 2, 1}, {"physics_joint_set_value", 3, 1}, {"physics_joint_delete", 1, 1},
        {"physics_particle_create", 8, 1}, {"physics_particle_delete", 1, 1},
        {"physics_particle_delete_region_circle", 3, 0}, {"physics_particle_delete_region_box", 4, 0},
        {"physics_particle_delete_region_poly", 1, 0}, {"physics_particle_set_flags", 2, 0},
        {"physics_particle_set_category_flags", 2, 0}, {"physics_particle_draw", 4, 1},
        {"physics_particle_draw_ext", 9, 1}, {"physics_particle_count", 0, 1}, {"physics_particle_get_data", 2, 1},
        {"physics_particle_get_data_particle", 3, 1}, {"physics_particle_group_begin", 12, 1},
        {"physics_particle_group_circle", 2, 1}, {"physics_particle_group_box", 3, 1},
        {"physics_particle_group_polygon", 1, 1}, {"physics_particle_group_add_point", 3, 1},
        {"physics_particle_group_end", 0, 1}, {"physics_particle_group_join", 2, 1},
        {"physics_particle_group_delete", 1, 1}, {"physics_particle_group_count", 1, 1},
        {"physics_particle_group_get_data", 3, 1}, {"physics_particle_group_get_mass", 1, 0},
        {"physics_particle_group_get_inertia", 1, 0}, {"physics_particle_group_get_centre_x", 1, 0},
        {"physics_particle_group_get_centre_y", 1, 0}, {"physics_particle_group_get_vel_x", 1, 0},
        {"physics_particle_group_get_vel_y", 1, 0}, {"physics_particle_group_get_ang_vel", 1, 0},
        {"physics_particle_group_get_x", 1, 0}, {"physics_particle_group_get_y", 1, 0},
        {"physics_particle_group_get_angle", 1, 0}, {"physics_particle_set_group_flags", 2, 0},
        {"physics_particle_get_group_flags", 1, 0}, {"physics_particle_get_max_count", 0, 0},
        {"physics_particle_get_radius", 0, 0}, {"physics_particle_get_density", 0, 0},
        {"physics_particle_get_damping", 0, 0}, {"physics_particle_get_gravity_scale", 0, 0},
        {"physics_particle_set_max_count", 1, 0}, {"physics_particle_set_radius", 1, 0},
        {"physics_particle_set_density", 1, 0}, {"physics_particle_set_damping", 1, 0},
        {"physics_particle_set_gravity_scale", 1, 0},
    };
    // The literal list is counted first, so a row lost or doubled while editing this list fails
    // here instead of showing up as a mismatch against the registry.
    ASSERT_EQ(std::size(rows), 98u);
    // The registry must hold exactly these 98 entries; Function_Entry is then read only for
    // indices 0 to 97.
    ASSERT_EQ(Function_Count(), 98);
    for (int i = 0; i < 98; ++i) {
        const FunctionEntry* e = Function_Entry(i);
        // EXPECT rather than ASSERT lets one run report every mismatched row; EXPECT_STREQ
        // compares the text, not the pointers.
        EXPECT_STREQ(e->name, rows[i].name) << i;
        EXPECT_EQ(e->argc, rows[i].argc) << rows[i].name;
        EXPECT_EQ(e->flag, rows[i].flag) << rows[i].name;
    }
}

// With the world removed after the room starts, each listed built-in must return its fixed result
// and name the missing world in its error.
TEST_F(PhysicsRegistrationTest, ParticleRowsReportAMissingWorldAndKeepTheirStartingResult) {
    // One object with no body and a physics room holding one instance of it, so the room starts
    // with a world.
    Start({Object("plain", {})}, {PhysicsRoom({Inst(0, 100001, 0, 0)})});
    // Deleting the world and clearing the pointer together send every call below down its
    // missing-world branch; a deleted but still set pointer would be read by the built-ins.
    delete g_RunRoom->physicsWorldObject;
    g_RunRoom->physicsWorldObject = nullptr;
    // A NaN result can only be checked with std::isnan, since NaN never equals itself; message is
    // a piece of the error text, not the whole of it.
    struct Case { const char* name; double result; const char* message; };
    // The texts are pinned as the built-ins write them, which is not always the registered name:
    // physics_particle_get_data reports physics_particle_data(), physics_particle_draw_ext reports
    // physics_particles_draw().
    const Case cases[] = {
        {"physics_particle_create", -1, "physics_particle_create() The current room"},
        {"physics_particle_count", -1, "physics_particle_count() The current room"},
        {"physics_particle_get_data", -1, "physics_particle_data() The current room"},
        {"physics_particle_group_end", -1, "physics_particle_group_end() The current room"},
        {"physics_particle_draw_ext", std::nan(""), "physics_particles_draw() The current room"},
        {"physics_particle_get_radius", -1, "physics_particle_radius() The current room"},
        {"physics_particle_set_flags", std::nan(""), "physics_particle_set_flags() The current room"},
        {"physics_particle_group_get_ang_vel", -1, "physics_particle_group_get_ang_vel() The current room"},
        {"physics_world_draw_debug", std::nan(""), "The current room does not have a physics world representation"},
    };
    for (const Case& c : cases) {
        // Every case is called with no arguments, even those registered with some, such as
        // physics_particle_draw_ext with 9.
        const double r = Call(c.name, {});
        if (std::isnan(c.result)) EXPECT_TRUE(std::isnan(r)) << c.name;
        else EXPECT_EQ(r, c.result) << c.name;
        // The error is read straight after each call so its text is matched with that case.
        const std::string error = TakeError();
        // No case here has an empty message, so each must report an error containing its text; an
        // empty message would instead demand no error.
        if (c.message[0] == '\0') EXPECT_EQ(error, "") << c.name;
        else EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
}

}  // namespace
