// The floating bubble. It sets off toward where the player is, flies straight, and aims again only
// after it has been outside the view; touching the player, a wall, a pow killer, a slope it is not
// rising hard through, or a one-way top from well above while sinking pops it (user event 0).
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

void Pop(CInstance* self, CInstance* other) { kit::EventUser(self, other, 0); }

}  // namespace

void qvl_Object_obj_bubble_coin_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::alarm, 2, 10);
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

void qvl_Object_obj_bubble_coin_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Pop(self, other);
}

void qvl_Object_obj_bubble_coin_Collision_13(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Pop(self, other);
}

void qvl_Object_obj_bubble_coin_Collision_396(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Pop(self, other);
}

void qvl_Object_obj_bubble_coin_Collision_330(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Gt(kit::Get(self, V::vspeed), -0.8)) Pop(self, other);
}

void qvl_Object_obj_bubble_coin_Collision_14(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Lt(kit::Get(self, V::y), kit::Get(other, V::y).Real() - 27) && kit::Gt(kit::Get(self, V::vspeed), 0)) Pop(self, other);
}
