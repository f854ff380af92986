/*
 * Checks the built-in variable table against Contract(), a list of runs whose flattened order
 * gives each name's id. ExpectContract walks it id by id and compares name, scope, access, getter
 * and setter presence, name lookup and argument number against Variable_BuiltIn_Entry and the
 * other lookups. The first test runs that check, frees the table, rebuilds it with
 * Variable_BuiltIn_Init and checks again, so ids depend only on registration order. Further tests
 * cover the names the game binds, the colour aliases, read-only writes, and the rounding,
 * narrowing, flag, slot and number helpers.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Files/Variable/VariableTestSupport.h"
#include "Object/Instance.h"

using namespace vartest;

namespace {

// The registration list as runs of (scope, writable, names); the position in the flattened list is
// the id.
struct Run {
    // True for the runs at and after the first global id.
    bool global;
    // True when the names are settable and have a setter.
    bool writable;
    std::vector<const char*> names;
};

// The runs must stay in registration order: moving or inserting a name shifts every later id. The
// 85 instance names come first, so global ids start at 85, and the table has 209 names.
const std::vector<Run>& Contract() {
    static const std::vector<Run> runs = {
        {false, true, {"x", "y", "xprevious", "yprevious", "xstart", "ystart", "hspeed", "vspeed", "direction",
                       "speed", "friction", "gravity", "gravity_direction"}},
        {false, false, {"object_index", "id"}},
        {false, true, {"alarm", "solid", "visible", "persistent", "depth"}},
        {false, false, {"bbox_left", "bbox_right", "bbox_top", "bbox_bottom"}},
        {false, true, {"sprite_index", "image_index", "image_single"}},
        {false, false, {"image_number", "sprite_width", "sprite_height", "sprite_xoffset", "sprite_yoffset"}},
        {false, true, {"image_xscale", "image_yscale", "image_angle", "image_alpha", "image_blend", "image_speed",
                       "mask_index"}},
        {false, false, {"path_index"}},
        {false, true, {"path_position", "path_positionprevious", "path_speed", "path_scale", "path_orientation",
                       "path_endaction", "timeline_index", "timeline_position", "timeline_speed",
                       "timeline_running", "timeline_loop"}},
        {false, false, {"async_load", "event_data"}},
        {false, true, {"phy_rotation", "phy_position_x", "phy_position_y", "phy_angular_velocity",
                       "phy_linear_velocity_x", "phy_linear_velocity_y", "phy_speed_x", "phy_speed_y",
                       "phy_angular_damping", "phy_linear_damping", "phy_bullet", "phy_fixed_rotation",
                       "phy_active"}},
        {false, false, {"phy_mass", "phy_inertia", "phy_com_x", "phy_com_y", "phy_speed", "phy_dynamic",
                        "phy_kinematic", "phy_sleeping", "phy_position_xprevious", "phy_position_yprevious",
                        "phy_collision_points", "phy_collision_x", "phy_collision_y", "phy_col_normal_x",
                        "phy_col_normal_y", "display_aa", "delta_time", "webgl_enabled"}},
        {false, true, {"layer"}},
        {true, false, {"argument_relative"}},
        {true, true, {"argument", "argument0", "argument1", "argument2", "argument3", "argument4", "argument5",
                      "argument6", "argument7", "argument8", "argument9", "argument10", "argument11", "argument12",
                      "argument13", "argument14", "argument15"}},
        {true, false, {"argument_count", "debug_mode", "pointer_invalid", "pointer_null", "undefined"}},
        {true, true, {"room"}},
        {true, false, {"room_first", "room_last"}},
        {true, true, {"transition_kind", "transition_steps", "score", "lives", "health"}},
        {true, false, {"game_id", "game_guid", "game_display_name", "game_project_name", "game_save_id",
                       "working_directory", "temp_directory", "program_directory", "instance_count",
                       "instance_id"}},
        {true, true, {"room_width", "room_height", "room_caption", "room_speed", "room_persistent",
                      "background_color", "background_showcolor", "background_colour", "background_showcolour",
                      "background_visible", "background_foreground", "background_index", "background_x",
                      "background_y"}},
        {true, false, {"background_width", "background_height"}},
        {true, true, {"background_htiled", "background_vtiled", "background_xscale", "background_yscale",
                      "background_hspeed", "background_vspeed", "background_blend", "background_alpha",
                      "view_enabled"}},
        {true, false, {"view_current"}},
        {true, true, {"view_visible", "view_xview", "view_yview", "view_wview", "view_hview", "view_xport",
                      "view_yport", "view_wport", "view_hport", "view_angle", "view_hborder", "view_vborder",
                      "view_hspeed", "view_vspeed", "view_object", "view_surface_id", "view_camera"}},
        {true, false, {"mouse_x", "mouse_y"}},
        {true, true, {"mouse_button", "mouse_lastbutton", "keyboard_key", "keyboard_lastkey", "keyboard_lastchar",
                      "keyboard_string", "cursor_sprite", "show_score", "show_lives", "show_health",
                      "caption_score", "caption_lives", "caption_health"}},
        {true, false, {"fps", "fps_real", "current_time", "current_year", "current_month", "current_day",
                       "current_weekday", "current_hour", "current_minute", "current_second", "event_type",
                       "event_number", "event_object", "event_action", "secure_mode"}},
        {true, true, {"error_occurred", "error_last"}},
        {true, false, {"application_surface"}},
        {true, true, {"font_texture_page_size"}},
        {true, false, {"os_type", "os_device", "os_version", "os_browser", "browser_width", "browser_height"}},
    };
    return runs;
}

// The 59 names the game's compiled code binds.
const char* const kGameNames[] = {
    "x", "y", "xprevious", "yprevious", "xstart", "ystart", "hspeed", "vspeed", "direction", "speed",
    "friction", "gravity", "gravity_direction", "object_index", "id", "alarm", "visible", "depth", "bbox_left",
    "bbox_right", "bbox_top", "bbox_bottom", "sprite_index", "image_index", "sprite_width", "sprite_height",
    "sprite_xoffset", "sprite_yoffset", "image_xscale", "image_yscale", "image_angle", "image_alpha",
    "image_blend", "image_speed", "mask_index", "undefined", "room", "score", "lives", "health",
    "working_directory", "room_width", "room_height", "background_index", "background_x", "background_y",
    "background_height", "view_xview", "view_yview", "view_wview", "view_hview", "view_object", "mouse_x",
    "mouse_y", "keyboard_lastkey", "keyboard_lastchar", "fps", "fps_real", "application_surface"};

using Table = BuiltInTest;

// N for the names argument0 ... argument15, else -1.
int ArgumentNumberOf(const std::string& name) {
    // A prefix test. "argument" is 8 characters, so "argument12" leaves "12" and any name without
    // that prefix leaves "".
    const std::string digits = name.rfind("argument", 0) == 0 ? name.substr(8) : "";
    // "argument" alone, "argument_count" and "argument_relative" end here with -1.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    // Only digits remain at this point, so argument0 to argument15 give 0 to 15.
    return std::stoi(digits);
}

// Walks the runs with a running id. A null entry ends the check at that id through ASSERT_NE,
// while any other mismatch is reported for its name and the walk goes on.
void ExpectContract() {
    int id = 0;
    for (const Run& run : Contract()) {
        for (const char* name : run.names) {
            const RVariableRoutine* e = Variable_BuiltIn_Entry(id);
            ASSERT_NE(e, nullptr) << id;
            EXPECT_STREQ(e->name, name) << "id " << id;
            EXPECT_EQ(e->settable, run.writable) << name;
            // A row is settable exactly when it has a setter, and every row has a getter,
            // read-only ones included.
            EXPECT_EQ(e->setter != nullptr, run.writable) << name;
            EXPECT_NE(e->getter, nullptr) << name;
            // Scope follows from the id alone: a row is global exactly when its id is at least the
            // first global id.
            EXPECT_EQ(id >= Variable_BuiltIn_FirstGlobalId(), run.global) << name;
            // Looking a name up gives back the same id, so no name of the contract appears under
            // two ids.
            EXPECT_EQ(Variable_BuiltIn_Find(name), id) << name;
            // The interpreter reads argumentN as its own argument N.
            EXPECT_EQ(Variable_BuiltIn_ArgumentNumber(id), ArgumentNumberOf(name)) << name;
            ++id;
        }
    }
    // 209 rows: 85 instance rows, then 124 global ones.
    EXPECT_EQ(id, 209);
    EXPECT_EQ(Variable_BuiltIn_Count(), 209);
    EXPECT_EQ(Variable_BuiltIn_FirstGlobalId(), 85);
    // Ids outside 0 to 208 have no argument number.
    EXPECT_EQ(Variable_BuiltIn_ArgumentNumber(-1), -1);
    EXPECT_EQ(Variable_BuiltIn_ArgumentNumber(209), -1);
}

TEST_F(Table, EveryRowHasItsIdScopeAndAccessAndARestartGivesTheSameIds) {
    ExpectContract();
    Variable_BuiltIn_FreeAll();
    // After FreeAll the table is empty and reports no first global id.
    EXPECT_EQ(Variable_BuiltIn_Count(), 0);
    EXPECT_EQ(Variable_BuiltIn_FirstGlobalId(), -1);
    Variable_BuiltIn_Init();
    ExpectContract();
}

TEST_F(Table, TheGamesNamesAllBind) {
    // Guards the list itself, so that a name dropped from it is noticed.
    EXPECT_EQ(std::size(kGameNames), 59u);
    for (const char* name : kGameNames) EXPECT_GE(Variable_BuiltIn_Find(name), 0) << name;
}

TEST_F(Table, TheColourSpellingsShareTheirGetterAndSetter) {
    for (auto [a, b] : {std::pair{"background_color", "background_colour"},
                        std::pair{"background_showcolor", "background_showcolour"}}) {
        // The two spellings look up to separate ids, and their entries share the same functions.
        const RVariableRoutine* ea = Variable_BuiltIn_Entry(Variable_BuiltIn_Find(a));
        const RVariableRoutine* eb = Variable_BuiltIn_Entry(Variable_BuiltIn_Find(b));
        EXPECT_EQ(ea->getter, eb->getter) << a;
        EXPECT_EQ(ea->setter, eb->setter) << a;
    }
}

TEST_F(Table, ReadOnlyWritesChangeNothing) {
    CInstance self(0, 0, 100123, -1, false);
    // Writes to read-only rows report failure, both for an instance row (id) and for a global one
    // (fps).
    EXPECT_FALSE(Set(&self, "id", 5));
    EXPECT_FALSE(Set(&self, "fps", 5));
    EXPECT_EQ(Num(&self, "id"), 100123);
}

TEST(VariableConventions, RoundingNarrowingAndFlags) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct RoundCase {
        double in;
        int32_t out;
    };
    // Var_Round rounds halves to the even neighbour (2.5 to 2, 3.5 to 4, -2.5 to -2). Any value
    // that does not fit in int32 after rounding, NaN included, gives INT32_MIN; 2147483647.6
    // rounds to 2^31 and so does too.
    for (RoundCase c : {RoundCase{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-0.6, -1}, {1e10, INT32_MIN}, {nan, INT32_MIN},
                        {2147483647.0, INT32_MAX}, {-2147483648.0, INT32_MIN}, {2147483647.6, INT32_MIN}})
        EXPECT_EQ(Var_Round(c.in), c.out) << c.in;
    // Narrowing goes through float: 0.1 comes back as the nearest float, 0.10000000149011612.
    EXPECT_EQ(static_cast<double>(Var_Narrow(0.1)), 0.10000000149011612);

    struct FlagCase {
        double in;
        bool rounded, narrowed;
    };
    // Var_FlagRounded is true only when the value rounds to a positive number: 0.5 rounds to 0 and
    // -0.6 to -1, so both are false.
    for (FlagCase c : {FlagCase{0.4, false, false}, {0.5, false, false}, {0.6, true, true}, {-0.6, false, true},
                       {1.0, true, true}, {nan, false, true}})
        EXPECT_EQ(Var_FlagRounded(c.in), c.rounded) << c.in;
    // Var_FlagNarrowed is true when the value rounds to anything but zero, -0.6 included.
    for (FlagCase c : {FlagCase{0.4, false, false}, {0.5, false, false}, {0.6, true, true}, {-0.6, false, true}})
        EXPECT_EQ(Var_FlagNarrowed(c.in), c.narrowed) << c.in;

    // Var_Slot keeps an index inside 0 to count - 1 and maps anything else, no index included, to
    // slot 0.
    for (auto [index, count, slot] : {std::tuple{kVarNoIndex, 8, 0}, {9, 8, 0}, {-1, 8, 0}, {7, 8, 7}, {11, 12, 11},
                                      {12, 12, 0}})
        EXPECT_EQ(Var_Slot(index, count), slot) << index;
}

TEST(VariableConventions, NumberOfAValueConvertsOtherKinds) {
    // Bool true counts as 1, an int32 7 as 7, and the text "2.5" is parsed as 2.5.
    RValue b = RValue_MakeBool(true);
    RValue i = RValue_MakeInt32(7);
    RValue s = Str("2.5");
    EXPECT_EQ(Var_Number(&b), 1.0);
    EXPECT_EQ(Var_Number(&i), 7.0);
    EXPECT_EQ(Var_Number(&s), 2.5);
    RValue_Free(&s);
}

}  // namespace
