// The donuts: solid cells that shake while the player stands on them and drop half a second after the
// last step without anyone on them, falling at 2 px a step with their rider until it finds other
// footing. The plain donut forgets a rider who steps off; the red one, once stood on, keeps counting.
// The kind is the sprite, so a plain donut given the red look behaves as red.
#include "mechanisms/Riding.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr double kShakeClock = 2;
constexpr double kFallDelay = 30;
constexpr double kFall = 2;

}  // namespace

void qvl_Object_obj_donut_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::offset, 0);
    kit::Set(self, V::shake, 0);
    kit::Set(self, V::alarm, kShakeClock, 1);
}

// The shake only moves the picture, never the box.
void qvl_Object_obj_donut_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    double offset = 0;
    if (kit::Eq(kit::Get(self, V::shake), 1)) offset = kit::Eq(kit::Get(self, V::offset), 1) ? -1 : 1;
    kit::Set(self, V::offset, offset);
    kit::Set(self, V::alarm, kShakeClock, 1);
}

void qvl_Object_obj_donut_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, kFall);
}

// At rest the player stands on it by its own floor test; only a falling donut carries. Of two falling
// donuts under one player the higher (or, as high, the older) holds it.
void qvl_Object_obj_donut_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Eq(kit::Get(self, V::vspeed), 0)) {
        if (mechanisms::Touches(self, other, R::obj_vorlo)) {
            kit::Set(self, V::shake, 1);
        } else if (kit::Eq(kit::Get(self, V::sprite_index), R::spr_donut) || kit::Eq(kit::Get(self, V::shake), 0)) {
            kit::Set(self, V::shake, 0);
            kit::Set(self, V::alarm, kFallDelay, 0);
        }
        return;
    }
    mechanisms::RideOptions ride = mechanisms::DefaultRide();
    ride.carryX = false;
    ride.footing = R::obj_solidtop;
    ride.ties[0] = R::obj_donut;
    ride.ties[1] = R::obj_donut_red;
    mechanisms::Ride(self, other, ride);
    kit::Set(self, V::shake, 0);
}

void qvl_Object_obj_donut_Other_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

void qvl_Object_obj_donut_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::draw_sprite, self, other, kit::Get(self, V::sprite_index), 0, kit::Num(self, V::x) + kit::Num(self, V::offset),
              kit::Get(self, V::y));
}
