// An enemy frozen by an ice ball: a block of ice the size of the enemy, standing where the enemy
// was, with a slippery top the player stands on. It blinks from step 400 and shatters at step 500
// (silently gone when outside the view); shells, bumped blocks and thrown items shatter it at once,
// and whoever broke it scores. Pulled up, it becomes the carried block of FrozenPickup.cpp.
#include "enemy_parts/Remains.h"
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr double kFrozenHardness = 2;  // fireballs and further ice balls burst on it
constexpr double kTopScale = 0.6, kTallTopScale = 0.8;
constexpr double kOutOfTheWay = -1000;  // the top waits above the room until the first end step
constexpr int kBlinkAt = 400, kEndAt = 500, kBlink = 4;
constexpr double kFaint = 0.4;
constexpr double kLarge = 18;  // a box side wider than this (inclusive edges: 20 px or more)
constexpr double kHands = 11;

bool Solid(CInstance* self, CInstance* other, double l, double t, double r, double b) {
    return Rect(self, other, l, t, r, b, R::obj_solid, true);
}
bool RightIn(CInstance* self, CInstance* other) {
    const Box b = BoxOf(self);
    return Solid(self, other, b.r, b.t, b.r, b.b);
}
bool LeftIn(CInstance* self, CInstance* other) {
    const Box b = BoxOf(self);
    return Solid(self, other, b.l, b.t, b.l, b.b);
}
bool BottomIn(CInstance* self, CInstance* other) {
    const Box b = BoxOf(self);
    return Solid(self, other, b.l, b.b, b.r, b.b);
}
bool TopIn(CInstance* self, CInstance* other) {
    const Box b = BoxOf(self);
    return Solid(self, other, b.l, b.t, b.r, b.t);
}
void Nudge(CInstance* self, const CompiledVariable& v, double by) { kit::Set(self, v, kit::Num(self, v) + by); }

// Out of the terrain the enemy stood in, a pixel at a time. Wedged between walls on both sides it
// leaves the floor upward or the ceiling downward, and stays where both hold it.
void LeaveWalls(CInstance* self, CInstance* other) {
    if (!RightIn(self, other)) {
        while (LeftIn(self, other)) Nudge(self, V::x, 1);
        return;
    }
    if (!LeftIn(self, other)) {
        while (RightIn(self, other)) Nudge(self, V::x, -1);
        return;
    }
    const bool bottom = BottomIn(self, other), top = TopIn(self, other);
    if (bottom && !top) {
        while (BottomIn(self, other)) Nudge(self, V::y, -1);
    } else if (!bottom) {
        while (TopIn(self, other)) Nudge(self, V::y, 1);
    }
}

}  // namespace

// Every size breaks from the one point given (the block's corner, whatever its size).
void remains::ShatterIce(CInstance* self, CInstance* other, double x, double y) {
    kit::Play(self, other, R::snd_bump);
    kit::Play(self, other, R::snd_shatter);
    for (double direction : {45.0, 60.0, 120.0, 135.0}) {
        const int shard = kit::Create(self, other, x, y, R::obj_shard);
        kit::SetOf(shard, V::sprite_index, R::spr_shard_th);
        kit::SetOf(shard, V::direction, direction);
    }
    kit::Destroy(self, other);
}

// Not the parents' Create: the block's own top is slippery and kept out of the way until placed.
void qvl_Object_obj_enemy_frozen_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::hardness, kFrozenHardness);
    kit::Set(self, V::stomp, -1);
    kit::Set(self, V::isheavy, 0);
    const int top = kit::Create(self, other, kit::Num(self, V::x), kOutOfTheWay, R::obj_slippery);
    kit::SetOf(top, V::image_yscale, kTopScale);
    kit::Set(self, V::mytop, top);
    kit::Set(self, V::alarm, kBlinkAt, 0);
    kit::Set(self, V::alarm, kEndAt, 2);
}

// The shape, read from the box of the enemy's sprite the creator put on the block. The top is made
// taller only after the walls are left, as it waits above the room until then anyway.
void qvl_Object_obj_enemy_frozen_Other_25(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const Box b = BoxOf(self);
    const bool tall = kit::Gt(b.b - b.t, kLarge), wide = kit::Gt(b.r - b.l, kLarge);
    const int sprite = tall ? (wide ? R::spr_frozenenemy_big : R::spr_frozenenemy_tall)
                            : (wide ? R::spr_frozenenemy_wide : R::spr_frozenenemy);
    kit::Set(self, V::sprite_index, sprite);
    const int top = kit::Get(self, V::mytop).Int();
    if (wide) kit::SetOf(top, V::image_xscale, 2);
    if (tall && wide) kit::Set(self, V::isheavy, 1);
    LeaveWalls(self, other);
    if (tall) kit::SetOf(top, V::image_yscale, kTallTopScale);
}

// The blink: faint, then solid again, each armed for 4 steps.
void qvl_Object_obj_enemy_frozen_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_alpha, kFaint);
    kit::Set(self, V::alarm, kBlink, 1);
}

void qvl_Object_obj_enemy_frozen_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_alpha, 1);
    kit::Set(self, V::alarm, kBlink, 0);
}

// The end: shattered where it can be seen; either way gone (a second destroy is harmless).
void qvl_Object_obj_enemy_frozen_Alarm_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other))) kit::EventUser(self, other, 0);
    kit::Destroy(self, other);
}

// Shards from the corner whatever the size; no points here, the breaker scores.
void qvl_Object_obj_enemy_frozen_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    remains::ShatterIce(self, other, kit::Num(self, V::x), kit::Num(self, V::y));
}

// Pulled up: the same ice, carried upside down in the player's hands.
void qvl_Object_obj_enemy_frozen_Other_17(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const int carried = kit::Create(self, other, kit::GetOf(R::obj_vorlo, V::x).Real(),
                                    kit::GetOf(R::obj_vorlo, V::y).Real() + kHands, R::obj_frozenenemy_pickup);
    kit::SetOf(carried, V::sprite_index, kit::Get(self, V::sprite_index));
    kit::SetOf(R::obj_vorlo, V::holding, 1);
    kit::Destroy(self, other);
}
