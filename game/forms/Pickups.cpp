// The pickups with behaviour of their own beside the power-up parent's: the ones that set off
// towards the player, the mushroom, the 1UP and the poison mushroom's grants, the wall-jump shroom
// that hops at every turn and the propeller shroom that floats. The other power-ups are the
// parent's alone; the star and the leaf have their own units.
#include "forms/Pickups.h"

#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr double kHalf = 8;   // the middle of a 16 px pickup
constexpr double kWalk = 1;
constexpr double kWallHop = -5;
constexpr double kPropellerRise = -1.5;
constexpr double kPropellerPull = 0.01;
constexpr double kPropellerSpin = 0.15;   // image speed per unit of vspeed

bool Exists(CInstance* self, CInstance* other, int object) {
    return kit::Cond(kit::Call(B::instance_exists, self, other, object));
}

}  // namespace

void forms::FaceThePlayer(CInstance* self, CInstance* other) {
    const bool right = Exists(self, other, R::obj_vorlo) &&
                       !kit::Lt(kit::GetOf(R::obj_vorlo, V::x), kit::Num(self, V::x) + kHalf);
    kit::Set(self, V::hspeed, right ? kWalk : -kWalk);
}

void qvl_Object_obj_1up_Create_0(CInstance* self, CInstance* other) { QVL_TRACE(); forms::FaceThePlayer(self, other); }
void qvl_Object_obj_poison_Create_0(CInstance* self, CInstance* other) { QVL_TRACE(); forms::FaceThePlayer(self, other); }
void qvl_Object_obj_mushroom_Create_0(CInstance* self, CInstance* other) { QVL_TRACE(); forms::FaceThePlayer(self, other); }
void qvl_Object_obj_bombshroom_Create_0(CInstance* self, CInstance* other) { QVL_TRACE(); forms::FaceThePlayer(self, other); }
void qvl_Object_obj_beeshroom_Create_0(CInstance* self, CInstance* other) { QVL_TRACE(); forms::FaceThePlayer(self, other); }
void qvl_Object_obj_walljumpshroom_Create_0(CInstance* self, CInstance* other) { QVL_TRACE(); forms::FaceThePlayer(self, other); }
void qvl_Object_obj_acorn_Create_0(CInstance* self, CInstance* other) { QVL_TRACE(); forms::FaceThePlayer(self, other); }
void qvl_Object_obj_rockshroom_Create_0(CInstance* self, CInstance* other) { QVL_TRACE(); forms::FaceThePlayer(self, other); }

// The mushroom heals and flashes the player but keeps the form it has.
static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_mushroom_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Popup100(self, other, kit::Num(self, V::x), kit::Num(self, V::y));
    const kit::Value health = kit::Get(self, V::health);
    if (kit::Lt(health, 3)) kit::Set(self, V::health, health.Real() + 1);
    kit::Play(self, other, R::snd_powerup);
    kit::Play(self, other, R::snd_jwin);
    UserOf(self, other, kit::kOther, 6);
    kit::Destroy(self, other);
}

// One life, through the popup (its sounds come with it).
static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_1up_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    UserOf(self, other, kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_score), 7);
    kit::Destroy(self, other);
}

// A spinning player knocks it into smoke unharmed; otherwise it hurts. While a statue stands it
// stays, and hurts at every touch (the statue keeps the player invincible meanwhile).
static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_poison_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Exists(self, other, R::obj_spinner)) {
        kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_smoke);
        kit::Destroy(self, other);
        return;
    }
    UserOf(self, other, kit::kOther, 0);
    if (!Exists(self, other, R::obj_statue)) kit::Destroy(self, other);
}

// It moves as the physics parent does, and a wall that turns it makes it hop, in the air too.
void qvl_Object_obj_walljumpshroom_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::prevhspeed, kit::Get(self, V::hspeed));
    kit::EventUser(self, other, 3);
    kit::EventUser(self, other, 4);
    if (kit::Ne(kit::Get(self, V::hspeed), kit::Get(self, V::prevhspeed))) {
        kit::Set(self, V::vspeed, kWallHop);
        kit::Set(self, V::y, kit::Num(self, V::y) - 1);
    }
}

void qvl_Object_obj_propellershroom_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, kPropellerRise);
}

// It floats down slowly, its propeller turning with its vertical speed.
void qvl_Object_obj_propellershroom_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    if (!Is(self, V::gravity, 0)) kit::Set(self, V::gravity, kPropellerPull);
    kit::Set(self, V::image_speed, kit::Num(self, V::vspeed) * kPropellerSpin);
}
