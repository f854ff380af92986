// The timed platform: shows its seconds, starts right at one pixel a step when first stood on, counts
// down once a second and drops when the count runs out, losing its sideways speed as it falls. The
// count comes from a text on its cell (1 without one).
#include <cmath>

#include "mechanisms/Riding.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr double kSecond = 60;
constexpr double kDropGravity = 0.125;
constexpr double kDropFriction = 0.025;
constexpr double kMostFall = 1.5;
// Where the digit sits on the plank.
constexpr double kDigitX = 12, kDigitY = 4;

}  // namespace

void qvl_Object_obj_platformtimed_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::time, 1);
    kit::Set(self, V::ready, 0);
}

void qvl_Object_obj_platformtimed_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Eq(kit::Get(self, V::ready), 0) && mechanisms::StoodOn(self, other, R::obj_vorlo)) {
        kit::Set(self, V::ready, 1);
        kit::Set(self, V::hspeed, 1);
        kit::Set(self, V::alarm, kSecond, 0);
    }
    mechanisms::CapFall(self, kMostFall);
    mechanisms::Ride(self, other, mechanisms::DefaultRide());
}

void qvl_Object_obj_platformtimed_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    const double left = kit::Num(self, V::time) - 1;
    kit::Set(self, V::time, left);
    if (kit::Gt(left, 0)) {
        kit::Set(self, V::alarm, kSecond, 0);
        return;
    }
    kit::Set(self, V::gravity, kDropGravity);
    kit::Set(self, V::friction, kDropFriction);
}

void qvl_Object_obj_platformtimed_Other_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

// The digit is the count's last one: the number sprite's ten frames wrap.
void qvl_Object_obj_platformtimed_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value x = kit::Get(self, V::x), y = kit::Get(self, V::y);
    kit::Call(B::draw_sprite, self, other, kit::Get(self, V::sprite_index), 0, x, y);
    const double time = kit::Num(self, V::time);
    if (kit::Gt(time, 0)) kit::Call(B::draw_sprite, self, other, R::spr_numbers, std::trunc(time), x.Real() + kDigitX, y.Real() + kDigitY);
}
