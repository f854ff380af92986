// The ride of a warp note block: the player, thrown by the block, flies straight up through whatever
// lies above and, once wholly above the room, changes to the section its warp point named.
#include "kit/Kit.h"
#include "kit/Kit_Draw.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr double kRise = -6;
constexpr double kAboveRoom = -33;     // the 32-pixel sprite is then out of the room
constexpr int kHandsFrame = 2;
constexpr double kWhite = 16777215;

}  // namespace

void qvl_Object_obj_warpnoteblock_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::sprite_index, kit::CallScript(qvl_Script_scr_vorlojump, self, other));
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::vspeed, kRise);
    kit::Set(self, V::holding, 0);
    kit::Set(self, V::alarm, 1, 0);
}

// One step on, the block has said what the player had in its hands.
void qvl_Object_obj_warpnoteblock_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value holding = kit::Get(self, V::holding);
    if (kit::Eq(holding, 1)) {
        kit::Set(self, V::sprite_index, kit::CallScript(qvl_Script_scr_vorlocarry, self, other));
        kit::Set(self, V::image_index, kHandsFrame);
    } else if (kit::Eq(holding, 2)) {
        kit::Set(self, V::sprite_index, kit::CallScript(qvl_Script_scr_vorlohold, self, other));
        kit::Set(self, V::image_index, kHandsFrame);
    }
}

void qvl_Object_obj_warpnoteblock_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Lt(kit::Get(self, V::y), kAboveRoom)) return;
    kit::SetGlobal(V::postchange, 2);
    kit::SetGlobal(V::section, kit::Get(self, V::my_section));
    kit::SetGlobal(V::post_section, kit::Get(self, V::my_dest));
    kit::Call(B::room_restart, self, other);
}

void qvl_Object_obj_warpnoteblock_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Call(B::round, self, other, kit::Get(self, V::x)).Real();
    kit::DrawSpriteExt(B::draw_sprite_ext, self, kit::Get(self, V::sprite_index).Real(), kit::Get(self, V::image_index).Real(),
                       x, kit::Get(self, V::y).Real(), kit::Get(self, V::direct).Real(), 1, 0, kWhite, 1);
}
