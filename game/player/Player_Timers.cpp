// The player's alarms: the ends of short poses and flags, the blink of the short invulnerability,
// the skid dust and the air bubbles that run for the player's whole life, and the power-up actions
// of the action key and of a spin jump's two throws. User events 6 and 7 arm the blink and the kick
// pose.
#include "level/Level_Build.h"
#include "player/Player.h"

namespace {

constexpr int kBlinkFrames = 4;
constexpr int kInvulnerableFrames = 120;
constexpr int kSkidDustFrames = 8;
constexpr int kSpinThrowFrames = 10;
constexpr int kThrowPoseFrames = 9;

void Arm(CInstance* self, int alarm, double frames) { kit::Set(self, V::alarm, frames, alarm); }

bool PowerUp(double form) { return kit::Eq(kit::GetGlobal(V::powerup), form); }
bool Exists(CInstance* self, CInstance* other, int object) {
    return kit::Cond(kit::Call(B::instance_exists, self, other, object));
}
// At most one alive, so a second may be thrown while the first flies.
bool AtMostOne(CInstance* self, CInstance* other, int object) {
    return kit::Le(kit::Call(B::instance_number, self, other, object), 1);
}

// Creates `object` at (x + dx, y + dy) and runs `body` on it with the player as other.
template <class Body> void CreateAnd(CInstance* self, CInstance* other, int object, double dx, double dy, Body&& body) {
    const kit::Value id = kit::Create(self, other, kit::Num(self, V::x) + dx, kit::Num(self, V::y) + dy, object);
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, id.Int(), [&] { body(s, o); });
}

// A projectile leaves with `factor` × the player's facing, plus the player's own speed when it
// carries it along.
void Throw(CInstance* self, CInstance* other, int object, double dx, double dy, double factor, bool carried) {
    CreateAnd(self, other, object, dx, dy, [&](CInstance* shot, CInstance* player) {
        const double base = carried ? kit::Num(player, V::hspeed) : 0.0;
        kit::Set(shot, V::hspeed, base + factor * kit::Num(player, V::direct));
    });
}

// One of a spin jump's throws, forward (+1) or backward (-1): the forms that shoot, with the same
// limits as the action key, but no pose and never the player's own speed.
void SpinThrow(CInstance* self, CInstance* other, double way) {
    if (PowerUp(2) && AtMostOne(self, other, R::obj_fireball))
        Throw(self, other, R::obj_fireball, 0, 16, 3 * way, false);
    else if (PowerUp(3) && AtMostOne(self, other, R::obj_hammer))
        Throw(self, other, R::obj_hammer, 0, 16, 1.5 * way, false);
    else if ((PowerUp(8) || PowerUp(14)) && !Exists(self, other, R::obj_iceball))
        Throw(self, other, R::obj_iceball, 0, 16, 3 * way, false);
    else if (PowerUp(9) && AtMostOne(self, other, R::obj_superball))
        Throw(self, other, R::obj_superball, 0, 16, 2 * way, false);
    else if (PowerUp(11) && AtMostOne(self, other, R::obj_shuriken))
        Throw(self, other, R::obj_shuriken, 0, 20, 5 * way, false);
    else if (PowerUp(21) && AtMostOne(self, other, R::obj_pyreball))
        Throw(self, other, R::obj_pyreball, 0, 16, 3 * way, false);
}

// The action key's throw: the pose first, then the projectile.
void PoseAndThrow(CInstance* self, CInstance* other, int object, double dx, double dy, double factor, bool carried) {
    kit::Set(self, V::firing, kThrowPoseFrames);
    Throw(self, other, object, dx, dy, factor, carried);
}

void Form(CInstance* self, CInstance* other, int object, double dy) {
    kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y) + dy, object);
}

}  // namespace

// Alarm 0: the thrown item has left the hands.
void qvl_Object_obj_vorlo_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::holding, 0);
}

// Alarms 1 and 2 alternate while the short invulnerability lasts: faded, then opaque.
void qvl_Object_obj_vorlo_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_alpha, 0.4);
    Arm(self, 2, kBlinkFrames);
}

void qvl_Object_obj_vorlo_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_alpha, 1);
    if (kit::Eq(kit::Get(self, V::invincible), 1)) Arm(self, 1, kBlinkFrames);
}

void qvl_Object_obj_vorlo_Alarm_3(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::invincible, 0);
}

void qvl_Object_obj_vorlo_Alarm_4(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::netsmack, 0);
}

// Alarm 5, for the player's whole life: a puff of dust every 8 frames while the skid sound plays,
// on the side the player faces, or behind it while it clings to a wall.
void qvl_Object_obj_vorlo_Alarm_5(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Eq(kit::Get(self, V::skidnow), 1)) {
        const kit::Value direct = kit::Get(self, V::direct);
        const bool onWall = kit::Eq(kit::Get(self, V::state), 4);
        const bool ahead = (kit::Eq(direct, 1) && !onWall) || (kit::Eq(direct, -1) && onWall);
        CreateAnd(self, other, R::obj_smoke, ahead ? 1 : -8, 24, [](CInstance* puff, CInstance*) {
            kit::Set(puff, V::sprite_index, R::spr_skidsmoke);
            kit::Set(puff, V::depth, -6);
        });
    }
    Arm(self, 5, kSkidDustFrames);
}

void qvl_Object_obj_vorlo_Alarm_6(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::iamkicking, 0);
}

// Alarm 7: a spin jump's forward throw; the backward one follows 10 frames later either way.
void qvl_Object_obj_vorlo_Alarm_7(CInstance* self, CInstance* other) {
    QVL_TRACE();
    SpinThrow(self, other, 1);
    Arm(self, 8, kSpinThrowFrames);
}

void qvl_Object_obj_vorlo_Alarm_8(CInstance* self, CInstance* other) {
    QVL_TRACE();
    SpinThrow(self, other, -1);
}

// Alarm 9, for the player's whole life: a bubble in front of the face now and then under water.
void qvl_Object_obj_vorlo_Alarm_9(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Eq(kit::Get(self, V::isswim), 1))
        kit::Create(self, other, kit::Num(self, V::x) - 2 + 6 * kit::Num(self, V::direct), kit::Num(self, V::bbox_top) + 7,
                    R::obj_bubble);
    Arm(self, 9, 24 + kit::Call(B::random, self, other, 96).Real());
}

// Alarm 10, the action key: the form's attack or its change into another form, only with the
// controls on, empty hands and no spin. A ducking player acts only as the brakka statue.
void qvl_Object_obj_vorlo_Alarm_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Eq(kit::Get(self, V::disablecontrols), 0) || !kit::Eq(kit::Get(self, V::holding), 0) ||
        !kit::Eq(kit::Get(self, V::stompstyle), 0))
        return;
    if (PowerUp(5) && !Exists(self, other, R::obj_spinner) && player::Held(self, other, player::kVkDown)) {
        Form(self, other, R::obj_statue, 0);
        return;
    }
    if (!kit::Eq(kit::Get(self, V::isduck), 0)) return;
    if (PowerUp(2) && AtMostOne(self, other, R::obj_fireball))
        PoseAndThrow(self, other, R::obj_fireball, 0, 16, 3, false);
    else if (PowerUp(3) && AtMostOne(self, other, R::obj_hammer))
        PoseAndThrow(self, other, R::obj_hammer, 0, 16, 1.5, true);
    else if ((PowerUp(4) || PowerUp(5)) && !Exists(self, other, R::obj_spinner))
        Form(self, other, R::obj_spinner, 0);
    else if (PowerUp(7) && !Exists(self, other, R::obj_minibomb))
        PoseAndThrow(self, other, R::obj_minibomb, -4, 16, 1.5, true);
    else if ((PowerUp(8) || (PowerUp(14) && kit::Eq(kit::Get(self, V::isswim), 0))) && !Exists(self, other, R::obj_iceball))
        PoseAndThrow(self, other, R::obj_iceball, 0, 16, 3, false);
    else if (PowerUp(9) && AtMostOne(self, other, R::obj_superball))
        PoseAndThrow(self, other, R::obj_superball, 0, 16, 2, false);
    else if (PowerUp(11) && AtMostOne(self, other, R::obj_shuriken))
        PoseAndThrow(self, other, R::obj_shuriken, 0, 20, 5, false);
    else if (PowerUp(16) && AtMostOne(self, other, R::obj_boomerang_b))
        PoseAndThrow(self, other, R::obj_boomerang_b, -8, 16, 1.5, false);
    else if (PowerUp(20) && !Exists(self, other, R::obj_rockroller))
        Form(self, other, R::obj_rockroller, 10);
    else if (PowerUp(21) && AtMostOne(self, other, R::obj_pyreball))
        PoseAndThrow(self, other, R::obj_pyreball, 0, 16, 3, false);
    else if (PowerUp(23) && !Exists(self, other, R::obj_karateattack))
        Form(self, other, R::obj_karateattack, 0);
}

// User event 6: the short invulnerability after a hit or after the star; nothing while the star
// still runs.
void qvl_Object_obj_vorlo_Other_16(CInstance* self, CInstance*) {
    QVL_TRACE();
    if (kit::Eq(kit::Get(self, V::invincible), -1)) return;
    kit::Set(self, V::invincible, 1);
    Arm(self, 1, 1);
    Arm(self, 3, kInvulnerableFrames);
}

// User event 7: the kick pose, for 10 frames.
void qvl_Object_obj_vorlo_Other_17(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::iamkicking, 1);
    Arm(self, 6, 10);
}
