// The airship walkers: the wind-up walker, which turns back before a ledge, and the walking bomb,
// which walks off it. Both set off toward the player two steps after they appear (the enemy
// parent's start) and, stomped or hit from below, become their held forms for the player to carry;
// a spin jump or a kill ends them through the enemy parent.
#include "hazards/Hazards.h"

namespace {

void Create(CInstance* self) {
    kit::Set(self, V::hardness, 1);
    kit::Set(self, V::stomp, 0);
    kit::Set(self, V::direct, -1);
    kit::Set(self, V::alarm, 2, 10);
    kit::Set(self, V::image_speed, 0.15);
}

void Stunned(CInstance* self, CInstance* other, int held, bool hop) {
    ground::Stun(self, other, held, hop);
    kit::Destroy(self, other);
}

}  // namespace

// ---- The wind-up walker ----

void qvl_Object_obj_tinkrel_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Create(self);
}

void qvl_Object_obj_tinkrel_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    kit::EventUser(self, other, 6);
}

void qvl_Object_obj_tinkrel_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Stunned(self, other, R::obj_tinkrel_hold, false);
}

// Hit from below, or caught by the mount's tongue: knocked up in its held form instead of killed.
void qvl_Object_obj_tinkrel_Other_15(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Stunned(self, other, R::obj_tinkrel_hold, true);
}

void qvl_Object_obj_tinkrel_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}

// ---- The walking bomb: the enemy parent's step, no ledge turn ----

void qvl_Object_obj_fusko_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Create(self);
}

void qvl_Object_obj_fusko_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Stunned(self, other, R::obj_fusko_hold, false);
}

void qvl_Object_obj_fusko_Other_15(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Stunned(self, other, R::obj_fusko_hold, true);
}

void qvl_Object_obj_fusko_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}
