// The riding contract of moving platforms.
#include "mechanisms/Riding.h"

#include <cmath>

#include "qvl_module.h"
#include "qvl_resources.h"

namespace mechanisms {

// Default carry of the player with walls from the solid object: `carryX` on, no whole-`vspeed`
// rule, and `footing` -1, so `NoOtherFooting` is never called.
RideOptions DefaultRide() { return RideOptions{R::obj_vorlo, R::obj_solid}; }

namespace {

bool Finds(CInstance* self, CInstance* other, double l, double t, double r, double b, int object) {
    const kit::Value hit = kit::Call(B::collision_rectangle, self, other, l, t, r, b, object, 0, 0);
    return kit::Ne(hit, kit::kNoone);
}

// Whether the first standable instance under the rider's feet, if any, leaves the rider to this
// platform.
bool NoOtherFooting(CInstance* self, CInstance* other, const RideOptions& o, double top) {
    const kit::Value f = kit::Call(B::collision_rectangle, self, other, kit::GetOf(o.rider, V::bbox_left), top - 5,
                                   kit::GetOf(o.rider, V::bbox_right), top + 1, o.footing, 0, 1);
    if (kit::Eq(f, kit::kNoone)) return true;
    const int kind = kit::GetOf(f.Int(), V::object_index).Int();
    // Footing of a kind outside `ties` means the rider stands on something else, so this platform
    // lets go.
    if (kind != o.ties[0] && kind != o.ties[1]) return false;
    const kit::Value fy = kit::GetOf(f.Int(), V::y), y = kit::Get(self, V::y);
    // Example: this platform at y 96 and tied footing at y 100. The footing lies lower, so this
    // one holds. At equal y, the one with the smaller id holds.
    return kit::Gt(fy, y) || (kit::Eq(fy, y) && kit::Gt(kit::GetOf(f.Int(), V::id), kit::Get(self, V::id)));
}

}  // namespace

bool Ride(CInstance* self, CInstance* other, const RideOptions& o) {
    const double left = kit::Get(self, V::bbox_left).Real();
    const double top = kit::Get(self, V::bbox_top).Real();
    const double right = kit::Get(self, V::bbox_right).Real();
    // The band runs from 5 rows above to 4 rows below the top row, so a rider hovering slightly or
    // sunk a little is still caught.
    if (!Finds(self, other, left, top - 5, right, top + 4, o.rider)) return false;
    // Example: with a platform at y 200, the rider's y must be below 174.
    if (!kit::Lt(kit::GetOf(o.rider, V::y), kit::Get(self, V::y).Real() - 26)) return false;
    if (!kit::Lt(kit::GetOf(o.rider, V::state), 2)) return false;
    if (o.wholeVspeed) {
        const double v = kit::Get(self, V::vspeed).Real();
        if (!kit::Eq(v, std::floor(v))) return false;
    }
    if (o.footing >= 0 && !NoOtherFooting(self, other, o, top)) return false;

    // Example: top 100.5 gives ceil(68.5) = 69. Rounding up keeps the rider's y whole and never
    // above the exact spot.
    kit::SetOf(o.rider, V::y, std::ceil(top - 32));
    if (!o.carryX) return true;

    const double h = kit::Get(self, V::hspeed).Real();
    double edge;
    // The probe sits one `hspeed` past the rider's leading side. With zero `hspeed` the vertical
    // carry alone is done.
    if (kit::Gt(h, 0)) edge = kit::GetOf(o.rider, V::bbox_right).Real() + h;
    else if (kit::Lt(h, 0)) edge = kit::GetOf(o.rider, V::bbox_left).Real() + h;
    else return true;
    const double riderTop = kit::GetOf(o.rider, V::bbox_top).Real();
    const double riderBottom = kit::GetOf(o.rider, V::bbox_bottom).Real();
    // A blocked probe only cancels the sideways move; the `y` written above stands.
    if (!Finds(self, other, edge, riderTop, edge, riderBottom - 1, o.wall))
        kit::SetOf(o.rider, V::x, kit::GetOf(o.rider, V::x).Real() + h);
    return true;
}

bool Touches(CInstance* self, CInstance* other, int rider) {
    const double top = kit::Get(self, V::bbox_top).Real();
    return Finds(self, other, kit::Get(self, V::bbox_left).Real(), top - 1, kit::Get(self, V::bbox_right).Real(), top, rider);
}

bool StoodOn(CInstance* self, CInstance* other, int rider) {
    // The cut is 27 rather than `Ride`'s 26, so the start asks for the rider one row higher than
    // the carry does.
    return Touches(self, other, rider) && kit::Lt(kit::GetOf(rider, V::y), kit::Get(self, V::y).Real() - 27);
}

void CapFall(CInstance* self, double most) {
    // Only downward speed is limited; a rising platform is untouched.
    if (kit::Gt(kit::Get(self, V::vspeed), most)) kit::Set(self, V::vspeed, most);
}

void Shove(CInstance* self, CInstance* other, int rider, double only) {
    const double h = kit::Get(self, V::hspeed).Real();
    // Example: `only` 2 shoves at `hspeed` 2 or -2, never at 1.
    if (only > 0 && !kit::Eq(std::fabs(h), only)) return;
    const double top = kit::Get(self, V::bbox_top).Real() + 1;
    const double bottom = kit::Get(self, V::bbox_bottom).Real();
    bool found = false;
    if (kit::Gt(h, 0)) {
        const double right = kit::Get(self, V::bbox_right).Real();
        found = Finds(self, other, right, top, right + h, bottom, rider);
    } else if (kit::Lt(h, 0)) {
        const double left = kit::Get(self, V::bbox_left).Real();
        found = Finds(self, other, left + h, top, left, bottom, rider);
    }
    // At zero `hspeed` neither branch runs, so `found` stays false and nothing moves.
    if (found) kit::SetOf(rider, V::x, kit::GetOf(rider, V::x).Real() + h);
}

}  // namespace mechanisms
