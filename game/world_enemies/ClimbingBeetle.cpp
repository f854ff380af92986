// The climbing beetle: up what is climbable slowly, down twice as fast, turning at either end and,
// on its way up, when a rider on its platform would be pressed against a ceiling. It keeps none of
// the walkers' step: no gravity, no walls, no bumping; only its own speed moves it. Off anything
// climbable it turns every step, creeping down, for as long as it lives.
#include "level_runtime/Parents.h"
#include "world_enemies/DreamWorld.h"

namespace {

using parents::Find;
using parents::Rect;

constexpr double kRiderBand = 4;  // the strip over the head where a rider stands

}  // namespace

void qvl_Object_obj_redpelmunk_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    dream::Start(self, other, {.direct = 1, .walks = false});
    ground::ClimbStart(self);
}

// The climb, then on the way up a rider pressed against a ceiling sends it down.
void qvl_Object_obj_redpelmunk_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (ground::ClimbTurn(self, other) || !kit::Lt(kit::Get(self, V::vspeed), 0)) return;
    const double l = kit::Num(self, V::bbox_left), t = kit::Num(self, V::bbox_top), r = kit::Num(self, V::bbox_right);
    const kit::Value rider = Find(self, other, l, t - kRiderBand, r, t, R::obj_vorlo, false);
    if (kit::Eq(rider, kit::kNoone)) return;
    const int p = rider.Int();
    const double pt = kit::NumOf(p, V::bbox_top);
    if (Rect(self, other, kit::NumOf(p, V::bbox_left), pt - 1, kit::NumOf(p, V::bbox_right), pt, R::obj_solid, false))
        ground::ClimbDown(self);
}

void qvl_Object_obj_redpelmunk_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::ClimberDraw(self, other);
}
