// The jumping krenno: a winged shelled walker that takes off again in the step it lands. Stomped
// it loses its wings and walks on as a green krenno at the speed it had.
#include "ground_enemies/GroundEnemy.h"

using namespace ground;

namespace {
constexpr double kTakeOff = -6;
}

void qvl_Object_obj_jumpingkrenno_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    WalkerStart(self);
    kit::Set(self, V::image_speed, 0.15);
}

// Standing (the parent's vertical move found ground) means jumping.
void qvl_Object_obj_jumpingkrenno_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    if (kit::Eq(kit::Get(self, V::gravity), 0)) kit::Set(self, V::vspeed, kTakeOff);
}

void qvl_Object_obj_jumpingkrenno_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    LeaveBody(self, other, R::spr_shell);
    kit::Destroy(self, other);
}

void qvl_Object_obj_jumpingkrenno_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const int walker = kit::Create(self, other, kit::Get(self, V::x).Real(), kit::Get(self, V::y).Real(), R::obj_krenno);
    kit::SetOf(walker, V::hspeed, kit::Get(self, V::hspeed));
    kit::Destroy(self, other);
}

void qvl_Object_obj_jumpingkrenno_Other_15(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Knocked(self, other, R::spr_shell_down);
}

void qvl_Object_obj_jumpingkrenno_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    FacingDraw(self, other);
}
