// The rope lift: a block that drifts on direction markers or circles from a turning marker, with a
// climbable rope hanging under it. It carries a player standing on it, shoves one beside it, and the
// rope carries a climber with the block's velocity. Its engine drones while it or its rope is near
// the view.
#include "mechanisms/RopeLift.h"

#include <algorithm>
#include <cmath>

#include "mechanisms/Markers.h"
#include "mechanisms/Riding.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace ropelift {

void HangRope(CInstance* self, CInstance* other) {
    kit::Set(self, V::ropelength, 1);
    kit::Set(self, V::rope, kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y) + 16, R::obj_movingrope_rope));
}

void FitRope(CInstance* self, CInstance* other) {
    const kit::Value length = kit::Get(self, V::ropelength);
    kit::With(self, other, kit::Get(self, V::rope).Int(), [&] { kit::Set(self, V::image_yscale, length); });
}

void Follow(CInstance* self, CInstance* other) {
    const kit::Value x = kit::Get(self, V::x), y = kit::Num(self, V::y) + 16;
    const kit::Value h = kit::Get(self, V::hspeed), v = kit::Get(self, V::vspeed);
    kit::With(self, other, kit::Get(self, V::rope).Int(), [&] {
        kit::Set(self, V::x, x);
        kit::Set(self, V::y, y);
        kit::Set(self, V::xspeed, h);
        kit::Set(self, V::yspeed, v);
    });
}

bool Away(CInstance* self, CInstance* other, int target) {
    bool away = true;
    kit::With(self, other, target, [&] { away = kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other)); });
    return away;
}

void Engine(CInstance* self, CInstance* other, int also) {
    if (kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other)) && Away(self, other, also)) return;
    kit::Call(B::audio_stop_sound, self, other, R::snd_engine);
    kit::Play(self, other, R::snd_engine);
}

}  // namespace ropelift

void qvl_Object_obj_movingrope_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ropelift::HangRope(self, other);
    kit::Set(self, V::type, 0);
    kit::Set(self, V::alarm, ropelift::kEngineClock, 0);
}

void qvl_Object_obj_movingrope_Other_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ropelift::FitRope(self, other);
    mechanisms::TurningRoomStart(self, other);
}

static_assert(R::obj_up == 538);
void qvl_Object_obj_movingrope_Collision_538(CInstance* self, CInstance*) {
    QVL_TRACE();
    mechanisms::Drift(self, R::obj_up);
}
static_assert(R::obj_down == 539);
void qvl_Object_obj_movingrope_Collision_539(CInstance* self, CInstance*) {
    QVL_TRACE();
    mechanisms::Drift(self, R::obj_down);
}
static_assert(R::obj_left == 540);
void qvl_Object_obj_movingrope_Collision_540(CInstance* self, CInstance*) {
    QVL_TRACE();
    mechanisms::Drift(self, R::obj_left);
}
static_assert(R::obj_right == 541);
void qvl_Object_obj_movingrope_Collision_541(CInstance* self, CInstance*) {
    QVL_TRACE();
    mechanisms::Drift(self, R::obj_right);
}

void qvl_Object_obj_movingrope_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ropelift::Follow(self, other);
    mechanisms::Turn(self);
    mechanisms::Ride(self, other, mechanisms::DefaultRide());
    mechanisms::Shove(self, other, R::obj_vorlo);
}

void qvl_Object_obj_movingrope_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ropelift::Engine(self, other, kit::Get(self, V::rope).Int());
    kit::Set(self, V::alarm, ropelift::kEngineClock, 0);
}

// The block, then the rope's pieces down to its end. A text modifier may make the rope thousands of
// cells long, so only the pieces that meet the view are drawn.
void qvl_Object_obj_movingrope_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value x = kit::Get(self, V::x);
    const double y = kit::Num(self, V::y);
    kit::Call(B::draw_sprite, self, other, R::spr_movingrope, 0, x, y);
    const double vx = kit::Num(self, V::view_xview, 0), vw = kit::Num(self, V::view_wview, 0);
    if (x.Real() + 16 <= vx || x.Real() >= vx + vw) return;
    const double vy = kit::Num(self, V::view_yview, 0), vh = kit::Num(self, V::view_hview, 0);
    const double length = kit::Num(self, V::ropelength);
    // Piece i covers y + 16 i .. y + 16 i + 15.
    const double first = std::max(1.0, std::floor((vy - y) / 16));
    const double last = std::min(length, std::ceil((vy + vh - y) / 16));
    for (double i = first; i <= last; ++i)
        kit::Call(B::draw_sprite, self, other, R::spr_movingrope, kit::Eq(i, length) ? 2 : 1, x, y + 16 * i);
}

// Still until the lift's first end step hands it the lift's speeds: a climber caught on it before
// then (in the section's first collision phase) is not moved.
void qvl_Object_obj_movingrope_rope_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::ison, 0);
    kit::Set(self, V::xspeed, 0);
    kit::Set(self, V::yspeed, 0);
}

// A climber goes with the velocity the block had at the last end step.
static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_movingrope_rope_Collision_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    if (!kit::Eq(kit::GetOf(R::obj_vorlo, V::state), 3)) {
        kit::Set(self, V::ison, 0);
        return;
    }
    kit::SetOf(R::obj_vorlo, V::x, kit::NumOf(R::obj_vorlo, V::x) + kit::Num(self, V::xspeed));
    kit::SetOf(R::obj_vorlo, V::y, kit::NumOf(R::obj_vorlo, V::y) + kit::Num(self, V::yspeed));
    kit::Set(self, V::ison, 1);
}
