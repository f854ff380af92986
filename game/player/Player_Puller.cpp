// The pull pose: while the player pulls something out of the ground it is hidden and frozen and the
// puller stands in for it, times the pull (short for a light item, long for a heavy one) and then
// has the item turn into what it yields. Leaving the item, or the item going away, cancels the
// pull; however the puller ends, the player is given back.
#include "kit/Kit_Draw.h"
#include "player/Player.h"

using namespace player;

namespace {

constexpr double kWhite = 16777215;
constexpr double kLight = 20, kHeavy = 90;   // steps of a pull
constexpr double kFeet = 4;                  // how far below the player the item must still be touched

bool HasPlayer(CInstance* self, CInstance* other) {
    return kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo));
}

}  // namespace

void qvl_Object_obj_puller_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, R::obj_spinner, [&] { kit::Destroy(s, o); });
    kit::SetOf(R::obj_vorlo, V::hspeed, 0);
    kit::SetOf(R::obj_vorlo, V::visible, 0);
    kit::SetOf(R::obj_vorlo, V::disablecontrols, 1);
}

// A player that is gone has nothing to be given back (and setting it would be an error).
void qvl_Object_obj_puller_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!HasPlayer(self, other)) return;
    kit::SetOf(R::obj_vorlo, V::visible, 1);
    kit::SetOf(R::obj_vorlo, V::disablecontrols, 0);
}

// The pull is done: the item turns into what it yields, if it is still there.
void qvl_Object_obj_puller_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!HasPlayer(self, other)) return;
    kit::Play(self, other, R::snd_pickup);
    const kit::Value pulled = kit::Get(self, V::pulled);
    if (kit::Cond(kit::Call(B::instance_exists, self, other, pulled))) {
        if (kit::Eq(kit::GetOf(pulled.Int(), V::isheavy), 1)) kit::Play(self, other, R::snd_yah);
        CInstance* s = self;
        CInstance* o = other;
        kit::With(s, o, pulled.Int(), [&] { kit::EventUser(s, o, 7); });
    }
    kit::Destroy(self, other);
}

// Without a player there is nothing left to read: the puller goes and the step ends there.
void qvl_Object_obj_puller_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!HasPlayer(self, other)) {
        kit::Destroy(self, other);
        return;
    }
    const kit::Value px = kit::GetOf(R::obj_vorlo, V::x), py = kit::GetOf(R::obj_vorlo, V::y);
    if (kit::Cond(kit::Call(B::place_meeting, self, other, px, py.Real() + kFeet, kit::Get(self, V::pulled)))) {
        kit::Set(self, V::x, px);
        kit::Set(self, V::y, py);
    } else {
        kit::Destroy(self, other);
    }
}

void qvl_Object_obj_puller_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const bool heavy = kit::Eq(kit::GetOf(kit::Get(self, V::pulled).Int(), V::isheavy), 1);
    kit::Play(self, other, heavy ? R::snd_eeegh : R::snd_ya);
    kit::Set(self, V::alarm, heavy ? kHeavy : kLight, 0);
}

// The player's pose at the player's facing and transparency, inverted while it flashes; a flash
// shader that failed to build leaves the plain pose.
void qvl_Object_obj_puller_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!HasPlayer(self, other)) return;
    const bool flash = kit::Eq(kit::GetOf(R::obj_vorlo, V::isflashing), 1) &&
                       kit::Cond(kit::Call(B::shader_is_compiled, self, other, R::sha_invert));
    if (flash) kit::Call(B::shader_set, self, other, R::sha_invert);
    const double x = kit::Call(B::round, self, other, kit::Get(self, V::x)).Real();
    kit::DrawSpriteExt(B::draw_sprite_ext, self, R::spr_vorlo_pull, kit::GetGlobal(V::powerup).Real(), x,
                       kit::Get(self, V::y).Real(), kit::GetOf(R::obj_vorlo, V::direct).Real(), 1, 0, kWhite,
                       kit::GetOf(R::obj_vorlo, V::image_alpha).Real());
    if (flash) kit::Call(B::shader_reset, self, other);
}
