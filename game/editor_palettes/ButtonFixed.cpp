// The fixed button: an editor button drawn at its own room position, for screens whose cursor
// moves in room coordinates (the main menu).
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

void qvl_Object_obj_button_fixed_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::draw_sprite_ext, self, other, kit::Get(self, V::sprite_index), kit::Get(self, V::image_index),
              kit::Get(self, V::x), kit::Get(self, V::y), 1, 1, 0, 0xFFFFFF, 0.7);
}
