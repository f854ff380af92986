// The lava bubble: from where it was placed it falls into the lava below, then cycles for ever. It
// splashes in, sinks 10 steps, hides 40, rises at 2.5 px a step, splashes out with its sound (only
// where the view shows it) and slows just below its placed height under gravity again, falling
// back. Drawn behind the lava, upside down while it falls. It never leaves by itself: with no lava
// below it, it falls for ever.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr int kHideAlarm = 0, kRiseAlarm = 1, kSplashAlarm = 2;
constexpr double kGravity = 0.4, kMaxFall = 3, kRise = -2.5;
constexpr double kSinking = 10, kHidden = 40, kSplashAfter = 10;
constexpr double kTurnBelow = 16;   // the rise ends this far below the placed height
constexpr double kSplashDrop = 4;   // the splash in sits this far below the bubble, the one out above
constexpr double kHeight = 16;      // upside down, the picture is drawn up from its bottom edge

void Splash(CInstance* self, CInstance* other, double dy) {
    const int smoke = kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y) + dy, R::obj_smoke);
    kit::SetOf(smoke, V::sprite_index, R::spr_lavasplash);
}

}  // namespace

void qvl_Object_obj_magmo_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 2);
    kit::Set(self, V::stomp, 2);
    kit::Set(self, V::image_speed, 0.3);
    kit::Set(self, V::gravity, kGravity);
    kit::Set(self, V::ready, 0);
}

void qvl_Object_obj_magmo_Step_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    if (kit::Gt(kit::Get(self, V::vspeed), kMaxFall)) kit::Set(self, V::vspeed, kMaxFall);
    if (kit::Lt(kit::Get(self, V::y), kit::Num(self, V::ystart) + kTurnBelow) && kit::Eq(kit::Get(self, V::ready), 1)) {
        kit::Set(self, V::ready, 0);
        kit::Set(self, V::gravity, kGravity);
    }
}

// One entry per dive: the splash in is made wherever the view is.
static_assert(R::obj_lava == 235);
void qvl_Object_obj_magmo_Collision_235(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Eq(kit::Get(self, V::ready), 0)) return;
    kit::Set(self, V::ready, 1);
    kit::Set(self, V::alarm, kSinking, kHideAlarm);
    Splash(self, other, kSplashDrop);
}

void qvl_Object_obj_magmo_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::visible, 0);
    kit::Set(self, V::gravity, 0);
    kit::Set(self, V::vspeed, 0);
    kit::Set(self, V::alarm, kHidden, kRiseAlarm);
}

void qvl_Object_obj_magmo_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::visible, 1);
    kit::Set(self, V::vspeed, kRise);
    kit::Set(self, V::alarm, kSplashAfter, kSplashAlarm);
}

void qvl_Object_obj_magmo_Alarm_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other))) return;
    kit::Play(self, other, R::snd_magmo);
    Splash(self, other, -kSplashDrop);
}

void qvl_Object_obj_magmo_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const bool falling = kit::Gt(kit::Get(self, V::vspeed), 0);
    const kit::Value y = falling ? kit::Value(kit::Call(B::round, self, other, kit::Get(self, V::y)).Real() + kHeight)
                                 : kit::Get(self, V::y);
    kit::Call(B::draw_sprite_ext, self, other, kit::Get(self, V::sprite_index), kit::Get(self, V::image_index),
              kit::Get(self, V::x), y, 1, falling ? -1 : 1, 0, kit::kWhite, 1);
}
