// The level intro card: a black screen with the start banner for a second before a level fades in.
// The controller's freeze leaves it running and lets it release the level's instances.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

void qvl_Object_obj_vorlostart_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::alarm, 30, 0);
}

void qvl_Object_obj_vorlostart_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::visible, 1);
    kit::Set(self, V::alarm, 60, 1);
}

// Black over everything drawn before it in this frame (the controller's notice included), then the
// banner in the middle of the view.
void qvl_Object_obj_vorlostart_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::draw_clear, self, other, 0);
    kit::Call(B::draw_sprite, self, other, R::spr_vorlostart, 0, kit::Get(self, V::view_xview, 0).Real() + 192,
              kit::Get(self, V::view_yview, 0).Real() + 108);
}

// The level starts: everything runs again and the controller fades it in.
void qvl_Object_obj_vorlostart_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::instance_activate_all, self, other);
    kit::SetOf(R::obj_persistent, V::done, 0);
    kit::Call(B::instance_destroy, self, other);
}
