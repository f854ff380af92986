#pragma once
// What the parents of moving things, enemies and blocks share: comparisons of self's numbers, the
// terrain tests by rectangle, and events fired on another instance.
#include <cmath>

#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace parents {

constexpr double kFallCap = 4;     // the fastest fall
constexpr double kGravity = 0.25;  // pull while airborne
constexpr double kHard = 99;       // from this hardness on, bumps, bumpers and stomp waves do nothing

inline bool Is(CInstance* self, const CompiledVariable& v, double value) { return kit::Eq(kit::Get(self, v), value); }

// The integer box of the current position and mask, read afresh.
struct Box {
    double l, t, r, b;
};
inline Box BoxOf(CInstance* self) {
    return {kit::Num(self, V::bbox_left), kit::Num(self, V::bbox_top), kit::Num(self, V::bbox_right),
            kit::Num(self, V::bbox_bottom)};
}

// collision_rectangle: the instance found (noone when none).
inline kit::Value Find(CInstance* self, CInstance* other, double l, double t, double r, double b, int object,
                       bool precise, bool notme = false) {
    return kit::Call(B::collision_rectangle, self, other, l, t, r, b, object, precise ? 1 : 0, notme ? 1 : 0);
}
inline bool Rect(CInstance* self, CInstance* other, double l, double t, double r, double b, int object, bool precise) {
    return kit::Ne(Find(self, other, l, t, r, b, object, precise), kit::kNoone);
}

// A diagonal bouncer's turn against the terrain one step ahead (the super ball, the magic ring): a
// side speed at walls, a falling speed at anything standable (one-way tops too), a rising speed at
// walls only; then a fall into a slope turns both speeds at once.
inline void BounceOffTerrain(CInstance* self, CInstance* other) {
    const Box b = BoxOf(self);
    const double h = kit::Num(self, V::hspeed);
    if ((kit::Gt(h, 0) && Rect(self, other, b.r + h, b.t, b.r + h, b.b, R::obj_solid, false)) ||
        (kit::Lt(h, 0) && Rect(self, other, b.l + h, b.t, b.l + h, b.b, R::obj_solid, false)))
        kit::Set(self, V::hspeed, -h);
    const double v = kit::Num(self, V::vspeed);
    if ((kit::Gt(v, 0) && Rect(self, other, b.l, b.b + v, b.r, b.b + v, R::obj_solidtop, false)) ||
        (kit::Lt(v, 0) && Rect(self, other, b.l, b.t + v, b.r, b.t + v, R::obj_solid, false)))
        kit::Set(self, V::vspeed, -v);
    const double hNow = kit::Num(self, V::hspeed), vNow = kit::Num(self, V::vspeed);
    if (kit::Gt(vNow, 0) && kit::Cond(kit::Call(B::place_meeting, self, other, kit::Num(self, V::x) + hNow,
                                                  kit::Num(self, V::y) + vNow, R::obj_slopeparent))) {
        kit::Set(self, V::hspeed, -hNow);
        kit::Set(self, V::vspeed, -vNow);
    }
}

// with (target) event_user(n)
inline void UserOf(CInstance* self, CInstance* other, int target, int n) {
    kit::With(self, other, target, [&] { kit::EventUser(self, other, n); });
}

// A 100-point popup at (x, y).
inline void Popup100(CInstance* self, CInstance* other, double x, double y) {
    UserOf(self, other, kit::Create(self, other, x, y, R::obj_score), 0);
}

// A coin taken where it stands: its sound, one more coin, the popup there, a sparkle 8 px right and
// 8 px up, and the coin gone.
inline void CollectCoin(CInstance* self, CInstance* other) {
    kit::Play(self, other, R::snd_coin);
    kit::SetGlobal(V::coins, kit::GetGlobal(V::coins).Real() + 1);
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    Popup100(self, other, x, y);
    kit::Create(self, other, x + 8, y - 8, R::obj_sparkletrail);
    kit::Destroy(self, other);
}

// The start of a bump on `block`, whoever gives it: it rises and its user event 0 does what a bump
// does for its kind.
void Bump(CInstance* block, CInstance* other);

// A broken block's four shards, two from its middle flying right and two from its left edge flying
// left, wearing `sprite` (-1: the shard's own).
void Shatter(CInstance* self, CInstance* other, int sprite);

// A pulled-up dream-world enemy's carried form in the player's hands: an obj_vegenemy showing the
// enemy's sprite and frame, the player holding it. Its id; the enemy is left to go.
int CarriedForm(CInstance* self, CInstance* other);
// The player, spinning, is about to land on `floor`. Where that floor is a dream-world enemy's head
// platform, the enemy meets the player as its contact rule has it (the platform's top is the
// enemy's, so their boxes never touch). True when the floor is gone with its enemy: no landing.
bool SpinOntoCarrier(CInstance* player, CInstance* other, const kit::Value& floor);

// The combo step of `scorer` for hitting `victim`, with its note when `note`.
inline void Combo(CInstance* self, CInstance* other, double scorer, double victim, int note) {
    kit::CallScript(qvl_Script_scr_musicalscale, self, other, scorer, victim, note);
}

}  // namespace parents
