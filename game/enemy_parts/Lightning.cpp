// The lightning bolt and the ground flames it lights. The bolt falls under the shared physics (a
// little heavier than the rest) and, landing, turns invisible, lights one flame where it struck and
// spreads two pairs more, 16 and 32 px to each side, before it goes; invisible it still hurts. A
// flame starts by climbing out of any wall it was made in, then burns under the shared physics for
// one run of its animation.
#include "enemy_parts/EnemyShot.h"

namespace {

constexpr double kFall = 0.3;  // the bolt's own pull while it falls
constexpr int kSpread = 15;    // steps between the pairs of flames
constexpr double kAbove = 16;  // a 32-px flame stands on the floor a 16-px bolt landed on

void Flame(CInstance* self, CInstance* other, double dx) {
    kit::Create(self, other, kit::Num(self, V::x) + dx, kit::Num(self, V::y) - kAbove, R::obj_sumoflame);
}
void FlamePair(CInstance* self, CInstance* other, double dx) {
    Flame(self, other, dx);
    Flame(self, other, -dx);
}

}  // namespace

void qvl_Object_obj_lightning_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::gravity, kFall);
}

// Once landed it runs no step at all: it stays put (a bumped block still lifts it) until it goes.
void qvl_Object_obj_lightning_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Eq(kit::Get(self, V::visible), 1)) return;
    kit::EventInherited(self, other);
    if (!kit::Eq(kit::Get(self, V::gravity), 0)) {
        kit::Set(self, V::gravity, kFall);
        return;
    }
    kit::Set(self, V::visible, 0);
    kit::Set(self, V::vspeed, 0);
    kit::Play(self, other, R::snd_flames);
    Flame(self, other, 0);
    kit::Set(self, V::alarm, kSpread, 0);
}

void qvl_Object_obj_lightning_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    FlamePair(self, other, 16);
    kit::Set(self, V::alarm, kSpread, 1);
}

void qvl_Object_obj_lightning_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    FlamePair(self, other, 32);
    kit::Destroy(self, other);
}

static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_lightning_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    enemyshot::HurtPlayer(self, other);
}

// A flame made inside a wall or a step climbs to its top, however high: the middle of its bottom
// edge leaves the solid.
void qvl_Object_obj_sumoflame_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.25);
    while (kit::Cond(kit::Call(B::position_meeting, self, other, kit::Num(self, V::x) + 8, kit::Get(self, V::bbox_bottom), R::obj_solid)))
        kit::Set(self, V::y, kit::Num(self, V::y) - 1);
}

static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_sumoflame_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    enemyshot::HurtPlayer(self, other);
}

// One run of the animation, 80 steps.
void qvl_Object_obj_sumoflame_Other_7(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}
