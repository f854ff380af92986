// The player's side of every contact: a hit costs the mount, the shoe or a hit point (and the form),
// and a stomp bounces it up.
#include "player/Player.h"

namespace {

void DestroyAll(CInstance* self, CInstance* other, int object) {
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, object, [&] { kit::Call(B::instance_destroy, s, o); });
}

}  // namespace

// User event 0: a hit. The star and the short invulnerability after a hit both shield it entirely.
void qvl_Object_obj_vorlo_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    using namespace player;
    if (!Is(self, V::invincible, 0)) return;
    kit::EventUser(self, other, 6);
    const kit::Value pallik = kit::GetGlobal(V::pallik);
    if (kit::Eq(pallik, 0)) {
        if (!kit::Cond(kit::GetOf(R::obj_levelmanager, V::keeppowerup))) kit::SetGlobal(V::powerup, 1);
        kit::Set(self, V::health, kit::Num(self, V::health) - 1);
        const double daredevil = kit::GetOf(R::obj_levelmanager, V::daredevil).Real();
        if (Is(self, V::health, 0) || std::trunc(daredevil) >= 1) {
            kit::Call(B::instance_create, self, other, kit::Get(self, V::x), kit::Get(self, V::y), R::obj_deadvorlo);
            kit::Call(B::instance_destroy, self, other);
        } else {
            kit::Play(self, other, R::snd_warp);
            kit::Play(self, other, R::snd_ow);
        }
        return;
    }
    if (kit::Eq(pallik, 1)) {
        // The mount runs off from where it stood; a mount already gone leaves only the ride to end.
        if (kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_pallik)))
            kit::Call(B::instance_create, self, other, kit::GetOf(R::obj_pallik, V::x), kit::GetOf(R::obj_pallik, V::y),
                      R::obj_pallik_runaway);
        DestroyAll(self, other, R::obj_pallik);
    } else if (kit::Eq(pallik, 2)) {
        kit::Set(self, V::stompstyle, 0);
        kit::Play(self, other, R::snd_magic);
        kit::Play(self, other, R::snd_ow);
        kit::Call(B::instance_create, self, other, kit::Get(self, V::x), kit::Num(self, V::y) + 16, R::obj_statuesmoke);
        DestroyAll(self, other, R::obj_pellodshoe);
    }
    kit::SetGlobal(V::pallik, 0);
    kit::Set(self, V::visible, 1);
}

// User event 1: the stomp bounce. Held jump key: the low gravity of a held jump. One pixel up, so
// the top just stomped is not ground in the next frame.
void qvl_Object_obj_vorlo_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    using namespace player;
    kit::Set(self, V::jumpnow, Held(self, other, kVkShift) ? 1 : 2);
    kit::Set(self, V::state, 2);
    kit::Set(self, V::vspeed, -4);
    kit::Set(self, V::y, kit::Num(self, V::y) - 1);
    kit::Set(self, V::squirrelpropel, 0);
}
