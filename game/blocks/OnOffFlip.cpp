// The on/off switch and the flip block. Each on/off block flips the level's switch when its bump is
// over: every on/off block shows the new state and every on/off platform becomes solid (state 0) or
// an outline anything passes (state 1). A flip block spins for nine turns once its bump is over,
// letting everything through, and stops only with no player inside it; a player stomping down onto a
// resting one breaks it.
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr double kSpin = 0.15;   // frames per step of a turning flip block
constexpr int kTurns = 8;        // counted turns before it tries to stop
constexpr double kReach = 2.5;   // steps of the player's fall within which a stomp breaks the block

void Solid(CInstance* self, CInstance* other) {
    kit::Set(self, V::mysolid, kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_solid));
}

void DropSolid(CInstance* self, CInstance* other) {
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, kit::Get(self, V::mysolid).Int(), [&] { kit::Destroy(s, o); });
}

void BackAtRest(CInstance* self) {
    kit::Set(self, V::vspeed, 0);
    kit::Set(self, V::y, kit::Get(self, V::ystart));
}

}  // namespace

// ---- On/off blocks and platforms ----

void qvl_Object_obj_onoffblock_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_index, kit::GetGlobal(V::onoffblock));
    kit::Set(self, V::ready, 0);
    Solid(self, other);
}

// The bump is over: the switch flips, and every block and platform follows it.
void qvl_Object_obj_onoffblock_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    BackAtRest(self);
    kit::Play(self, other, R::snd_magic);
    const int state = kit::Eq(kit::GetGlobal(V::onoffblock), 0) ? 1 : 0;
    kit::SetGlobal(V::onoffblock, state);
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, R::obj_onoffblock, [&] { kit::Set(s, V::image_index, state); });
    UserOf(self, other, R::obj_onoffplatform, state);
    kit::Set(self, V::ready, 0);
}

// A platform made while the switch is on has no solid until the switch turns off.
void qvl_Object_obj_onoffplatform_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, kSpin);
    if (kit::Eq(kit::GetGlobal(V::onoffblock), 0)) {
        Solid(self, other);
    } else {
        kit::Set(self, V::sprite_index, R::spr_poutline);
        kit::Set(self, V::mysolid, kit::kNoone);
    }
}

void qvl_Object_obj_onoffplatform_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Solid(self, other);
    kit::Set(self, V::sprite_index, R::spr_onoffplatform);
}

void qvl_Object_obj_onoffplatform_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    DropSolid(self, other);
    kit::Set(self, V::sprite_index, R::spr_poutline);
}

// ---- The flip block ----

void qvl_Object_obj_flipblock_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::ready, 0);
    Solid(self, other);
    kit::Set(self, V::flips, 0);
}

// The shared bump first; then a resting block breaks under a player stomping down onto it on foot.
void qvl_Object_obj_flipblock_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    if (!Is(self, V::ready, 0) || !kit::Eq(kit::GetGlobal(V::pallik), 0)) return;
    if (!kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo))) return;
    if (!kit::Eq(kit::GetOf(R::obj_vorlo, V::stompstyle), 1)) return;
    const double fall = kit::GetOf(R::obj_vorlo, V::vspeed).Real();
    if (!(fall > 0)) return;
    if (!kit::Cond(kit::Call(B::place_meeting, self, other, kit::Num(self, V::x), kit::Num(self, V::y) - kReach * fall,
                             R::obj_vorlo)))
        return;
    UserOf(self, other, R::obj_vorlo, 1);
    kit::Play(self, other, R::snd_break);
    Shatter(self, other, R::spr_shard_y);
    kit::Destroy(self, other);
}

// The bump is over: the block spins and lets everything through.
void qvl_Object_obj_flipblock_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    BackAtRest(self);
    kit::Set(self, V::image_speed, kSpin);
    kit::Set(self, V::flips, kTurns);
    DropSolid(self, other);
}

// Each turn counts down; after the last, it stops at the end of the first turn with no player in it.
void qvl_Object_obj_flipblock_Other_7(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double flips = kit::Num(self, V::flips);
    if (flips > 0) {
        kit::Set(self, V::flips, flips - 1);
        return;
    }
    if (kit::Cond(kit::Call(B::place_meeting, self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_vorlo))) return;
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_index, 0);
    kit::Set(self, V::ready, 0);
    Solid(self, other);
}
