// The physics parent: whatever moves by the engine's speeds and gravity stays on the terrain. The
// step only adjusts speeds and position; the engine's motion after the step moves the instance.
// Every box edge is read afresh, so each pass of a loop sees the position the loop just moved to.
#include "level_runtime/Parents.h"

#include "Object/Instance.h"
#include "kit/Kit_Queries.h"

using namespace parents;

namespace {

// A wall ahead is looked for in a 2-pixel strip at the leading edge without its top row and the
// lowest 4, so the ground under the feet and the rise of a slope are no walls.
bool WallAhead(CInstance* self, CInstance* other, const kit::Value& h) {
    const Box b = BoxOf(self);
    if (kit::Gt(h, 0)) return Rect(self, other, b.r, b.t + 1, b.r + 1, b.b - 4, R::obj_solid, false);
    if (kit::Lt(h, 0)) return Rect(self, other, b.l - 1, b.t + 1, b.l, b.b - 4, R::obj_solid, false);
    return false;
}

// Out of a wall, a pixel a pass: moving left while the right edge's column (without the top 4 rows
// and the lowest 4) meets a solid, or right while the left edge's does. A mover sunk into a long
// floor crosses all of it this way in one step, so the passes over a solid that answers by its box
// alone are taken together: every position whose edge column is still inside that box meets it
// (the rows stay, and the column moves monotonically with x), so the walk goes on straight from the
// first position past the box. The positions are the ones the single-pixel moves reach, the same
// float narrowing included, and the walk ends where the pixel walk ends.
void OutOfWall(CInstance* self, bool right) {
    const double step = right ? -1 : 1;
    const CompiledVariable& edgeOf = right ? V::bbox_right : V::bbox_left;
    for (;;) {
        const Box b = BoxOf(self);
        const double edge = right ? b.r : b.l;
        CInstance* wall = kit::RectangleHit(B::collision_rectangle, self, edge, b.t + 4, edge, b.b - 4, R::obj_solid, true, false);
        if (wall == nullptr) return;
        const float x0 = self->x;
        if (wall == self || wall->preciseCollision || self->MayPoseSkeleton()) {
            kit::Set(self, V::x, static_cast<double>(x0) + step);
            continue;
        }
        // The x `k` pixel moves on from x0, and whether the edge column there is still inside the
        // wall's box (it is at k = 0).
        const auto at = [&](long k) {
            float v = x0;
            for (long i = 0; i < k; ++i) v = static_cast<float>(static_cast<double>(v) + step);
            return v;
        };
        const double bound = right ? wall->bbox_left : wall->bbox_right;
        const auto inside = [&](long k) {
            kit::Set(self, V::x, static_cast<double>(at(k)));
            const double e = kit::Num(self, edgeOf);
            return right ? e >= bound : e <= bound;
        };
        // The last move still inside: about as many moves as columns to the box's far side.
        long last = static_cast<long>(std::fabs(edge - bound));
        if (inside(last))
            while (inside(last + 1)) ++last;
        else
            while (last > 0 && !inside(--last)) {}
        kit::Set(self, V::x, static_cast<double>(at(last + 1)));
    }
}

// A platform found in this frame's fall is landed on when the bottom edge is less than 5 pixels
// below where the platform's top was before its last move.
void Land(CInstance* self, CInstance* other) {
    const kit::Value v = kit::Get(self, V::vspeed);
    if (!kit::Gt(v, 0)) return;
    const Box b = BoxOf(self);
    const kit::Value floor = Find(self, other, b.l, b.b, b.r, b.b + v.Real(), R::obj_solidtop, false);
    if (kit::Ne(floor, kit::kNoone) && kit::Lt(b.b, kit::GetOf(floor.Int(), V::yprevious).Real() + 5)) {
        const double y = kit::Num(self, V::y);
        kit::Set(self, V::y, kit::GetOf(floor.Int(), V::y).Real() + std::floor(y - b.b - 0.9));
    }
    if (kit::Gt(kit::Get(self, V::vspeed), kFallCap)) kit::Set(self, V::vspeed, kFallCap);
}

// True when no slope met the rows from the bottom to 4 below it and the mover was left where it was:
// then no slope meets the row under its feet either.
bool FollowSlopes(CInstance* self, CInstance* other) {
    Box b = BoxOf(self);
    const bool below = Rect(self, other, b.l, b.b, b.r, b.b + 4, R::obj_slopeparent, true);
    if (below && !Rect(self, other, b.l, b.b - 4, b.r, b.b - 4, R::obj_slopeparent, true) && Is(self, V::vspeed, 0))
        kit::Set(self, V::y, kit::Num(self, V::y) + 4);
    b = BoxOf(self);
    const auto inSlope = [&] {
        const Box now = BoxOf(self);
        return Rect(self, other, now.l, now.b - 4, now.r, now.b, R::obj_slopeparent, true);
    };
    // Sunk deeper than the row 8 above the bottom, it is left where it is.
    if (!inSlope() || Rect(self, other, b.l, b.b - 8, b.r, b.b - 8, R::obj_slopeparent, true)) return !below;
    while (inSlope()) kit::Set(self, V::y, kit::Num(self, V::y) - 1);
    return false;
}

// Standing on the row below; the row 4 above the bottom keeps a mover passing up through a one-way
// platform from standing on it. `noSlopeBelow`: the row below is known to meet no slope.
void Ground(CInstance* self, CInstance* other, bool noSlopeBelow) {
    const Box b = BoxOf(self);
    const bool stands = (Rect(self, other, b.l, b.b + 1, b.r, b.b + 1, R::obj_solidtop, false) &&
                         !Rect(self, other, b.l, b.b - 4, b.r, b.b - 4, R::obj_solidtop, false)) ||
                        (!noSlopeBelow && Rect(self, other, b.l, b.b + 1, b.r, b.b + 1, R::obj_slopeparent, true));
    if (stands) {
        kit::Set(self, V::gravity, 0);
        if (kit::Gt(kit::Get(self, V::vspeed), 0)) kit::Set(self, V::vspeed, 0);
    } else {
        kit::Set(self, V::gravity, kGravity);
    }
}

// Only full solids stop a rise; the strips are a pixel narrower on each side than the box.
void Ceiling(CInstance* self, CInstance* other) {
    const kit::Value v = kit::Get(self, V::vspeed);
    if (!kit::Lt(v, 0)) return;
    Box b = BoxOf(self);
    if (!Rect(self, other, b.l + 1, b.t + v.Real() - 1, b.r - 1, b.t - 1, R::obj_solid, true)) return;
    for (; Rect(self, other, b.l + 1, b.t, b.r - 1, b.t, R::obj_solid, true); b = BoxOf(self))
        kit::Set(self, V::y, kit::Num(self, V::y) + 1);
    kit::Set(self, V::vspeed, 0);
}

}  // namespace

void qvl_Object_obj_physicsparent_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventUser(self, other, 3);
    kit::EventUser(self, other, 4);
}

// Walls: turn back, then push the right edge and then the left edge out, a pixel per pass.
void qvl_Object_obj_physicsparent_Other_13(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value h = kit::Get(self, V::hspeed);
    if (!WallAhead(self, other, h)) return;
    kit::Set(self, V::hspeed, -h.Real());
    OutOfWall(self, true);
    OutOfWall(self, false);
}

// Floors, slopes, gravity, ceilings and the fall out of the room.
void qvl_Object_obj_physicsparent_Other_14(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Land(self, other);
    Ground(self, other, FollowSlopes(self, other));
    Ceiling(self, other);
    if (kit::Gt(kit::Get(self, V::bbox_top), kit::Get(self, V::room_height))) kit::Destroy(self, other);
}

// A block bumped from below throws up what stands on it.
static_assert(R::obj_blockparent == 325);
void qvl_Object_obj_physicsparent_Collision_325(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Lt(kit::Get(other, V::vspeed), 0)) kit::Set(self, V::vspeed, -4);
}
