// A section's modifiers and markers: every name, where its object stands, what it carries, and the
// records the later behaviour relies on.
#include <string>
#include <vector>

#include "LevelBuild.h"

using builtin::N;
using leveltest::Placed;

namespace ZK_UNITY_ID {

// Build fixture with a helper for reading text variables off made instances.
class MarkersTest : public leveltest::BuildTest {
protected:
    // A non-string variable comes back as "(not a string)", so a numeric value fails the
    // comparison with the expected text instead of being read as text.
    std::string Text(CInstance* i, const char* name) const {
        const kit::Value v = rig.Get(i, name);
        return v.IsString() ? v.Text() : "(not a string)";
    }
};

TEST_F(MarkersTest, ItemModifiersCarryTheirConstant) {
    // The key is column,row in 16-pixel cells: "4,10" gives x 4*16 = 64 and y 10*16 = 160.
    Script(qvl_Script_scr_gen_modifier_level, "4,10", "MUSHROOM");
    ASSERT_EQ(Made(), (std::vector<Placed>{{R::obj_cc_modifier, 64, 160}}));
    // The modifier stores the item constant in "modify"; MUSHROOM carries 1, the same constant the
    // item lookups use.
    EXPECT_EQ(rig.Num(Only(R::obj_cc_modifier), "modify"), 1);

    // Every item modifier name with its constant, covering the same 1 to 24 and -10 to -28 runs as
    // the item table. The names follow the level format, not the sprite names.
    const std::pair<const char*, int> items[] = {
        {"MUSHROOM", 1},          {"FIRE FLOWER", 2},       {"HAMMER SUIT", 3},       {"LEAF", 4},
        {"BRAKKA SUIT", 5},       {"FROG SUIT", 6},         {"BOMB SHROOM", 7},       {"ICE FLOWER", 8},
        {"SUPER FLOWER", 9},      {"CARROT", 10},           {"NINJA SUIT", 11},       {"BEE SHROOM", 12},
        {"SHELL SUIT", 13},       {"PENGUIN SUIT", 14},     {"PROPELLER SHROOM", 15}, {"BOOMERANG FLOWER", 16},
        {"WALL JUMP SHROOM", 17}, {"ACORN", 18},            {"CLOUD FLOWER", 19},     {"ROCK SHROOM", 20},
        {"PYRE FLOWER", 21},      {"FLINTAK SUIT", 22},     {"KARATE SUIT", 23},      {"REGAL CROWN", 24},
        {"GREEN PALLIK", -10},    {"RED PALLIK", -11},      {"YELLOW PALLIK", -12},   {"BLUE PALLIK", -13},
        {"PELLOD SHOE", -14},     {"FIZZOL SHOE", -15},     {"GRUMBAL SHOE", -16},    {"CIRRIK SHOE", -17},
        {"1UP", -18},             {"3UP", -19},             {"POISON SHROOM", -20},   {"STAR", -21},
        {"KEY", -22},             {"SPRING", -23},          {"SUPER SPRING", -24},    {"P-SWITCH", -25},
        {"E-SWITCH", -26},        {"PROPELLER BLOCK", -27}, {"BEANSTALK", -28}};
    for (const auto& [name, constant] : items) {
        // A fresh room per name, so Only and Made see just this name's instance.
        Enter(R::rm_template);
        Script(qvl_Script_scr_gen_modifier_level, "1,1", name);
        CInstance* m = Only(R::obj_cc_modifier);
        // Stops this name's checks if no single modifier was found, instead of reading through a
        // null instance.
        ASSERT_NE(m, nullptr) << name;
        EXPECT_EQ(rig.Num(m, "modify"), constant) << name;
        // Each name makes exactly one instance, with nothing created alongside it.
        EXPECT_EQ(Made().size(), 1u) << name;
    }
}

// The four record objects are created directly rather than through the level script, so their
// Create defaults are what is checked.
TEST_F(MarkersTest, ModifierRecordsAreInvisibleCellsOfTheirOwnSprite) {
    const std::pair<int, int> records[] = {{R::obj_cc_modifier, R::spr_square}, {R::obj_cc_text, R::spr_square_c},
                                           {R::obj_cc_dest, R::spr_square_d}, {R::obj_cc_message, R::spr_square_f}};
    for (const auto& [object, sprite] : records) {
        CInstance* m = rig.Create(object, 0, 0);
        EXPECT_EQ(rig.Num(m, "sprite_index"), sprite) << object;
        EXPECT_EQ(rig.Num(m, "mask_index"), -1) << object;
        EXPECT_EQ(rig.Num(m, "depth"), 0) << object;
        EXPECT_EQ(rig.Num(m, "visible"), 0) << object;
        EXPECT_EQ(rig.Num(m, "solid"), 0) << object;
        // -100 is the same parent value the marker table below calls none.
        EXPECT_EQ(builtin::Number("object_get_parent", {N(object)}), -100) << object;
    }
}

TEST_F(MarkersTest, TextModifiersKeepTheTextAfterTheirPrefix) {
    struct Case {
        const char* name;
        int object;
        const char* text;
    };
    // Only the leading prefix picks the object, and it is removed once. "TEXT:MESSAGE:hi" makes a
    // text record holding "MESSAGE:hi". A bare "TEXT:" keeps an empty string.
    const Case cases[] = {{"TEXT:", R::obj_cc_text, ""},
                          {"TEXT:12,B", R::obj_cc_text, "12,B"},
                          {"DESTINATION:a b!", R::obj_cc_dest, "a b!"},
                          {"MESSAGE:Hello #there", R::obj_cc_message, "Hello #there"},
                          {"TEXT:MESSAGE:hi", R::obj_cc_text, "MESSAGE:hi"},
                          {"DESTINATION:TEXT:x", R::obj_cc_dest, "TEXT:x"}};
    for (const Case& c : cases) {
        Enter(R::rm_template);
        Script(qvl_Script_scr_gen_modifier_level, "2,3", c.name);
        // Key "2,3" gives 2*16 = 32, 3*16 = 48.
        ASSERT_EQ(Made(), (std::vector<Placed>{{c.object, 32, 48}})) << c.name;
        EXPECT_EQ(Text(rig.Instances(c.object)[0], "cc_text"), c.text) << c.name;
    }
    // Near misses make nothing: lower case, a trailing space, a prefix without its colon, a
    // lower-case prefix, an empty name and a number.
    for (const kit::Value& name : {kit::Value("mushroom"), kit::Value("MUSHROOM "), kit::Value("TEXT"),
                                   kit::Value("text:a"), kit::Value(""), kit::Value(1)}) {
        Enter(R::rm_template);
        Script(qvl_Script_scr_gen_modifier_level, "2,3", name);
        EXPECT_EQ(Made(), std::vector<Placed>{}) << (name.IsString() ? name.Text() : "(number)");
    }
}

// For every marker name: exactly one object at its position, with its depth, visibility, parent,
// sprite and mask.
TEST_F(MarkersTest, EveryMarkerMakesItsObjectWithItsRecord) {
    struct Row {
        const char* name;
        int object;
        // Key "10,5" is 160,80. Doors sit one cell lower at y 96, and the two warp cannons one
        // cell right at x 176.
        double x, y;   // for the key "10,5"
        int depth;
        bool visible;
        int parent;
        int sprite, mask;
    };
    // none is the parent value expected when the object has none listed. own is the mask_index -1
    // expected for rows that give no separate mask sprite.
    const int none = -100, own = -1;
    // Warps and warp markers sit at depth -2, doors at 2, and direction markers at -1. Only the
    // plain, locked, boss and bomb doors are visible. The hidden doors take the plain and locked
    // doors as parents.
    const Row rows[] = {
        {"WARP TOP", R::obj_warptop, 160, 80, -2, false, R::obj_deactivation, R::spr_warptop, own},
        {"WARP BOTTOM", R::obj_warpbottom, 160, 80, -2, false, R::obj_deactivation, R::spr_warptop, own},
        {"WARP LEFT", R::obj_warpleft, 160, 80, -2, false, R::obj_deactivation, R::spr_warpsides, own},
        {"WARP RIGHT", R::obj_warpright, 160, 80, -2, false, R::obj_deactivation, R::spr_warpsides, own},
        {"DOOR", R::obj_door, 160, 96, 2, true, none, R::spr_door, own},
        {"LOCKED DOOR", R::obj_door_locked, 160, 96, 2, true, none, R::spr_door, own},
        {"BOSS DOOR", R::obj_door_boss, 160, 96, 2, true, none, R::spr_door, own},
        {"HIDDEN DOOR", R::obj_door_hidden, 160, 96, 2, false, R::obj_door, R::spr_door_hidden, own},
        {"HIDDEN LOCKED DOOR", R::obj_door_hidden_locked, 160, 96, 2, false, R::obj_door_locked, R::spr_door_hidden, own},
        {"BOMB DOOR", R::obj_door_bomb, 160, 96, 2, true, none, R::spr_door, own},
        {"WARP MARKER", R::obj_postchange, 160, 80, -2, false, none, R::spr_square_c, own},
        {"WARP CANNON", R::obj_warpcannon, 176, 80, -2, false, none, R::spr_enemymask, own},
        {"DIAGONAL WARP CANNON", R::obj_giantwarpcannon, 176, 80, -2, false, R::obj_solid, R::spr_enemymaskbig, R::spr_enemymasktall},
        {"UP", R::obj_up, 160, 80, -1, false, none, R::spr_up, R::spr_square},
        {"DOWN", R::obj_down, 160, 80, -1, false, none, R::spr_down, R::spr_square},
        {"LEFT", R::obj_left, 160, 80, -1, false, none, R::spr_left, R::spr_square},
        {"RIGHT", R::obj_right, 160, 80, -1, false, none, R::spr_right, R::spr_square},
        {"END", R::obj_endmarker, 160, 80, -1, false, none, R::spr_endmarker, R::spr_square},
        {"SPEED", R::obj_speedmarker, 160, 80, -1, false, none, R::spr_speedmarker, R::spr_square},
        {"CLOCKWISE", R::obj_clockwise, 160, 80, -1, false, none, R::spr_right, R::spr_square},
        {"COUNTERCLOCKWISE", R::obj_cclockwise, 160, 80, -1, false, none, R::spr_left, R::spr_square},
        {"CLOCKWISE BOTTOM", R::obj_clockwiseb, 160, 80, -1, false, none, R::spr_left, R::spr_square},
        {"COUNTERCLOCKWISE BOTTOM", R::obj_cclockwiseb, 160, 80, -1, false, none, R::spr_right, R::spr_square}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Enter(R::rm_template);
        Script(qvl_Script_scr_gen_marker_level, "10,5", r.name);
        // ASSERT stops this row before indexing an instance list that would be empty.
        ASSERT_EQ(Made(), (std::vector<Placed>{{r.object, r.x, r.y}}));
        CInstance* m = rig.Instances(r.object)[0];
        EXPECT_EQ(rig.Num(m, "depth"), r.depth);
        // Visibility is compared as truthiness, so any nonzero value counts as visible.
        EXPECT_EQ(rig.Num(m, "visible") != 0, r.visible);
        EXPECT_EQ(rig.Num(m, "solid"), 0);
        EXPECT_EQ(builtin::Number("object_get_parent", {N(r.object)}), r.parent);
        EXPECT_EQ(rig.Num(m, "sprite_index"), r.sprite);
        EXPECT_EQ(rig.Num(m, "mask_index"), r.mask);
    }
    // Doubled, trailing or missing spaces, lower case and an empty name make nothing.
    for (const char* name : {"WARP  TOP", "door", "LEFT ", "CLOCKWISEBOTTOM", ""}) {
        Enter(R::rm_template);
        Script(qvl_Script_scr_gen_marker_level, "10,5", name);
        EXPECT_EQ(Made(), std::vector<Placed>{}) << name;
    }
}

}  // namespace
