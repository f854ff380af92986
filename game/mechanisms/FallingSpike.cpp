// The falling spike: hangs in its cell as a solid block until the player passes underneath, shakes
// for a while, then lets go and falls through everything until it has left the view. It hurts at a
// touch whatever it is doing.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr double kShake = 80;
constexpr double kGravity = 0.25;
constexpr double kFall = 4;
// The trigger window, exclusive at both ends: 160 px centred on the cell's middle.
constexpr double kLeftReach = 72, kRightReach = 88;

}  // namespace

void qvl_Object_obj_fallingspike_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::mysolid, kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_solid));
    kit::Set(self, V::ready, 0);
}

// The fall's cap is written here, so gravity adds one more step of it before the move (4.25 a step).
// A spike gone before it let go leaves its block hanging.
void qvl_Object_obj_fallingspike_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Eq(kit::Get(self, V::ready), 0)) {
        if (!kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo))) return;
        const double x = kit::Num(self, V::x);
        const kit::Value px = kit::GetOf(R::obj_vorlo, V::x);
        if (kit::Gt(px, x - kLeftReach) && kit::Lt(px, x + kRightReach) &&
            kit::Gt(kit::GetOf(R::obj_vorlo, V::y), kit::Get(self, V::y))) {
            kit::Set(self, V::ready, 1);
            kit::Set(self, V::image_speed, 1);
            kit::Set(self, V::alarm, kShake, 0);
        }
        return;
    }
    if (kit::Gt(kit::Get(self, V::vspeed), kFall)) kit::Set(self, V::vspeed, kFall);
    if (kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other))) kit::Destroy(self, other);
}

// It lets go: the block goes, the fall begins, the shaking stops on the first frame.
void qvl_Object_obj_fallingspike_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::With(self, other, kit::Get(self, V::mysolid).Int(), [&] { kit::Destroy(self, other); });
    kit::Set(self, V::gravity, kGravity);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_index, 0);
}

// Every step of contact hits the player again; its own rules decide what a hit does.
static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_fallingspike_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    CInstance* player = other;
    CInstance* spike = self;
    kit::EventUser(player, spike, 0);
}
