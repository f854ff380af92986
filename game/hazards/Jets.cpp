// The airship's engine jets: unseen, each lights its own flame at its corner 100 steps after it was
// made and every 200 steps after that, whatever the player does. A flame burns a little over 100
// steps and goes out by itself, so a jet shows one flame at a time. The culling pauses the count
// while the jet's box (its flame's, not its cell) is far from the view.
#include "hazards/Hazards.h"

namespace {

// A jet differs from the others only in the flame it lights.
struct Member {
    int flame;
};
const Member kLeft{R::obj_engines}, kRight{R::obj_engines2}, kUp{R::obj_vengines}, kDown{R::obj_vengines2};

constexpr int kFirst = 100, kEvery = 200;

void Create(CInstance* self) { kit::Set(self, V::alarm, kFirst, 0); }

void Light(CInstance* self, CInstance* other, const Member& m) {
    kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), m.flame);
    kit::Set(self, V::alarm, kEvery, 0);
}

}  // namespace

void qvl_Object_obj_engine_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Create(self);
}
void qvl_Object_obj_engine_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Light(self, other, kLeft);
}

void qvl_Object_obj_engine2_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Create(self);
}
void qvl_Object_obj_engine2_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Light(self, other, kRight);
}

void qvl_Object_obj_vengine_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Create(self);
}
void qvl_Object_obj_vengine_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Light(self, other, kUp);
}

void qvl_Object_obj_vengine2_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Create(self);
}
void qvl_Object_obj_vengine2_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Light(self, other, kDown);
}
