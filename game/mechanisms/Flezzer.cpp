// The flezzer: a flying creature the player can ride, flying straight on at half a pixel a step in
// the heading of the marker on its cell (left without one), only while near the view.
#include "mechanisms/Riding.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr double kFlap = 0.15;
constexpr double kFly = 0.5;

}  // namespace

void qvl_Object_obj_flezzer_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, kFlap);
    kit::Set(self, V::speed, kFly);
}

// The heading is read once; after this the markers mean nothing to it.
void qvl_Object_obj_flezzer_Other_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    struct Heading {
        int marker;
        double direction;
    };
    static constexpr Heading kHeadings[] = {{R::obj_up, 90}, {R::obj_down, 270}, {R::obj_right, 0}};
    const kit::Value x = kit::Get(self, V::x), y = kit::Get(self, V::y);
    double direction = 180;
    for (const Heading& h : kHeadings)
        if (kit::Cond(kit::Call(B::place_meeting, self, other, x, y, h.marker))) {
            direction = h.direction;
            break;
        }
    kit::Set(self, V::direction, direction);
}

// The speed written here moves it from the next step on.
void qvl_Object_obj_flezzer_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::speed, kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other)) ? 0 : kFly);
    mechanisms::Ride(self, other, mechanisms::DefaultRide());
}

void qvl_Object_obj_flezzer_Other_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}
