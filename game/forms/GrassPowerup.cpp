// The item hopping out of a pulled tuft of grass: it rises under a light pull and, once the hop
// turns downward, becomes the item its sprite shows, which carries on with the same speeds. The
// tuft sets the sprite and the facing speed after Create.
#include "forms/ItemRelease.h"
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr double kHop = -4;
constexpr double kPull = 0.125;   // half the physics parent's gravity

}  // namespace

void qvl_Object_obj_grasspowerup_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::vspeed, kHop);
}

// The turn is read before this step's terrain moves, so a ceiling that stops the rise (vspeed 0)
// turns it one step later. Once destroyed it still finishes this step's moves, which change nothing
// anyone sees.
void qvl_Object_obj_grasspowerup_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Gt(kit::Get(self, V::vspeed), 0)) {
        const int item = forms::ReleaseItem(self, other, kit::Num(self, V::x), kit::Num(self, V::y),
                                            kit::Get(self, V::sprite_index));
        if (item != kit::kNoone) {
            kit::SetOf(item, V::hspeed, kit::Get(self, V::hspeed));
            kit::SetOf(item, V::vspeed, kit::Get(self, V::vspeed));
        }
        kit::Destroy(self, other);
    }
    kit::EventInherited(self, other);
    kit::Set(self, V::gravity, kPull);
}
