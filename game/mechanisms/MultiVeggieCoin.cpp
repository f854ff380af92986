// The bouncing grass coin: thrown out of multi-coin grass, it hops, falls at half the usual pull,
// stops sliding on landing and waits to be touched, though not while still rising. Left alone it
// blinks from step 100 and goes in a puff of smoke after ten blinks.
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr double kPull = 0.125;   // half the physics parent's airborne gravity
constexpr int kWait = 100;
constexpr int kBlinks = 10;
constexpr int kBlinkHalf = 4;
constexpr double kFaded = 0.6;

}  // namespace

void qvl_Object_obj_multiveggiecoin_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::vspeed, -4);
    kit::Set(self, V::count, kBlinks);
    kit::Set(self, V::alarm, kWait, 0);
}

// The parent moves it and chooses its gravity; on the ground it stops dead, in the air it falls at
// its own lighter pull.
void qvl_Object_obj_multiveggiecoin_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    if (kit::Eq(kit::Get(self, V::gravity), 0)) kit::Set(self, V::hspeed, 0);
    else kit::Set(self, V::gravity, kPull);
}

void qvl_Object_obj_multiveggiecoin_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Eq(kit::Get(self, V::count), 0)) {
        kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_smoke);
        kit::Destroy(self, other);
        return;
    }
    kit::Set(self, V::count, kit::Num(self, V::count) - 1);
    kit::Set(self, V::image_alpha, kFaded);
    kit::Set(self, V::alarm, kBlinkHalf, 1);
}

void qvl_Object_obj_multiveggiecoin_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_alpha, 1);
    kit::Set(self, V::alarm, kBlinkHalf, 0);
}

// Taken only once it no longer rises.
static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_multiveggiecoin_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Lt(kit::Get(self, V::vspeed), 0)) return;
    CollectCoin(self, other);
}
