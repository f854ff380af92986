// Ice blocks: slippery terrain (through their parents) with something frozen inside. Fire melts
// them; finding a block near a flame is the flame's, the melt (user event 0) is theirs: what was
// frozen is back in the cell, in step with the others of its kind, with a puff, and the ice is gone.
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

// What was inside, in the block's cell, at the frame of the first one of its kind.
int Thaw(CInstance* self, CInstance* other, int object) {
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    const int made = kit::Create(self, other, x, y, object);
    kit::SetOf(made, V::image_index, kit::GetOf(object, V::image_index));
    return made;
}

void Melt(CInstance* self, CInstance* other) {
    kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_smoke);
    kit::Destroy(self, other);
}

}  // namespace

void qvl_Object_obj_icecoin_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Thaw(self, other, R::obj_coin);
    Melt(self, other);
}

// The frozen plant comes back in its black look.
void qvl_Object_obj_icegnarvel_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    const int plant = kit::Create(self, other, x, y, R::obj_gnarvel);
    kit::SetOf(plant, V::sprite_index, R::spr_gnarvel_b);
    kit::SetOf(plant, V::image_index, kit::GetOf(R::obj_gnarvel, V::image_index));
    Melt(self, other);
}
