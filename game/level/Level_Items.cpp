// Item constants: what blocks, bubbles, sprouts and modifiers hold, as a number while stored, as the
// item's sprite while shown, and as the item's object once released.
#include "level/Level_Build.h"
#include "qvl_resources.h"

namespace {

struct ItemRow {
    int constant;
    int sprite;
    int object;        // -1: never made from its sprite (the sprout makes the leaf and the beanstalk)
    bool setsSprite;   // one object serves several items and tells them apart by its sprite
};

// 1-24 the power-ups in power-up order, -10 to -28 the other items.
constexpr ItemRow kItems[] = {
    {1, R::spr_mushroom, R::obj_mushroom, false},
    {2, R::spr_fireflower, R::obj_fireflower, false},
    {3, R::spr_hammersuit, R::obj_hammersuit, false},
    {4, R::spr_leaf, -1, false},
    {5, R::spr_brakkasuit, R::obj_brakkasuit, false},
    {6, R::spr_frogsuit, R::obj_frogsuit, false},
    {7, R::spr_bombshroom, R::obj_bombshroom, false},
    {8, R::spr_iceflower, R::obj_iceflower, false},
    {9, R::spr_superflower, R::obj_superflower, false},
    {10, R::spr_carrot, R::obj_carrot, false},
    {11, R::spr_ninjasuit, R::obj_ninjasuit, false},
    {12, R::spr_beeshroom, R::obj_beeshroom, false},
    {13, R::spr_blueshell, R::obj_blueshell, false},
    {14, R::spr_penguinsuit, R::obj_penguinsuit, false},
    {15, R::spr_propellershroom, R::obj_propellershroom, false},
    {16, R::spr_boomerangflower, R::obj_boomerangflower, false},
    {17, R::spr_walljumpshroom, R::obj_walljumpshroom, false},
    {18, R::spr_acorn, R::obj_acorn, false},
    {19, R::spr_cloudflower, R::obj_cloudflower, false},
    {20, R::spr_rockshroom, R::obj_rockshroom, false},
    {21, R::spr_pyreflower, R::obj_pyreflower, false},
    {22, R::spr_flintaksuit, R::obj_flintaksuit, false},
    {23, R::spr_karatesuit, R::obj_karatesuit, false},
    {24, R::spr_regalcrown, R::obj_regalcrown, false},
    {-10, R::spr_hatch, R::obj_hatch, false},
    {-11, R::spr_hatch_r, R::obj_hatch, true},
    {-12, R::spr_hatch_y, R::obj_hatch, true},
    {-13, R::spr_hatch_b, R::obj_hatch, true},
    {-14, R::spr_pellodshoe, R::obj_getshoe, false},
    {-15, R::spr_fizzolshoe, R::obj_getshoe, true},
    {-16, R::spr_grumbalshoe, R::obj_getshoe, true},
    {-17, R::spr_cirrikshoe, R::obj_getshoe, true},
    {-18, R::spr_1up, R::obj_1up, false},
    {-19, R::spr_3upmoon, R::obj_3upmoon, false},
    {-20, R::spr_poison, R::obj_poison, false},
    {-21, R::spr_star, R::obj_star, false},
    {-22, R::spr_key, R::obj_key, false},
    {-23, R::spr_spring, R::obj_spring, false},
    {-24, R::spr_spring_super, R::obj_spring_super, false},
    {-25, R::spr_pswitch, R::obj_pswitch, false},
    {-26, R::spr_eswitch, R::obj_eswitch, false},
    {-27, R::spr_propellerblock, R::obj_propellerblock, false},
    {-28, R::spr_beanstalk, -1, false},
};

// The row of a constant or of a sprite (arguments truncated toward zero), else null.
const ItemRow* ByConstant(int constant) {
    for (const ItemRow& r : kItems)
        if (r.constant == constant) return &r;
    return nullptr;
}
const ItemRow* BySprite(int sprite) {
    for (const ItemRow& r : kItems)
        if (r.sprite == sprite) return &r;
    return nullptr;
}

}  // namespace

// scr_constant_get_sprite(constant): the item's sprite, -1 for no item.
RValue& qvl_Script_scr_constant_get_sprite(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    const ItemRow* row = ByConstant(kit::ToInt(level::Arg(argc, args, 0).Real()));
    return kit::Return(result, kit::Value(row ? row->sprite : -1));
}

// scr_sprite_get_constant(sprite): the item's constant, -1 for a sprite that shows no item.
RValue& qvl_Script_scr_sprite_get_constant(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    const ItemRow* row = BySprite(kit::ToInt(level::Arg(argc, args, 0).Real()));
    return kit::Return(result, kit::Value(row ? row->constant : -1));
}

// scr_sprite_make_object(x, y, sprite): the item's object, its sprite set after Create where one
// object serves several items; the new id, or 0 when the sprite makes nothing (0 is also the
// player's object: callers test the sprite, never this result, before using it).
RValue& qvl_Script_scr_sprite_make_object(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    const kit::Value sprite = level::Arg(argc, args, 2);
    const ItemRow* row = BySprite(kit::ToInt(sprite.Real()));
    if (!row || row->object < 0) return kit::Return(result, kit::Value(0));
    const kit::Value made = kit::Call(B::instance_create, self, other, level::Arg(argc, args, 0), level::Arg(argc, args, 1), row->object);
    if (row->setsSprite) kit::SetOf(made.Int(), V::sprite_index, sprite);
    return kit::Return(result, made);
}
