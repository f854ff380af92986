// The spell caster's spawner: unseen and never culled, it makes a caster somewhere in the view every
// 400 steps while the player stands strictly inside its range, alternately in the right and in the
// left part of the view. The side flips on every try, caster made or not. A range text on its cell
// may narrow the range (the text modifier writes xmin and xmax).
#include "hazards/Hazards.h"

namespace {

constexpr int kFirst = 200, kEvery = 400;
constexpr double kRows = 208, kColumns = 88;
constexpr double kMiddle = 100, kSide = 92;

}  // namespace

void qvl_Object_obj_quazzel_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    hazards::WholeRoomRange(self);
    kit::Set(self, V::ready, 1);
    kit::Set(self, V::alarm, kFirst, 0);
}

// The row is drawn before the column. No terrain test: a caster may appear inside a wall.
void qvl_Object_obj_quazzel_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (hazards::PlayerInRange(self, other)) {
        const double ay = kit::Num(self, V::view_yview, 0) + kit::Call(B::random, self, other, kRows).Real();
        const double ax = kit::Num(self, V::view_xview, 0) + kMiddle + kSide * kit::Num(self, V::ready) +
                          kit::Call(B::random, self, other, kColumns).Real();
        kit::Create(self, other, ax, ay, R::obj_quazzel2);
    }
    kit::Set(self, V::ready, -kit::Num(self, V::ready));
    kit::Set(self, V::alarm, kEvery, 0);
}
