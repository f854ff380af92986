/*
 * Helpers shared by the form objects: they check that the player exists, test its held direction
 * keys, draw sprites with the player's invert flash, wrap collision checks, and handle an instance
 * held by id. The carried-instance helpers take the id that CarriedBumper or another Create
 * returned, and they act on it only inside a with-block on that id.
 */
#include "forms/Forms.h"

#include "kit/Kit_Draw.h"
#include "level_runtime/Parents.h"

namespace forms {

bool HasPlayer(CInstance* self, CInstance* other) {
    return kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo));
}

// True only when direct is exactly 1 with right held, or exactly -1 with left held; any other
// direct, such as 0, gives false.
bool Forward(CInstance* self, CInstance* other, double direct) {
    return (kit::Eq(direct, 1) && Held(self, other, kVkRight)) || (kit::Eq(direct, -1) && Held(self, other, kVkLeft));
}

void DrawInPlace(CInstance* self, CInstance* other, double sprite, double frame, double x, double y, double xscale,
                 double angle, double alpha) {
    // With no player, nothing is drawn, since the flash flag is read from the player.
    if (!HasPlayer(self, other)) return;
    // A flash shader that failed to build leaves the plain picture.
    const bool flash = kit::Eq(kit::GetOf(R::obj_vorlo, V::isflashing), 1) &&
                       kit::Cond(kit::Call(B::shader_is_compiled, self, other, R::sha_invert));
    // The shader is reset straight after this one sprite, so only this picture is inverted.
    if (flash) kit::Call(B::shader_set, self, other, R::sha_invert);
    kit::DrawSpriteExt(B::draw_sprite_ext, self, sprite, frame, x, y, xscale, 1, angle, kWhite, alpha);
    if (flash) kit::Call(B::shader_reset, self, other);
}

double Round(CInstance* self, CInstance* other, double v) { return kit::Call(B::round, self, other, v).Real(); }

void DrawFacingInBox(CInstance* self, CInstance* other, double dx) {
    const double direct = kit::Num(self, V::direct);
    // For direct 1 the sprite is drawn at round(x) + dx; for direct -1 it is drawn mirrored at
    // round(x) + 16 + dx, so both faces fill the same 16-px box.
    kit::DrawSpriteExt(B::draw_sprite_ext, self, kit::Num(self, V::sprite_index), kit::Num(self, V::image_index),
                       Round(self, other, kit::Num(self, V::x)) + 8 - 8 * direct + dx, kit::Num(self, V::y), direct, 1, 0, kWhite, 1);
}

bool Rect(CInstance* self, CInstance* other, double l, double t, double r, double b, int object, bool precise) {
    return parents::Rect(self, other, l, t, r, b, object, precise);
}

bool PlaceMeeting(CInstance* self, CInstance* other, double x, double y, int object) {
    return kit::Cond(kit::Call(B::place_meeting, self, other, x, y, object));
}

int CarriedBumper(CInstance* self, CInstance* other, double x, double y) {
    const int bumper = kit::Create(self, other, x, y, R::obj_blockbumper);
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, bumper, [&] { kit::Set(s, V::alarm, 0, 0); });
    return bumper;
}

void MoveCarried(CInstance* self, CInstance* other, int id, double x, double y) {
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, id, [&] {
        kit::Set(s, V::x, x);
        kit::Set(s, V::y, y);
    });
}

void DestroyCarried(CInstance* self, CInstance* other, int id) {
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, id, [&] { kit::Destroy(s, o); });
}

void RunOver(CInstance* self, CInstance* enemy) {
    // Enemies at or above parents::kHard are ignored.
    if (!kit::Lt(kit::Get(enemy, V::hardness), parents::kHard)) return;
    // The combo is credited before the enemy's user event 0 runs in its own scope.
    parents::Combo(self, enemy, kit::Num(self, V::id), kit::Num(enemy, V::id), 1);
    parents::UserOf(self, enemy, kit::kOther, 0);
}

}  // namespace forms
