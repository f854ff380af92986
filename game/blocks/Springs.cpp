// Springs, the propeller block and the 3UP moon. The hold parent tells a spring when the player
// comes down on its top (user event 1); the spring throws, and its bounce plays once.
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr double kThrow = -5.2, kHighThrow = -6.7;
constexpr double kBounceSpeed = 0.5;   // four pictures in eight steps
constexpr double kPropellerSpeed = 0.15;
constexpr int kTimedLife = 500, kTimedBlink = 400, kBlinkHalf = 4;
constexpr double kDim = 0.4;
constexpr double kJumpKeyHeld = 1;     // the player's `jumpnow` when Shift was down at the jump

void BounceEnd(CInstance* self) {
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_index, 0);
}

bool Exists(CInstance* self, CInstance* other, int object) {
    return kit::Cond(kit::Call(B::instance_exists, self, other, object));
}

}  // namespace

// ---- Spring: every player is thrown as high, jump key or not ----

void qvl_Object_obj_spring_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, kBounceSpeed);
    kit::Play(self, other, R::snd_spring);
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, R::obj_vorlo, [&] {
        kit::EventUser(s, o, 1);
        kit::Set(s, V::vspeed, kThrow);
    });
}

void qvl_Object_obj_spring_Other_7(CInstance* self, CInstance*) {
    QVL_TRACE();
    BounceEnd(self);
}

// ---- Super spring: the player that landed goes higher with the jump key down ----

void qvl_Object_obj_spring_super_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, kBounceSpeed);
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, kit::kOther, [&] {
        kit::EventUser(s, o, 1);
        if (Is(s, V::jumpnow, kJumpKeyHeld)) {
            kit::Play(s, o, R::snd_superspring);
            kit::Play(s, o, R::snd_hoohoo);
            kit::Set(s, V::vspeed, kHighThrow);
        } else {
            kit::Play(s, o, R::snd_spring);
            kit::Set(s, V::vspeed, kThrow);
        }
    });
}

void qvl_Object_obj_spring_super_Other_7(CInstance* self, CInstance*) {
    QVL_TRACE();
    BounceEnd(self);
}

// ---- Timed spring: gone 500 steps after its first pick-up, blinking for the last 100 ----

void qvl_Object_obj_spring_timed_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    kit::Set(self, V::timed, 0);
}

void qvl_Object_obj_spring_timed_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    if (!Is(self, V::timed, 0) || !Is(self, V::held, 1)) return;
    kit::Set(self, V::timed, 1);
    kit::Set(self, V::alarm, kTimedLife, 0);
    kit::Set(self, V::alarm, kTimedBlink, 1);
}

void qvl_Object_obj_spring_timed_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_alpha, kDim);
    kit::Set(self, V::alarm, kBlinkHalf, 2);
}

void qvl_Object_obj_spring_timed_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_alpha, 1);
    kit::Set(self, V::alarm, kBlinkHalf, 1);
}

void qvl_Object_obj_spring_timed_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other))) kit::Play(self, other, R::snd_bump);
    kit::Destroy(self, other);
}

// However it goes, a fresh one comes back where the level put the first.
void qvl_Object_obj_spring_timed_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Num(self, V::xstart), y = kit::Num(self, V::ystart);
    kit::Create(self, other, x, y, R::obj_spring_timed);
    kit::Create(self, other, x, y, R::obj_smoke);
    kit::EventInherited(self, other);
}

// It never goes along into another section.
void qvl_Object_obj_spring_timed_Other_5(CInstance*, CInstance*) { QVL_TRACE(); }

// ---- Propeller block: held in the air, half the player's gravity is taken off again ----

void qvl_Object_obj_propellerblock_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    if (Is(self, V::held, 1) && Exists(self, other, R::obj_vorlo) && kit::Eq(kit::GetOf(R::obj_vorlo, V::state), 2)) {
        kit::Set(self, V::image_speed, kPropellerSpeed);
        kit::SetOf(R::obj_vorlo, V::vspeed,
                   kit::GetOf(R::obj_vorlo, V::vspeed).Real() - kit::GetOf(R::obj_vorlo, V::gravity).Real() / 2);
    } else {
        kit::Set(self, V::image_index, 0);
    }
}

// ---- 3UP moon: three lives through the popup, and the form stays as it is ----

static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_3upmoon_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    UserOf(self, other, kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_score), 8);
    kit::Destroy(self, other);
}
