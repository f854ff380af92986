// The lightning flash: a sheet over the whole view that brightens in five steps, fades in five and
// is gone after 100 steps. At its depth it lights the sky behind the level's tiles and instances.
// It draws in the current colour (white, as the game leaves it).
#include "kit/Kit.h"
#include "qvl_module.h"

namespace {
constexpr int kSteps = 100;
constexpr double kPeak = 0.9;
constexpr double kChange = 0.2;   // alpha per step, up and then down
}  // namespace

void qvl_Object_obj_lightningsheet_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_alpha, 0);
    kit::Set(self, V::ready, 0);
    kit::Set(self, V::alarm, kSteps, 0);
}

// The alpha keeps falling after the fade, below zero; a negative alpha draws nothing.
void qvl_Object_obj_lightningsheet_Step_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    if (kit::Gt(kit::Get(self, V::image_alpha), kPeak)) kit::Set(self, V::ready, 1);
    const double alpha = kit::Get(self, V::image_alpha).Real();
    kit::Set(self, V::image_alpha, kit::Eq(kit::Get(self, V::ready), 0) ? alpha + kChange : alpha - kChange);
}

void qvl_Object_obj_lightningsheet_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::instance_destroy, self, other);
}

void qvl_Object_obj_lightningsheet_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double vx = kit::Get(self, V::view_xview, 0).Real(), vy = kit::Get(self, V::view_yview, 0).Real();
    const double vw = kit::Get(self, V::view_wview, 0).Real(), vh = kit::Get(self, V::view_hview, 0).Real();
    kit::Call(B::draw_set_alpha, self, other, kit::Get(self, V::image_alpha));
    kit::Call(B::draw_rectangle, self, other, vx, vy, vx + vw, vy + vh, 0);
    kit::Call(B::draw_set_alpha, self, other, 1);
}
