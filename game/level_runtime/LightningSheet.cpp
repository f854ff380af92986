// The lightning flash: a white sheet over the whole view that fades out and is gone after 100 steps.
#include "kit/Kit.h"
#include "qvl_module.h"

namespace {
constexpr int kSteps = 100;
constexpr int kWhite = 16777215;
}  // namespace

void qvl_Object_obj_lightningsheet_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::alarm, kSteps, 0);
}

void qvl_Object_obj_lightningsheet_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::instance_destroy, self, other);
}

void qvl_Object_obj_lightningsheet_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double left = kit::Get(self, V::alarm, 0).Real();
    if (left <= 0) return;
    const double vx = kit::Get(self, V::view_xview, 0).Real(), vy = kit::Get(self, V::view_yview, 0).Real();
    const double vw = kit::Get(self, V::view_wview, 0).Real(), vh = kit::Get(self, V::view_hview, 0).Real();
    kit::Call(B::draw_set_alpha, self, other, left / kSteps);
    kit::Call(B::draw_set_colour, self, other, kWhite);
    kit::Call(B::draw_rectangle, self, other, vx, vy, vx + vw, vy + vh, 0);
    kit::Call(B::draw_set_alpha, self, other, 1);
}
