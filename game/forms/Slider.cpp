// The slide: down a slope with any suit, or the shell and penguin suits' slide on the ground, for as
// long as Down is held. The player keeps its own falling, jumping and drawing; the slide drives its
// horizontal motion, lends it its look, keeps it unhurt and defeats the enemies in the way.
#include "forms/Forms.h"

using namespace forms;

namespace {

enum Type { kSlope = 0, kShellSlide = 1, kBellySlide = 2 };
constexpr double kMaxSpeed = 3;
constexpr double kPush = 0.1;          // a slope's pull a step
constexpr double kSlopeFriction = 0.1, kSuitFriction = 0.02;
constexpr double kStopped = 0.05;
constexpr double kDustEvery = 8, kLookAfter = 6;
constexpr double kShell = 13, kPenguin = 14;

double N(CInstance* self, const CompiledVariable& v) { return kit::Num(self, v); }
bool Is(CInstance* self, const CompiledVariable& v, double value) { return kit::Eq(kit::Get(self, v), value); }
bool PowerUp(double p) { return kit::Eq(kit::GetGlobal(V::powerup), p); }

void Puff(CInstance* self, CInstance* other, double x, double y, int sprite, bool front) {
    const int smoke = kit::Create(self, other, x, y, R::obj_smoke);
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, smoke, [&] {
        kit::Set(s, V::sprite_index, sprite);
        if (front) kit::Set(s, V::depth, -6);
    });
}

}  // namespace

void qvl_Object_obj_slider_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::type, kSlope);
    OnPlayer(self, other, [](CInstance* p, CInstance*) {
        kit::Set(p, V::invincible, 1);
        kit::Set(p, V::disablecontrols, 1);
        kit::Set(p, V::skidnow, 2);   // the player's own look leaves the skid sound alone
    });
    kit::Set(self, V::hspeed, kit::GetOf(R::obj_vorlo, V::hspeed).Real());
    kit::Set(self, V::direct, kit::GetOf(R::obj_vorlo, V::direct).Real());
    player::Stop(self, other, R::snd_skid);
    kit::Set(self, V::hitpoint, 0);
    kit::Set(self, V::sprite_index, kit::CallScript(qvl_Script_scr_vorloslide, self, other));
    kit::Set(self, V::alarm, kDustEvery, 0);
}

// The shell or penguin slide, as the player's controls start it right after the Create.
void qvl_Object_obj_slider_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const bool penguin = PowerUp(kPenguin);
    kit::Set(self, V::type, penguin ? kBellySlide : kShellSlide);
    kit::Set(self, V::sprite_index, penguin ? R::spr_vorlo_penguin_swim : R::spr_vorlo_shell_ducking);
    kit::Set(self, V::image_speed, 0.3);
    OnPlayer(self, other, [](CInstance* p, CInstance*) { kit::Set(p, V::isduck, 1); });
    kit::Set(self, V::alarm, kLookAfter, 1);
}

// Dust where a foot is on a slope.
void qvl_Object_obj_slider_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const player::Box b = player::BoxOf(self);
    const double x = N(self, V::x), y = N(self, V::y);
    if (Rect(self, other, b.l - 3, b.b, b.l, b.b + 2, R::obj_slopeparent, true))
        Puff(self, other, x - 8, y + 24, R::spr_skidsmoke, true);
    if (Rect(self, other, b.r, b.b, b.r + 3, b.b + 2, R::obj_slopeparent, true))
        Puff(self, other, x + 1, y + 24, R::spr_skidsmoke, true);
    kit::Set(self, V::alarm, kDustEvery, 0);
}

// The shell closes; the penguin holds its belly pose.
void qvl_Object_obj_slider_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    if (Is(self, V::type, kShellSlide)) {
        kit::Set(self, V::sprite_index, R::spr_inshell);
    } else {
        kit::Set(self, V::image_speed, 0);
        kit::Set(self, V::image_index, 2);
    }
}

void qvl_Object_obj_slider_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    // Letting go of Down ends the slide before anything else.
    if (!HasPlayer(self, other) || !Held(self, other, kVkDown)) {
        kit::Destroy(self, other);
        return;
    }
    const double hspeed0 = N(self, V::hspeed), direct = N(self, V::direct), x = N(self, V::x);
    double py = 0;
    OnPlayer(self, other, [&](CInstance* p, CInstance*) {
        kit::Set(p, V::hspeed, hspeed0);
        kit::Set(p, V::direct, direct);
        kit::Set(p, V::x, x);
        py = N(p, V::y);
        kit::Set(p, V::invincible, 1);
    });
    kit::Set(self, V::y, py);
    if (Is(self, V::type, kSlope)) {
        kit::Set(self, V::sprite_index, kit::CallScript(qvl_Script_scr_vorloslide, self, other));
        kit::Set(self, V::mask_index, PowerUp(0) ? R::spr_smallmask : R::spr_bigmask);
    } else {
        if ((Is(self, V::type, kShellSlide) && !PowerUp(kShell)) || (Is(self, V::type, kBellySlide) && !PowerUp(kPenguin)))
            kit::Destroy(self, other);
        if (Pressed(self, other, kVkShift) && kit::Lt(PlayerNum(V::state), 2)) {
            kit::Play(self, other, R::snd_jump);
            OnPlayer(self, other, [](CInstance* p, CInstance*) {
                kit::Set(p, V::vspeed, -3);
                kit::Set(p, V::state, 2);
            });
        }
        if (Is(self, V::type, kBellySlide))
            kit::Set(self, V::direct, kit::Gt(kit::Get(self, V::hspeed), 0) ? 1 : -1);
        else if (Is(self, V::sprite_index, R::spr_inshell))
            kit::Set(self, V::image_speed, N(self, V::speed) / 6);
    }
    // Each foot on a slope pulls the slide down that slope; both cancel out.
    const player::Box b = player::BoxOf(self);
    const bool rightFoot = Rect(self, other, b.r, b.b, b.r, b.b + 2, R::obj_slopeparent, true);
    if (rightFoot) kit::Set(self, V::hspeed, N(self, V::hspeed) - kPush);
    const bool leftFoot = Rect(self, other, b.l, b.b, b.l, b.b + 2, R::obj_slopeparent, true);
    if (leftFoot) kit::Set(self, V::hspeed, N(self, V::hspeed) + kPush);
    if (kit::Gt(kit::Get(self, V::hspeed), kMaxSpeed)) kit::Set(self, V::hspeed, kMaxSpeed);
    if (kit::Lt(kit::Get(self, V::hspeed), -kMaxSpeed)) kit::Set(self, V::hspeed, -kMaxSpeed);
    // Only flat ground slows it.
    if (kit::Lt(PlayerNum(V::state), 2) && !rightFoot && !leftFoot) {
        kit::Set(self, V::friction, Is(self, V::type, kSlope) ? kSlopeFriction : kSuitFriction);
        if (kit::Lt(std::fabs(N(self, V::hspeed)), kStopped)) kit::Destroy(self, other);
    } else {
        kit::Set(self, V::friction, 0);
    }
    // A wall ahead, the speed's reach included: the shell bounces off it, the others end.
    const double h = N(self, V::hspeed);
    const player::Box w = player::BoxOf(self);
    const bool wall = (kit::Gt(h, 0) && Rect(self, other, w.r, w.t + 4, w.r + 1 + h, w.b - 1, R::obj_solid, false)) ||
                      (kit::Lt(h, 0) && Rect(self, other, w.l - 1 + h, w.t + 4, w.l, w.b - 1, R::obj_solid, false));
    if (!wall) return;
    if (Is(self, V::type, kShellSlide)) {
        kit::Play(self, other, R::snd_bump);
        const double sx = N(self, V::x), sy = N(self, V::y);
        kit::Create(self, other, sx - 8, sy + 16, R::obj_blockbumper);
        const double side = kit::Call(B::sign, self, other, h).Real();
        Puff(self, other, sx + side * 8, sy + 24, R::spr_shellbump, false);
        kit::Set(self, V::hspeed, -h);
    } else {
        kit::Destroy(self, other);
    }
}

// Enemies skip their own contact with the player while a slide runs: the slide deals with them.
static_assert(R::obj_enemyparent == 321);
void qvl_Object_obj_slider_Collision_321(CInstance* self, CInstance* other) {
    QVL_TRACE();
    RunOver(self, other);
}

// The slide draws nothing: the player draws itself in the slide's look. The slide's depth puts this
// before the player's own drawing.
void qvl_Object_obj_slider_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!HasPlayer(self, other)) return;
    const kit::Value sprite = kit::Get(self, V::sprite_index), frame = kit::Get(self, V::image_index);
    OnPlayer(self, other, [&](CInstance* p, CInstance*) {
        kit::Set(p, V::sprite_index, sprite);
        kit::Set(p, V::image_index, frame);
    });
}

void qvl_Object_obj_slider_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    OnPlayer(self, other, [](CInstance* p, CInstance*) {
        kit::Set(p, V::invincible, 0);
        kit::Set(p, V::disablecontrols, 0);
        kit::Set(p, V::skidnow, 0);
    });
}
