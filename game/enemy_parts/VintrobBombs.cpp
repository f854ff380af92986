// The vintrob's bombs. Thrown, a bomb rises out of the boss, arcs under the shared physics, blows up
// on the player and, landed, lies as a lit bomb: a small solid block with a fuse (100 quiet steps,
// then 100 flashing) that the player can stand on and pull up, fuse and all, as a carried grass bomb.
#include "enemy_parts/EnemyShot.h"

namespace {

constexpr double kRise = -1;       // the throw's first climb, and the push out of the boss
constexpr double kQuiet = 100;     // steps of the fuse before it flashes
constexpr double kBurning = 100;   // steps of the flashing fuse
constexpr double kFlash = 0.3;

void Explode(CInstance* self, CInstance* other) {
    kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_explosion);
    kit::Destroy(self, other);
}

}  // namespace

// ---- In flight: its thrower gives it hspeed ----

void qvl_Object_obj_vintrob_thrownbomb_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::vspeed, kRise);
}

// Resting on the boss it keeps climbing and never lies down there. A wall it hit leaves it dropping
// straight at the wall's foot; on the ground it lies down where it stands.
void qvl_Object_obj_vintrob_thrownbomb_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::prevhspeed, kit::Get(self, V::hspeed));
    kit::EventInherited(self, other);
    if (kit::Cond(kit::Call(B::place_meeting, self, other, kit::Get(self, V::x), kit::Num(self, V::y) + 1, R::obj_vintrob))) {
        kit::Set(self, V::vspeed, kRise);
    } else {
        if (kit::Ne(kit::Get(self, V::hspeed), kit::Get(self, V::prevhspeed))) kit::Set(self, V::hspeed, 0);
        if (kit::Eq(kit::Get(self, V::gravity), 0)) {
            kit::Create(self, other, kit::Num(self, V::x), kit::Call(B::round, self, other, kit::Get(self, V::y)).Real(),
                        R::obj_vintrob_bomb);
            kit::Destroy(self, other);
            return;
        }
    }
    enemyshot::EndOutsideView(self, other);
}

static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_vintrob_thrownbomb_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Explode(self, other);
}

// ---- Lying lit: a block of its own, the pull's yield a carried bomb ----

// The pull parent's start is not run: the lying bomb keeps still until its fuse flashes.
void qvl_Object_obj_vintrob_bomb_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::isheavy, 0);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::mysolid, kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_solid));
    kit::Set(self, V::alarm, kQuiet, 0);
}

void qvl_Object_obj_vintrob_bomb_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, kit::Get(self, V::mysolid).Int(), [&] { kit::Destroy(s, o); });
}

void qvl_Object_obj_vintrob_bomb_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, kFlash);
    kit::Set(self, V::alarm, kBurning, 1);
}

void qvl_Object_obj_vintrob_bomb_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Explode(self, other);
}

// Stood on, it may be pulled; off view it is gone without a blast.
void qvl_Object_obj_vintrob_bomb_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    enemyshot::EndOutsideView(self, other);
}

// Pulled up: the carried bomb takes over the fuse as it stands after this step's alarms, so it
// burns on without a lost or an extra step.
void qvl_Object_obj_vintrob_bomb_Other_17(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value player = kit::Call(B::instance_find, self, other, R::obj_vorlo, 0);
    if (kit::Eq(player, kit::kNoone)) return;
    const int p = player.Int();
    const int bomb = kit::Create(self, other, kit::NumOf(p, V::x) - 8, kit::NumOf(p, V::y) - 5, R::obj_grassbomb);
    kit::SetOf(bomb, V::image_speed, kit::Get(self, V::image_speed));
    kit::SetOf(bomb, V::alarm, kit::Get(self, V::alarm, 0), 0);
    kit::SetOf(bomb, V::alarm, kit::Get(self, V::alarm, 1), 1);
    kit::SetOf(p, V::holding, 1);
    kit::Destroy(self, other);
}
