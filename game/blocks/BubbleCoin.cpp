// The floating bubble. It sets off toward where the player is, flies straight, and aims again only
// after it has been outside the view; touching the player, a wall, a pow killer, a slope it is not
// rising hard through, or a one-way top from well above while sinking pops it (user event 0).
// The coin bubble leaves a coin; the item bubble shows and leaves what the item modifier put in it.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr double kEmpty = -1;   // `item` of a bubble that holds nothing
constexpr double kInside = 8;   // the content's cell, from the bubble's corner

void Pop(CInstance* self, CInstance* other) { kit::EventUser(self, other, 0); }

void Start(CInstance* self) {
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::alarm, 2, 10);
}

void PopSound(CInstance* self, CInstance* other) { kit::Call(B::audio_play_sound, self, other, R::snd_pop, 0, 0); }

// Sprites that show their first frame inside a bubble; any other content turns with the bubble.
constexpr int kStill[] = {R::spr_leaf,   R::spr_key,     R::spr_spring,  R::spr_spring_super, R::spr_eswitch,
                          R::spr_hatch,  R::spr_hatch_r, R::spr_hatch_y, R::spr_hatch_b};

}  // namespace

void qvl_Object_obj_bubble_coin_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Start(self);
}

void qvl_Object_obj_bubble_coin_Alarm_10(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::speed, 0);
}

void qvl_Object_obj_bubble_coin_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other))) {
        kit::Set(self, V::speed, 0);
        return;
    }
    if (kit::Ne(kit::Get(self, V::speed), 0)) return;
    const int target = kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo)) ? R::obj_vorlo : R::obj_levelmanager;
    kit::Call(B::move_towards_point, self, other, kit::GetOf(target, V::x), kit::GetOf(target, V::y), 0.5);
}

static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_bubble_coin_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Pop(self, other);
}

static_assert(R::obj_solid == 13);
void qvl_Object_obj_bubble_coin_Collision_13(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Pop(self, other);
}

static_assert(R::obj_powkiller == 396);
void qvl_Object_obj_bubble_coin_Collision_396(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Pop(self, other);
}

static_assert(R::obj_slopeparent == 330);
void qvl_Object_obj_bubble_coin_Collision_330(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Gt(kit::Get(self, V::vspeed), -0.8)) Pop(self, other);
}

static_assert(R::obj_solidtop == 14);
void qvl_Object_obj_bubble_coin_Collision_14(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Lt(kit::Get(self, V::y), kit::Get(other, V::y).Real() - 27) && kit::Gt(kit::Get(self, V::vspeed), 0)) Pop(self, other);
}

// The coin turns in step with the level's first coin.
void qvl_Object_obj_bubble_coin_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PopSound(self, other);
    const int coin = kit::Call(B::instance_create, self, other, kit::Get(self, V::x).Real() + kInside,
                               kit::Get(self, V::y).Real() + kInside, R::obj_coin).Int();
    kit::SetOf(coin, V::image_index, kit::GetOf(R::obj_coin, V::image_index));
    kit::Call(B::instance_destroy, self, other);
}

void qvl_Object_obj_bubble_item_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::item, kEmpty);
    kit::Set(self, V::sprite, 0);
    Start(self);
}

void qvl_Object_obj_bubble_item_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PopSound(self, other);
    if (kit::Ne(kit::Get(self, V::item), kEmpty))
        kit::CallScript(qvl_Script_scr_sprite_make_object, self, other, kit::Get(self, V::x).Real() + kInside,
                        kit::Get(self, V::y).Real() + kInside, kit::Get(self, V::sprite));
    kit::Call(B::instance_destroy, self, other);
}

void qvl_Object_obj_bubble_item_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value x = kit::Get(self, V::x), y = kit::Get(self, V::y), frame = kit::Get(self, V::image_index);
    if (kit::Ne(kit::Get(self, V::item), kEmpty)) {
        const kit::Value sprite = kit::Get(self, V::sprite);
        bool still = false;
        for (int s : kStill) still = still || kit::Eq(sprite, s);
        kit::Call(B::draw_sprite, self, other, sprite, still ? kit::Value(0) : frame, x.Real() + kInside, y.Real() + kInside);
    }
    kit::Call(B::draw_sprite, self, other, kit::Get(self, V::sprite_index), frame, x, y);
}
