// The climbing beetle: up what is climbable slowly, down twice as fast, turning at either end and,
// on its way up, when a rider on its platform would be pressed against a ceiling. It keeps none of
// the walkers' step: no gravity, no walls, no bumping; only its own speed moves it. Off anything
// climbable it turns every step, creeping down, for as long as it lives.
#include "level_runtime/Parents.h"
#include "world_enemies/DreamWorld.h"

namespace {

using parents::Box;
using parents::BoxOf;
using parents::Find;
using parents::Rect;

constexpr double kUp = -0.75, kDown = 1.5;
constexpr double kRiderBand = 4;  // the strip over the head where a rider stands

void Climb(CInstance* self, double speed) {
    kit::Set(self, V::vspeed, speed);
    kit::Set(self, V::direct, speed < 0 ? 1 : -1);
}

}  // namespace

void qvl_Object_obj_redpelmunk_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    dream::Start(self, other, {.direct = 1, .walks = false});
    kit::Set(self, V::vspeed, kUp);
}

void qvl_Object_obj_redpelmunk_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const Box b = BoxOf(self);
    const kit::Value v = kit::Get(self, V::vspeed);
    const bool up = kit::Lt(v, 0);
    if (up && !Rect(self, other, b.l, b.t - 1, b.r, b.t - 1, R::obj_climb, false)) {
        Climb(self, kDown);
        return;
    }
    if (kit::Gt(v, 0) && !Rect(self, other, b.l, b.b + 1, b.r, b.b + 1, R::obj_climb, false)) {
        Climb(self, kUp);
        return;
    }
    if (!up) return;
    const kit::Value rider = Find(self, other, b.l, b.t - kRiderBand, b.r, b.t, R::obj_vorlo, false);
    if (kit::Eq(rider, kit::kNoone)) return;
    const int p = rider.Int();
    const double pt = kit::NumOf(p, V::bbox_top);
    if (Rect(self, other, kit::NumOf(p, V::bbox_left), pt - 1, kit::NumOf(p, V::bbox_right), pt, R::obj_solid, false))
        Climb(self, kDown);
}

// Upside down on the way down, over the same 16 px; never mirrored sideways.
void qvl_Object_obj_redpelmunk_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double direct = kit::Num(self, V::direct);
    const double y = kit::Call(B::round, self, other, kit::Get(self, V::y)).Real() + 8 - 8 * direct;
    ground::DrawExt(self, other, kit::Get(self, V::x), y, 1, direct);
}
