// The harnob beetle walks like the plain walkers until a throwable brick stands in its path: then it
// stops, and its lifted brick (obj_harnobpickup) takes the brick out of the level, rises onto its
// back and throws it at the player, after which the beetle walks on toward the player's side.
#include "ground_enemies/GroundEnemy.h"
#include "level_runtime/Parents.h"

using namespace parents;

namespace {
constexpr double kReachAhead = 2;  // the probe is this many steps of its speed ahead
constexpr double kLiftFrom = 16;   // the lifted brick starts one box ahead, in the brick's cell
}  // namespace

void qvl_Object_obj_harnobbeetle_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    ground::WalkerStart(self);
    kit::Set(self, V::hardness, 1);
    kit::Set(self, V::image_speed, 0.15);
}

// The brick test comes before the parent's step, with the facing of the step before. The probe line
// runs from the top edge to a pixel above the bottom edge: no brick underfoot, none overhead.
void qvl_Object_obj_harnobbeetle_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double h = kit::Num(self, V::hspeed);
    const Box b = BoxOf(self);
    const auto brickAt = [&](double x) { return Rect(self, other, x, b.t, x, b.b - 1, R::obj_bluebrick, false); };
    if ((kit::Gt(h, 0) && brickAt(b.r + kReachAhead * h)) || (kit::Lt(h, 0) && brickAt(b.l + kReachAhead * h))) {
        kit::Set(self, V::hspeed, 0);
        const double direct = kit::Num(self, V::direct);
        const int lifted = kit::Create(self, other, kit::Num(self, V::x) + kLiftFrom * direct - 8, kit::Num(self, V::y),
                                       R::obj_harnobpickup);
        kit::SetOf(lifted, V::hspeed, -direct);
        kit::SetOf(lifted, V::parent, kit::Get(self, V::id));
        kit::Set(self, V::sprite_index, R::spr_harnobbeetle_throw);
    }
    kit::EventInherited(self, other);
}

// The throw is done: on toward the side the lifted brick turned it to.
void qvl_Object_obj_harnobbeetle_Other_25(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::sprite_index, R::spr_harnobbeetle);
    kit::Set(self, V::hspeed, kit::Num(self, V::direct) / 2);
}

void qvl_Object_obj_harnobbeetle_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}
