// The scorch sun keeps its place on the screen: shown one step after the section starts, it sits at
// the view's corner plus the position of the first pace-maker (screen pixels), which it makes when
// it shows, giving it its zone. Until then it sits unseen where it was placed, and touching it there
// already hurts. Every sun reads the first pace-maker, so several suns share one spot; nothing
// removes a pace-maker when its sun goes.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {
constexpr double kSpotX = 288, kSpotY = 48;
}  // namespace

void qvl_Object_obj_scorchsun_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::xmin, 0);
    kit::Set(self, V::xmax, kit::Get(self, V::room_width));
    kit::Set(self, V::hardness, 99);
    kit::Set(self, V::stomp, 2);
}

void qvl_Object_obj_scorchsun_Other_4(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::alarm, 1, 0);
}

// A text modifier on the sun sets its zone and removes itself; the sun waits a step for that.
void qvl_Object_obj_scorchsun_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Cond(kit::Call(B::place_meeting, self, other, kit::Get(self, V::x), kit::Get(self, V::y), R::obj_cc_text))) {
        kit::Set(self, V::alarm, 1, 0);
        return;
    }
    const int pacer = kit::Create(self, other, kSpotX, kSpotY, R::obj_scorchsun_movement);
    kit::SetOf(pacer, V::xmin, kit::Get(self, V::xmin));
    kit::SetOf(pacer, V::xmax, kit::Get(self, V::xmax));
    kit::Set(self, V::visible, 1);
}

// Read before the pace-maker's own motion this step, so the sun trails it by one step's move.
void qvl_Object_obj_scorchsun_Step_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    if (!kit::Eq(kit::Get(self, V::visible), 1)) return;
    kit::Set(self, V::x, kit::Num(self, V::view_xview, 0) + kit::NumOf(R::obj_scorchsun_movement, V::x));
    kit::Set(self, V::y, kit::Num(self, V::view_yview, 0) + kit::NumOf(R::obj_scorchsun_movement, V::y));
}
