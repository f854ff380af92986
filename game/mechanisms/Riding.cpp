// The riding contract of moving platforms.
#include "mechanisms/Riding.h"

#include <cmath>

#include "qvl_module.h"
#include "qvl_resources.h"

namespace mechanisms {

RideOptions DefaultRide() { return RideOptions{R::obj_vorlo, R::obj_solid}; }

namespace {

bool Finds(CInstance* self, CInstance* other, double l, double t, double r, double b, int object) {
    const kit::Value hit = kit::Call(B::collision_rectangle, self, other, l, t, r, b, object, 0, 0);
    return kit::Ne(hit, kit::kNoone);
}

}  // namespace

void Ride(CInstance* self, CInstance* other, const RideOptions& o) {
    const double left = kit::Get(self, V::bbox_left).Real();
    const double top = kit::Get(self, V::bbox_top).Real();
    const double right = kit::Get(self, V::bbox_right).Real();
    if (!Finds(self, other, left, top - 5, right, top + 4, o.rider)) return;
    if (!kit::Lt(kit::GetOf(o.rider, V::y), kit::Get(self, V::y).Real() - 26)) return;
    if (!kit::Lt(kit::GetOf(o.rider, V::state), 2)) return;
    if (o.wholeVspeed) {
        const double v = kit::Get(self, V::vspeed).Real();
        if (!kit::Eq(v, std::floor(v))) return;
    }

    kit::SetOf(o.rider, V::y, std::ceil(top - 32));
    if (!o.carryX) return;

    const double h = kit::Get(self, V::hspeed).Real();
    double edge;
    if (kit::Gt(h, 0)) edge = kit::GetOf(o.rider, V::bbox_right).Real() + h;
    else if (kit::Lt(h, 0)) edge = kit::GetOf(o.rider, V::bbox_left).Real() + h;
    else return;
    const double riderTop = kit::GetOf(o.rider, V::bbox_top).Real();
    const double riderBottom = kit::GetOf(o.rider, V::bbox_bottom).Real();
    if (Finds(self, other, edge, riderTop, edge, riderBottom - 1, o.wall)) return;
    kit::SetOf(o.rider, V::x, kit::GetOf(o.rider, V::x).Real() + h);
}

void Shove(CInstance* self, CInstance* other, int rider, double only) {
    const double h = kit::Get(self, V::hspeed).Real();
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
    if (found) kit::SetOf(rider, V::x, kit::GetOf(rider, V::x).Real() + h);
}

}  // namespace mechanisms
