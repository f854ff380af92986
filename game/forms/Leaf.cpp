// The leaf: it flies up out of its block, then sways down along its path, facing the way it
// drifts, until it has fallen out of the room. It never takes the physics parent's moves.
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr double kRise = -3;
constexpr int kRising = 16;        // steps
constexpr int kFacingRight = 2, kFacingLeft = 1;
constexpr int kContinue = 2;       // path end action: run again from where it ended

}  // namespace

void qvl_Object_obj_leaf_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, kRise);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_index, kFacingRight);
    kit::Set(self, V::ready, 0);
    kit::Set(self, V::xprevprev, kit::Get(self, V::x));
    kit::Set(self, V::alarm, kRising, 0);
}

// At the top: in front of the blocks, swaying along the path from where it stopped.
void qvl_Object_obj_leaf_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, 0);
    kit::Set(self, V::depth, 0);
    kit::Call(B::path_start, self, other, R::pth_leafpath, 1, kContinue, 0);
    kit::Set(self, V::ready, 1);
}

// In its step x still equals xprevious (both are set before the step), so the drift is told from
// the previous step's xprevious, kept in xprevprev.
void qvl_Object_obj_leaf_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Is(self, V::ready, 1)) {
        kit::Set(self, V::image_index, kit::Gt(kit::Get(self, V::x), kit::Get(self, V::xprevprev)) ? kFacingRight : kFacingLeft);
        kit::Set(self, V::xprevprev, kit::Get(self, V::xprevious));
    }
    if (kit::Gt(kit::Get(self, V::bbox_top), kit::Get(self, V::room_height))) kit::Destroy(self, other);
}
