// Hurting lines and squares, and the water that floods an underwater section.
#include "level_runtime/Parents.h"

namespace {

// The shoe's sole protects feet on a hurting line: the player stands with its y 16 above the line,
// and anything within 11 px of the object's top counts as standing on it.
constexpr double kShoeReach = 11;
// The water reaches this far above the room, so a swimmer leaving the top is still in it.
constexpr double kWaterAbove = 96;
constexpr double kCell = 16;

}  // namespace

static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_hurtsolid_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Eq(kit::GetGlobal(V::pallik), 2) &&
        !kit::Gt(kit::Get(other, V::y), kit::Num(self, V::y) - kShoeReach))
        return;
    CInstance* s = other;
    CInstance* o = self;
    kit::EventUser(s, o, 0);
}

void qvl_Object_obj_fillwater_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::x, 0);
    kit::Set(self, V::y, -kWaterAbove);
    kit::Set(self, V::image_xscale, kit::Num(self, V::room_width) / kCell);
    kit::Set(self, V::image_yscale, kit::Num(self, V::room_height) / kCell + kWaterAbove / kCell);
}
