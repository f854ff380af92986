// The stunned round pudro, a carried item. Held, or sliding after a kick, it is a weapon: the first
// enemy it touches goes up its own combo and both die. Lying still it harms nothing. The held forms
// of other walkers take it as their parent and keep these rules.
#include "enemy_parts/Remains.h"
#include "forms/Forms.h"
#include "level_runtime/Parents.h"

using namespace parents;

void qvl_Object_obj_roundpudro_hold_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::hitpoint, 0);
}

static_assert(R::obj_enemyparent == 321);
void qvl_Object_obj_roundpudro_hold_Collision_321(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Is(self, V::hspeed, 0) && !Is(self, V::held, 1)) return;
    if (!kit::Lt(kit::Get(other, V::hardness), kHard)) return;
    Combo(self, other, kit::Num(self, V::id), kit::Num(other, V::id), 1);
    UserOf(self, other, kit::kOther, 0);
    kit::EventUser(self, other, 0);
}

// Killed: the walker's body falls away upside down over the same box, at the frame it showed.
void qvl_Object_obj_roundpudro_hold_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    remains::DeadBody(self, other, forms::Round(self, other, kit::Num(self, V::x) + 8),
                      forms::Round(self, other, kit::Num(self, V::y) + 16), R::spr_roundpudro,
                      kit::Num(self, V::image_index));
    kit::Destroy(self, other);
}

void qvl_Object_obj_roundpudro_hold_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    forms::DrawFacingInBox(self, other);
}
