// The classic castle boss, its bridge and the axe. The boss paces the 48 px left of its start,
// breathes a flame every 128 steps and hops every 60; nothing the player does hurts it. Touching the
// axe drops the bridge piece by piece from the piece nearest the axe leftwards; the boss that loses
// its floor sinks into the lava and is gone once below the room, which ends the fight.
#include "bosses/BossRule.h"
#include "level_runtime/Parents.h"

using parents::Is;

namespace {

// Frames of spr_grothmar.
constexpr double kStride = 1, kBreath = 2, kSinking = 4;
constexpr double kPace = 0.5, kStretch = 48;
constexpr double kBreathPeriod = 128, kHopPeriod = 60, kWalkPeriod = 7, kMouthOpen = 14;
constexpr double kCollapse = 7;  // steps from one piece giving way to the next

bool Fighting(CInstance* self) { return Is(self, V::ready, 0); }

// A flame on its way left in the boss's look.
int Breathe(CInstance* self, CInstance* other, double x, double y) {
    const int fire = kit::Create(self, other, x, y, R::obj_grothmarstatue_fire);
    kit::SetOf(fire, V::sprite_index, R::spr_grothmarfire);
    kit::SetOf(fire, V::image_xscale, -1);
    kit::Play(self, other, R::snd_magmo);
    return fire;
}

}  // namespace

void qvl_Object_obj_classicgrothmar_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::xmin, -1);
    kit::Set(self, V::fire, kit::kNoone);
    kit::Set(self, V::hardness, parents::kHard);
    kit::Set(self, V::stomp, 2);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::ready, 0);
    kit::Set(self, V::hspeed, -kPace);
    kit::Set(self, V::alarm, 10, 0);
    kit::Set(self, V::alarm, 15, 1);
    kit::Set(self, V::alarm, kWalkPeriod, 2);
}

// Fighting, it walks the parent's way and turns only at the ends of its stretch. Once in the lava it
// sinks through whatever lies below (a pool with a floor would otherwise hold it for ever and the
// fight would never end), at the fall's pull and cap, until it is below the room.
void qvl_Object_obj_classicgrothmar_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Fighting(self)) {
        if (kit::Gt(kit::Get(self, V::vspeed), parents::kFallCap)) kit::Set(self, V::vspeed, parents::kFallCap);
        kit::Set(self, V::gravity, parents::kGravity);
        if (kit::Gt(kit::Get(self, V::bbox_top), kit::Get(self, V::room_height))) kit::Destroy(self, other);
        return;
    }
    kit::EventInherited(self, other);
    const double x = kit::Num(self, V::x), start = kit::Num(self, V::xstart);
    if (x > start) kit::Set(self, V::hspeed, -kPace);
    else if (x < start - kStretch) kit::Set(self, V::hspeed, kPace);
}

// The breath. In view the flame leaves its mouth; out of view, with a left limit set and the player
// left of it, the flame comes in from just past the view's right edge at one of five heights about
// its start. Only while the player is right of the limit.
void qvl_Object_obj_classicgrothmar_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Fighting(self)) return;
    kit::Set(self, V::image_index, kBreath);
    kit::Set(self, V::alarm, kMouthOpen, 3);
    if (kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo)) &&
        kit::Gt(kit::GetOf(R::obj_vorlo, V::x), kit::Get(self, V::xmin))) {
        kit::Set(self, V::fire, kit::kNoone);
        const double x = kit::Num(self, V::x);
        if (!kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other))) {
            kit::Set(self, V::fire, Breathe(self, other, x, kit::Num(self, V::y) + 8));
        } else if (kit::Lt(kit::GetOf(R::obj_vorlo, V::x), x) && kit::Ne(kit::Get(self, V::xmin), -1)) {
            const double fx = kit::Get(self, V::view_xview, 0).Real() + kit::Get(self, V::view_wview, 0).Real() + 7;
            const double fy = kit::Num(self, V::ystart) - 32 + 16 * kit::Call(B::irandom, self, other, 4).Real();
            kit::Set(self, V::fire, Breathe(self, other, fx, fy));
        }
    }
    kit::Set(self, V::alarm, kBreathPeriod, 0);
}

// The hop, only from the ground (the lift takes it off the floor's row).
void qvl_Object_obj_classicgrothmar_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    if (!Fighting(self)) return;
    if (Is(self, V::gravity, 0)) {
        kit::Set(self, V::vspeed, -3);
        kit::Set(self, V::y, kit::Num(self, V::y) - 1);
    }
    kit::Set(self, V::alarm, kHopPeriod, 1);
}

// The two walking frames on the ground; in the air frame 0; the breath and the sinking keep theirs.
void qvl_Object_obj_classicgrothmar_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    if (Is(self, V::image_index, 0) && Is(self, V::gravity, 0)) kit::Set(self, V::image_index, kStride);
    else if (Is(self, V::image_index, kStride)) kit::Set(self, V::image_index, 0);
    kit::Set(self, V::alarm, kWalkPeriod, 2);
}

void qvl_Object_obj_classicgrothmar_Alarm_3(CInstance* self, CInstance*) {
    QVL_TRACE();
    if (Is(self, V::image_index, kBreath)) kit::Set(self, V::image_index, 0);
}

// Into the lava: behind its surface, straight down, every alarm's action over.
static_assert(R::obj_lava == 235);
void qvl_Object_obj_classicgrothmar_Collision_235(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Fighting(self)) return;
    kit::Set(self, V::depth, 10);
    kit::Set(self, V::hspeed, 0);
    kit::Set(self, V::vspeed, 0.5);
    kit::Set(self, V::ready, 1);
    kit::Set(self, V::image_index, kSinking);
    kit::Play(self, other, R::snd_grothmarfall);
}

// Never mirrored: its walking direction does not show.
void qvl_Object_obj_classicgrothmar_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::draw_sprite, self, other, kit::Get(self, V::sprite_index), kit::Get(self, V::image_index),
              kit::Get(self, V::x), kit::Get(self, V::y));
}

// A piece gives way and, a moment later, so does the piece on its left; a gap ends the chain. The
// left piece only hears of it here and sets its own alarm in its step: an alarm set in the alarm
// pass would already tick in that pass when the left piece comes later in the room's order.
void qvl_Object_obj_bridge_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Play(self, other, R::snd_break);
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    const kit::Value left = kit::Call(B::collision_point, self, other, x - 8, y + 8, R::obj_bridge, 0, 0);
    kit::With(self, other, left.Int(), [&] { kit::Set(self, V::giveway, 1); });
    kit::Create(self, other, x, y, R::obj_smoke);
    kit::Destroy(self, other);
}

void qvl_Object_obj_bridge_Step_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    if (!Is(self, V::giveway, 1)) return;
    kit::Set(self, V::giveway, 0);
    kit::Set(self, V::alarm, kCollapse, 0);
}

// The axe starts the collapse at the piece nearest to it; pieces right of that one stay.
static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_axe_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Play(self, other, R::snd_krumpf);
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    kit::Create(self, other, x, y, R::obj_smoke);
    const kit::Value nearest = kit::Call(B::instance_nearest, self, other, x, y, R::obj_bridge);
    kit::With(self, other, nearest.Int(), [&] { kit::Set(self, V::alarm, kCollapse, 0); });
    kit::Destroy(self, other);
}
