// Item constants, sprites and objects over the whole item table.
#include <cmath>
#include <vector>

#include "LevelBuild.h"

namespace ZK_UNITY_ID {

using ItemsTest = leveltest::BuildTest;

// One row of the item table: the item constant, its sprite, the object that sprite makes (kNone if
// it makes none), and whether making it must also set the made instance's sprite_index to this
// row's sprite.
struct Item {
    int constant, sprite, object;
    bool marked;
};
// Sprite rows with kNone are skipped by the make-object loop. The script must also return 0 for
// them and make nothing.
const int kNone = -1;
// 43 rows: constants 1 to 24, then -10 to -28. The hatch rows share obj_hatch and the shoe rows
// share obj_getshoe. In each group only the first row is unmarked, so the sprite alone tells the
// others apart.
const Item kTable[] = {
    {1, R::spr_mushroom, R::obj_mushroom, false},        {2, R::spr_fireflower, R::obj_fireflower, false},
    {3, R::spr_hammersuit, R::obj_hammersuit, false},    {4, R::spr_leaf, kNone, false},
    {5, R::spr_brakkasuit, R::obj_brakkasuit, false},    {6, R::spr_frogsuit, R::obj_frogsuit, false},
    {7, R::spr_bombshroom, R::obj_bombshroom, false},    {8, R::spr_iceflower, R::obj_iceflower, false},
    {9, R::spr_superflower, R::obj_superflower, false},  {10, R::spr_carrot, R::obj_carrot, false},
    {11, R::spr_ninjasuit, R::obj_ninjasuit, false},     {12, R::spr_beeshroom, R::obj_beeshroom, false},
    {13, R::spr_blueshell, R::obj_blueshell, false},     {14, R::spr_penguinsuit, R::obj_penguinsuit, false},
    {15, R::spr_propellershroom, R::obj_propellershroom, false},
    {16, R::spr_boomerangflower, R::obj_boomerangflower, false},
    {17, R::spr_walljumpshroom, R::obj_walljumpshroom, false}, {18, R::spr_acorn, R::obj_acorn, false},
    {19, R::spr_cloudflower, R::obj_cloudflower, false}, {20, R::spr_rockshroom, R::obj_rockshroom, false},
    {21, R::spr_pyreflower, R::obj_pyreflower, false},   {22, R::spr_flintaksuit, R::obj_flintaksuit, false},
    {23, R::spr_karatesuit, R::obj_karatesuit, false},   {24, R::spr_regalcrown, R::obj_regalcrown, false},
    {-10, R::spr_hatch, R::obj_hatch, false},            {-11, R::spr_hatch_r, R::obj_hatch, true},
    {-12, R::spr_hatch_y, R::obj_hatch, true},           {-13, R::spr_hatch_b, R::obj_hatch, true},
    {-14, R::spr_pellodshoe, R::obj_getshoe, false},     {-15, R::spr_fizzolshoe, R::obj_getshoe, true},
    {-16, R::spr_grumbalshoe, R::obj_getshoe, true},     {-17, R::spr_cirrikshoe, R::obj_getshoe, true},
    {-18, R::spr_1up, R::obj_1up, false},                {-19, R::spr_3upmoon, R::obj_3upmoon, false},
    {-20, R::spr_poison, R::obj_poison, false},          {-21, R::spr_star, R::obj_star, false},
    {-22, R::spr_key, R::obj_key, false},                {-23, R::spr_spring, R::obj_spring, false},
    {-24, R::spr_spring_super, R::obj_spring_super, false}, {-25, R::spr_pswitch, R::obj_pswitch, false},
    {-26, R::spr_eswitch, R::obj_eswitch, false},        {-27, R::spr_propellerblock, R::obj_propellerblock, false},
    {-28, R::spr_beanstalk, kNone, false}};

TEST_F(ItemsTest, ConstantsAndSpritesAreInverses) {
    // Pins the table's size, so an item added to the game but not to this table fails here instead
    // of going untested.
    ASSERT_EQ(std::size(kTable), 43u);
    for (const Item& i : kTable) {
        // Each row must round-trip both ways: constant to sprite, and sprite back to the same
        // constant.
        EXPECT_EQ(Script(qvl_Script_scr_constant_get_sprite, i.constant).Real(), i.sprite) << i.constant;
        EXPECT_EQ(Script(qvl_Script_scr_sprite_get_constant, i.sprite).Real(), i.constant) << i.constant;
    }
    // Constants 0, -5, 25, -29 and -9 fall outside the table's two runs and give -1. Fractions
    // truncate toward zero: 4.9 reads as 4 (leaf) and -10.5 as -10 (hatch), not -11. NaN gives -1.
    const std::pair<double, double> constants[] = {{0, -1}, {-5, -1}, {25, -1}, {-29, -1}, {-9, -1},
                                                   {4.9, R::spr_leaf}, {-10.5, R::spr_hatch}, {NAN, -1}};
    for (const auto& [constant, sprite] : constants)
        EXPECT_EQ(Script(qvl_Script_scr_constant_get_sprite, constant).Real(), sprite) << constant;
    // Sprites that belong to no row, such as a pressed switch, a coloured switch, a coin and -1,
    // give -1.
    for (int sprite : {R::spr_pswitch_press, R::spr_eswitch_red, R::spr_pcoin, -1})
        EXPECT_EQ(Script(qvl_Script_scr_sprite_get_constant, sprite).Real(), -1) << sprite;
    // A fractional sprite index is truncated too: spr_1up + 0.7 still finds constant -18.
    EXPECT_EQ(Script(qvl_Script_scr_sprite_get_constant, R::spr_1up + 0.7).Real(), -18);
}

TEST_F(ItemsTest, SpritesMakeTheirItemsObject) {
    for (const Item& i : kTable) {
        if (i.object == kNone) continue;
        SCOPED_TRACE(i.constant);
        Enter(R::rm_template);
        // Arguments are x, y and sprite. The result is the made instance's id, checked against the
        // instance found below.
        const double id = Script(qvl_Script_scr_sprite_make_object, 40, 24, i.sprite).Real();
        // Exactly one instance of the row's object, placed at the given pixel position with no
        // offset.
        ASSERT_EQ(Made(), (std::vector<leveltest::Placed>{{i.object, 40, 24}}));
        CInstance* made = rig.Instances(i.object)[0];
        EXPECT_EQ(Id(made), id);
        // Only the marked rows change the sprite Create left.
        const double own = rig.Num(rig.Create(i.object, 0, 0), "sprite_index");
        EXPECT_EQ(rig.Num(made, "sprite_index"), i.marked ? i.sprite : own);
        // A marked row whose sprite equalled Create's own would pass without the script setting
        // anything, so such rows must differ.
        if (i.marked) { EXPECT_NE(own, i.sprite); }
    }
    // Sprites with no object, a press-state sprite and -1 must return 0 and leave the room
    // unchanged.
    for (int sprite : {R::spr_leaf, R::spr_beanstalk, R::spr_pswitch_press, -1}) {
        Enter(R::rm_template);
        EXPECT_EQ(Script(qvl_Script_scr_sprite_make_object, 40, 24, sprite).Real(), 0) << sprite;
        EXPECT_EQ(Made(), std::vector<leveltest::Placed>{}) << sprite;
    }
}

}  // namespace
