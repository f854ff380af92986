// The star's invincibility: it lasts until its alarm 0, which a later star sets back to the full
// count. While it runs it rides on the player (or on the pipe traveller that stands in for it),
// keeps the player's `invincible` at -1, flashes it, throws sparkles and kills what it touches. At
// its end the star music stops, the level music comes back and the player keeps the short blinking
// invincibility of a power-up. A section change carries the time left.
#include "forms/Forms.h"
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr double kLasts = 1000;
constexpr double kSparkleEvery = 8, kFlashEvery = 4;
constexpr double kRiding = -6, kInPipe = 10;   // over the player; behind the pipe with the traveller
constexpr double kSpread = 16;                 // a sparkle lands anywhere in a 16 x 16 square
constexpr double kCarryOver = 5;               // fewer steps left than this end with the section

bool Exists(CInstance* self, CInstance* other, int object) {
    return kit::Cond(kit::Call(B::instance_exists, self, other, object));
}

void Follow(CInstance* self, int object, double depth) {
    kit::Set(self, V::x, kit::GetOf(object, V::x));
    kit::Set(self, V::y, kit::GetOf(object, V::y));
    kit::Set(self, V::depth, depth);
}

// isflashing on every instance of `object`: toggled, or `to` when given.
void Flash(CInstance* self, CInstance* other, int object, double to = -1) {
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, object, [&] { kit::Set(s, V::isflashing, to >= 0 ? to : (Is(s, V::isflashing, 0) ? 1 : 0)); });
}

}  // namespace

void qvl_Object_obj_invincibility_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hitpoint, 0);
    kit::Set(self, V::alarm, kLasts, 0);
    kit::Set(self, V::alarm, 1, 1);
    kit::Set(self, V::alarm, kFlashEvery, 2);
}

// Where the player was before this step's move: the step comes before the motion.
void qvl_Object_obj_invincibility_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Exists(self, other, R::obj_vorlo)) {
        Follow(self, R::obj_vorlo, kRiding);
        forms::OnPlayer(self, other, [](CInstance* p, CInstance*) { kit::Set(p, V::invincible, -1); });
        kit::Set(self, V::visible, 1);
    } else if (Exists(self, other, R::obj_warpvorlo)) {
        Follow(self, R::obj_warpvorlo, kInPipe);
        kit::Set(self, V::visible, 1);
    } else {
        kit::Set(self, V::visible, 0);   // the time runs on
    }
}

void qvl_Object_obj_invincibility_Alarm_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Flash(self, other, R::obj_vorlo);
    Flash(self, other, R::obj_warpvorlo);
    kit::Set(self, V::alarm, kFlashEvery, 2);
}

// A sparkle somewhere around the top of the player; none while hidden.
void qvl_Object_obj_invincibility_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Is(self, V::visible, 1)) {
        const double ry = kit::Call(B::random, self, other, kSpread).Real();
        const double rx = kit::Call(B::random, self, other, kSpread).Real();
        const int sparkle = kit::Create(self, other, kit::Num(self, V::x) - 8 + rx, kit::Num(self, V::y) - 8 + ry,
                                        R::obj_sparkletrail);
        kit::SetOf(sparkle, V::depth, kit::Get(self, V::depth));
    }
    kit::Set(self, V::alarm, kSparkleEvery, 1);
}

// Every enemy it touches goes up the star's own combo, unless it is too hard or the star is hidden.
static_assert(R::obj_enemyparent == 321);
void qvl_Object_obj_invincibility_Collision_321(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Is(self, V::visible, 1) || !kit::Lt(kit::Get(other, V::hardness), kHard)) return;
    Combo(self, other, kit::Num(self, V::id), kit::Num(other, V::id), 1);
    kit::Set(other, V::hitpoints, 0);
    UserOf(self, other, kit::kOther, 0);
}

void qvl_Object_obj_invincibility_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::audio_stop_sound, self, other, R::snd_glimmon);
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, R::obj_levelmanager, [&] { kit::Set(s, V::alarm, 1, 0); });
    forms::OnPlayer(self, other, [](CInstance* p, CInstance* by) {
        kit::Set(p, V::isflashing, 0);
        kit::Set(p, V::invincible, 1);
        kit::EventUser(p, by, 6);
    });
    Flash(self, other, R::obj_warpvorlo, 0);
    kit::Destroy(self, other);
}

// Enough time left goes on into the next section with its music still playing.
void qvl_Object_obj_invincibility_Other_5(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value left = kit::Get(self, V::alarm, 0);
    if (kit::Gt(left, kCarryOver)) kit::SetGlobal(V::star, left);
    else kit::Call(B::audio_stop_sound, self, other, R::snd_glimmon);
}
