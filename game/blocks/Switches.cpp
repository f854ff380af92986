// The switches that start the section's P-switch time, and the P-platform. The level controller
// runs the time itself: a press asks it to start (nothing more happens when it already runs) and
// sets its end 800 steps away.
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr int kSwitchTime = 800;
constexpr double kIdleSpeed = 0.15, kPressSpeed = 0.5;
constexpr double kRedReach = 27;   // how far above the red switch a falling player's origin must be

void StartSwitchTime(CInstance* self, CInstance* other) {
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, R::obj_levelmanager, [&] {
        kit::EventUser(s, o, 1);
        kit::Set(s, V::alarm, kSwitchTime, 10);
    });
}

// An E-switch goes down, starts the time and comes up again after its own count.
void PressE(CInstance* self, CInstance* other) {
    kit::Set(self, V::image_index, 1);
    kit::Play(self, other, R::snd_krumpf);
    StartSwitchTime(self, other);
    kit::Set(self, V::alarm, kSwitchTime, 0);
}

}  // namespace

// ---- P-switch: pressed once, gone in a puff when its press has played ----

void qvl_Object_obj_pswitch_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    kit::Set(self, V::image_speed, kIdleSpeed);
}

void qvl_Object_obj_pswitch_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Is(self, V::sprite_index, R::spr_pswitch)) return;
    kit::Set(self, V::sprite_index, R::spr_pswitch_press);
    kit::Set(self, V::image_speed, kPressSpeed);
    kit::Set(self, V::image_index, 0);
    kit::Play(self, other, R::snd_krumpf);
}

// The idle animation ends too; only the end of the press counts.
void qvl_Object_obj_pswitch_Other_7(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Is(self, V::sprite_index, R::spr_pswitch_press)) return;
    StartSwitchTime(self, other);
    kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_smoke);
    kit::Destroy(self, other);
}

// ---- E-switch, carried ----

void qvl_Object_obj_eswitch_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Is(self, V::image_index, 0)) PressE(self, other);
}

void qvl_Object_obj_eswitch_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_index, 0);
}

// ---- Red E-switch, fixed: pressed only by a player coming down from above ----

void qvl_Object_obj_eswitch_red_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
}

static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_eswitch_red_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Is(self, V::image_index, 0)) return;
    if (!kit::Lt(kit::Get(other, V::y), kit::Num(self, V::y) - kRedReach) || !kit::Gt(kit::Get(other, V::vspeed), 0)) return;
    PressE(self, other);
}

void qvl_Object_obj_eswitch_red_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_index, 0);
}

// ---- P-platform: an outline, solid only while the switch time runs ----

void qvl_Object_obj_pplatform_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, kIdleSpeed);
    kit::Set(self, V::sprite_index, R::spr_poutline);
    kit::Set(self, V::mysolid, kit::kNoone);
}

// A platform already on keeps its one solid.
void qvl_Object_obj_pplatform_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Is(self, V::sprite_index, R::spr_poutline)) return;
    kit::Set(self, V::sprite_index, R::spr_pplatform);
    kit::Set(self, V::mysolid, kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_solid));
}

void qvl_Object_obj_pplatform_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::sprite_index, R::spr_poutline);
    kit::With(self, other, kit::Get(self, V::mysolid).Int(), [&] { kit::Destroy(self, other); });
}
