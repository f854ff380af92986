#pragma once
// What the forms share: the objects that take the player's place for a move (wall run, slide, spin,
// statue, rock roll, karate). The player is never replaced: a form writes a few of its variables
// when it starts, every step and when it ends, and ends by destroying itself.
//  - HasPlayer: every form's Step or End Step ends the form at the first step without a player
//    (it died or left), and its Draw draws nothing then.
//  - OnPlayer: every write on the player, above all each Destroy's hand-back, goes through a `with`
//    on the player, so a form ended after the player has gone writes nothing and reports nothing.
//  - DrawInPlace: the Draw of the forms that hide the player (wall run, spin, rock roll, karate):
//    their picture where the player would be, white, inverted while the player flashes (when the
//    flash shader is there).
//  - Keys: Held and Pressed read the keys the player's own controls read.
// A destroyed form is only marked: the handler that destroyed it still runs to its end, and its
// Destroy runs once.
#include "kit/Kit.h"
#include "player/Player.h"

namespace forms {

using player::Held;
using player::Pressed;
using player::kVkControl;
using player::kVkDown;
using player::kVkLeft;
using player::kVkRight;
using player::kVkShift;
using player::kVkUp;

constexpr double kWhite = 16777215;

bool HasPlayer(CInstance* self, CInstance* other);

// with (obj_vorlo) { body }: self is the player inside, `form` stays the form.
template <class Body> void OnPlayer(CInstance* self, CInstance* other, Body&& body) {
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, R::obj_vorlo, [&] { body(s, o); });
}
// The player's variable, 0 when there is none.
inline double PlayerNum(const CompiledVariable& v) { return kit::NumOf(R::obj_vorlo, v); }

// Forward held: the arrow key on the side the player faces.
bool Forward(CInstance* self, CInstance* other, double direct);

// draw_sprite_ext of the form's picture with the player's image_alpha, colour white, through the
// invert shader while the player flashes. Nothing without a player.
void DrawInPlace(CInstance* self, CInstance* other, double sprite, double frame, double x, double y, double xscale,
                 double angle, double alpha);

// round(v) as scripts round.
double Round(CInstance* self, CInstance* other, double v);

// The Draw of a 16-px carried item that faces `direct`: its sprite at its frame, mirrored about the
// middle of its box when facing left, `dx` further right.
void DrawFacingInBox(CInstance* self, CInstance* other, double dx = 0);

// The moves of a collision test: an instance of `object` in the rectangle.
bool Rect(CInstance* self, CInstance* other, double l, double t, double r, double b, int object, bool precise);
// place_meeting: self's mask at (x, y) meets `object`.
bool PlaceMeeting(CInstance* self, CInstance* other, double x, double y, int object);

// The carried block bumper, made at (x, y) to live as long as the form (its own removal is off).
int CarriedBumper(CInstance* self, CInstance* other, double x, double y);
// A carried instance moved, through a `with` on its id; nothing once it is gone.
void MoveCarried(CInstance* self, CInstance* other, int id, double x, double y);
void DestroyCarried(CInstance* self, CInstance* other, int id);

// An enemy the slide or the boulder runs into: below hardness 99 it is scored up the form's own
// combo and defeated; harder ones are passed.
void RunOver(CInstance* self, CInstance* enemy);

}  // namespace forms
