// The terrain pieces: water surfaces and waterfalls to swim in, vines to climb, the gnarvel (solid,
// hurting from above) and the zappik (solid, hurting on every side), lava that kills at a touch and
// the mellop house scenery. What they do to the player lies mostly in their parents and in the
// player; here they animate, place their hurting objects and choose their looks.
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr double kAnimation = 0.15;
constexpr double kCell = 16;

void Animate(CInstance* self) { kit::Set(self, V::image_speed, kAnimation); }

}  // namespace

void qvl_Object_obj_watertop_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Animate(self);
}

void qvl_Object_obj_wfalltop_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Animate(self);
}

// Chosen once the whole section stands: a piece with another piece over the middle of the cell above
// shows falling water, the top of a column (or a lone piece) keeps its crest.
void qvl_Object_obj_wfalltop_Other_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    if (kit::Cond(kit::Call(B::position_meeting, self, other, x + kCell / 2, y - kCell / 2, R::obj_wfalltop)))
        kit::Set(self, V::sprite_index, R::spr_wfall);
}

void qvl_Object_obj_vine_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Animate(self);
}

// The hurting line lies on the row just above: only standing or landing on the gnarvel hurts.
void qvl_Object_obj_gnarvel_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Animate(self);
    kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y) - kCell, R::obj_hurtsolid);
}

// The hurting square covers the cell and a pixel around it: every side hurts.
void qvl_Object_obj_zappik_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Animate(self);
    kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_hurtsolid2);
}

void qvl_Object_obj_lava_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Animate(self);
}

// Lava kills whatever the player's power-up, health or star: the dead player takes its place.
static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_lava_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::With(self, other, kit::kOther, [&] {
        kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_deadvorlo);
        kit::Destroy(self, other);
    });
}

// The level builder picks the frame after this; the house never animates and keeps it.
void qvl_Object_obj_mellophouse_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
}
