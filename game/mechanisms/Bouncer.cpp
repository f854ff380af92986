// The bouncer: a springy pad that is not solid; a player falling through a narrow band of it is thrown
// up by its own bounce and then faster still. A solid just left of its picture turns it round.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr double kLaunch = -5.2;
constexpr double kPlay = 0.5;
// The band of the player's y, strictly between these distances above the pad's origin.
constexpr double kBandHigh = 25, kBandLow = 20;

}  // namespace

void qvl_Object_obj_bouncer_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Cond(kit::Call(B::position_meeting, self, other, kit::Num(self, V::x) - 25, kit::Num(self, V::y) + 4, R::obj_solid)))
        kit::Set(self, V::image_xscale, -1);
    kit::Set(self, V::image_speed, 0);
}

// A launch during the bounce goes on from the frame it shows.
static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_bouncer_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    CInstance* player = other;
    const double y = kit::Num(self, V::y);
    const kit::Value py = kit::Get(player, V::y);
    if (!kit::Lt(py, y - kBandLow) || !kit::Gt(py, y - kBandHigh) || !kit::Gt(kit::Get(player, V::vspeed), 0)) return;
    kit::Set(self, V::image_speed, kPlay);
    kit::Play(self, other, R::snd_spring);
    kit::EventUser(player, self, 1);
    kit::Set(player, V::vspeed, kLaunch);
}

void qvl_Object_obj_bouncer_Other_7(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_index, 0);
}
