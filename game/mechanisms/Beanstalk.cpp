// The beanstalk grows a vine up its column, a piece every 16 px, until a solid stops it or it passes
// the room's top; there, under a section-warp marker, it leaves a vine warp that takes a player who
// climbs out through the top to the marker's section, arriving by vine.
#include "blocks/Trip.h"
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr double kGrow = -1;
constexpr int kPlantEvery = 16;
constexpr double kCell = 16;

}  // namespace

void qvl_Object_obj_beanstalk_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::vspeed, kGrow);
    kit::Set(self, V::alarm, kPlantEvery, 0);
}

// Planting keeps its own clock from creation, not from the cells crossed: a beanstalk stopped
// between two plantings leaves that last cell bare.
void qvl_Object_obj_beanstalk_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::move_snap, self, other, 1, kCell);
    kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_vine);
    kit::Set(self, V::alarm, kPlantEvery, 0);
}

// Past the top: the names are copied now, so the warp keeps what the marker held at this moment.
void qvl_Object_obj_beanstalk_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Lt(kit::Get(self, V::y), 0)) return;
    const double x = kit::Num(self, V::x);
    const kit::Value marker = kit::Call(B::collision_point, self, other, x + kCell / 2, kCell / 2, R::obj_warproom, 0, 0);
    if (kit::Ne(marker, kit::kNoone)) {
        const int warp = kit::Create(self, other, x, -kCell, R::obj_vinewarp);
        kit::SetOf(warp, V::my_section, kit::GetOf(marker.Int(), V::my_section));
        kit::SetOf(warp, V::my_dest, kit::GetOf(marker.Int(), V::my_dest));
    }
    kit::Destroy(self, other);
}

// The block it grows out of (and that block's row) stands at its start height and does not stop it.
static_assert(R::obj_solid == 13);
void qvl_Object_obj_beanstalk_Collision_13(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Ne(kit::Get(other, V::y), kit::Get(self, V::ystart))) kit::Destroy(self, other);
}

// Only a climbing player wholly above the room's top edge goes.
static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_vinewarp_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Is(other, V::state, 3) || !kit::Lt(kit::Get(other, V::bbox_bottom), 1)) return;
    blocks::SendTrip(self, other, blocks::kByVine, kit::Get(self, V::my_section), kit::Get(self, V::my_dest));
}
