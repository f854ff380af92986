// The urchin drifts at half a pixel a step along the direction markers under its four cells. Terrain
// or an end marker stops it on the 16-px grid; 60 steps later it reads the markers where it rests.
// It cannot be stomped and shrugs off fire. Never culled: it travels wherever it is.
#include "ground_enemies/GroundEnemy.h"

namespace {

constexpr double kDrift = 0.5;
constexpr int kPause = 60;

bool Over(CInstance* self, CInstance* other, int object) {
    return kit::Cond(kit::Call(B::place_meeting, self, other, kit::Get(self, V::x), kit::Get(self, V::y), object));
}

// Up wins over down and left over right; an axis with no marker keeps its speed.
void Read(CInstance* self, CInstance* other, const CompiledVariable& axis, int back, int ahead) {
    if (Over(self, other, back)) kit::Set(self, axis, -kDrift);
    else if (Over(self, other, ahead)) kit::Set(self, axis, kDrift);
}

}  // namespace

void qvl_Object_obj_urchin_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 2);
    kit::Set(self, V::stomp, 2);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::alarm, 2, 0);
}

// Both axes at once: a vertical and a sideways marker together send it diagonally.
void qvl_Object_obj_urchin_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Read(self, other, V::vspeed, R::obj_up, R::obj_down);
    Read(self, other, V::hspeed, R::obj_left, R::obj_right);
}

// The stop: a floor or one-way top while going down, a wall anywhere, or an end marker. The snap
// backs it out of what it ran into; on an end marker the stop repeats every step, so the markers
// are never read again.
void qvl_Object_obj_urchin_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const bool landing = kit::Gt(kit::Get(self, V::vspeed), 0) && Over(self, other, R::obj_solidtop);
    if (!landing && !Over(self, other, R::obj_solid) && !Over(self, other, R::obj_endmarker)) return;
    kit::Set(self, V::speed, 0);
    kit::Call(B::move_snap, self, other, 16, 16);
    kit::Set(self, V::alarm, kPause, 0);
}

void qvl_Object_obj_urchin_Other_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}
